/*
 * Draws the MotionRec arm-strip push buttons in colours chosen by each instance's integer role.
 * pushPalette maps the role to an "on" body colour and an accent ring colour with separate off and
 * on alphas. drawButtonBackground layers a body gradient, a gloss, an optional accent ring and a
 * dark outer outline. drawButtonText draws either the power glyph or bold centred text. A changed
 * role shows on the next paint.
 */
#include "ui/controls/FuturisticPushLookAndFeel.h"

#include "ui/controls/GlassStroke.h"
#include "ui/controls/PowerGlyph.h"
#include "ui/controls/UiFonts.h"

namespace tarvix
{

namespace
{
struct PushPalette
{
    // Body colour while toggled on; every role shares one "off" body.
    juce::uint32 baseOn;
    // Holds 24-bit RGB only; the alpha comes from the two fields below.
    juce::uint32 accentRgb;
    float accentAlphaOff, accentAlphaOn;
};

// Read is green, Write red, Clear grey, Power (and anything unknown) cyan.
PushPalette pushPalette(int role)
{
    // The role is compared as an int, so any value outside the listed cases falls to the default.
    switch (role)
    {
    case (int) ArmButtonRole::Read: return {0xff1a6b3a, 0x40f080, 0.12f, 0.85f};
    case (int) ArmButtonRole::Write: return {0xff6b1a1a, 0xff5050, 0.12f, 0.90f};
    case (int) ArmButtonRole::Clear: return {0xff3a3a40, 0xc0c8d0, 0.10f, 0.55f};
    default: return {0xff0e4a55, 0x40e8d0, 0.12f, 0.90f};
    }
}
} // namespace

void FuturisticPushLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                     bool highlighted, bool down)
{
    const bool on = button.getToggleState();
    const auto palette = pushPalette(role);
    const float w = juce::jmax(0.0f, (float) button.getWidth() - 1.2f);
    const float h = juce::jmax(0.0f, (float) button.getHeight() - 1.2f);
    // Example: a 60x24 button gives w=58.8, h=22.8 and r = 0.28 × 22.8 ≈ 6.38.
    const float r = 0.28f * juce::jmin(w, h);
    const juce::Rectangle<float> body(0.6f, 0.6f, w, h);
    const auto base = juce::Colour(on ? palette.baseOn : 0xff1a2226);

    const float midX = 0.6f + w / 2.0f;
    // While pressed the top barely brightens, which gives a flatter, sunken look.
    g.setGradientFill(verticalGradient(base.brighter(down ? 0.05f : 0.35f), midX, 0.6f, base.darker(0.45f), h + 0.6f));
    g.fillRoundedRectangle(body, r);

    if (!down)
    {
        const float gh = juce::jmax(0.0f, juce::jmax(0.0f, 0.42f * h) - 2.0f);
        const float gx = 0.6f + 0.35f * r;
        g.setGradientFill(verticalGradient(juce::Colour(0x59ffffff), gx, 1.6f, juce::Colour(0x00ffffff), 1.6f + gh));
        g.fillRoundedRectangle({gx, 1.6f, juce::jmax(0.0f, w - 0.7f * r), gh}, 0.6f * r);
    }

    if (on || highlighted)
    {
        // Example for Write: "on" gives 255 × 0.9 = 229.5, rounded to 230, and hovering raises it
        // to 253. jmin caps larger products at 255.
        const int alphaByte = juce::roundToInt(255.0f * (on ? palette.accentAlphaOn : palette.accentAlphaOff));
        const int ringAlpha = juce::jmin(255, juce::roundToInt((float) alphaByte * (highlighted ? 1.1f : 1.0f)));
        g.setColour(juce::Colour(palette.accentRgb).withAlpha((juce::uint8) ringAlpha));
        strokeRoundedRect(g, {1.6f, 1.6f, juce::jmax(0.0f, w - 2.0f), juce::jmax(0.0f, h - 2.0f)}, 0.92f * r,
                          on ? 1.8f : 1.1f);
    }

    // The dark outline is stroked last, so it lies over the ring and the body's edge.
    g.setColour(juce::Colour(0xe60a0c0e));
    strokeRoundedRect(g, body, r, 1.1f);
}

void FuturisticPushLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool down)
{
    // Pressed content moves 0.6 px down.
    const auto area = juce::Rectangle<float>(0.0f, down ? 0.6f : 0.0f, (float) button.getWidth(),
                                             (float) button.getHeight());
    // The Power button shows the glyph only when it has no text.
    if (role == (int) ArmButtonRole::Power && button.getButtonText().isEmpty())
    {
        drawPowerGlyph(g, area, button.getToggleState());
        return;
    }

    auto colour = button.findColour(juce::TextButton::textColourOnId);
    // Text always uses textColourOnId, dimmed to 75 % alpha when the button is off and not
    // hovered.
    if (!button.getToggleState() && !button.isMouseOver(true))
        colour = colour.withMultipliedAlpha(0.75f);
    g.setColour(colour);
    g.setFont(UiFonts::bold(juce::jmax(8.0f, 0.42f * (float) button.getHeight())));
    g.drawText(button.getButtonText(), area, juce::Justification::centred, false);
}

} // namespace tarvix
