#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SettingsCard;

// While the settings are in their own window, watches every press, in Tarvix's windows through
// the desktop's global mouse listener and anywhere else by polling the mouse buttons: a press on
// the editor's window or the margin around it closes the settings; a press on the settings window
// itself or elsewhere on the screen leaves them open.
class SettingsOutsideClickWatcher : public juce::MouseListener, private juce::Timer
{
public:
    explicit SettingsOutsideClickWatcher(SettingsCard& owner);
    ~SettingsOutsideClickWatcher() override;

    static constexpr int pollIntervalMs = 16;

    // The mouse buttons as the poll reads them; replaceable for tests.
    std::function<bool()> isButtonDown;
    std::function<juce::Point<int>()> mousePosition;

    void mouseDown(const juce::MouseEvent&) override;
    // One poll step, as the timer runs it.
    void poll();
    // What a press at a screen position does.
    void checkPress(juce::Point<int> screenPosition);

private:
    void timerCallback() override { poll(); }

    juce::WeakReference<SettingsCard> card;
    // A button held when the watcher starts is not a new press.
    bool wasDown = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsOutsideClickWatcher)
};
