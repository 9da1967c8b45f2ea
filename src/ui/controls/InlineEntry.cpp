/*
 * Sets up a readout's TextEditor as a hidden, single-line, centred overlay with a transparent
 * background and outlines. Return and focus loss commit, and Escape cancels.
 */
#include "ui/controls/InlineEntry.h"

namespace tarvix
{

void setUpInlineEntry(juce::TextEditor& editor, juce::Colour textColour, const juce::Font& font,
                      std::function<void()> commit, std::function<void()> cancel)
{
    editor.setMultiLine(false);
    editor.setJustification(juce::Justification::centred);
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::textColourId, textColour);
    editor.setFont(font);
    editor.setVisible(false);
    editor.onReturnKey = commit;
    editor.onEscapeKey = std::move(cancel);
    // Focus loss commits only while the editor is visible, so a commit or cancel that has already
    // hidden it is not followed by a second commit.
    editor.onFocusLost = [&editor, commit = std::move(commit)] {
        if (editor.isVisible())
            commit();
    };
}

} // namespace tarvix
