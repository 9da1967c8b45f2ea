#pragma once

#include "ui/controls/ArmButtonRole.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvix
{

// Flat glass style of the Hz glass's MotionRec arm strip. The body ignores the role; the Power
// button shows the power glyph instead of its text.
class GlassAutoButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    GlassAutoButtonLookAndFeel() = default;
    explicit GlassAutoButtonLookAndFeel(ArmButtonRole r) : role(static_cast<int>(r)) {}

    int role = static_cast<int>(ArmButtonRole::Power);

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};

} // namespace tarvix
