#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SettingsCard;

// A nearly invisible window over the editor's top-level window and a margin around it, so that a
// click on the host's own frame around the editor closes the settings window as well. Where the
// window system cannot blend windows (X11 without a compositor) it would show as a dark block, so
// there it stays off the desktop and only marks the area the outside watcher checks.
class SettingsHostClickCatcher : public juce::Component
{
public:
    explicit SettingsHostClickCatcher(SettingsCard& owner);

    static constexpr int marginX = 24;
    static constexpr int marginY = 72;

    // The editor's top-level window in screen coordinates, grown by the margins.
    static juce::Rectangle<int> areaAround(const juce::Component& editor);
    static bool canShowAsWindow();

    void paint(juce::Graphics&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    juce::WeakReference<SettingsCard> card;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsHostClickCatcher)
};
