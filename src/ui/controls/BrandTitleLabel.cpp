/*
 * Turns a label into a click target: a release without a drag, or Space or Return, calls onClick.
 * While clickable is set, hitTest accepts only a box around the centred text, so presses elsewhere
 * in the bounds reach components behind it.
 */
#include "ui/controls/BrandTitleLabel.h"

namespace tarvix
{

BrandTitleLabel::BrandTitleLabel() : juce::Label({}, {})
{
    setInterceptsMouseClicks(true, false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // The owner lets Tab reach it; a click never takes the keyboard.
    setMouseClickGrabsKeyboardFocus(false);
}

bool BrandTitleLabel::hitTest(int x, int y)
{
    if (!clickable)
        return juce::Label::hitTest(x, y);
    const auto font = getFont();
    const auto text = getText();
    // No text or a font under 1 px leaves no box, so every press passes through.
    if (text.isEmpty() || font.getHeight() < 1.0f)
        return false;
    const float W = (float) getWidth();
    const float H = (float) getHeight();
    // Example: a 100x30 label with 60 px of text in a 14 px font gives a 64x25.5 box starting at
    // (18, 2.25).
    const float boxWidth = font.getStringWidthFloat(text) + 4.0f;
    const float boxHeight = juce::jmax(0.85f * H, font.getHeight());
    const float x0 = W / 2.0f - boxWidth / 2.0f;
    const float y0 = H / 2.0f - boxHeight / 2.0f;
    const float px = (float) x;
    const float py = (float) y;
    return x0 <= px && px < x0 + boxWidth && y0 <= py && py < y0 + boxHeight;
}

void BrandTitleLabel::mouseUp(const juce::MouseEvent& e)
{
    if (!e.mouseWasDraggedSinceMouseDown() && onClick)
        onClick();
}

bool BrandTitleLabel::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress(juce::KeyPress::spaceKey) && key != juce::KeyPress(juce::KeyPress::returnKey))
        return false;
    if (onClick)
        onClick();
    return true;
}

} // namespace tarvix
