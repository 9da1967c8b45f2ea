/*
 * Draws a curve amount in -1..1 as a 41-point polyline over a diagonal reference, and lets a
 * vertical drag or a double-click change it, reporting through onCurveChange. setCurve only shows
 * a value. A drag recomputes the amount from its start value on each event, and reports only moves
 * of at least amountEpsilon from the last value sent.
 */
#include "ui/controls/MappingCurvePane.h"

#include <cmath>

namespace tarvix
{
namespace
{
// Smaller differences are float noise from the drag arithmetic, not a user's move.
constexpr float amountEpsilon = 0.00001f;
} // namespace

MappingCurvePane::MappingCurvePane()
{
    setRepaintsOnMouseActivity(true);
    setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
}

void MappingCurvePane::setCurve(float amount)
{
    curveAmount = juce::jlimit(-1.0f, 1.0f, amount);
    repaint();
}

void MappingCurvePane::paint(juce::Graphics& g)
{
    // The one-pixel reduction and the 0.5 offsets put one-pixel strokes on pixel centres. Below 6
    // px nothing is drawn.
    const float w = juce::jmax(0.0f, (float) getWidth() - 1.0f);
    const float h = juce::jmax(0.0f, (float) getHeight() - 1.0f);
    if (w < 6.0f || h < 6.0f)
        return;

    juce::Path frame;
    frame.addRoundedRectangle(0.5f, 0.5f, w, h, 5.0f);
    g.setColour(juce::Colour(0xff120818u));
    g.fillPath(frame);
    g.setColour(juce::Colour(0xff6a5080u).withAlpha(isMouseOver() ? 0.9f : 0.55f));
    g.strokePath(frame, juce::PathStrokeType(1.0f));

    // The bottom-left to top-right diagonal is clipped to the rounded frame, so its ends stop at
    // the corners.
    const auto reference = frame.getClippedLine({0.5f, h + 0.5f, w + 0.5f, 0.5f}, false);
    if (reference.getLength() > 0.5f)
    {
        g.setColour(juce::Colour(0xa65a4068u));
        g.drawLine(reference, 1.0f);
    }

    juce::Path curve;
    // The exponent runs from 1 to 16. An amount of 0 gives a straight line, positive amounts rise
    // early (1−(1−t)^e) and negative amounts rise late (t^e). For example, amount 0.5 gives e =
    // 8.5, and at t = 0.5 the share is about 0.997.
    const float exponent = 1.0f + 15.0f * std::abs(curveAmount);
    for (int i = 0; i <= 40; ++i)
    {
        const float t = (float) i / 40.0f;
        const float share = curveAmount >= 0.0f ? 1.0f - std::pow(1.0f - t, exponent) : std::pow(t, exponent);
        const juce::Point<float> p{0.5f + t * w, h + 0.5f - share * h};
        if (i == 0)
            curve.startNewSubPath(p);
        else
            curve.lineTo(p);
    }
    // Clips the 1.6 px stroke to the frame, so it doesn't spill past the rounded corners; the
    // state is restored at scope end.
    juce::Graphics::ScopedSaveState clip(g);
    g.reduceClipRegion(frame);
    g.setColour(juce::Colour(0xffe8d0ffu));
    g.strokePath(curve, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void MappingCurvePane::mouseDown(const juce::MouseEvent&)
{
    dragStartAmount = curveAmount;
    lastSentAmount = curveAmount;
    if (onDragStart)
        onDragStart();
}

void MappingCurvePane::mouseDrag(const juce::MouseEvent& e)
{
    // Ignores movement until JUCE's drag threshold is passed, so a plain click leaves the amount
    // as it was.
    if (!e.mouseWasDraggedSinceMouseDown())
        return;
    const float dy = (float) juce::roundToInt(e.getDistanceFromDragStartY()); // downwards positive
    const float fullThrow = juce::jmax(220.0f, 3.5f * (float) getHeight());
    // For example, a height of 40 gives fullThrow = max(220, 140) = 220, so 55 px up from 0 gives
    // 0 + 110 / 220 = 0.5.
    const float amount = juce::jlimit(-1.0f, 1.0f, dragStartAmount - dy * 2.0f / fullThrow);
    if (std::abs(amount - curveAmount) < amountEpsilon)
        return;
    curveAmount = amount;
    repaint();
    if (onCurveChange && std::abs(amount - lastSentAmount) >= amountEpsilon)
    {
        lastSentAmount = amount;
        onCurveChange(amount);
    }
}

void MappingCurvePane::mouseUp(const juce::MouseEvent&)
{
    // Syncs the last sent value with the shown one, so the next drag compares against what was
    // actually displayed.
    lastSentAmount = curveAmount;
    if (onDragEnd)
        onDragEnd();
}

void MappingCurvePane::mouseDoubleClick(const juce::MouseEvent&)
{
    // Resets to linear and reports 0 even when the curve is already 0.
    curveAmount = 0.0f;
    lastSentAmount = 0.0f;
    repaint();
    if (onCurveChange)
        onCurveChange(0.0f);
}

} // namespace tarvix
