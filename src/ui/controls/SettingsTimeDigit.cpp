/*
 * Keeps an integer in a single-line text editor that fills the component. The editor's mouse
 * events reach pressed, dragged, released and wheelMoved through mouseForwarder, and typed text is
 * committed on Return or on focus loss. The text is the only store of the value, so each path
 * clamps to minValue..maxValue by reading the text and writing it back. Typing clears
 * committedSinceEdit and a commit sets it, and focus loss commits only while it is clear.
 */
#include "ui/controls/SettingsTimeDigit.h"

#include "ui/controls/UiFonts.h"

#include <cmath>

namespace tarvix
{
namespace
{
// Vertical movement under 3 px from the press is not a drag, so a click with a slight wobble still
// selects the text.
constexpr float dragSlackPx = 3.0f;
constexpr float pixelsPerStep = 6.0f;
} // namespace

SettingsTimeDigit::SettingsTimeDigit()
{
    digitEditor.setMultiLine(false);
    digitEditor.setReturnKeyStartsNewLine(false);
    digitEditor.setPopupMenuEnabled(false);
    digitEditor.setSelectAllWhenFocused(true);
    // At most three characters, digits only, so typed text never holds a sign or a separator.
    digitEditor.setInputRestrictions(3, "0123456789");
    digitEditor.setJustification(juce::Justification::centred);
    digitEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff12181cu));
    digitEditor.setColour(juce::TextEditor::outlineColourId, juce::Colour(0x5940e8d0u));
    digitEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff40e8d0u));
    digitEditor.setColour(juce::TextEditor::textColourId, juce::Colour(0xffe8f6fau));
    digitEditor.setColour(juce::TextEditor::highlightColourId, juce::Colour(0x5540e0d0u));
    digitEditor.setFont(UiFonts::font(12.0f));
    digitEditor.setWantsKeyboardFocus(true);
    digitEditor.setMouseClickGrabsKeyboardFocus(true);
    digitEditor.onTextChange = [this] { committedSinceEdit = false; };
    digitEditor.onReturnKey = [this] { commit(); };
    // Focus loss arrives as a posted message, after any Return that ended the same edit.
    digitEditor.onFocusLost = [this]
    {
        if (!committedSinceEdit)
            commit();
    };
    digitEditor.addMouseListener(&mouseForwarder, false);
    addAndMakeVisible(digitEditor);
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

SettingsTimeDigit::~SettingsTimeDigit()
{
    digitEditor.removeMouseListener(&mouseForwarder);
}

int SettingsTimeDigit::clamp(int v) const noexcept
{
    return v < minValue ? minValue : juce::jmin(v, maxValue);
}

void SettingsTimeDigit::setValue(int v)
{
    // false: setting the text does not fire onTextChange, so committedSinceEdit is left as it was.
    digitEditor.setText(juce::String(clamp(v)), false);
}

int SettingsTimeDigit::getValue() const
{
    return clamp(digitEditor.getText().getIntValue());
}

void SettingsTimeDigit::resized()
{
    digitEditor.setBounds(getLocalBounds());
}

void SettingsTimeDigit::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

void SettingsTimeDigit::commit()
{
    committedSinceEdit = true;
    // Writes the clamped value back as text, so with the default range "75" becomes "59" and an
    // empty field becomes "0".
    setValue(getValue());
    if (onChange)
        onChange();
}

void SettingsTimeDigit::pressed(const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;
    dragging = true;
    dragMoved = false;
    dragStartY = e.getEventRelativeTo(this).position.y;
    dragStartValue = getValue();
    // Cleared so that the focus loss after a drag still commits whatever the text then holds.
    committedSinceEdit = false;
    digitEditor.grabKeyboardFocus();
}

void SettingsTimeDigit::dragged(const juce::MouseEvent& e)
{
    if (!dragging)
        return;
    const float d = dragStartY - e.getEventRelativeTo(this).position.y; // upwards is positive
    if (std::abs(d) < dragSlackPx)
        return;
    dragMoved = true;
    // Steps count from the press, not from the last event: from a start of 10, a 20 px upward drag
    // gives 10 + round(3.33) = 13.
    const int v = clamp(dragStartValue + (int) std::round(d / pixelsPerStep));
    if (v != getValue())
    {
        setValue(v);
        if (onChange)
            onChange();
    }
}

void SettingsTimeDigit::released()
{
    if (dragging && !dragMoved)
        digitEditor.selectAll();
    dragging = false;
    dragMoved = false;
}

void SettingsTimeDigit::wheelMoved(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The vertical delta is used when present, otherwise the horizontal one with its sign flipped.
    // Only the sign counts, so each wheel event is one step, or five with Shift.
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    const int direction = delta > 0.0f ? 1 : -1;
    const int step = e.mods.isShiftDown() ? 5 : 1;
    setValue(getValue() + step * direction);
    if (onChange)
        onChange();
}

void SettingsTimeDigit::EditorMouseForwarder::mouseDown(const juce::MouseEvent& e)
{
    digit.pressed(e);
}

void SettingsTimeDigit::EditorMouseForwarder::mouseDrag(const juce::MouseEvent& e)
{
    digit.dragged(e);
}

void SettingsTimeDigit::EditorMouseForwarder::mouseUp(const juce::MouseEvent&)
{
    digit.released();
}

void SettingsTimeDigit::EditorMouseForwarder::mouseWheelMove(const juce::MouseEvent& e,
                                                             const juce::MouseWheelDetails& wheel)
{
    digit.wheelMoved(e, wheel);
}

} // namespace tarvix
