#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvix
{

// One typeface for the whole interface. JUCE 7 does no per-glyph fallback and its Linux default
// prefers faces (Verdana, Liberation, ...) that lack ❄, −, ¢, → and ·, which then come out blank.
// DejaVu Sans (fonts-dejavu-core) has every character the texts use.
struct UiFonts
{
    static constexpr const char* typefaceName = "DejaVu Sans";

    // The interface font at a height in pixels; styleFlags are juce::Font::plain, bold, italic.
    static juce::Font font(float height, int styleFlags = juce::Font::plain);
    static juce::Font bold(float height) { return font(height, juce::Font::bold); }

    // Makes the default sans-serif of the whole process resolve to the interface typeface, so
    // the drawing JUCE does itself (popup menus, tooltips, alert windows, text editors given a
    // default font) uses it too. Idempotent; message thread only.
    static void pinDefaultSansSerif();
};

} // namespace tarvix
