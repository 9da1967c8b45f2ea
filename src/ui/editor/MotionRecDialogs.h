#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

// The dialogs of the MotionRec panel: the two file choosers, the question before an existing file
// is replaced, the warnings and the custom loop length. They are asynchronous; the panel answers
// from their callbacks. Which chooser a desktop offers (a native one or JUCE's own) is this
// object's business, so the panel's tests install one that answers at once.
class MotionRecDialogs
{
public:
    virtual ~MotionRecDialogs() = default;

    // Called with the chosen file, or with juce::File() when the user cancelled.
    using FileCallback = std::function<void(const juce::File&)>;

    // A save dialog proposing `proposal` (its folder is where the dialog starts). The dialog asks
    // before the file the user picked is overwritten.
    virtual void chooseExportFile(juce::Component& parent, const juce::File& proposal, FileCallback done) = 0;

    // An open dialog starting in `startFolder`.
    virtual void chooseImportFile(juce::Component& parent, const juce::File& startFolder, FileCallback done) = 0;

    // Asks whether `existing` may be replaced; done(true) only on a yes.
    virtual void confirmReplace(juce::Component& parent, const juce::File& existing, std::function<void(bool)> done) = 0;

    // A warning with one button; nothing waits for it.
    virtual void showWarning(juce::Component& parent, const juce::String& title, const juce::String& message) = 0;

    // The "Custom loop" dialog: done(true, text) after OK, done(false, {}) after Cancel.
    virtual void askLoopMinutes(juce::Component& parent, const juce::String& initialText,
                                std::function<void(bool accepted, const juce::String& text)> done) = 0;
};

} // namespace tarvix
