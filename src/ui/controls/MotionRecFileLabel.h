#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvix
{

// Shows the name of the current MotionRec file without its ".more" extension, and hides itself
// when there is no name to show. Clicks pass through to whatever lies behind it.
class MotionRecFileLabel : public juce::Label
{
public:
    MotionRecFileLabel();

    void showFile(const juce::String& path);

    // The text shown for a path: its file name, less a trailing ".more" in any letter case.
    static juce::String displayNameFor(const juce::String& path);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MotionRecFileLabel)
};

} // namespace tarvix
