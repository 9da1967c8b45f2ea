#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's tooltip window, kept as a child of the editor so that nothing else pops up a
// second tip: the editor draws its own hover help, so this window never has a tip to show.
class EditorTooltipWindow : public juce::TooltipWindow
{
public:
    explicit EditorTooltipWindow(juce::Component* editor) : juce::TooltipWindow(editor, 700)
    {
        setInterceptsMouseClicks(false, false);
    }

    juce::String getTipFor(juce::Component&) override { return {}; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EditorTooltipWindow)
};
