// The MotionRec panel inside the real editor: where its strips go beside the editor's own
// controls in each knob mode and cents setting, and a recording that survives export, clear and
// import and then moves the knob again.
#include "EditorTestSupport.h"

#include "support/ViewSettingsEdit.h"
#include "ui/bench/UiEvents.h"
#include "ui/editor/FakeMotionRecDialogs.h"

namespace
{
using Rect = juce::Rectangle<int>;

void click(juce::Component& c)
{
    tarvix::uitest::MouseDriver(c).click(c.getLocalBounds().getCentre().toFloat());
}

} // namespace

class EditorMotionRecTest : public EditorTest
{
protected:
    void configure(TarvixAudioProcessor& p, TarvixAudioProcessorEditor& e, bool centsRow, bool customMode)
    {
        tarvix::test::editViewSettings(p.getViewSettings(), [&](auto& s) { s.showDetectCents = centsRow; });
        p.getKeyModel().setSetToKeyCentsEnabled(centsRow);
        tarvix::test::editViewSettings(p.getViewSettings(),
                                       [&](auto& s)
                                       {
                                           s.showMainFreqSplitter = true;
                                           s.showCustomCurveWindows = true;
                                       });
        p.getKeyModel().setCustomKnobMode(customMode);
        TarvixEditorTestAccess(e).tick();
        e.resized();
    }

    static void openPanel(TarvixAudioProcessorEditor& e)
    {
        TarvixEditorTestAccess access(e);
        if (!access.motionRecPanel().isOpen())
            tarvix::uitest::MouseDriver(access.automationToggle()).click({11.0f, 11.0f});
    }
};

// The design's table is for the window without the cents row (both cents options off); with the
// row every strip from the knob down sits 14 pixels lower.
TEST_F(EditorMotionRecTest, StripsSitBesideTheirControlsInEveryModeAndCentsSetting)
{
    struct Case
    {
        bool centsRow, customMode;
    };
    for (const auto c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}})
    {
        SCOPED_TRACE(juce::String(c.centsRow ? "cents row, " : "no cents row, ") + (c.customMode ? "custom" : "original"));
        configure(processor, *editor, c.centsRow, c.customMode);
        openPanel(*editor);
        auto& panel = ui().motionRecPanel();
        const int dy = c.centsRow ? 14 : 0;

        EXPECT_EQ(panel.hzGlassArm.getBounds(), Rect(26, 42, 52, 46));
        EXPECT_EQ(panel.knobArm.getBounds(), Rect(205, 139 + dy, 110, 17));
        EXPECT_EQ(panel.setToKeyArm.getBounds(), Rect(428, 140, 74, 16));
        EXPECT_EQ(panel.masterArm.getBounds(), Rect(382, 330, 120, 22));
        EXPECT_EQ(panel.importButton.getBounds(), Rect(18, 330, 22, 22));
        EXPECT_EQ(panel.exportButton.getBounds(), Rect(43, 330, 22, 22));
        EXPECT_FALSE(panel.loopLengthBox.isVisible()); // not the standalone app

        if (c.customMode)
        {
            EXPECT_EQ(panel.customMinArm.getBounds(), Rect(118, 239 + dy, 70, 14));
            EXPECT_EQ(panel.customMaxArm.getBounds(), Rect(332, 239 + dy, 70, 14));
            EXPECT_EQ(panel.negCurveArm.getBounds(), Rect(41, 255 + dy, 72, 15));
            EXPECT_EQ(panel.posCurveArm.getBounds(), Rect(407, 255 + dy, 72, 15));
            EXPECT_FALSE(panel.splitNegArm.isVisible());
        }
        else
        {
            EXPECT_EQ(panel.splitNegArm.getBounds(), Rect(118, 239 + dy, 70, 14));
            EXPECT_EQ(panel.splitPosArm.getBounds(), Rect(332, 239 + dy, 70, 14));
            EXPECT_FALSE(panel.customMinArm.isVisible());
            EXPECT_FALSE(panel.negCurveArm.isVisible());
        }
    }
}

TEST_F(EditorMotionRecTest, TheStandaloneAppAddsTheLoopLengthBeforeTheMasterStrip)
{
    auto standalone = makeStandaloneProcessor();
    TarvixAudioProcessorEditor standaloneEditor(*standalone);
    configure(*standalone, standaloneEditor, false, false);
    openPanel(standaloneEditor);
    auto& panel = TarvixEditorTestAccess(standaloneEditor).motionRecPanel();
    EXPECT_TRUE(panel.loopLengthBox.isVisible());
    // As wide as its longest choice ("256 bars") needs beside the arrow, not the design's 56.
    EXPECT_EQ(panel.loopLengthBox.getBounds(), Rect(299, 330, 77, 22));
    EXPECT_EQ(panel.knobArm.getBounds(), Rect(205, 139, 110, 17));
}

