#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvix
{

// One typeface for the whole interface. JUCE 7 does no per-glyph fallback and its Linux default
// prefers faces (Verdana, Liberation, ...) that lack ❄, −, ¢, → and ·, which then come out blank.
// On Linux, DejaVu Sans (fonts-dejavu-core) has every character the texts use. On Windows the
// text is Segoe UI and the snowflake comes from Segoe UI Symbol (Segoe UI has no ❄); where they
// are missing (Wine), DejaVu Sans stands in when installed.
struct UiFonts
{
    // The interface typeface's name; message thread only.
    static juce::String typefaceName();
    // The typeface the freeze button's snowflake is drawn in.
    static juce::String symbolTypefaceName();

    // The interface font at a height in pixels; styleFlags are juce::Font::plain, bold, italic.
    static juce::Font font(float height, int styleFlags = juce::Font::plain);
    static juce::Font bold(float height) { return font(height, juce::Font::bold); }
    static juce::Font symbolFont(float height);

    // Makes the default sans-serif of the whole process resolve to the interface typeface, so
    // the drawing JUCE does itself (popup menus, tooltips, alert windows, text editors given a
    // default font) uses it too. Idempotent; message thread only.
    static void pinDefaultSansSerif();
};

} // namespace tarvix
