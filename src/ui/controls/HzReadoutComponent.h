#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tarvix
{

// The "Hz glass": a glass panel showing the shift with three decimals and the unit "Hz". Every
// digit is a handle: hovering highlights it, dragging over it moves the value by the digit's
// place value (one step per 14 px, 28 px with Shift), the wheel over it steps it once per event;
// dragging anywhere else changes the value continuously; a double-click opens typed entry.
// The readout pulls its value through getHz at paint time (a 33 ms timer follows changes made
// elsewhere) and reports changes through onHzChange and onTextEntered; it never clamps to the
// owner's range, only to -5000..+5000.
class HzReadoutComponent : public juce::Component,
                           public juce::SettableTooltipClient,
                           public juce::Timer
{
public:
    HzReadoutComponent();
    ~HzReadoutComponent() override;

    std::function<float()> getHz;              // empty reads as 0
    std::function<void(float)> onHzChange;     // drags, wheel, and typed numbers when onTextEntered is empty
    std::function<void(const juce::String&)> onTextEntered; // typed text, trimmed; the owner interprets it
    // A drag, from press to release; the changes it sends through onHzChange come in between.
    std::function<void()> onDragStart, onDragEnd;

    // One character of the displayed text, in component coordinates.
    struct DigitCell
    {
        int character = 0;
        float x = 0, top = 0, width = 0, height = 0; // top = baseline - ascent, height = font height
        double step = 0; // place value of a digit; 0 for the sign, the point and anything else
    };

    struct ReadoutLayout
    {
        juce::Rectangle<float> inner, unit;
        float digitFontHeight = 36.0f;
        float unitFontHeight = 12.0f;
    };

    // "0.000" below half a millihertz, else three decimals with "+" for positive values.
    static juce::String formatHz(float hz);

    // Recomputes the layout and the cells for the current value and size (done by every paint,
    // press, move and wheel event, and by resized).
    ReadoutLayout updateLayout();

    const std::vector<DigitCell>& getCells() const noexcept { return cells; }
    int getHoverDigit() const noexcept { return hoverDigit; }
    bool isEditing() const noexcept { return entryEditor.isVisible(); }

    // Repaints when the value or the hovered digit changed since the last call; the 33 ms timer
    // calls it. An owner with a timer of its own can stop the glass's timer and call this from
    // its tick instead: one wake-up fewer per tick for an idle window.
    void followValue();
    juce::TextEditor& getEntryEditor() noexcept { return entryEditor; }

    static constexpr float maxHz = 5000.0f;
    static constexpr int timerIntervalMs = 33;

    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint(juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // Screen readers read the shift as text with its unit, and can type a new one.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // The value shown: getHz's, or 0 without one.
    float currentHz() const;

private:
    bool isDragging() const noexcept { return digitDrag || freeDrag; }
    int cellAt(juce::Point<float>) const;
    void updateHover(juce::Point<float>);
    void send(float hz);
    void commitEntry();
    void cancelEntry();

    juce::TextEditor entryEditor;
    juce::GlyphArrangement glyphs;
    std::vector<DigitCell> cells;
    int hoverDigit = -1;
    int dragDigitIndex = -1;
    double dragStep = 0.0;
    bool digitDrag = false, freeDrag = false;
    float dragStartY = 0.0f;
    float dragStartValue = 0.0f;
    int lastSteps = 0;

    // The timer repaints only when the value or the hover differs from what it last asked for;
    // that, not what paint() last drew: a paint clipped to a neighbour's small repaint (a button
    // lying on the glass) draws only a corner of a new value.
    juce::String requestedText;
    int requestedHover = -1;
    bool requestedOnce = false;
};

} // namespace tarvix
