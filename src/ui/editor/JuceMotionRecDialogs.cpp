/*
 * Provides the MotionRec dialogs through JUCE's asynchronous file choosers and alert windows. Each
 * chooser is held by a shared_ptr captured in its own completion lambda, and its answer is turned
 * into a local file before it reaches the caller's callback. The loop-length prompt is the only
 * dialog kept as a member. Its modal callback holds a weak reference to this object and reads the
 * typed text before the window is destroyed. Every caller callback is checked for emptiness before
 * it is called.
 */
#include "ui/editor/JuceMotionRecDialogs.h"

namespace tarvix
{

namespace
{
// The chooser's answer as a local file: its URL result when that is a local file, else its file
// result. An open dialog's URL must also name an existing file.
juce::File chosenFile(const juce::FileChooser& chooser, bool mustExist)
{
    // A local URL is taken when it is present. A save accepts it even if the file does not exist
    // yet, while an open falls back to getResult() when the named file is missing.
    const auto url = chooser.getURLResult();
    if (url.isLocalFile())
    {
        const auto file = url.getLocalFile();
        if (!mustExist || file.existsAsFile())
            return file;
    }
    return chooser.getResult();
}
} // namespace

JuceMotionRecDialogs::~JuceMotionRecDialogs()
{
    // Closes an open custom loop dialog; its completion finds this object gone and does nothing.
    loopDialog.reset();
}

juce::Component* JuceMotionRecDialogs::chooserParent(juce::Component& parent)
{
    // Without a desktop chooser JUCE shows its own dialog inside the parent. In the small editor
    // that would be cramped, and closing the editor would take it away half-used, so it gets a
    // window of its own instead.
    return juce::FileChooser::isPlatformDialogAvailable() ? &parent : nullptr;
}

void JuceMotionRecDialogs::chooseExportFile(juce::Component& parent, const juce::File& proposal, FileCallback done)
{
    // The native dialog is requested, file packages are not browsed as folders, and the parent is
    // null when no desktop chooser exists.
    auto chooser = std::make_shared<juce::FileChooser>("Export MotionRec (.more)", proposal, "*.more", true, false,
                                                       chooserParent(parent));
    // With warnAboutOverwriting, the chooser itself asks before an existing file is chosen for
    // saving.
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting;
    // The callback owns the chooser; JUCE releases the callback once it has run.
    chooser->launchAsync(flags, [chooser, done](const juce::FileChooser& fc)
                         {
                             // mustExist is false, so a new file name typed into a save dialog is
                             // passed on.
                             if (done)
                                 done(chosenFile(fc, false));
                         });
}

void JuceMotionRecDialogs::chooseImportFile(juce::Component& parent, const juce::File& startFolder, FileCallback done)
{
    auto chooser = std::make_shared<juce::FileChooser>("Import MotionRec (.more)", startFolder, "*.more", true, false,
                                                       chooserParent(parent));
    // Open mode only picks files and needs no overwrite warning.
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync(flags, [chooser, done](const juce::FileChooser& fc)
                         {
                             // mustExist is true, so an import only ever receives a URL that names
                             // an existing file.
                             if (done)
                                 done(chosenFile(fc, true));
                         });
}

void JuceMotionRecDialogs::confirmReplace(juce::Component& parent, const juce::File& existing,
                                          std::function<void(bool)> done)
{
    // JUCE numbers the buttons of the message box so that the first one, "Replace", answers 1 and
    // the last one, "Cancel", answers 0.
    const auto options = juce::MessageBoxOptions()
                             .withIconType(juce::MessageBoxIconType::QuestionIcon)
                             .withTitle("MotionRec")
                             .withMessage("\"" + existing.getFileName() + "\" already exists.\nDo you want to replace it?")
                             .withButton("Replace")
                             .withButton("Cancel")
                             .withAssociatedComponent(&parent);
    juce::AlertWindow::showAsync(options, [done](int result)
                                 {
                                     // Only "Replace" gives true; any other result counts as a
                                     // refusal.
                                     if (done)
                                         done(result == 1);
                                 });
}

void JuceMotionRecDialogs::showWarning(juce::Component& parent, const juce::String& title, const juce::String& message)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType(juce::MessageBoxIconType::WarningIcon)
                             .withTitle(title)
                             .withMessage(message)
                             .withButton(TRANS("OK"))
                             .withAssociatedComponent(&parent);
    // No callback is passed, so the warning is shown and not tracked by this object.
    juce::AlertWindow::showAsync(options, nullptr);
}

void JuceMotionRecDialogs::askLoopMinutes(juce::Component& parent, const juce::String& initialText,
                                          std::function<void(bool, const juce::String&)> done)
{
    loopDialog = std::make_unique<juce::AlertWindow>("Custom loop", "Loop length in minutes:",
                                                     juce::MessageBoxIconType::NoIcon, &parent);
    loopDialog->addTextEditor("mins", initialText, "Minutes");
    // The button return values 1 and 0 match the check in the modal callback; Return and Escape
    // press them from the keyboard.
    loopDialog->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    loopDialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));

    juce::WeakReference<JuceMotionRecDialogs> self(this);
    // The final false keeps JUCE from deleting the window when it is dismissed, because loopDialog
    // owns it and resets it.
    loopDialog->enterModalState(true, juce::ModalCallbackFunction::create([self, done](int result)
                                                                          {
                                                                              // The weak reference is null once this object is
                                                                              // gone, so a late completion does nothing.
                                                                              if (self == nullptr)
                                                                                  return;
                                                                              juce::String text;
                                                                              // The text is read before the reset, because the
                                                                              // reset destroys the window and its editor.
                                                                              if (self->loopDialog != nullptr)
                                                                                  text = self->loopDialog->getTextEditorContents("mins");
                                                                              self->loopDialog.reset();
                                                                              if (done)
                                                                                  done(result == 1, text);
                                                                          }),
                                false);
    // Focus is taken after enterModalState has made the window visible, so the minutes can be
    // typed at once.
    if (auto* editor = loopDialog->getTextEditor("mins"))
        editor->grabKeyboardFocus();
}

} // namespace tarvix