// The card covers the panel wherever it opens: in its own window beside the default-size editor
// (where nothing else lays the editor out) as well as inside a wide one.
TEST_F(EditorMotionRecTest, OpeningTheSettingsHidesThePanelAtOnceAndClosingBringsItBack)
{
    for (const int width : {520, 700})
    {
        SCOPED_TRACE("editor " + juce::String(width) + " wide");
        editor->setSize(width, 372);
        configure(processor, *editor, true, false);
        openPanel(*editor);
        auto& panel = ui().motionRecPanel();
        ASSERT_TRUE(panel.masterArm.isVisible());

        editor->getSettingsCard().toggle();
        ASSERT_TRUE(editor->getSettingsCard().isOpen());
        EXPECT_EQ(editor->getSettingsCard().isInOwnWindow(), width < 640);
        for (auto* part : std::initializer_list<juce::Component*>{&panel.hzGlassArm, &panel.knobArm, &panel.setToKeyArm,
                                                                   &panel.splitNegArm, &panel.splitPosArm,
                                                                   &panel.masterArm, &panel.importButton,
                                                                   &panel.exportButton})
            EXPECT_FALSE(part->isVisible()) << part->getTitle();

        editor->getSettingsCard().close();
        EXPECT_TRUE(panel.masterArm.isVisible());
        EXPECT_TRUE(panel.hzGlassArm.isVisible());
    }
}

TEST_F(EditorMotionRecTest, ARecordedKnobMoveSurvivesExportClearAndImportAndPlaysBack)
{
    // A host playing at 120 BPM from the song's start; MotionRec follows its position.
    struct HostTransport : juce::AudioPlayHead
    {
        double ppq = 0.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setPpqPosition(ppq);
            info.setBpm(120.0);
            info.setIsPlaying(true);
            return info;
        }
    } transport;
    processor.setPlayHead(&transport);
    const auto runBlocks = [&](int count)
    {
        for (int i = 0; i < count; ++i)
        {
            processBlock();
            transport.ppq += blockSize * 120.0 / (sampleRate * 60.0);
        }
    };

    auto& panel = ui().motionRecPanel();
    auto dialogs = std::make_shared<MotionRecDialogRecord>();
    panel.setDialogs(std::make_unique<FakeMotionRecDialogs>(dialogs));
    const auto folder = juce::File::createTempFile("editor-motionrec");
    ASSERT_TRUE(folder.createDirectory());
    panel.getFileCommands().startFolder = folder;

    // Record: master Power and Write, then a knob move through the knob's own callback. The move
    // latches, so the lane keeps it from there on.
    openPanel(*editor);
    click(panel.masterArm.powerButton);
    click(panel.masterArm.writeButton);
    ui().knob().setValue(1234.0, juce::sendNotificationSync);
    runBlocks(100);
    click(panel.masterArm.writeButton);

    click(panel.exportButton);
    dialogs->answerFile(folder.getChildFile("take1"));
    ASSERT_TRUE(folder.getChildFile("take1.more").existsAsFile());

    click(panel.masterArm.clearButton);
    EXPECT_FLOAT_EQ(processor.getMotionRec().timelineValue(tarvix::KnobLane, 24), 0.0f);
    model().setShiftHz(0.0f);

    click(panel.importButton);
    dialogs->answerFile(folder.getChildFile("take1.more"));
    EXPECT_EQ(panel.fileLabel.getText(), "take1");
    EXPECT_FLOAT_EQ(processor.getMotionRec().timelineValue(tarvix::KnobLane, 24), 1234.0f);

    // Play back from one beat in: the knob follows the recording.
    transport.ppq = 1.0;
    click(panel.masterArm.readButton);
    runBlocks(4);
    ui().tick();
    EXPECT_NEAR(model().getKnobHz(), 1234.0f, 0.01f);
    EXPECT_NEAR(ui().knob().getValue(), 1234.0, 0.01);

    // Power off keeps the played value through the ordinary setters.
    click(panel.masterArm.powerButton);
    EXPECT_NEAR(model().getKnobHz(), 1234.0f, 0.01f);

    processor.setPlayHead(nullptr);
    folder.deleteRecursively();
}
