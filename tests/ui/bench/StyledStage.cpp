#include "ui/bench/StyledStage.h"

namespace tarvix::uitest
{

StyledStage::StyledStage()
{
    setLookAndFeel(&look);
}

StyledStage::~StyledStage()
{
    // The controls belong to the test; they only leave the stage, before the look goes.
    removeAllChildren();
    setLookAndFeel(nullptr);
}

void StyledStage::hold(juce::Component& control, juce::Rectangle<int> bounds)
{
    setSize(juce::jmax(getWidth(), bounds.getRight()), juce::jmax(getHeight(), bounds.getBottom()));
    addAndMakeVisible(control);
    control.setBounds(bounds);
}

} // namespace tarvix::uitest
