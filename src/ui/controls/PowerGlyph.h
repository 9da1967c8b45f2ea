#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvix
{

// The power symbol (a ring open at the top with a bar through the gap) drawn by both arm-button
// styles, centred in `area`; nothing when the area is too small to read it.
void drawPowerGlyph(juce::Graphics&, juce::Rectangle<float> area, bool on);

} // namespace tarvix
