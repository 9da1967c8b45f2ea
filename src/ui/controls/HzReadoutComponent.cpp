/*
 * Draws the value pulled through getHz as digit glyphs on the glass, and turns mouse and typed
 * input into values sent through onHzChange or onTextEntered. updateLayout is the hub: every
 * paint, press, move, wheel and resize rebuilds the glyph arrangement and the per-character cells,
 * so hit tests match the text being drawn. A press on a digit cell starts a digit drag that steps
 * by that cell's place value; a press anywhere else starts a free drag, and release clears both. A
 * timer calls followValue, which repaints only when the formatted text or the hover changed.
 */
#include "ui/controls/HzReadoutComponent.h"

#include "ui/controls/HzGlassPainting.h"
#include "ui/controls/HzReadoutAccessibility.h"
#include "ui/controls/InlineEntry.h"
#include "ui/controls/UiFonts.h"

#include <cmath>

namespace tarvix
{

namespace
{
// Steps of a digit drag: one per this many pixels, and per twice as many with Shift.
constexpr float pixelsPerDigitStep = 14.0f;
// Free drag: Hz per pixel is 1 / this.
constexpr float pixelsPerHz = 2.5f;
// With Shift, a free drag takes 40 px per Hz (0.025 Hz per pixel) instead of 2.5 px per Hz (0.4 Hz
// per pixel).
constexpr float finePixelsPerHz = 40.0f;

// Rounds to the nearest multiple of quantum, for example snapTo(12.3456, 0.01) = round(1234.56) ×
// 0.01 = 12.35. This keeps float drift from added steps out of the value.
double snapTo(double value, double quantum)
{
    return std::round(value / quantum) * quantum;
}

// Clamps in double before narrowing, so the result always lies within ±maxHz.
float clampHz(double hz)
{
    return (float) juce::jlimit(-(double) HzReadoutComponent::maxHz, (double) HzReadoutComponent::maxHz, hz);
}
} // namespace

HzReadoutComponent::HzReadoutComponent()
{
    // Both callbacks hide the editor before reporting, which setUpInlineEntry needs so that focus
    // loss does not commit a second time.
    setUpInlineEntry(
        entryEditor, juce::Colour(0xffb8fff0), UiFonts::bold(36.0f), [this] { commitEntry(); },
        [this] { cancelEntry(); });
    entryEditor.setColour(juce::TextEditor::highlightColourId, juce::Colour(0x5540e0d0));
    addChildComponent(entryEditor);

    setRepaintsOnMouseActivity(true);
    // The timer picks up value changes made elsewhere, since the readout only pulls its value
    // through getHz.
    startTimer(timerIntervalMs);
}

HzReadoutComponent::~HzReadoutComponent()
{
    // Stops the timer first, so no callback reaches a half-destroyed component.
    stopTimer();
}

juce::String HzReadoutComponent::formatHz(float hz)
{
    // Anything that would print as ±0.000 shows as a bare "0.000", so -0.0004 never appears as
    // "-0.000" or "+0.000".
    if (std::abs(hz) < 0.0005f)
        return "0.000";
    const juce::String text(hz, 3);
    // Negative values already carry "-" from the String constructor, so only positive ones need a
    // sign added.
    return hz > 0.0f ? "+" + text : text;
}

float HzReadoutComponent::currentHz() const
{
    return getHz ? getHz() : 0.0f;
}

HzReadoutComponent::ReadoutLayout HzReadoutComponent::updateLayout()
{
    ReadoutLayout layout;
    // The 6 px inset on each side matches the glass inset drawn by paintHzGlass.
    const float iw = juce::jmax(0.0f, (float) getWidth() - 12.0f);
    const float ih = juce::jmax(0.0f, (float) getHeight() - 12.0f);
    layout.inner = {6.0f, 6.0f, iw, ih};

    cells.clear();
    glyphs.clear();
    // Returns with cells and glyphs cleared, so hit tests find nothing and paint draws neither
    // digits nor the unit.
    if (iw < 8.0f || ih < 8.0f)
        return layout; // too small for text: only the glass is drawn

    // The unit font is 28% of the inner height, clamped to 9..22. For example, ih = 50 gives 14.
    // The unit box is 2.1 × that, kept between 7% and 20% of the inner width: with iw = 200,
    // jmax(14, 29.4) = 29.4 and jmin(40, 29.4) = 29.4.
    const float uf = juce::jlimit(9.0f, 22.0f, 0.28f * ih);
    const float unitWidth = juce::jmin(0.2f * iw, juce::jmax(0.07f * iw, 2.1f * uf));
    layout.unit = {6.0f + iw - unitWidth, 6.0f, juce::jmax(0.0f, unitWidth), ih};
    layout.unitFontHeight = uf;

    const float hz = currentHz();
    const auto text = formatHz(hz);
    // The digit font starts at 68% of the inner height (12..72). If the text is wider than 96% of
    // the inner width, the font shrinks in proportion, with a floor of 10. For example, df = 34
    // with text 250 px wide and room 192 becomes 34 × 192 / 250 ≈ 26.1.
    float df = juce::jlimit(12.0f, 72.0f, 0.68f * ih);
    const float room = juce::jmax(4.0f, 0.96f * iw);
    const float textWidth = UiFonts::bold(df).getStringWidthFloat(text);
    if (textWidth > room)
        df = juce::jmax(10.0f, df * room / textWidth);
    layout.digitFontHeight = df;

    // Cells. The text is centred on the whole inner area (the unit sits in its right margin).
    const auto font = UiFonts::bold(df);
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    const int count = glyphs.getNumGlyphs();
    if (count == 0)
        return layout;

    const float magnitude = std::abs(hz);
    // Counts the digits before the point: 123.456 gives floor(log10) + 1 = 3, and anything below 1
    // counts its leading "0" as one.
    const int integerDigits = magnitude < 1.0f ? 1 : (int) std::floor(std::log10(magnitude)) + 1;
    // From 100 Hz up the sign hangs out to the left, so the digits stay put as the sign changes.
    const bool signed_ = text.startsWithChar('+') || text.startsWithChar('-');
    // At 100 Hz and above, a signed value is centred without glyph 0 (the sign). jmin keeps the
    // index valid when there is a single glyph.
    const int first = (signed_ && integerDigits > 2) ? juce::jmin(1, count - 1) : 0;
    auto centringBox = glyphs.getBoundingBox(first, -1, true);
    const auto allBox = glyphs.getBoundingBox(0, -1, true);
    // A degenerate centring box (for example, a single thin glyph) falls back to the box of the
    // whole text.
    if (centringBox.getWidth() < 0.5f || centringBox.getHeight() < 0.5f)
        centringBox = allBox;
    // The chosen range is centred horizontally, but all glyphs are centred vertically, so the sign
    // does not shift the baseline.
    glyphs.moveRangeOfGlyphs(0, -1, layout.inner.getCentreX() - centringBox.getCentreX(),
                             layout.inner.getCentreY() - allBox.getCentreY());

    const int point = text.indexOfChar('.');
    cells.reserve((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto& glyph = glyphs.getGlyph(i);
        DigitCell cell;
        cell.character = (int) glyph.getCharacter();
        cell.x = glyph.getLeft();
        cell.top = glyph.getBaselineY() - font.getAscent();
        cell.width = glyph.getRight() - glyph.getLeft();
        cell.height = font.getHeight();
        const bool digit = cell.character >= '0' && cell.character <= '9';
        // Glyph i stands for text character i only while i is below the text length. Digits left
        // of the point get 10^(point−i−1) and digits right of it get 10^(point−i). For "+12.345"
        // the point is at 3, so '1' gets 10, '2' gets 1, '3' gets 0.1 and '5' gets 0.001.
        if (i < text.length() && digit && point >= 0 && i != point)
            cell.step = i < point ? std::pow(10.0, point - i - 1) : std::pow(10.0, point - i);
        cells.push_back(cell);
    }
    return layout;
}

int HzReadoutComponent::cellAt(juce::Point<float> position) const
{
    // Returns the first cell whose box, padded 2 px sideways and 4 px vertically, contains the
    // point. Cells with step 0 (the sign and the point) are never hit.
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const auto& c = cells[i];
        if (c.step <= 0.0)
            continue;
        const juce::Rectangle<float> hitBox(c.x - 2.0f, c.top - 4.0f, juce::jmax(0.0f, c.width + 4.0f),
                                            juce::jmax(0.0f, c.height + 8.0f));
        if (hitBox.contains(position))
            return (int) i;
    }
    return -1;
}

void HzReadoutComponent::updateHover(juce::Point<float> position)
{
    const int index = cellAt(position);
    // Acts only on a change, so repeated moves within one digit don't reset the cursor or repaint.
    if (index == hoverDigit)
        return;
    hoverDigit = index;
    setMouseCursor(index >= 0 ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void HzReadoutComponent::send(float hz)
{
    // Calls onHzChange without checking it; mouseDrag and mouseWheelMove check it before calling
    // send.
    onHzChange(hz);
    repaint();
}

//==================================================================================================
void HzReadoutComponent::mouseMove(const juce::MouseEvent& e)
{
    // Hover is frozen while typing or dragging, so the dragged digit keeps its highlight even when
    // the pointer leaves it.
    if (isEditing() || isDragging())
        return;
    updateLayout();
    updateHover(e.position);
}

void HzReadoutComponent::mouseExit(const juce::MouseEvent&)
{
    if (isDragging() || hoverDigit < 0)
        return;
    hoverDigit = -1;
    setMouseCursor(juce::MouseCursor::NormalCursor);
    repaint();
}

void HzReadoutComponent::mouseDown(const juce::MouseEvent& e)
{
    if (isEditing())
        return;
    updateLayout();
    updateHover(e.position);
    dragStartY = e.position.y;
    dragStartValue = currentHz();
    lastSteps = 0;

    // A press on a digit starts a digit drag by that digit's place value; any other press,
    // including on the sign, the point or empty glass, starts a free drag.
    if (hoverDigit >= 0 && cells[(size_t) hoverDigit].step > 0.0)
    {
        digitDrag = true;
        dragDigitIndex = hoverDigit;
        dragStep = cells[(size_t) hoverDigit].step;
    }
    else
    {
        freeDrag = true;
    }
    // Fires on every press outside typed entry, whether or not the pointer then moves.
    if (onDragStart)
        onDragStart();
}

void HzReadoutComponent::mouseDrag(const juce::MouseEvent& e)
{
    // Without onHzChange nothing is sent, but the drag state set by mouseDown stays until release.
    if (!onHzChange)
        return;
    const float dy = dragStartY - e.position.y; // upwards is positive
    const bool fine = e.mods.isShiftDown();

    if (digitDrag)
    {
        // floor: one pixel down is already a step down, the first step up needs the full distance.
        const int steps = (int) std::floor(dy / (fine ? 2.0f * pixelsPerDigitStep : pixelsPerDigitStep));
        // Steps count from the press, so the value is start + steps × step, never an accumulated
        // sum. For example, step 0.1 and 30 px up without Shift gives floor(30 / 14) = 2, so start
        // + 0.2.
        if (steps == lastSteps)
            return;
        lastSteps = steps;
        // Snapping the whole value to dragStep zeroes the lower digits. For example, 12.345
        // stepped once by 0.1 gives 12.445, which snaps to 12.4.
        send(clampHz(snapTo((double) dragStartValue + steps * dragStep, dragStep)));
    }
    else if (freeDrag)
    {
        // For example, 10 px up adds 10 / 2.5 = 4 Hz, or 10 / 40 = 0.25 Hz with Shift, snapped to
        // 0.01.
        const double value = (double) dragStartValue + dy / (fine ? finePixelsPerHz : pixelsPerHz);
        send(clampHz(snapTo(value, fine ? 0.01 : 0.001)));
    }
}

void HzReadoutComponent::mouseUp(const juce::MouseEvent&)
{
    // Both flags are captured before they are cleared, because the repaint and onDragEnd below
    // depend on them.
    const bool wasDigitDrag = digitDrag;
    const bool wasDragging = isDragging();
    digitDrag = freeDrag = false;
    dragDigitIndex = -1;
    lastSteps = 0;
    if (wasDigitDrag)
        repaint(); // the highlight goes back to following the hover
    // Pairs with the onDragStart fired in mouseDown, because every press outside typed entry sets
    // one of the drag flags.
    if (wasDragging && onDragEnd)
        onDragEnd();
}

void HzReadoutComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (isEditing() || !onHzChange)
        return;
    // Rebuilds the layout first, so the wheel acts on the digit under the pointer even without a
    // prior mouse move.
    updateLayout();
    updateHover(e.position);
    if (hoverDigit < 0 || cells[(size_t) hoverDigit].step <= 0.0)
        return;

    const double step = cells[(size_t) hoverDigit].step;
    // A purely horizontal wheel uses the inverted deltaX. A zero delta counts as downwards.
    const float delta = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    const double direction = delta > 0.0f ? 1.0 : -1.0;
    // Steps from the current value and snaps, so 12.345 with one step up on the units digit
    // becomes 13.
    send(clampHz(snapTo((double) currentHz() + step * direction, step)));
}

void HzReadoutComponent::mouseDoubleClick(const juce::MouseEvent&)
{
    // The editor gets the value without "+", for example "12.345".
    entryEditor.setText(juce::String(currentHz(), 3), juce::dontSendNotification);
    entryEditor.setVisible(true);
    entryEditor.grabKeyboardFocus();
    entryEditor.selectAll();
    // Clearing the hover avoids a stale highlight when the editor closes.
    hoverDigit = -1;
    repaint();
}

void HzReadoutComponent::commitEntry()
{
    // Reads the text before hiding, since hiding takes the focus and a visible editor would commit
    // again on focus loss.
    const auto text = entryEditor.getText().trim();
    entryEditor.setVisible(false);
    if (onTextEntered)
        onTextEntered(text);
    else if (onHzChange)
        onHzChange(text.getFloatValue()); // the owner clamps to its own range
    repaint();
}

void HzReadoutComponent::cancelEntry()
{
    entryEditor.setVisible(false);
    repaint();
}

//==================================================================================================
void HzReadoutComponent::resized()
{
    // The editor is inset 10 px sideways and 8 px vertically, and its font matches the digit size
    // that updateLayout computes for the current value.
    entryEditor.setBounds(10, 8, juce::jmax(0, getWidth() - 20), juce::jmax(0, getHeight() - 16));
    const auto font = UiFonts::bold(updateLayout().digitFontHeight);
    entryEditor.setFont(font);
    entryEditor.applyFontToAllText(font);
}

void HzReadoutComponent::timerCallback()
{
    followValue();
}

void HzReadoutComponent::followValue()
{
    // Drags and typing repaint by themselves, through send and commitEntry.
    if (isEditing() || isDragging())
        return;
    // Repainting an unchanged glass 30 times a second costs CPU for nothing.
    const auto text = formatHz(currentHz());
    // Compares with what was last requested rather than what was last painted, so a clipped paint
    // still gets its full repaint.
    if (!requestedOnce || hoverDigit != requestedHover || text != requestedText)
    {
        requestedText = text;
        requestedHover = hoverDigit;
        requestedOnce = true;
        repaint();
    }
}

void HzReadoutComponent::paint(juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    paintHzGlass(g, w, h);

    if (isEditing())
        return; // the entry editor shows the text

    // Rebuilt on every paint, so glyphs and cells reflect what getHz returns now.
    const auto layout = updateLayout();

    auto isActive = [this](size_t i) {
        const auto& c = cells[i];
        if (c.step <= 0.0)
            return false;
        // During a digit drag, every cell with the dragged place value is lit, so the highlight
        // follows that digit when the text shifts (for example, 9.9 becoming 10.0).
        return digitDrag ? c.step == dragStep : (int) i == hoverDigit;
    };

    for (size_t i = 0; i < cells.size(); ++i)
    {
        if (!isActive(i))
            continue;
        const auto& c = cells[i];
        g.setColour(juce::Colour(0x2e40ffe0));
        g.fillRoundedRectangle({c.x - 1.0f, c.top - 2.0f, juce::jmax(0.0f, c.width + 2.0f),
                                juce::jmax(0.0f, c.height + 4.0f)},
                               3.0f);
    }
    // Glyph i and cell i match, because both come from the same arrangement in order.
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        g.setColour(juce::Colour(isActive((size_t) i) ? 0xffa8fff0 : 0xf240ffe0));
        glyphs.getGlyph(i).draw(g);
    }

    // The unit is drawn only when digits were laid out, which matches the too-small case in
    // updateLayout.
    if (!cells.empty())
    {
        g.setColour(juce::Colour(0xa67ad0c0));
        g.setFont(UiFonts::font(layout.unitFontHeight));
        g.drawText("Hz", layout.unit.toNearestInt(), juce::Justification::centredLeft, false);
    }

    // The scan lines go last, over the digits and the unit.
    paintHzGlassScanLines(g, w, h);
}

std::unique_ptr<juce::AccessibilityHandler> HzReadoutComponent::createAccessibilityHandler()
{
    return makeHzReadoutAccessibility(*this);
}

} // namespace tarvix
