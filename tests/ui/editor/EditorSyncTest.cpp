// The editor follows changes made by the audio thread, the host and the detection within one
// timer tick, never overwrites a drag in progress, and turns typed text into the model's
// operations.
#include "EditorTestSupport.h"

#include "support/ProcessorHarness.h"
#include "support/ViewSettingsEdit.h"
#include "ui/bench/RepaintCounter.h"
#include "ui/bench/UiEvents.h"

namespace
{
int noteOf(const tarvix::NoteKeyComboBox& box)
{
    return box.getSelectedNote().value_or(-1000);
}
} // namespace

using EditorSyncTest = EditorTest;

TEST_F(EditorSyncTest, MidiNoteMovesSetToKeyAndTheKnobWithinOneTick)
{
    processBlock(64); // E4, the audio thread moves the target
    EXPECT_EQ(noteOf(ui().setToKeyBox()), 60) << "nothing shows before the timer runs";
    ui().tick();
    EXPECT_EQ(noteOf(ui().setToKeyBox()), 64);
    EXPECT_NEAR(ui().knob().getValue(), model().getKnobHz(), 0.001);
    EXPECT_NEAR(ui().knob().getValue(), 329.628 - 261.626, 0.01);
}

TEST_F(EditorSyncTest, HostKeyStepParameterMovesSetToKeyWithinOneTick)
{
    auto* stepUp = processor.getParameters()[1];
    ASSERT_EQ(stepUp->getName(32), "Key +");
    stepUp->setValueNotifyingHost(1.0f);
    processor.handleUpdateNowIfNeeded(); // the processor's own asynchronous step handler
    ui().tick();
    EXPECT_EQ(noteOf(ui().setToKeyBox()), 61);
    EXPECT_NEAR(ui().knob().getValue(), model().getKnobHz(), 0.001);
}

TEST_F(EditorSyncTest, FinishedDetectionSetsBothKeysAndShowsItsCandidates)
{
    tarvix::KeyDetectResult result;
    result.valid = true;
    result.hz = 164.81f; // E3
    result.root = 4;
    result.count = 2;
    result.candidates[0] = {4, 0.9f};
    result.candidates[1] = {9, 0.4f};
    job().publish(result);

    ui().tick();
    EXPECT_EQ(noteOf(ui().systemKeyBox()), 52);
    EXPECT_EQ(noteOf(ui().setToKeyBox()), 52);
    EXPECT_NEAR(ui().knob().getValue(), 0.0, 0.001);
    ASSERT_TRUE(ui().confidenceStrip().isVisible());
    EXPECT_EQ(ui().confidenceStrip().getKeyCount(), 2);
    EXPECT_EQ(ui().confidenceStrip().getKeyName(0), "E3");
    EXPECT_EQ(ui().confidenceStrip().getKeyName(1), "A3");
    EXPECT_EQ(ui().detectButton().getButtonText(), "DETECT KEY");

    // Picking a system key by hand puts the candidates away.
    ui().systemKeyBox().setSelectedNote(57, juce::sendNotificationSync);
    EXPECT_EQ(model().state().key.detectedMidi, 57);
    EXPECT_FALSE(ui().confidenceStrip().isVisible());
    EXPECT_EQ(model().state().key.confidenceKeys.count, 0);
}

TEST_F(EditorSyncTest, StateRestoreShowsEveryRestoredSettingWithinOneTick)
{
    TarvixAudioProcessor other;
    auto& m = other.getKeyModel();
    m.setSystemKeyMidi(57);
    m.setTargetMidi(62, true, false);
    m.setCustomKnobMode(true);
    m.setCustomMinHz(-300.0f);
    m.setCustomMaxHz(700.0f);
    m.setCustomNegCurveAmount(0.5f);
    tarvix::test::editViewSettings(other.getViewSettings(),
                                   [&](auto& s) { s.showCustomCurveWindows = true; });
    juce::MemoryBlock state;
    other.getStateInformation(state);

    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    ui().tick();

    EXPECT_EQ(noteOf(ui().systemKeyBox()), 57);
    EXPECT_EQ(noteOf(ui().setToKeyBox()), 62);
    EXPECT_DOUBLE_EQ(ui().knob().getMinimum(), -300.0);
    EXPECT_DOUBLE_EQ(ui().knob().getMaximum(), 700.0);
    EXPECT_DOUBLE_EQ(ui().knob().map.customNegCurveAmount, 0.5);
    EXPECT_TRUE(ui().knob().map.customKnobMode);
    EXPECT_TRUE(static_cast<bool>(ui().knob().getProperties()["uvMode"]));
    EXPECT_TRUE(ui().knob().getTooltip().startsWith("Frequency knob (Custom)"));
    EXPECT_TRUE(ui().customMinField().isVisible());
    EXPECT_FALSE(ui().splitNegField().isVisible());
    EXPECT_TRUE(ui().freezeButton().isVisible());
    EXPECT_FALSE(ui().freezeButton().getBounds().isEmpty());
    EXPECT_TRUE(ui().negCurvePane().isVisible());
    EXPECT_FLOAT_EQ(ui().negCurvePane().getCurve(), 0.5f);
    EXPECT_EQ(ui().knobModeLabel().findColour(juce::Label::textColourId), juce::Colour(0xffc8a0ff));
    EXPECT_NEAR(ui().knob().getValue(), model().getKnobHz(), 0.001);
}

