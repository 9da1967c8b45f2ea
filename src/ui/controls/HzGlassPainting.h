#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvix
{

// The Hz glass's look, apart from its digits: a dark body with its border, the green glass inset
// 6 px with its gloss (under the digits), and the scan lines drawn over them.
void paintHzGlass(juce::Graphics& g, float width, float height);
void paintHzGlassScanLines(juce::Graphics& g, float width, float height);

} // namespace tarvix
