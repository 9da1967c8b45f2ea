#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

// A small round on/off button with a figure glyph that shows and hides the MotionRec panel.
// Any mouse button flips it, and so do Space and Return while it has the keyboard focus; the
// owner reads toggledOn in onToggle.
class ZezodazoAutomationToggle : public juce::Component, public juce::SettableTooltipClient
{
public:
    ZezodazoAutomationToggle();

    std::function<void()> onToggle;
    bool toggledOn = false;

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void flip();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZezodazoAutomationToggle)
};

} // namespace tarvix
