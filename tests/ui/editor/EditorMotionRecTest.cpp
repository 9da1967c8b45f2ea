// The MotionRec panel inside the real editor: where its strips go beside the editor's own
// controls in each knob mode and cents setting, and a recording that survives export, clear and
// import and then moves the knob again.
#include "EditorTestSupport.h"

#include "ui/bench/UiEvents.h"
#include "ui/editor/FakeMotionRecDialogs.h"

namespace
{
using Rect = juce::Rectangle<int>;

void click(juce::Component& c)
{
    tarvix::uitest::MouseDriver(c).click(c.getLocalBounds().getCentre().toFloat());
}

// A standalone processor: only the standalone build runs MotionRec on its own clock.
std::unique_ptr<TarvixAudioProcessor> makeStandaloneProcessor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    auto processor = std::make_unique<TarvixAudioProcessor>();
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    return processor;
}
} // namespace

class EditorMotionRecTest : public EditorTest
{
protected:
    void configure(TarvixAudioProcessor& p, TarvixAudioProcessorEditor& e, bool centsRow, bool customMode)
    {
        p.getViewSettings().showDetectCents = centsRow;
        p.getKeyModel().setSetToKeyCentsEnabled(centsRow);
        p.getViewSettings().showMainFreqSplitter = true;
        p.getViewSettings().showCustomCurveWindows = true;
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
    EXPECT_EQ(panel.loopLengthBox.getBounds(), Rect(320, 330, 56, 22));
    EXPECT_EQ(panel.knobArm.getBounds(), Rect(205, 139, 110, 17));
}

TEST_F(EditorMotionRecTest, ARecordedKnobMoveSurvivesExportClearAndImportAndPlaysBack)
{
    auto standalone = makeStandaloneProcessor();
    standalone->prepareToPlay(sampleRate, blockSize);
    auto editorUnderTest = std::make_unique<TarvixAudioProcessorEditor>(*standalone);
    TarvixEditorTestAccess access(*editorUnderTest);
    auto& panel = access.motionRecPanel();
    auto dialogs = std::make_shared<MotionRecDialogRecord>();
    panel.setDialogs(std::make_unique<FakeMotionRecDialogs>(dialogs));
    const auto folder = juce::File::createTempFile("editor-motionrec");
    ASSERT_TRUE(folder.createDirectory());
    panel.getFileCommands().startFolder = folder;

    const auto runBlocks = [&](int count)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
        {
            buffer.clear();
            standalone->processBlock(buffer, midi);
        }
    };

    // Record: master Power and Write, then a knob move through the knob's own callback.
    openPanel(*editorUnderTest);
    click(panel.masterArm.powerButton);
    click(panel.masterArm.writeButton);
    access.knob().setValue(1234.0, juce::sendNotificationSync);
    runBlocks(200); // longer than one 8 s loop at 120 BPM is not needed: the move latches
    click(panel.masterArm.writeButton);

    click(panel.exportButton);
    dialogs->answerFile(folder.getChildFile("take1"));
    ASSERT_TRUE(folder.getChildFile("take1.more").existsAsFile());

    click(panel.masterArm.clearButton);
    EXPECT_FLOAT_EQ(standalone->motionRec.timelineValue(tarvix::KnobLane, 0), 0.0f);

    click(panel.importButton);
    dialogs->answerFile(folder.getChildFile("take1.more"));
    EXPECT_EQ(panel.fileLabel.getText(), "take1");

    // Play back from 0 Hz: the knob follows the recording.
    standalone->getKeyModel().setShiftHz(0.0f);
    click(panel.masterArm.readButton);
    runBlocks(4);
    access.tick();
    EXPECT_NEAR(standalone->getKeyModel().getKnobHz(), 1234.0f, 0.01f);
    EXPECT_NEAR(access.knob().getValue(), 1234.0, 0.01);

    // Power off keeps the played value through the ordinary setters.
    click(panel.masterArm.powerButton);
    EXPECT_NEAR(standalone->getKeyModel().getKnobHz(), 1234.0f, 0.01f);

    editorUnderTest.reset();
    folder.deleteRecursively();
}
