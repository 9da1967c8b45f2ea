/*
 * Exports and imports MotionRec files through a MotionRecDialogs object. exportFile asks for a
 * file; exportChosen adds the ".more" extension and asks before replacing a file that only that
 * extension made match; writeExport writes the file and then warns on failure or reports success
 * through onExported. importFile passes the chosen file to the engine, warns when the engine
 * refuses it, and otherwise reports through onImported. Every dialog callback holds a weak
 * reference, so an answer that arrives after this object is gone does nothing.
 */
#include "ui/editor/MotionRecFileCommands.h"

#include "motionrec/MotionRecEngine.h"

namespace tarvix
{

MotionRecFileCommands::MotionRecFileCommands(juce::Component& parentComponent, MotionRecEngine& motionRec,
                                             MotionRecDialogs& motionRecDialogs)
    : writeTimelines([&motionRec](const juce::File& file) { return motionRec.exportMotionRec(file); }),
      startFolder(juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)), parent(parentComponent),
      engine(motionRec), dialogs(&motionRecDialogs)
{
}

MotionRecFileCommands::~MotionRecFileCommands() = default;

juce::File MotionRecFileCommands::withMoreExtension(const juce::File& chosen)
{
    if (chosen.hasFileExtension(".more")) // ignores letter case: take1.MORE stays as it is
        return chosen;
    return chosen.withFileExtension(".more");
}

void MotionRecFileCommands::bringParentToFront()
{
    // After a dialog closes, the editor window and its peer get focus back.
    parent.toFront(true);
    if (auto* peer = parent.getPeer())
        peer->grabFocus();
}

//==============================================================================
void MotionRecFileCommands::exportFile()
{
    juce::WeakReference<MotionRecFileCommands> self(this);
    dialogs->chooseExportFile(parent, startFolder.getChildFile(proposedFileName), [self](const juce::File& chosen)
                              {
                                  if (self != nullptr)
                                      self->exportChosen(chosen);
                              });
}

void MotionRecFileCommands::exportChosen(const juce::File& chosen)
{
    bringParentToFront();
    // A cancelled dialog answers with juce::File() and ends the export without a warning.
    if (chosen == juce::File())
        return;

    // The dialog asked before overwriting the name the user typed; a name that only becomes an
    // existing file once ".more" is added has not been asked about yet.
    const auto target = withMoreExtension(chosen);
    if (target != chosen && target.exists())
    {
        juce::WeakReference<MotionRecFileCommands> self(this);
        dialogs->confirmReplace(parent, target, [self, target](bool replace)
                                {
                                    if (self != nullptr && replace)
                                        self->writeExport(target);
                                });
        return;
    }
    writeExport(target);
}

void MotionRecFileCommands::writeExport(const juce::File& target)
{
    // Written beside the target under a temporary name and renamed over it at the end, so a
    // failed write leaves any earlier file of that name as it was.
    bool written = false;
    // A folder as target is never written, so it ends in the export warning.
    if (!target.isDirectory())
    {
        juce::TemporaryFile temporary(target);
        // Any failing step gives the warning: no writer, a writer returning false, no file
        // written, or a rename that does not succeed.
        written = writeTimelines && writeTimelines(temporary.getFile()) && temporary.getFile().existsAsFile()
                  && temporary.overwriteTargetFileWithTemporary();
    }

    if (!written)
    {
        dialogs->showWarning(parent, alertTitle, exportFailedMessage);
        return;
    }
    if (onExported)
        onExported(target);
}

//==============================================================================
void MotionRecFileCommands::importFile()
{
    juce::WeakReference<MotionRecFileCommands> self(this);
    dialogs->chooseImportFile(parent, startFolder, [self](const juce::File& chosen)
                              {
                                  if (self != nullptr)
                                      self->importChosen(chosen);
                              });
}

void MotionRecFileCommands::importChosen(const juce::File& chosen)
{
    bringParentToFront();
    // A cancel, or a file that does not exist, ends the import silently.
    if (chosen == juce::File() || !chosen.existsAsFile())
        return;

    if (!engine.importMotionRec(chosen))
    {
        dialogs->showWarning(parent, alertTitle, importFailedMessage);
        return;
    }
    if (onImported)
        onImported(chosen);
}

} // namespace tarvix
