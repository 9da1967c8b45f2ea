#include "ui/editor/ChildTooltipMouseForwarder.h"

#include "ui/editor/TarvixAudioProcessorEditor.h"

void ChildTooltipMouseForwarder::mouseMove(const juce::MouseEvent& e)
{
    if (e.eventComponent == &editor)
        return; // the editor's own mouseMove handles it
    editor.updateHover(e.getEventRelativeTo(&editor).getPosition());
}

void ChildTooltipMouseForwarder::mouseExit(const juce::MouseEvent&)
{
    // The editor's own mouseExit sees only the mouse leaving its background.
    if (!editor.isMouseOverOrDragging(true))
        editor.clearHoverTip();
}

void ChildTooltipMouseForwarder::mouseDown(const juce::MouseEvent& e)
{
    editor.clearHoverTip();
    // A combo box's list takes the release, so pressing one must not silence the help for good.
    bool onComboBox = false;
    for (auto* c = e.eventComponent; c != nullptr && c != &editor; c = c->getParentComponent())
        onComboBox = onComboBox || dynamic_cast<juce::ComboBox*>(c) != nullptr;
    editor.suppressHoverTip(!onComboBox);
}

void ChildTooltipMouseForwarder::mouseDrag(const juce::MouseEvent& e)
{
    if (e.eventComponent == &editor)
        return;
    editor.suppressHoverTip(true);
}

void ChildTooltipMouseForwarder::mouseUp(const juce::MouseEvent&)
{
    editor.suppressHoverTip(false);
    editor.updateHover(editor.getMouseXYRelative());
}
