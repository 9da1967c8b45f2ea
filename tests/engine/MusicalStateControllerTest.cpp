// The controller as the editor will use it: commands apply the model's rules once, the state
// reads back as plain values, and listeners hear which aspects changed, also for changes the
// processor takes in around the commands (MIDI notes, detection results, host key steps).
#include "engine/TarvixAudioProcessor.h"
#include "model/NoteMath.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using tarvix::MusicalStateController;

namespace
{
// Keeps every notification's aspect bits in the order they arrive; last() gives 0 when nothing has
// been heard.
struct Recorder : MusicalStateController::Listener
{
    void musicalStateChanged(unsigned aspects) override { heard.push_back(aspects); }
    unsigned last() const { return heard.empty() ? 0u : heard.back(); }
    std::vector<unsigned> heard;
};

class Controller : public ::testing::Test
{
protected:
    // The listener is removed in TearDown before members are destroyed; recorder, declared after
    // proc, is destroyed first.
    void SetUp() override { controller().addListener(&recorder); }
    void TearDown() override { controller().removeListener(&recorder); }
    MusicalStateController& controller() { return proc.getController(); }

    TarvixAudioProcessor proc;
    Recorder recorder;
};
} // namespace

// The cases run in order on one processor, so each starts from the state the one before it left.
TEST_F(Controller, CommandsApplyTheRulesAndTellWhatChanged)
{
    const struct
    {
        const char* name;
        void (*command)(MusicalStateController&);
        unsigned aspects;
    } cases[] = {
        {"target", [](MusicalStateController& c) { c.setTarget(64, true, false); },
         MusicalStateController::KeyAspect | MusicalStateController::ShiftAspect},
        {"target without applying", [](MusicalStateController& c) { c.setTarget(62, false, false); },
         MusicalStateController::KeyAspect},
        {"shift", [](MusicalStateController& c) { c.setShift(12.0f); }, MusicalStateController::ShiftAspect},
        {"key step", [](MusicalStateController& c) { c.stepKey(+1); },
         MusicalStateController::KeyAspect | MusicalStateController::ShiftAspect},
        {"engine", [](MusicalStateController& c) { c.setPitchRatioMode(true); }, MusicalStateController::KeyAspect},
    };
    for (const auto& c : cases)
    {
        recorder.heard.clear();
        c.command(controller());
        // Each command, whatever it touches, must produce exactly one notification.
        ASSERT_EQ(recorder.heard.size(), 1u) << c.name;
        EXPECT_EQ(recorder.last(), c.aspects) << c.name;
    }
    const auto key = controller().keyState();
    EXPECT_EQ(key.targetMidi, 63) << "62, then one step up";
    EXPECT_TRUE(key.pitchRatioMode);
    // The key step after setShift(12) recomputed the shift from the default system key 60 up to
    // 63, so the 12 Hz is gone.
    EXPECT_NEAR(controller().shiftHz(), tarvix::noteToHz(63) - tarvix::noteToHz(60), 0.01f);
}

TEST_F(Controller, KnobMapTakesTheModelsLimitsAndAnUnchangedOneIsSilent)
{
    auto map = controller().knobMap();
    map.customKnobMode = true;
    map.customMinHz = 30.0f; // a positive minimum would invert the knob: the model keeps it <= -1
    map.customMaxHz = 9000.0f;
    map.customNegCurveAmount = 2.0f;
    controller().setKnobMap(map);
    // The mode and the range changes arrive merged into a single notification.
    ASSERT_EQ(recorder.heard.size(), 1u);
    EXPECT_TRUE(recorder.last() & MusicalStateController::KnobMapAspect);
    EXPECT_TRUE(recorder.last() & MusicalStateController::KeyAspect) << "the mode changed";

    const auto taken = controller().knobMap();
    EXPECT_TRUE(taken.customKnobMode);
    // The model's limits apply: 30 becomes -1, 9000 becomes 5000 and the curve amount 2 becomes 1.
    EXPECT_EQ(taken.customMinHz, -1.0f);
    EXPECT_EQ(taken.customMaxHz, 5000.0f);
    EXPECT_EQ(taken.customNegCurveAmount, 1.0f);
    // The map the controller reports is the same one the key model holds atomically.
    EXPECT_EQ(proc.getKeyModel().getKnobMap()->load(), taken) << "the parameter's range converts through it";

    controller().setKnobMap(taken);
    controller().setViewState(controller().viewState());
    // Setting back values that are already in place must not notify.
    EXPECT_EQ(recorder.heard.size(), 1u) << "nothing changed, nobody is told";
}

TEST_F(Controller, ChangesTakenAroundTheCommandsAreAnnounced)
{
    tarvix::test::prepareLikeAHost(proc, 48000.0, 256, 2);

    // A MIDI note on the audio thread: heard once the message thread takes it.
    std::thread audio(
        [this]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            buffer.clear();
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::noteOn(1, 67, 0.8f), 0);
            proc.processBlock(buffer, midi);
        });
    audio.join();
    // processBlock ran on another thread, and nothing is announced until the message thread
    // collects the change.
    EXPECT_TRUE(recorder.heard.empty());
    proc.applyAudioThreadChanges();
    ASSERT_EQ(recorder.heard.size(), 1u);
    // The note's target arrives as 67 with the model's default range rules.
    EXPECT_EQ(controller().keyState().targetMidi, 67);

    // A finished detection.
    tarvix::KeyDetectResult result;
    result.valid = true;
    result.hz = 110.0f;
    result.count = 1;
    result.candidates[0] = {9, 0.8f};
    proc.getDetectionJob().publish(result);
    ASSERT_TRUE(proc.applyDetectionResult());
    // Applying a detection result is announced as a change of its own.
    ASSERT_EQ(recorder.heard.size(), 2u);
    // 110 Hz is raised an octave into C3..B3, giving 57.
    EXPECT_EQ(controller().keyState().detectedMidi, 57);
    EXPECT_EQ(controller().keyState().confidenceKeys.count, 1);

    // A host pressing Key +.
    auto* step = proc.getKeyStepParameter(+1);
    step->setValueNotifyingHost(1.0f);
    // The step parameter's change is only applied when the pending update runs.
    proc.handleUpdateNowIfNeeded();
    ASSERT_EQ(recorder.heard.size(), 3u);
    // The step starts from the detected 57, not from the earlier 67.
    EXPECT_EQ(controller().keyState().targetMidi, 58);

    controller().removeListener(&recorder);
    controller().setShift(5.0f);
    // Once removed, the recorder hears no further commands.
    EXPECT_EQ(recorder.heard.size(), 3u);
}
