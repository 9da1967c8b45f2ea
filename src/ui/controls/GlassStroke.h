#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvix
{

// Outlines of the glass style are stroked with curved joints and rounded caps.
inline juce::PathStrokeType glassStroke(float thickness)
{
    return juce::PathStrokeType(thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

inline void strokeRoundedRect(juce::Graphics& g, juce::Rectangle<float> area, float corner, float thickness)
{
    juce::Path outline;
    outline.addRoundedRectangle(area, corner);
    g.strokePath(outline, glassStroke(thickness));
}

// A vertical gradient from `top` at y0 to `bottom` at y1 (x only matters for the gradient's line).
inline juce::ColourGradient verticalGradient(juce::Colour top, float x, float y0, juce::Colour bottom, float y1)
{
    return juce::ColourGradient(top, x, y0, bottom, x, y1, false);
}

} // namespace tarvix
