#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

// Sets up the typed-entry editor a readout lays over itself: one line, centred, without a
// background or outline of its own, hidden until a double-click shows it. Return and focus loss
// commit, Escape cancels. `commit` must hide the editor before it reports: hiding takes the
// focus away, and only a visible editor commits on focus loss, so a value is never sent twice.
void setUpInlineEntry(juce::TextEditor& editor, juce::Colour textColour, const juce::Font& font,
                      std::function<void()> commit, std::function<void()> cancel);

} // namespace tarvix
