#include "ui/controls/UiFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvix
{

juce::Font UiFonts::font(float height, int styleFlags)
{
    return juce::Font(typefaceName, height, styleFlags);
}

void UiFonts::pinDefaultSansSerif()
{
    // Typefaces are resolved through the default look-and-feel, whichever look-and-feel draws.
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();
    defaultLook.setDefaultSansSerifTypefaceName(typefaceName); // no-op when already set
}

} // namespace tarvix
