#include "ui/controls/UiFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvix
{

namespace
{
#if JUCE_WINDOWS
// The first of the names that is installed, else the first name: Windows maps a missing face to
// one of its own.
juce::String firstInstalled(std::initializer_list<const char*> names)
{
    static const auto installed = juce::Font::findAllTypefaceNames();
    for (auto* name : names)
        if (installed.contains(name, true))
            return name;
    return *names.begin();
}
#endif
} // namespace

juce::String UiFonts::typefaceName()
{
#if JUCE_WINDOWS
    static const auto name = firstInstalled({"Segoe UI", "DejaVu Sans"});
    return name;
#else
    return "DejaVu Sans";
#endif
}

juce::String UiFonts::symbolTypefaceName()
{
#if JUCE_WINDOWS
    static const auto name = firstInstalled({"Segoe UI Symbol", "DejaVu Sans"});
    return name;
#else
    return typefaceName();
#endif
}

juce::Font UiFonts::font(float height, int styleFlags)
{
    return juce::Font(typefaceName(), height, styleFlags);
}

juce::Font UiFonts::symbolFont(float height)
{
    return juce::Font(symbolTypefaceName(), height, juce::Font::plain);
}

void UiFonts::pinDefaultSansSerif()
{
    // Typefaces are resolved through the default look-and-feel, whichever look-and-feel draws.
    auto& defaultLook = juce::LookAndFeel::getDefaultLookAndFeel();
    defaultLook.setDefaultSansSerifTypefaceName(typefaceName()); // no-op when already set
}

} // namespace tarvix
