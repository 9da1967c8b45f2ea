/*
 * Shows a cents value pulled through getCents, and turns drags, wheel steps and typed text into
 * values sent through onCentsChange, clamped to minCents..maxCents. A press records the start
 * position and value, and each drag event recomputes from that start, so rounding never
 * accumulates. A double-click swaps the text for an entry editor whose text parseCents reads on
 * commit. While disabled, the control ignores input and paints dimmed.
 */
#include "ui/controls/InteractiveCentsReadout.h"

#include "model/NoteMath.h"
#include "ui/controls/InlineEntry.h"
#include "ui/controls/UiFonts.h"

#include <cmath>
#include <utility>

namespace tarvix
{

namespace
{
constexpr float centsPerPixel = 0.35f;
// With Shift, a drag moves 0.07 cent per pixel instead of 0.35.
constexpr float fineFactor = 0.2f;
constexpr juce::juce_wchar centSign = 0x00a2;
} // namespace

InteractiveCentsReadout::InteractiveCentsReadout()
{
    setUpInlineEntry(
        entryEditor, juce::Colour(0xff9ab0b8), UiFonts::font(11.0f), [this] { commitEntry(); },
        [this] { cancelEntry(); });
    addChildComponent(entryEditor);
    setRepaintsOnMouseActivity(true);
}

juce::String InteractiveCentsReadout::formatCents(float cents)
{
    const int n = (int) roundHalfEven(cents);
    // Positive values get "+"; zero shows as "0¢", and negative values keep their own "-".
    const auto number = n > 0 ? "+" + juce::String(n) : juce::String(n);
    return number + juce::String::charToString(centSign);
}

std::optional<double> InteractiveCentsReadout::parseCents(const juce::String& text)
{
    // Every ¢, c or C anywhere becomes a space, so "+15¢" gives "+15", while "1c5" gives "1 5" and
    // fails the check below.
    const auto cleaned = text.trim()
                             .replaceCharacter(centSign, ' ')
                             .replaceCharacter('c', ' ')
                             .replaceCharacter('C', ' ')
                             .trim();
    // At least one digit: a lone sign or point is no number, not 0.
    if (cleaned.isEmpty() || !cleaned.containsOnly("+-0123456789.") || !cleaned.containsAnyOf("0123456789"))
        return std::nullopt;
    // Mixed forms such as "1-2" pass the character check and go to getDoubleValue as they are.
    return cleaned.getDoubleValue();
}

float InteractiveCentsReadout::currentCents() const
{
    return getCents ? getCents() : 0.0f;
}

void InteractiveCentsReadout::send(double cents)
{
    // Clamps in double before narrowing, so 250 becomes 100 with the default range.
    onCentsChange((float) juce::jlimit((double) minCents, (double) maxCents, cents));
    repaint();
}

void InteractiveCentsReadout::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled() || isEditing())
        return;
    // The drag starts even without onCentsChange; mouseDrag checks for the callback on every
    // event.
    dragging = true;
    dragStartY = e.position.y;
    dragStartValue = currentCents();
    if (onDragStart)
        onDragStart();
}

void InteractiveCentsReadout::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled() || !dragging || !onCentsChange)
        return;
    const float k = e.mods.isShiftDown() ? fineFactor : 1.0f;
    // Rounds to whole cents before clamping. For example, 20 px up from 10 gives 10 + 7 = 17, or
    // round(11.4) = 11 with Shift.
    send(std::round(k * (dragStartY - e.position.y) * centsPerPixel + dragStartValue));
}

void InteractiveCentsReadout::mouseUp(const juce::MouseEvent&)
{
    // exchange clears the flag and returns its old value, so onDragEnd fires only after a press
    // that started a drag.
    if (std::exchange(dragging, false) && onDragEnd)
        onDragEnd();
}

void InteractiveCentsReadout::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (!isEnabled() || isEditing() || !onCentsChange)
        return;
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    // Each wheel event moves one cent, whatever the delta size. A zero delta counts as downwards.
    send((double) currentCents() + (delta > 0.0f ? 1.0 : -1.0));
}

void InteractiveCentsReadout::mouseDoubleClick(const juce::MouseEvent&)
{
    if (!isEnabled())
        return;
    // The editor starts with the bare whole number, without a "+" or "¢".
    entryEditor.setText(juce::String((int) roundHalfEven(currentCents())), juce::dontSendNotification);
    entryEditor.setVisible(true);
    entryEditor.grabKeyboardFocus();
    entryEditor.selectAll();
    repaint();
}

void InteractiveCentsReadout::commitEntry()
{
    const auto text = entryEditor.getText().trim();
    // Hides the editor before reporting, so the focus loss this causes doesn't commit a second
    // time.
    entryEditor.setVisible(false);
    // Empty or unparsable text only closes the editor, leaving the value unchanged.
    if (onCentsChange && text.isNotEmpty())
        if (const auto cents = parseCents(text))
            send(*cents);
    repaint();
}

void InteractiveCentsReadout::cancelEntry()
{
    entryEditor.setVisible(false);
    repaint();
}

void InteractiveCentsReadout::paint(juce::Graphics& g)
{
    if (isEditing())
        return;
    auto colour = juce::Colour(0xffb0c8d0);
    if (!isEnabled())
        colour = colour.withAlpha((juce::uint8) 115);
    g.setColour(colour);
    // The font follows the component height minus 2, with a floor of 10.
    g.setFont(UiFonts::font(juce::jmax(10.0f, (float) getHeight() - 2.0f)));
    g.drawText(formatCents(currentCents()), getLocalBounds(), juce::Justification::centred, false);
}

void InteractiveCentsReadout::resized()
{
    entryEditor.setBounds(getLocalBounds());
}

} // namespace tarvix