TEST_F(EditorSyncTest, PitchshiftersModeChangesTheKnobTooltip)
{
    EXPECT_TRUE(ui().knob().getTooltip().startsWith("Frequency knob (Original)\n"));
    model().setPitchRatioMode(true);
    ui().tick();
    EXPECT_TRUE(ui().knob().getTooltip().startsWith("Frequency knob (Original + Pitchshifters)\n"));
}

TEST_F(EditorSyncTest, KnobFollowsMotionRecPlaybackOfTheRangeWithThePanelClosed)
{
    // The range's lower end is edited to -120 Hz while its lane records over four beats of the
    // host's transport; then it is put to -300 Hz by hand and the lane plays the same beats back
    // through the audio blocks. The knob's range follows playback, with the panel never opened.
    tarvix::test::TestPlayHead head;
    processor.setPlayHead(&head);
    const double beatsPerBlock = blockSize * head.bpm.load() / (sampleRate * 60.0);
    const auto playFourBeats = [&]
    {
        for (double ppq = 0.0; ppq < 4.0; ppq += beatsPerBlock)
        {
            head.ppq = ppq;
            processBlock();
        }
    };

    model().setCustomKnobMode(true);
    ui().tick();
    ASSERT_FALSE(ui().motionRecPanel().isOpen());
    auto& rec = processor.getMotionRec();
    rec.setMasterArm(true, false, true);
    rec.setLaneArm(tarvix::RangeMinLane, true, false, true);
    ui().customMinField().onValueEdited(-120.0f);
    playFourBeats();
    EXPECT_FLOAT_EQ(rec.timelineValue(tarvix::RangeMinLane, 24), -120.0f) << "the lane recorded the edit";

    rec.setMasterArm(true, true, false);
    rec.setLaneArm(tarvix::RangeMinLane, true, true, false);
    model().setCustomMinHz(-300.0f);
    ui().tick();
    ASSERT_DOUBLE_EQ(ui().knob().getMinimum(), -300.0);
    playFourBeats();
    ui().tick();
    EXPECT_DOUBLE_EQ(ui().knob().getMinimum(), -120.0);
    processor.setPlayHead(nullptr);
}

TEST_F(EditorSyncTest, TimerNeverOverwritesAKnobDrag)
{
    tarvix::uitest::MouseDriver mouse(ui().knob());
    const auto centre = ui().knob().getLocalBounds().getCentre().toFloat();
    mouse.press(centre);
    model().setShiftHz(123.0f); // a MIDI note or the host moves the shift meanwhile
    ui().tick();
    EXPECT_NEAR(ui().knob().getValue(), 0.0, 0.001);

    mouse.release();
    ui().tick();
    EXPECT_NEAR(ui().knob().getValue(), 123.0, 0.001);
}

TEST_F(EditorSyncTest, KnobAndGlassGesturesWriteTheShift)
{
    ui().knob().setValue(250.0, juce::sendNotificationSync);
    EXPECT_NEAR(model().getKnobHz(), 250.0f, 0.001f);

    ui().hzReadout().onHzChange(-75.5f);
    EXPECT_NEAR(model().getKnobHz(), -75.5f, 0.001f);
    EXPECT_NEAR(ui().knob().getValue(), -75.5, 0.001);
    EXPECT_FALSE(processor.getMotionRec().isLaneTouched(tarvix::HzGlassLane));
    EXPECT_GT(processor.getMotionRec().laneHoldOffBlocks(tarvix::HzGlassLane), 0);

    // In custom mode the glass is held inside the custom range.
    model().setCustomKnobMode(true);
    ui().tick();
    ui().hzReadout().onHzChange(900.0f);
    EXPECT_NEAR(model().getKnobHz(), model().state().knobMap.customMaxHz, 0.001f);
}

