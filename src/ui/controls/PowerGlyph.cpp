/*
 * Draws the power symbol as two strokes in one colour: an arc that leaves 0.72π open around the
 * top, and a bar running down from above the arc into that gap.
 */
#include "ui/controls/PowerGlyph.h"

#include "ui/controls/GlassStroke.h"

namespace tarvix
{

void drawPowerGlyph(juce::Graphics& g, juce::Rectangle<float> area, bool on)
{
    const float side = juce::jmin(area.getWidth(), area.getHeight()) / 2.0f;
    if (side < 2.5f)
        return;

    // Stroke width is 15% of the half-side, held to 1–2 px; a 20 px area gives side 10, t 1.5 and
    // rr 4.175.
    const float t = juce::jlimit(1.0f, 2.0f, 0.15f * side);
    const float rr = side / 2.0f - 0.55f * t;
    if (rr < 1.2f)
        return;

    const float cx = area.getCentreX();
    const float cy = area.getCentreY() + 0.06f * side; // the ring sits a touch low, under its bar
    g.setColour(juce::Colour(on ? 0xffb8fff0 : 0xff708088));

    juce::Path ring;
    ring.addCentredArc(cx, cy, rr, rr, 0.0f, 0.36f * juce::MathConstants<float>::pi,
                       1.64f * juce::MathConstants<float>::pi, true);
    g.strokePath(ring, glassStroke(t));

    juce::Path bar;
    bar.startNewSubPath(cx, cy - rr - 0.15f * t);
    bar.lineTo(cx, cy - 0.08f * rr);
    g.strokePath(bar, glassStroke(t));
}

} // namespace tarvix
