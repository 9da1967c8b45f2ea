#pragma once

#include "ui/editor/MotionRecDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

class MotionRecEngine;

// The panel's export and import commands: a file dialog, the ".more" naming rule, a question
// before an existing file is replaced, a write that never leaves a half-written file under the
// chosen name, and the alerts when the engine refuses.
//
// Dialog completions hold only a weak reference to this object, which dies with the editor, so a
// dialog still open when the editor closes calls into nothing.
class MotionRecFileCommands
{
public:
    MotionRecFileCommands(juce::Component& parent, MotionRecEngine& engine, MotionRecDialogs& dialogs);
    ~MotionRecFileCommands();

    // After a successful export or import, with the file's full path.
    std::function<void(const juce::File&)> onExported;
    std::function<void(const juce::File&)> onImported;

    // Writes the engine's timelines to a file; the engine's export unless a test stands in.
    std::function<bool(const juce::File&)> writeTimelines;

    // Where both dialogs start: the user's documents folder.
    juce::File startFolder;

    void setDialogs(MotionRecDialogs& newDialogs) noexcept { dialogs = &newDialogs; }

    void exportFile();
    void importFile();

    // The file an export really writes: `chosen` with the extension ".more" (any letter case kept),
    // replacing another extension or adding one when there is none.
    static juce::File withMoreExtension(const juce::File& chosen);

    static constexpr const char* proposedFileName = "Tarvix.more";
    static constexpr const char* alertTitle = "MotionRec";
    static constexpr const char* exportFailedMessage = "Could not export .more file.";
    static constexpr const char* importFailedMessage = "Could not import that .more file (not a Tarvix MotionRec).";

private:
    void exportChosen(const juce::File& chosen);
    void writeExport(const juce::File& target);
    void importChosen(const juce::File& chosen);
    void bringParentToFront();

    juce::Component& parent;
    MotionRecEngine& engine;
    MotionRecDialogs* dialogs;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MotionRecFileCommands)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MotionRecFileCommands)
};

} // namespace tarvix