TEST_F(EditorSyncTest, TextTypedIntoTheGlass)
{
    struct Case
    {
        const char* text;
        bool custom;
        float expectedShift; // NAN: unchanged
        int expectedTarget;
    };
    const float unchanged = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases{
        {"A4", false, 440.0f - 261.6256f, 69},
        {"1.5k", false, 1500.0f, 60},
        {"-250 Hz", false, -250.0f, 60},
        {"1.5k", true, 20.0f, 60}, // clamped to the custom range
        {"   ", false, unchanged, 60},
        {"A#", false, unchanged, 60}, // a note without octave is no note and no number
        {"abc", false, unchanged, 60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        model().setCustomKnobMode(c.custom);
        model().setTargetMidi(60, false, false);
        model().setShiftHz(12.5f);
        ui().tick();

        ui().hzReadout().onTextEntered(c.text);
        const float expected = std::isnan(c.expectedShift) ? 12.5f : c.expectedShift;
        EXPECT_NEAR(model().getKnobHz(), expected, 0.01f);
        EXPECT_NEAR(ui().knob().getValue(), expected, 0.01);
        EXPECT_EQ(model().state().key.targetMidi, c.expectedTarget);
        EXPECT_EQ(noteOf(ui().setToKeyBox()), c.expectedTarget);
    }
}

TEST_F(EditorSyncTest, TypedEntryOverTheNoteBoxes)
{
    // System key: a note is taken, text that is no note is dropped and the old key shown again.
    for (const auto& [text, expected] : std::vector<std::pair<juce::String, int>>{{"H2", 60}, {"a3", 57}, {"", 57}})
    {
        SCOPED_TRACE(text);
        ui().systemKeyBox().onTypeRequest();
        ASSERT_TRUE(ui().systemKeyEditor().isVisible());
        EXPECT_FALSE(ui().systemKeyBox().isVisible());
        ui().systemKeyEditor().setText(text);
        tarvix::uitest::pressReturn(ui().systemKeyEditor());
        EXPECT_FALSE(ui().systemKeyEditor().isVisible());
        EXPECT_TRUE(ui().systemKeyBox().isVisible());
        EXPECT_EQ(model().state().key.detectedMidi, expected);
        EXPECT_EQ(noteOf(ui().systemKeyBox()), expected);
    }

    // Set to Key: Escape leaves everything as it was, Return applies a note.
    ui().setToKeyBox().onTypeRequest();
    EXPECT_EQ(ui().setToKeyEditor().getText(), "C4");
    ui().setToKeyEditor().setText("G4");
    tarvix::uitest::pressEscape(ui().setToKeyEditor());
    EXPECT_EQ(model().state().key.targetMidi, 60);
    ui().setToKeyBox().onTypeRequest();
    ui().setToKeyEditor().setText("G4");
    tarvix::uitest::pressReturn(ui().setToKeyEditor());
    EXPECT_EQ(model().state().key.targetMidi, 67);
    EXPECT_EQ(noteOf(ui().setToKeyBox()), 67);
}

TEST_F(EditorSyncTest, KnobModeChoicesShowTheirControls)
{
    tarvix::test::editViewSettings(view(), [&](auto& s) { s.showMainFreqSplitter = true; });
    ui().applyKnobModeChoice(0); // menu dismissed: nothing at all
    EXPECT_FALSE(model().state().knobMap.customKnobMode);

    ui().applyKnobModeChoice(2);
    EXPECT_TRUE(model().state().knobMap.customKnobMode);
    EXPECT_TRUE(ui().freezeButton().isVisible());
    EXPECT_TRUE(ui().customMinField().isVisible());
    EXPECT_TRUE(ui().customMaxField().isVisible());
    EXPECT_FALSE(ui().splitNegField().isVisible());
    EXPECT_EQ(ui().knobModeLabel().findColour(juce::Label::textColourId), juce::Colour(0xffc8a0ff));
    EXPECT_TRUE(ui().knob().getTooltip().startsWith("Frequency knob (Custom)\n"));

    // Clicking the "FREQ SHIFT" label switches back.
    ui().knobModeLabel().onClick();
    EXPECT_FALSE(model().state().knobMap.customKnobMode);
    EXPECT_FALSE(ui().freezeButton().isVisible());
    EXPECT_TRUE(ui().splitNegField().isVisible());
    EXPECT_EQ(ui().knobModeLabel().findColour(juce::Label::textColourId), juce::Colour(0xffa8c4cc));
}

TEST_F(EditorSyncTest, KeyButtonsFreezeAndRangeFields)
{
    tarvix::uitest::MouseDriver plus(ui().keyPlusButton());
    plus.click({5.0f, 5.0f});
    EXPECT_EQ(model().state().key.targetMidi, 61);
    EXPECT_EQ(noteOf(ui().setToKeyBox()), 61);
    EXPECT_GT(processor.getMotionRec().laneHoldOffBlocks(tarvix::TargetNoteLane), 0);

    ui().applyKnobModeChoice(2);
    model().setShiftHz(15.0f);
    ui().tick();
    ui().customMaxField().onValueEdited(10.0f); // the knob is pulled into the smaller range
    EXPECT_FLOAT_EQ(model().state().knobMap.customMaxHz, 10.0f);
    EXPECT_NEAR(model().getKnobHz(), 10.0f, 0.001f);
    EXPECT_DOUBLE_EQ(ui().knob().getMaximum(), 10.0);

    tarvix::uitest::MouseDriver freeze(ui().freezeButton());
    freeze.click({5.0f, 5.0f});
    EXPECT_TRUE(model().state().key.customKeyFrozen);
    EXPECT_FALSE(ui().setToKeyCents().isEnabled()) << "cents are locked while frozen";
}

TEST_F(EditorSyncTest, EveryShiftGestureEndsInsideTheCustomRange)
{
    // The model keeps the shift inside the custom range, whichever control asks for more.
    ui().applyKnobModeChoice(2);
    ui().customMinField().onValueEdited(-30.0f);
    ui().customMaxField().onValueEdited(40.0f);
    ui().tick();

    ui().hzReadout().onTextEntered("300");
    EXPECT_FLOAT_EQ(model().getKnobHz(), 40.0f) << "typed into the glass";
    ui().hzReadout().onHzChange(-500.0f);
    EXPECT_FLOAT_EQ(model().getKnobHz(), -30.0f) << "dragged on the glass";
    ui().hzReadout().onHzChange(12.5f);
    EXPECT_FLOAT_EQ(model().getKnobHz(), 12.5f) << "inside the range it is taken as it is";

    ui().knob().setValue(35.0, juce::dontSendNotification);
    ui().knob().onValueChange();
    EXPECT_FLOAT_EQ(model().getKnobHz(), 35.0f);
    ui().customMaxField().onValueEdited(20.0f);
    EXPECT_FLOAT_EQ(model().getKnobHz(), 20.0f) << "a narrower range pulls the shift in";
}

TEST_F(EditorSyncTest, AnIdleTickRepaintsNothingAndAMovedShiftRepaintsTheGlass)
{
    const auto editorCount = std::make_shared<int>(0), glassCount = std::make_shared<int>(0);
    int& editorRepaints = *editorCount;
    int& glassRepaints = *glassCount;
    editor->setCachedComponentImage(new tarvix::uitest::RepaintCounter(editorCount)); // the components own them
    ui().hzReadout().setCachedComponentImage(new tarvix::uitest::RepaintCounter(glassCount));
    ui().tick();
    ui().tick();
    editorRepaints = glassRepaints = 0;
    for (int i = 0; i < 50; ++i)
        ui().tick();
    EXPECT_EQ(editorRepaints, 0) << "an idle window paints nothing";

    // The glass follows the editor's tick (its own timer is stopped).
    EXPECT_FALSE(ui().hzReadout().isTimerRunning());
    model().setShiftHz(123.0f);
    ui().tick();
    EXPECT_GE(glassRepaints, 1);
    EXPECT_NEAR(ui().knob().getValue(), 123.0, 0.001); // what the glass reads
    glassRepaints = 0;
    ui().tick();
    EXPECT_EQ(glassRepaints, 0);
}

namespace
{
// Counts the editor's layouts: every call of resized(), the editor's own calls included.
class LayoutCountingEditor : public TarvixAudioProcessorEditor
{
public:
    using TarvixAudioProcessorEditor::TarvixAudioProcessorEditor;
    void resized() override
    {
        ++layouts;
        TarvixAudioProcessorEditor::resized();
    }
    int layouts = 0;
};
} // namespace

TEST(EditorIdleTest, WhileOnlySilenceRunsThroughNothingIsRepaintedOrLaidOut)
{
    // The standalone app's editor, which also shows the tempo of what it hears.
    constexpr int blockSize = 512;
    auto processor = makeStandaloneProcessor();
    processor->prepareToPlay(48000.0, blockSize);
    double clockMs = 1000.0;
    auto editor = std::make_unique<LayoutCountingEditor>(*processor);
    editor->setClock([&clockMs] { return clockMs; });
    const auto repaints = std::make_shared<int>(0);
    editor->setCachedComponentImage(new tarvix::uitest::RepaintCounter(repaints)); // the editor owns it
    TarvixEditorTestAccess ui(*editor);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    // Four blocks (43 ms of audio) per tick of the editor's timer, as they come in real time.
    const auto run = [&](int ticks)
    {
        for (int t = 0; t < ticks; ++t)
        {
            for (int b = 0; b < 4; ++b)
            {
                buffer.clear();
                processor->processBlock(buffer, midi);
            }
            clockMs += TarvixAudioProcessorEditor::timerIntervalMs;
            ui.tick();
        }
    };
    run(5);
    *repaints = 0;
    editor->layouts = 0;
    run(250); // ten seconds
    EXPECT_EQ(*repaints, 0) << "an idle window paints nothing";
    EXPECT_EQ(editor->layouts, 0) << "an idle window lays nothing out";

    editor.reset();
    processor->getDetectionJob().stopKeyDetectThread();
}
