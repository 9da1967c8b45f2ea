#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tarvix
{

// The colours of the editor's glass style, 0xAARRGGBB. The first block is the colour table that
// FuturisticLookAndFeel installs; the rest are fixed colours its drawing shares with controls
// that paint themselves.
struct FuturisticColours
{
    // Colour table (JUCE colour IDs)
    static constexpr juce::uint32 comboBackground = 0xff1a2228;
    static constexpr juce::uint32 comboOutline = 0xff4a6070;
    static constexpr juce::uint32 comboText = 0xffd0e8f0;
    static constexpr juce::uint32 comboArrow = 0xff40e0d0;
    static constexpr juce::uint32 popupBackground = 0xff12181c;
    static constexpr juce::uint32 popupText = 0xffe0f0f4;
    static constexpr juce::uint32 popupHighlightedBackground = 0xff205860;
    static constexpr juce::uint32 popupHighlightedText = 0xfff0ffff;
    static constexpr juce::uint32 buttonBody = 0xff243038;
    static constexpr juce::uint32 buttonTextOff = 0xffe8f6fa;
    static constexpr juce::uint32 buttonTextOn = 0xff40ffe0;
    static constexpr juce::uint32 rotaryFill = 0xff30d0c0;
    static constexpr juce::uint32 rotaryOutline = 0xff0c1014;
    static constexpr juce::uint32 sliderThumb = 0xfff2f6f8;

    // Glass bodies of buttons and key boxes
    static constexpr juce::uint32 bodyOff = 0xff1c242c;
    static constexpr juce::uint32 bodyOn = 0xff1a4848;
    static constexpr juce::uint32 freezeBodyOn = 0xff1a3a48;
    static constexpr juce::uint32 freezeRing = 0x8ca8e8ff;
    static constexpr juce::uint32 accentOutlineRgb = 0x0050e0d0; // alpha 0.35 idle, 0.75 hot
    static constexpr juce::uint32 glossWhite = 0x1fffffff;        // white at alpha 31

    // Cyan accent used by arrows and highlights
    static constexpr juce::uint32 cyanAccent = 0xff40e0d0;
};

} // namespace tarvix
