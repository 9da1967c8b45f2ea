/*
 * Paints a round toggle with a stick-figure glyph and flips toggledOn on any mouse press, or on
 * Space or Return. flip repaints and then calls onToggle, so the owner reads the new state.
 */
#include "ui/controls/ZezodazoAutomationToggle.h"

namespace tarvix
{

void ZezodazoAutomationToggle::paint(juce::Graphics& g)
{
    // A 1.5 px margin on each side keeps the 1.1 px outline inside the bounds; the disc is centred
    // and sized from the shorter side.
    const float w = juce::jmax(0.0f, (float) getWidth() - 3.0f);
    const float h = juce::jmax(0.0f, (float) getHeight() - 3.0f);
    const float m = juce::jmin(w, h);
    const float cx = w / 2.0f + 1.5f;
    const float cy = h / 2.0f + 1.5f;
    const juce::Rectangle<float> disc{cx - 0.48f * m, cy - 0.48f * m, 0.96f * m, 0.96f * m};

    g.setColour(juce::Colour(0x8c0e1418u));
    g.fillEllipse(disc);
    g.setColour(juce::Colour(toggledOn ? 0xbf40e8d0u : 0x4740e8d0u));
    g.drawEllipse(disc, 1.1f);

    g.setColour(juce::Colour(toggledOn ? 0xffb8fff0u : 0xff70a0a8u));
    const float t = juce::jmax(1.3f, 0.08f * m);
    const float o = 0.1f * m;
    // Head: a circle of radius 0.1 m, centred 0.28 m above the centre; both legs run from the hip
    // to 0.32 m below the centre.
    g.drawEllipse(cx - o, cy - 0.28f * m - o, 2.0f * o, 2.0f * o, 0.85f * t);
    const juce::Point<float> hip{cx, cy - 0.08f * m};
    g.drawLine({hip, {cx - 0.22f * m, cy + 0.32f * m}}, t);
    g.drawLine({hip, {cx + 0.22f * m, cy + 0.32f * m}}, t);
}

ZezodazoAutomationToggle::ZezodazoAutomationToggle()
{
    // Reached with Tab; a click flips it without taking the keyboard from where it was.
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(false);
}

void ZezodazoAutomationToggle::mouseDown(const juce::MouseEvent&)
{
    flip();
}

bool ZezodazoAutomationToggle::keyPressed(const juce::KeyPress& key)
{
    if (key != juce::KeyPress(juce::KeyPress::spaceKey) && key != juce::KeyPress(juce::KeyPress::returnKey))
        return false;
    flip();
    return true;
}

void ZezodazoAutomationToggle::flip()
{
    toggledOn = !toggledOn;
    repaint();
    if (onToggle)
        onToggle();
}

} // namespace tarvix
