/*
 * Draws a rounded hertz field and turns drags, wheel steps and typed text into values passed to
 * send, which clamps them to [minValue, maxValue] for onValueEdited. The field stores no value:
 * paint and every gesture read it back through getValue, so the number changes only once the owner
 * stores the edit. A double-click shows entryEditor over the text. Return or focus loss commits,
 * and Escape discards. While the editor is visible, paint omits the number and new drags and the
 * wheel do nothing.
 */
#include "ui/controls/CompactRangeField.h"

#include "ui/controls/UiFonts.h"

#include "model/NoteMath.h"

#include <cmath>
#include <utility>

namespace tarvix
{
namespace
{
const juce::Colour customRangeText{0xffe0c0ff};
const juce::Colour freqSplitText{0xffc0f8f0};

juce::Rectangle<int> textArea(int width, int height)
{
    // Paint's text and the editor share this inset, so typed text sits where the number was.
    return {4, 2, juce::jmax(0, width - 8), juce::jmax(0, height - 4)};
}
} // namespace

CompactRangeField::CompactRangeField()
{
    entryEditor.setMultiLine(false);
    entryEditor.setJustification(juce::Justification::centred);
    entryEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    entryEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    entryEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    entryEditor.setColour(juce::TextEditor::textColourId, customRangeText);
    entryEditor.setFont(UiFonts::bold(14.0f));
    entryEditor.onReturnKey = [this] { commitEntry(); };
    entryEditor.onEscapeKey = [this] { closeEntry(); };
    // Focus loss arrives as a posted message; a commit or Escape has hidden the editor by then.
    entryEditor.onFocusLost = [this]
    {
        if (entryEditor.isVisible())
            commitEntry();
    };
    entryEditor.setVisible(false);
    addChildComponent(entryEditor);
    setRepaintsOnMouseActivity(true);
}

CompactRangeField::~CompactRangeField() = default;

float CompactRangeField::currentValue() const
{
    return getValue ? getValue() : 0.0f;
}

void CompactRangeField::send(float value)
{
    // Every gesture passes through here, so all share the same limits; with no callback the value
    // is dropped.
    if (onValueEdited)
        onValueEdited(juce::jlimit(minValue, maxValue, value));
}

juce::String CompactRangeField::formatValue(float value) const
{
    const float magnitude = std::abs(value);
    // Examples: 123.456 gives "+123.5", 7.5 gives "+7.50", 0 gives "0.00", or "-0.00" when
    // alwaysNegative.
    const juce::String digits(magnitude, magnitude >= 100.0f ? 1 : 2);
    if (alwaysNegative || value < 0.0f)
        return "-" + digits;
    if (value > 0.0f)
        return "+" + digits;
    return digits;
}

juce::Font CompactRangeField::valueFont() const
{
    return UiFonts::bold(juce::jlimit(11.0f, 32.0f, 0.52f * (float) getHeight()));
}

void CompactRangeField::paint(juce::Graphics& g)
{
    const bool split = kind == RangeFieldKind::freqSplit;
    const float w = juce::jmax(0.0f, (float) getWidth() - 2.0f);
    const float h = juce::jmax(0.0f, (float) getHeight() - 2.0f);
    const float corner = juce::jmin(0.35f * h, 8.0f);
    const juce::Rectangle<float> body{1.0f, 1.0f, w, h};

    const juce::Colour base{split ? 0xff141c1cu : 0xff1c1824u};
    g.setGradientFill(juce::ColourGradient(base.brighter(0.2f), 1.0f, 1.0f, base.darker(0.35f), 1.0f, h + 1.0f,
                                           false));
    g.fillRoundedRectangle(body, corner);

    g.setColour(juce::Colour(0x1affffffu));
    g.fillRoundedRectangle({1.0f, 1.0f, w, juce::jmax(0.0f, 0.45f * h)}, corner);

    const bool active = isMouseOver() || dragging;
    g.setColour(juce::Colour(split ? 0xff40e0d0u : 0xff9a50e0u).withAlpha(active ? 0.85f : 0.45f));
    g.drawRoundedRectangle(body, corner, 1.2f);

    if (!entryEditor.isVisible())
    {
        g.setColour(split ? freqSplitText : customRangeText);
        g.setFont(valueFont());
        g.drawText(formatValue(currentValue()), textArea(getWidth(), getHeight()), juce::Justification::centred,
                   false);
    }
}

void CompactRangeField::resized()
{
    entryEditor.setBounds(textArea(getWidth(), getHeight()));
    entryEditor.applyFontToAllText(valueFont());
}

void CompactRangeField::mouseDown(const juce::MouseEvent& e)
{
    if (entryEditor.isVisible())
        return;
    dragging = true;
    dragStartY = e.position.y;
    // Each drag event is measured from this start value rather than added to the last one, so
    // rounding never accumulates.
    dragStartValue = currentValue();
    if (onDragStart)
        onDragStart();
}

void CompactRangeField::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging || !onValueEdited)
        return;
    const float dy = dragStartY - e.position.y; // upwards is positive
    const bool fine = e.mods.isShiftDown();
    // Exponential so that small moves trim by tenths and long throws cross thousands of hertz.
    const float magnitude = (std::exp(0.0173f * std::abs(dy)) - 1.0f) * (fine ? 10.0f : 42.0f);
    const float offset = dy < 0.0f ? -magnitude : magnitude;
    // Example: 20 px up gives about +17.4, kept to 0.1 steps; 100 px up gives about +194.9, past
    // 80, so whole hertz. With Shift, 100 px gives about +46.4.
    const float step = (fine || magnitude <= 80.0f) ? 0.1f : 1.0f;
    send(std::round((dragStartValue + offset) / step) * step);
    repaint();
}

void CompactRangeField::mouseUp(const juce::MouseEvent&)
{
    // std::exchange clears dragging and returns whether a drag was running, so onDragEnd pairs
    // only with a press that set it.
    if (std::exchange(dragging, false) && onDragEnd)
        onDragEnd();
}

void CompactRangeField::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (entryEditor.isVisible() || !onValueEdited)
        return;
    // A vertical delta wins, and horizontal-only scrolling counts with its sign flipped. Only the
    // direction matters: one step per event.
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    const float direction = delta > 0.0f ? 1.0f : -1.0f;
    send(currentValue() + direction * (e.mods.isShiftDown() ? 0.1f : 1.0f));
    repaint();
}

void CompactRangeField::mouseDoubleClick(const juce::MouseEvent&)
{
    const float value = currentValue();
    const juce::String digits(std::abs(value), 2);
    // Seeds the editor with two decimals and no "+" sign, then selects all so typing replaces it.
    entryEditor.setText((alwaysNegative || value < 0.0f) ? "-" + digits : digits, false);
    entryEditor.setVisible(true);
    entryEditor.grabKeyboardFocus();
    entryEditor.selectAll();
    repaint();
}

void CompactRangeField::commitEntry()
{
    const juce::String text = entryEditor.getText().trim();
    entryEditor.setVisible(false);
    // Empty text sends nothing, acting like Escape.
    if (onValueEdited && text.isNotEmpty())
    {
        float value = parseHzText(text.toStdString());
        if (alwaysNegative)
            value = -std::abs(value);
        send(value);
    }
    repaint();
}

void CompactRangeField::closeEntry()
{
    entryEditor.setVisible(false);
    repaint();
}

} // namespace tarvix
