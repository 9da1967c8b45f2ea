#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

// Colour scheme of a CompactRangeField: the Custom range ends are violet, the Freq split widths cyan.
enum class RangeFieldKind
{
    customRange = 0,
    freqSplit = 1
};

// A compact hertz field beside the frequency knob (Custom min/max, Freq split widths). It shows
// getValue() with a sign, and sends edits through onValueEdited: vertical drag with an
// accelerating response (Shift for fine steps), the mouse wheel, and typed entry after a
// double-click. Every value sent is clamped to [minValue, maxValue]; the owner decides what an
// edit means and pushes the value back through getValue.
class CompactRangeField : public juce::Component, public juce::SettableTooltipClient
{
public:
    CompactRangeField();
    ~CompactRangeField() override;

    std::function<float()> getValue;           // empty reads as 0
    std::function<void(float)> onValueEdited;  // empty: gestures change nothing outside the field
    std::function<void()> onDragStart, onDragEnd; // a drag, from press to release

    float minValue = -5000.0f;
    float maxValue = 0.0f;
    // The field stands for a negative quantity: always shown with "-", typed values made negative.
    bool alwaysNegative = false;
    RangeFieldKind kind = RangeFieldKind::customRange;

    // Typed entry, shown by a double-click. The owner sets its text colour to match `kind`.
    juce::TextEditor entryEditor;

    // The text the field shows for a value: sign, then one decimal from 100 up, two below.
    juce::String formatValue(float value) const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

private:
    float currentValue() const;
    void send(float value);
    void commitEntry();
    void closeEntry();
    juce::Font valueFont() const;

    bool dragging = false;
    float dragStartY = 0.0f;
    float dragStartValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CompactRangeField)
};

} // namespace tarvix
