/*
 * Replaces the desktop dialogs with a fake that shows nothing. Each method logs its arguments in a
 * MotionRecDialogRecord and keeps the completion callback, and the test later answers through the
 * record, which takes the pending callback out and calls it. The record is shared, so the test can
 * still answer after the dialogs object is gone. Both file choosers use the one pendingFile slot,
 * so a second chooser replaces an unanswered first one.
 */
#pragma once

#include "ui/editor/MotionRecDialogs.h"

#include <memory>
#include <optional>

// Stands in for the desktop dialogs: records what was asked and keeps the completion, so a test
// answers it when it likes (also after the panel that asked is gone).
struct MotionRecDialogRecord
{
    int exportChoosers = 0, importChoosers = 0;
    juce::File proposedFile, importStartFolder;
    tarvix::MotionRecDialogs::FileCallback pendingFile;

    juce::File replaceQuestion;
    std::function<void(bool)> pendingReplace;

    juce::StringArray warnings; // "title: message"

    std::optional<juce::String> loopDialogInitialText;
    std::function<void(bool, const juce::String&)> pendingLoop;

    // std::exchange empties the slot before the call, so a completion that opens another dialog
    // keeps the callback it stores; a pending completion is needed, since calling an empty
    // std::function throws std::bad_function_call.
    void answerFile(const juce::File& file) { std::exchange(pendingFile, nullptr)(file); }
    void answerReplace(bool yes) { std::exchange(pendingReplace, nullptr)(yes); }
    void answerLoop(bool ok, const juce::String& text) { std::exchange(pendingLoop, nullptr)(ok, text); }
};

class FakeMotionRecDialogs : public tarvix::MotionRecDialogs
{
public:
    explicit FakeMotionRecDialogs(std::shared_ptr<MotionRecDialogRecord> r) : record(std::move(r)) {}

    void chooseExportFile(juce::Component&, const juce::File& proposal, FileCallback done) override
    {
        // Counted per call, so a test can check that exactly one chooser was opened.
        ++record->exportChoosers;
        record->proposedFile = proposal;
        record->pendingFile = std::move(done);
    }
    void chooseImportFile(juce::Component&, const juce::File& startFolder, FileCallback done) override
    {
        ++record->importChoosers;
        record->importStartFolder = startFolder;
        record->pendingFile = std::move(done);
    }
    void confirmReplace(juce::Component&, const juce::File& existing, std::function<void(bool)> done) override
    {
        record->replaceQuestion = existing;
        record->pendingReplace = std::move(done);
    }
    void showWarning(juce::Component&, const juce::String& title, const juce::String& message) override
    {
        // Warnings take no completion and are only appended, so several can pile up between
        // checks.
        record->warnings.add(title + ": " + message);
    }
    void askLoopMinutes(juce::Component&, const juce::String& initialText,
                        std::function<void(bool, const juce::String&)> done) override
    {
        record->loopDialogInitialText = initialText;
        record->pendingLoop = std::move(done);
    }

private:
    std::shared_ptr<MotionRecDialogRecord> record;
};
