/*
 * Draws the flat glass buttons of the Hz glass's arm strip: a translucent fill, a gloss band when
 * not pressed, and a cyan outline whose strength shows on, hovered or idle. Text is bold and
 * centred in a colour set by the toggle state. The Power role draws the power glyph whatever its
 * text.
 */
#include "ui/controls/GlassAutoButtonLookAndFeel.h"

#include "ui/controls/GlassStroke.h"
#include "ui/controls/PowerGlyph.h"
#include "ui/controls/UiFonts.h"

namespace tarvix
{

void GlassAutoButtonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                      bool highlighted, bool down)
{
    const bool on = button.getToggleState();
    const float w = juce::jmax(0.0f, (float) button.getWidth() - 1.0f);
    const float h = juce::jmax(0.0f, (float) button.getHeight() - 1.0f);
    // The corner is at most 4 px: a 60x20 button gives w=59, h=19 and r = min(4, 5.32) = 4.
    const float r = juce::jmin(4.0f, 0.28f * juce::jmin(w, h));
    const juce::Rectangle<float> body(0.5f, 0.5f, w, h);

    auto fill = juce::Colour(on ? 0xb8103038 : 0x730c1418);
    auto outline = juce::Colour(on ? 0xbf40e8d0 : 0x3840e8d0);
    if (down)
        fill = fill.brighter(0.08f);
    // Hover only lifts the outline while the button is off; "on" already uses the strongest
    // outline.
    if (highlighted && !on)
        outline = juce::Colour(0x6640e8d0);

    g.setColour(fill);
    g.fillRoundedRectangle(body, r);

    // The gloss is left out while pressed, leaving only the brightened fill.
    if (!down)
    {
        const float gh = juce::jmax(0.0f, juce::jmax(0.0f, 0.42f * h) - 1.6f);
        const float gx = 0.5f + 0.3f * r;
        g.setGradientFill(verticalGradient(juce::Colour(0x29ffffff), gx, 1.3f, juce::Colour(0x00000000), 1.3f + gh));
        g.fillRoundedRectangle({gx, 1.3f, juce::jmax(0.0f, w - 0.6f * r), gh}, 0.6f * r);
    }

    g.setColour(outline);
    strokeRoundedRect(g, body, r, on ? 1.4f : 0.95f);
}

void GlassAutoButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    const bool on = button.getToggleState();
    const auto area = juce::Rectangle<float>(0.0f, down ? 0.5f : 0.0f, (float) button.getWidth(),
                                             (float) button.getHeight());
    if (role == (int) ArmButtonRole::Power)
    {
        drawPowerGlyph(g, area, on);
        return;
    }

    g.setColour(juce::Colour(on ? 0xffb8fff0 : 0xff7090a0));
    g.setFont(UiFonts::bold(juce::jmax(7.5f, 0.4f * (float) button.getHeight())));
    g.drawText(button.getButtonText(), area, juce::Justification::centred, false);
}

} // namespace tarvix
