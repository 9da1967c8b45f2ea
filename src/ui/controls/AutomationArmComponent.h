#pragma once

#include "ui/controls/FuturisticPushLookAndFeel.h"
#include "ui/controls/GlassAutoButtonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>

namespace tarvix
{

// An arm strip: R (Read), W (Write), C (Clear) and Power for one MotionRec lane or for all of
// them. It keeps no MotionRec state: R, W and Power hold what was clicked until the owner pushes
// the real flags back with setStates; C only flashes for 90 ms and reports onClear. The flash is
// ended by the strip's own timer, so nothing of it outlives the strip.
class AutomationArmComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int glassStyle = 1; // any other style value draws push buttons
    static constexpr int rowLayout = 1;  // any other layout value is the 2 x 2 grid
    static constexpr int clearFlashMs = 90;

    AutomationArmComponent(int buttonStyle, int layout);
    ~AutomationArmComponent() override;

    std::function<void()> onStateChange; // after a click has flipped R, W or Power
    std::function<void()> onClear;

    // Shows the owner's flags; no click handler runs and onStateChange is not called.
    void setStates(bool power, bool read, bool write);

    // The flash's clock in milliseconds; Time::getMillisecondCounterHiRes unless replaced.
    std::function<double()> millisecondClock;

    void resized() override;

protected:
    // Puts out the C light when its flash is over (protected so a test can watch it run).
    void timerCallback() override;

private:
    void setUpButton(juce::TextButton& button, const juce::String& text, int role);
    void flashClear();
    void waitForNextFlashEnd();

    const int buttonStyle;
    const int layout;
    double now() const;

    // When each pending flash ends (on millisecondClock), earliest first: every click has its own
    // 90 ms.
    std::deque<double> clearFlashEnds;

public:
    // The owner sets their tooltips and reads their toggle states.
    juce::TextButton readButton, writeButton, clearButton, powerButton;

private:
    juce::OwnedArray<FuturisticPushLookAndFeel> pushLooks;
    juce::OwnedArray<GlassAutoButtonLookAndFeel> glassLooks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AutomationArmComponent)
};

} // namespace tarvix
