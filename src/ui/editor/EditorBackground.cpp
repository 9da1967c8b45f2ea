/*
 * Paints the editor's background in layers, each over the last: a vertical gradient with a radial
 * darkening toward the bottom, faint lines on every second row, a rounded frame inset 8 px, a
 * panel inset 16 px, an accent bar along the title row and a radial glow round the knob. Only the
 * tempo and knob rectangles steer the accent's end and the glow.
 */
#include "ui/editor/EditorBackground.h"

#include <algorithm>

namespace tarvix
{

void paintEditorBackground(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Rectangle<int> tempo,
                           juce::Rectangle<int> knob)
{
    const auto w = static_cast<float>(bounds.getWidth());
    const auto h = static_cast<float>(bounds.getHeight());

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2c343c), 0.0f, 0.0f, juce::Colour(0xff0a0c0e), 0.0f, h,
                                           false));
    g.fillAll();
    g.setGradientFill(juce::ColourGradient(juce::Colours::transparentBlack, w * 0.5f, h * 0.5f,
                                           juce::Colour(0x8c000000), w * 0.5f, h + 40.0f, true));
    g.fillAll();

    if (w > 0.0f)
    {
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(5)));
        // Rows 0, 2, 4 and so on get a one-pixel line, so a 100 px editor gets 50 lines.
        for (int y = 0; y < bounds.getHeight(); y += 2)
            g.fillRect(0.0f, static_cast<float>(y), w, 1.0f);
    }

    g.setColour(juce::Colour(0x595a6870));
    g.drawRoundedRectangle(8.0f, 8.0f, std::max(0.0f, w - 16.0f), std::max(0.0f, h - 16.0f), 12.0f, 1.5f);

    // The panel loses 16 px on each side, so 32 come off each dimension; std::max keeps a tiny
    // editor from giving negative sizes.
    const float pw = std::max(0.0f, w - 32.0f);
    const float ph = std::max(0.0f, h - 32.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff141a1e), 16.0f, 16.0f, juce::Colour(0xff080a0c), 16.0f,
                                           16.0f + ph, false));
    g.fillRoundedRectangle(16.0f, 16.0f, pw, ph, 10.0f);
    g.setColour(juce::Colour(0x1f30c0b0));
    g.drawRoundedRectangle(16.0f, 16.0f, pw, ph, 10.0f, 1.0f);

    // The accent line runs along the title row; it stops short of the tempo readout, which sits on
    // the same row and would otherwise be struck through.
    float accentRight = 34.0f + pw - 36.0f;
    // With a 500 px editor, pw is 468 and the bar would end at 466; a tempo readout at x 400 pulls
    // that end to 396, so the bar is 362 px wide.
    if (!tempo.isEmpty())
        accentRight = std::min(accentRight, static_cast<float>(tempo.getX()) - 4.0f);
    g.setColour(juce::Colour(0x8c40e8d0));
    g.fillRoundedRectangle(34.0f, 21.0f, std::max(0.0f, accentRight - 34.0f), 2.0f, 1.0f);

    // The glow reaches 18 px past the knob on every side, and its radial gradient fades from the
    // centre to the bottom edge.
    const auto glow = knob.toFloat().expanded(18.0f);
    if (!glow.isEmpty())
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0x2920a090), glow.getCentreX(), glow.getCentreY(),
                                               juce::Colours::transparentBlack, glow.getCentreX(), glow.getBottom(),
                                               true));
        g.fillEllipse(glow);
    }
}

} // namespace tarvix
