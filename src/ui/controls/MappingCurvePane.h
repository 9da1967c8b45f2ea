#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

// A small preview of the Custom-mode curve of one half of the frequency knob: position along x,
// share of that half's hertz range along y, drawn over the straight reference diagonal. Dragging
// up bends it towards positive amounts (the whole -1..1 range takes max(220, 3.5 x height) px);
// a double-click makes it linear again.
class MappingCurvePane : public juce::Component, public juce::SettableTooltipClient
{
public:
    MappingCurvePane();

    std::function<void(float)> onCurveChange;
    std::function<void()> onDragStart, onDragEnd; // a drag, from press to release

    // Shows `amount` (clamped to -1..1) without calling onCurveChange.
    void setCurve(float amount);
    float getCurve() const noexcept { return curveAmount; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

private:
    float curveAmount = 0.0f;
    float dragStartAmount = 0.0f;
    float lastSentAmount = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MappingCurvePane)
};

} // namespace tarvix
