/*
 * Drives the panel's .more export and import through fake dialogs and a scratch folder per test,
 * then checks the file on disk, the path and label the panel shows, and any alerts. A dialog opens
 * only when a button is clicked and acts only when the fake is answered. Each step is therefore a
 * click, then answerFile, then answerReplace where a replace question is pending. The fixture
 * points the commands' start folder at the scratch folder before the panel opens.
 */
#include "ui/editor/MotionRecPanelTestSupport.h"

namespace
{
// A folder of its own per test, removed afterwards.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    juce::File file(const char* name) const { return folder.getChildFile(name); }
    // createTempFile gives a name not yet in use. The constructor turns that name into a folder,
    // and the destructor removes it with everything in it.
    juce::File folder = juce::File::createTempFile("motionrec-files");
};

juce::MemoryBlock contentsOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

constexpr const char* exportAlert = "MotionRec: Could not export .more file.";
constexpr const char* importAlert = "MotionRec: Could not import that .more file (not a Tarvix MotionRec).";
} // namespace

class MotionRecFileCommandsTest : public MotionRecPanelTest
{
protected:
    MotionRecFileCommandsTest()
    {
        // Set before openPanel so the first dialog already starts here; the member scratch is
        // built before this body runs.
        panel->getFileCommands().startFolder = scratch.folder;
        openPanel();
    }

    void exportAs(const juce::File& chosen)
    {
        click(panel->exportButton);
        dialogs->answerFile(chosen);
    }

    void importFrom(const juce::File& chosen)
    {
        click(panel->importButton);
        dialogs->answerFile(chosen);
    }

    ScratchFolder scratch;
};

TEST(MotionRecFileNaming, TheExportAlwaysEndsInMore)
{
    struct Case
    {
        const char *chosen, *written;
    };
    // Only the last extension is swapped for .more, as in my.take.wav, and an extension already
    // spelled .MORE is kept.
    for (const auto c : {Case{"take1", "take1.more"}, Case{"take1.txt", "take1.more"}, Case{"take1.MORE", "take1.MORE"},
                         Case{"take1.more", "take1.more"}, Case{"my.take.wav", "my.take.more"}})
    {
        const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
        EXPECT_EQ(tarvix::MotionRecFileCommands::withMoreExtension(folder.getChildFile(c.chosen)),
                  folder.getChildFile(c.written))
            << c.chosen;
    }
}

TEST_F(MotionRecFileCommandsTest, BothDialogsStartInTheDocumentsFolder)
{
    tarvix::MotionRecEngine otherEngine;
    juce::Component otherParent;
    FakeMotionRecDialogs otherDialogs(dialogs);
    tarvix::MotionRecFileCommands commands(otherParent, otherEngine, otherDialogs);
    // A fresh command set defaults to the user's documents folder. The fixture's own command set
    // has been moved to the scratch folder, which both dialogs then use.
    EXPECT_EQ(commands.startFolder, juce::File::getSpecialLocation(juce::File::userDocumentsDirectory));

    click(panel->exportButton);
    EXPECT_EQ(dialogs->exportChoosers, 1);
    EXPECT_EQ(dialogs->proposedFile, scratch.file("Tarvix.more"));
    // An empty file answers the chooser as cancelled.
    dialogs->answerFile({});
    click(panel->importButton);
    EXPECT_EQ(dialogs->importChoosers, 1);
    EXPECT_EQ(dialogs->importStartFolder, scratch.folder);
    dialogs->answerFile({});
}

