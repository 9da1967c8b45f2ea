#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Renders components into images and reads their pixels. UI tests check a few pixels where a
// colour must (or must not) appear, never whole images.
namespace tarvix::uitest
{

// The component painted into an ARGB image (transparent where nothing is drawn), `scale` pixels
// per component unit.
juce::Image snapshot(juce::Component&, float scale = 1.0f);

// Unpremultiplied colour of one pixel.
juce::Colour pixel(const juce::Image&, int x, int y);

// Per-channel distance of two colours, alpha included, is at most `tolerance`.
bool isNear(juce::Colour a, juce::Colour b, int tolerance = 2);

// Pixels of `area` (clipped to the image) within `tolerance` of `colour`.
int countColour(const juce::Image&, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 2);
bool containsColour(const juce::Image&, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 2);

// Pixels of `area` for which the predicate holds.
int countPixels(const juce::Image&, juce::Rectangle<int> area, const std::function<bool(juce::Colour)>& predicate);

// Writes the image as PNG (for looking at a failure); returns false when the file cannot be written.
bool writePng(const juce::Image&, const juce::File&);

} // namespace tarvix::uitest
