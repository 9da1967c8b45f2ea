#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TarvixAudioProcessorEditor;

// Registered on the editor for all nested children, so that mouse moves over any control reach the
// editor's hover help, presses and drags on a control hide it, and leaving the window straight
// from a control removes it.
class ChildTooltipMouseForwarder : public juce::MouseListener
{
public:
    explicit ChildTooltipMouseForwarder(TarvixAudioProcessorEditor& owner) : editor(owner) {}

    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    TarvixAudioProcessorEditor& editor;

    JUCE_DECLARE_NON_COPYABLE(ChildTooltipMouseForwarder)
};
