#pragma once

#include "model/FreqShiftNormMap.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

// The big frequency knob. Its value is the shift in Hz; its position follows the knob mapping
// (two halves around 0 Hz at the top centre, fine zones in Original mode, curved halves in
// Custom mode), evaluated on the members below. FuturisticLookAndFeel draws it, violet while
// the component property "uvMode" is true. The owner hears changes through Slider::onValueChange.
class FreqShiftKnob : public juce::Slider
{
public:
    FreqShiftKnob();

    // A right-button press: the knob itself does not move.
    std::function<void(const juce::MouseEvent&)> onRightClick;
    // After a double-click (which also returns an enabled knob to 0 Hz).
    std::function<void()> onDoubleClick;

    // The mapping: the owner sets it and repaints. Its custom range is not used; the knob's own
    // range ends are, changed only through setKnobRange.
    KnobMapSettings map;
    double rangeMinHz = -5000.0;
    double rangeMaxHz = 5000.0;

    // Sets the value range, widened to reach at least 1 Hz on each side; keeps the value inside
    // it without notifying.
    void setKnobRange(float minHz, float maxHz);

    // Pixels of vertical (or horizontal) drag for the whole travel, normally and with Shift.
    static constexpr int dragPixels = 250;
    static constexpr int fineDragPixels = 2000;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    double proportionOfLengthToValue(double proportion) override;
    double valueToProportionOfLength(double value) override;

private:
    // Set by a right-button press until the next press. JUCE's slider keeps the drag state of
    // the previous left drag, so without this a right-drag would move the knob.
    bool rightButtonGesture = false;
};

} // namespace tarvix
