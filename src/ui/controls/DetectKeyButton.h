#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

// The "DETECT KEY" button. It never clicks: it reports the raw left press (onPress), the end of
// that press (onRelease) and a right-button press (onRightClick), and the owner decides what a
// hold, a click or a latch means. The owner can keep it drawn down after the release
// (setLatched) and makes it show an animated "Detecting..." while a job runs (setDetecting).
//
// JUCE drops a right-button press that arrives while the left button is held, so during a left
// press the button also watches the mouse state itself, on drags and on a short timer, and
// reports the right button going down from there, once per right press.
//
// With the keyboard focus, Space or Return reports a press and its release at once: a click.
class DetectKeyButton : public juce::TextButton, private juce::Timer
{
public:
    DetectKeyButton();
    ~DetectKeyButton() override;

    std::function<void()> onPress;
    std::function<void()> onRelease;
    std::function<void()> onRightClick;

    // The dot animation's clock in milliseconds; the system's millisecond counter unless replaced.
    std::function<juce::uint32()> millisecondClock;

    void setDetecting(bool shouldShowDetecting);
    void setLatched(bool shouldBeLatched);
    bool isDetecting() const noexcept { return detecting; }
    bool isLatched() const noexcept { return latched; }
    bool isPressed() const noexcept { return pressed; }

    // Reads the current mouse buttons and reports a right press that JUCE did not deliver. The
    // button's own timer calls it during a left press; an owner polling the mouse may call it too.
    void pollMouseButtons();

    // Dots shown after "Detecting" at a clock reading: 1, 2, 3, one more every 400 ms, cycling.
    static int dotCountAt(juce::uint32 milliseconds) noexcept;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    void timerCallback() override;
    void noteRightButton(bool isDown);
    void settleState();
    void paintDetectingText(juce::Graphics& g);

    bool pressed = false;
    bool latched = false;
    bool detecting = false;
    // The right button is down and has been reported; cleared once it is seen up again.
    bool rightButtonReported = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DetectKeyButton)
};

} // namespace tarvix
