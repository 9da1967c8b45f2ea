#include "ui/controls/FreqShiftKnob.h"

#include "ui/controls/FuturisticLookAndFeel.h"

namespace tarvix
{

FreqShiftKnob::FreqShiftKnob()
{
    setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    // 0 Hz at the top; the sweep runs 135 degrees to either side.
    setRotaryParameters(1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    setRange(rangeMinHz, rangeMaxHz, 0.001);
    setValue(0.0, juce::dontSendNotification);
    setDoubleClickReturnValue(true, 0.0); // also makes Alt-click reset to 0 Hz
    setVelocityBasedMode(false);
    setMouseDragSensitivity(dragPixels);
    getProperties().set(FuturisticLookAndFeel::uvModeProperty, false);
}

double FreqShiftKnob::proportionOfLengthToValue(double proportion)
{
    return knobProportionToHz(map, rangeMinHz, rangeMaxHz, proportion);
}

double FreqShiftKnob::valueToProportionOfLength(double value)
{
    return knobHzToProportion(map, rangeMinHz, rangeMaxHz, value);
}

void FreqShiftKnob::setKnobRange(float minHz, float maxHz)
{
    rangeMinHz = juce::jmin((double) minHz, -1.0);
    rangeMaxHz = juce::jmax((double) maxHz, 1.0);
    const double oldValue = getValue();
    const double interval = getInterval() > 0.0 ? getInterval() : 0.001;
    setRange(rangeMinHz, rangeMaxHz, interval);
    setValue(juce::jlimit(rangeMinHz, rangeMaxHz, oldValue), juce::dontSendNotification);
    repaint();
}

void FreqShiftKnob::mouseDown(const juce::MouseEvent& e)
{
    rightButtonGesture = e.mods.isRightButtonDown();
    if (rightButtonGesture)
    {
        if (onRightClick)
            onRightClick(e);
        return;
    }
    juce::Slider::mouseDown(e);
}

void FreqShiftKnob::mouseDrag(const juce::MouseEvent& e)
{
    if (rightButtonGesture || !isEnabled())
        return;
    setMouseDragSensitivity(e.mods.isShiftDown() ? fineDragPixels : dragPixels);
    juce::Slider::mouseDrag(e);
}

void FreqShiftKnob::mouseUp(const juce::MouseEvent& e)
{
    // A right-click gesture never reached the slider, so its release must not end a drag either.
    if (!rightButtonGesture)
        juce::Slider::mouseUp(e);
}

void FreqShiftKnob::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (isEnabled())
        juce::Slider::mouseDoubleClick(e);
    if (onDoubleClick)
        onDoubleClick();
}

void FreqShiftKnob::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (!isEnabled())
    {
        juce::Component::mouseWheelMove(e, wheel); // let a parent scroll
        return;
    }
    // One step per wheel event whatever its size, in Hz rather than knob travel, so the step
    // means the same in every zone of the mapping.
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    const double direction = delta > 0.0f ? 1.0 : -1.0;
    const double step = e.mods.isShiftDown() ? 0.01 : 1.0;
    setValue(juce::jlimit(rangeMinHz, rangeMaxHz, getValue() + step * direction), juce::sendNotificationSync);
}

} // namespace tarvix