TEST_F(MotionRecFileCommandsTest, ExportWritesTheMoreFileAndShowsItsName)
{
    exportAs(scratch.file("take1"));

    const auto written = scratch.file("take1.more");
    ASSERT_TRUE(written.existsAsFile());
    EXPECT_EQ(written.getSize(), 13869); // the default state: nine lanes of 384 steps
    EXPECT_EQ(panel->getFilePath(), written.getFullPathName());
    EXPECT_EQ(panel->fileLabel.getText(), "take1");
    EXPECT_TRUE(panel->fileLabel.isVisible());
    EXPECT_TRUE(dialogs->warnings.isEmpty());
    // Nothing else is left in the folder (no temporary file).
    EXPECT_EQ(scratch.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST_F(MotionRecFileCommandsTest, AFileThatGetsItsNameOnlyFromTheExtensionIsReplacedOnlyAfterAYes)
{
    const auto existing = scratch.file("take1.more");
    ASSERT_TRUE(existing.replaceWithText("an earlier take"));

    // take1 matches the existing file only after .more is added. The file dialog never saw that
    // name, so the panel asks before replacing the file.
    exportAs(scratch.file("take1"));
    EXPECT_EQ(dialogs->replaceQuestion, existing);
    dialogs->answerReplace(false);
    EXPECT_EQ(existing.loadFileAsString(), "an earlier take");
    EXPECT_TRUE(panel->getFilePath().isEmpty());

    exportAs(scratch.file("take1"));
    dialogs->answerReplace(true);
    EXPECT_EQ(existing.getSize(), 13869);
    EXPECT_EQ(panel->getFilePath(), existing.getFullPathName());
}

TEST_F(MotionRecFileCommandsTest, TheNameTheDialogAlreadyAskedAboutIsNotAskedAgain)
{
    const auto existing = scratch.file("take2.more");
    ASSERT_TRUE(existing.replaceWithText("old"));
    // Choosing take2.more itself means the file dialog already covered the overwrite, so no second
    // question is left pending.
    exportAs(existing);
    EXPECT_EQ(dialogs->pendingReplace, nullptr);
    EXPECT_EQ(existing.getSize(), 13869);
}

TEST_F(MotionRecFileCommandsTest, AFailedWriteLeavesTheOldFileByteForByte)
{
    const auto existing = scratch.file("take1.more");
    exportAs(existing);
    const auto before = contentsOf(existing);
    ASSERT_EQ(before.getSize(), 13869u);
    const auto shownPath = panel->getFilePath();

    // A write that stops half-way, as on a full disk.
    panel->getFileCommands().writeTimelines = [](const juce::File& file)
    {
        // The stub leaves a partial file and reports failure. The existing file must still match
        // its earlier bytes and the folder must still hold one entry, so nothing of the partial
        // write may survive.
        file.replaceWithText("TVXMORE1 partial");
        return false;
    };
    panel->getFileCommands().onExported = [](const juce::File&) { FAIL() << "a failed export reported success"; };
    exportAs(existing);

    EXPECT_EQ(contentsOf(existing), before);
    ASSERT_EQ(dialogs->warnings.size(), 1);
    EXPECT_EQ(dialogs->warnings[0], exportAlert);
    EXPECT_EQ(panel->getFilePath(), shownPath);
    EXPECT_EQ(scratch.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST_F(MotionRecFileCommandsTest, ExportingOverAFolderFailsWithTheAlert)
{
    const auto folder = scratch.file("take3.more");
    ASSERT_TRUE(folder.createDirectory());
    // A folder named like a .more file is not written over: it stays a folder and one export alert
    // is raised.
    exportAs(folder);
    EXPECT_TRUE(folder.isDirectory());
    EXPECT_EQ(dialogs->warnings, juce::StringArray{exportAlert});
}

TEST_F(MotionRecFileCommandsTest, ImportReplacesTheTimelinesAndShowsTheFile)
{
    // A take with a knob move, written by another engine.
    tarvix::MotionRecEngine recorder;
    // Both arm calls take power, read and write in that order. The recorder therefore powers and
    // write-arms the master and the knob lane before recording four 512-sample blocks with the
    // knob at 440 Hz.
    recorder.setMasterArm(true, false, true);
    recorder.setLaneArm(tarvix::KnobLane, true, false, true);
    recorder.nudgeMotionRecLane(tarvix::KnobLane);
    tarvix::MotionRecSnapshot moved;
    moved.knobHz = 440.0f;
    for (int i = 0; i < 4; ++i)
        recorder.processMotionRecBlock(512, 48000.0, 120.0, true, 0.0, 0.0, 0.0, false, moved);
    // The upper-case extension is accepted on import, and the label shows the name without it.
    const auto take = scratch.file("take4.MORE");
    ASSERT_TRUE(recorder.exportMotionRec(take));

    engine.setLaneArm(tarvix::PosCurveLane, true, true, false); // set elsewhere, shown after the import
    importFrom(take);

    EXPECT_FLOAT_EQ(engine.timelineValue(tarvix::KnobLane, 0), 440.0f);
    EXPECT_EQ(panel->getFilePath(), take.getFullPathName());
    EXPECT_EQ(panel->fileLabel.getText(), "take4");
    EXPECT_TRUE(panel->fileLabel.isVisible());
    EXPECT_TRUE(panel->posCurveArm.readButton.getToggleState());
    EXPECT_TRUE(dialogs->warnings.isEmpty());
}

TEST_F(MotionRecFileCommandsTest, AForeignFileGivesTheImportAlertAndChangesNothing)
{
    exportAs(scratch.file("kept"));
    const auto shownPath = panel->getFilePath();
    // The loop selector and a timeline copy are taken first, so the failed import can be shown to
    // leave both alone.
    engine.setLoopSelector(6);
    const auto timelineBefore = engine.copyTimeline(tarvix::RangeMinLane);

    const auto foreign = scratch.file("song.more");
    ASSERT_TRUE(foreign.replaceWithText("RIFF....WAVEfmt not a MotionRec file at all"));
    importFrom(foreign);

    EXPECT_EQ(dialogs->warnings, juce::StringArray{importAlert});
    EXPECT_EQ(panel->getFilePath(), shownPath);
    EXPECT_EQ(panel->fileLabel.getText(), "kept");
    EXPECT_EQ(engine.copyTimeline(tarvix::RangeMinLane), timelineBefore);
    EXPECT_EQ(engine.status().loopSelector, 6);
}

TEST_F(MotionRecFileCommandsTest, CancelledMissingOrFolderChoicesEndSilently)
{
    // Each choice (cancelled, a file that does not exist, a folder) is tried on import, and the
    // export is then cancelled. None of them may warn, set a path or leave anything in the folder.
    for (const auto& chosen : {juce::File(), scratch.file("missing.more"), scratch.folder})
    {
        importFrom(chosen);
        click(panel->exportButton);
        dialogs->answerFile(chosen == scratch.folder ? juce::File() : juce::File());
    }
    EXPECT_TRUE(dialogs->warnings.isEmpty());
    EXPECT_TRUE(panel->getFilePath().isEmpty());
    EXPECT_EQ(scratch.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST_F(MotionRecFileCommandsTest, DialogsAnsweredAfterTheEditorClosedDoNothing)
{
    const auto existing = scratch.file("take5.more");
    ASSERT_TRUE(existing.replaceWithText("old"));

    click(panel->exportButton);
    // Resetting the panel before answering stands for the editor closing while its chooser is
    // open. The late answer must write nothing.
    panel.reset();
    dialogs->answerFile(scratch.file("late"));
    EXPECT_FALSE(scratch.file("late.more").exists());

    // Closed while the replace question was open.
    panel = std::make_unique<tarvix::MotionRecPanel>(host, engine, toggle);
    panel->setDialogs(std::make_unique<FakeMotionRecDialogs>(dialogs));
    panel->getFileCommands().startFolder = scratch.folder;
    panel->build();
    // exportFile is called directly on the new panel. take5 gains .more and matches the existing
    // file, so a replace question is still pending when the panel goes.
    panel->getFileCommands().exportFile();
    dialogs->answerFile(scratch.file("take5"));
    ASSERT_NE(dialogs->pendingReplace, nullptr);
    panel.reset();
    dialogs->answerReplace(true);
    EXPECT_EQ(existing.loadFileAsString(), "old");
}
