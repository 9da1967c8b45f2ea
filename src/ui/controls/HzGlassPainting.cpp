/*
 * Paints the Hz display panel. paintHzGlass draws a rounded bezel and a glass area inset 6 px with
 * a tint and a top gloss. paintHzGlassScanLines darkens one-pixel rows across the same inset area.
 * Both clamp the inset sizes at zero.
 */
#include "ui/controls/HzGlassPainting.h"

#include "ui/controls/GlassStroke.h"

#include <cmath>

namespace tarvix
{

void paintHzGlass(juce::Graphics& g, float w, float h)
{
    const float iw = juce::jmax(0.0f, w - 12.0f);
    const float ih = juce::jmax(0.0f, h - 12.0f);

    g.setGradientFill(
        verticalGradient(juce::Colour(0xff2a3038), w / 2.0f, 0.0f, juce::Colour(0xff0a0c10), h));
    g.fillRoundedRectangle({0.0f, 0.0f, w, h}, 10.0f);
    g.setColour(juce::Colour(0x8c606870));
    strokeRoundedRect(g, {0.5f, 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f)}, 10.0f, 1.2f);

    const juce::Rectangle<float> glass(6.0f, 6.0f, iw, ih);
    g.setGradientFill(verticalGradient(juce::Colour(0xff031a18), 6.0f + iw / 2.0f, 6.0f,
                                       juce::Colour(0xff000806), 6.0f + ih));
    g.fillRoundedRectangle(glass, 6.0f);
    g.setColour(juce::Colour(0x1420c8b0));
    g.fillRoundedRectangle(glass, 6.0f);

    // The gloss height is 35 % of the inner height, at most 14: ih = 28 gives 9.8.
    const float gh = juce::jmin(0.35f * ih, 14.0f);
    g.setGradientFill(verticalGradient(juce::Colours::white.withAlpha((juce::uint8)46), 6.0f, 6.0f,
                                       juce::Colour(0x00ffffff), 6.0f + gh));
    g.fillRoundedRectangle({6.0f, 6.0f, iw, juce::jmax(0.0f, gh)}, 6.0f);
}

void paintHzGlassScanLines(juce::Graphics& g, float w, float h)
{
    const float iw = juce::jmax(0.0f, w - 12.0f);
    const float ih = juce::jmax(0.0f, h - 12.0f);
    g.setColour(juce::Colour(0x1f000000));
    // The row pitch is 5 % of the inner height, at least 2 px: ih = 100 gives 5. floor snaps each
    // row to a whole pixel.
    const float pitch = juce::jmax(2.0f, 0.05f * ih);
    // A zero width skips the loop, and a zero height ends it at once.
    if (iw > 0.0f)
        for (float y = 6.0f; y < 6.0f + ih; y += pitch)
            g.fillRect(6.0f, std::floor(y), iw, 1.0f);
}

} // namespace tarvix
