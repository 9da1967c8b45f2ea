#pragma once

#include "ui/controls/ArmButtonRole.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvix
{

// Push-button style of the MotionRec arm strips (every strip but the Hz glass's): a glossy body
// whose accent ring and "on" colour follow the button's role in its strip. The strip creates one
// instance per button, sets `role` right after construction and never changes it.
class FuturisticPushLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FuturisticPushLookAndFeel() = default;
    explicit FuturisticPushLookAndFeel(ArmButtonRole r) : role(static_cast<int>(r)) {}

    int role = static_cast<int>(ArmButtonRole::Power);

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};

} // namespace tarvix
