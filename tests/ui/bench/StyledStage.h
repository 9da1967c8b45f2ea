#pragma once

#include "ui/controls/FuturisticLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvix::uitest
{

// A parent that carries the editor-wide FuturisticLookAndFeel, so a control placed on it draws
// exactly as it does inside the editor.
class StyledStage : public juce::Component
{
public:
    StyledStage();
    ~StyledStage() override;

    // Adds the control as a visible child at `bounds` and grows the stage to cover it.
    void hold(juce::Component& control, juce::Rectangle<int> bounds);

    FuturisticLookAndFeel look;
};

} // namespace tarvix::uitest
