// Key changes the audio thread makes (MIDI notes, MotionRec playback) sound at once and reach the key model on the
// message thread, never by the audio thread writing the model.
#include "engine/TarvixAudioProcessor.h"
#include "model/NoteMath.h"
#include "motionrec/MotionRecTestSupport.h"
#include "support/ProcessorHarness.h"
#include "support/StateChangeCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class AudioKeyChanges : public ::testing::Test
{
protected:
    void SetUp() override { tarvix::test::prepareLikeAHost(proc, 48000.0, blockSize, 2); }

    // One block on a thread of its own, as a host's audio thread runs it.
    void blockOnAudioThread(int note)
    {
        std::thread audio(
            [this, note]
            {
                juce::AudioBuffer<float> buffer(2, blockSize);
                buffer.clear();
                juce::MidiBuffer midi;
                if (note >= 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, 0.8f), 0);
                proc.processBlock(buffer, midi);
            });
        audio.join();
    }

    static constexpr int blockSize = 256;
    TarvixAudioProcessor proc;
};
} // namespace

TEST_F(AudioKeyChanges, MidiNoteSoundsAtOnceAndReachesTheModelOnTheMessageThread)
{
    // Custom mode with a narrow range: the base takes what the knob cannot, so the sound depends
    // on the base the note moved as well as on the knob.
    auto& model = proc.getKeyModel();
    model.setCustomKnobMode(true);
    model.setCustomMinHz(-50.0f);
    model.setCustomMaxHz(50.0f);
    tarvix::test::StateChangeCounter told(proc.getController());
    const float e4OverC4 = 329.6276f - 261.6256f;

    blockOnAudioThread(64);
    EXPECT_EQ(model.state().key.targetMidi, 60) << "the audio thread leaves the model alone";
    EXPECT_EQ(told.count, 0) << "nothing changed on the message thread yet";
    EXPECT_NEAR(model.getKnobHz(), 50.0f, 1e-3f);
    EXPECT_NEAR(proc.getFrequencyShifter().getTargetShiftHz(), e4OverC4, 0.01f) << "the block sounds the note";

    blockOnAudioThread(-1);
    EXPECT_NEAR(proc.getFrequencyShifter().getTargetShiftHz(), e4OverC4, 0.01f) << "and so does the next";

    proc.applyAudioThreadChanges();
    EXPECT_EQ(model.state().key.targetMidi, 64);
    EXPECT_NEAR(model.getEffectiveShiftHz(), e4OverC4, 0.01f);
    EXPECT_EQ(told.count, 1);
    EXPECT_NE(told.lastAspects & tarvix::MusicalStateController::KeyAspect, 0u);
    blockOnAudioThread(-1);
    EXPECT_NEAR(proc.getFrequencyShifter().getTargetShiftHz(), e4OverC4, 0.01f);
}

TEST_F(AudioKeyChanges, TheNewestNoteArrivesAfterTheQueueWasFull)
{
    auto& model = proc.getKeyModel();
    model.setMidiNoteRangeMode(tarvix::FullRange);
    for (int i = 0; i < 100; ++i) // more notes than the queue holds, nobody taking them
        blockOnAudioThread(30 + i % 50);
    proc.applyAudioThreadChanges();
    blockOnAudioThread(-1); // the audio thread sends the newest change again
    proc.applyAudioThreadChanges();
    EXPECT_EQ(model.state().key.targetMidi, 79);
    EXPECT_NEAR(model.getKnobHz(), tarvix::noteToHz(79) - tarvix::noteToHz(60), 0.01f);
}

TEST_F(AudioKeyChanges, PlayedRangeConvertsAtOnceAndReachesTheModelOnTheMessageThread)
{
    auto& model = proc.getKeyModel();
    model.setCustomKnobMode(true);
    model.setCustomMinHz(-20.0f);
    model.setCustomMaxHz(20.0f);
    // Every lane constant; the knob lane lies outside the model's range, the range lanes widen it.
    tarvix::test::MoreFileBuilder file;
    file.header(2, tarvix::motionRecLaneCount, 384, 16.0);
    auto lanes = tarvix::motionRecLaneDefaults;
    lanes[tarvix::KnobLane] = 1000.0f;
    lanes[tarvix::RangeMinLane] = -2000.0f;
    lanes[tarvix::RangeMaxLane] = 3000.0f;
    for (const float v : lanes)
        file.lane(384, v);
    auto& motionRec = proc.getMotionRec();
    ASSERT_TRUE(tarvix::test::importBytes(motionRec, file.bytes));
    motionRec.setMasterArm(true, true, false);
    for (const auto lane : {tarvix::KnobLane, tarvix::RangeMinLane, tarvix::RangeMaxLane})
        motionRec.setLaneArm(lane, true, true, false);
    tarvix::test::TestPlayHead head;
    head.ppq = 1.0;
    proc.setPlayHead(&head);

    blockOnAudioThread(-1);
    EXPECT_NEAR(model.getKnobHz(), 1000.0f, 0.01f) << "the played range is in force for the block's knob";
    EXPECT_EQ(model.getKnobMap()->load().customMaxHz, 3000.0f);
    EXPECT_EQ(model.state().knobMap.customMaxHz, 20.0f) << "the audio thread leaves the model alone";

    proc.applyAudioThreadChanges();
    EXPECT_EQ(model.state().knobMap.customMinHz, -2000.0f);
    EXPECT_EQ(model.state().knobMap.customMaxHz, 3000.0f);
    EXPECT_EQ(model.knobMapSettings(), model.getKnobMap()->load());
    proc.setPlayHead(nullptr);
}
