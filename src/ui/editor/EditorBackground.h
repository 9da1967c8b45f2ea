#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvix
{

// The editor's glass background: the frame, the panel, the scan lines, the accent line along the
// title row (stopping short of the tempo readout, when there is one) and the glow under the knob.
void paintEditorBackground(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Rectangle<int> tempo,
                           juce::Rectangle<int> knob);

} // namespace tarvix
