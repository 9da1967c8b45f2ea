// Recording and playback through the processor's processBlock, driven by a test host's play
// head that reports the position in beats and, when set, loop points.
#include "engine/TarvixAudioProcessor.h"
#include "motionrec/MotionRecTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/StateChangeCounter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarvix;
using test::MoreFileBuilder;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double beatsPerBlock = blockSize * 120.0 / (sampleRate * 60.0);

class MotionRecHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<TarvixAudioProcessor>();
        processor->setPlayHead(&head);
        processor->prepareToPlay(sampleRate, blockSize);
        engine().setMasterArm(true, false, false);
    }

    void TearDown() override { processor->setPlayHead(nullptr); }

    MotionRecEngine& engine() { return processor->getMotionRec(); }

    void blockAt(double ppq)
    {
        head.ppq = ppq;
        buffer.clear();
        processor->processBlock(buffer, midi);
    }

    // Plays contiguous blocks from one position to another, as a running transport does.
    void play(double from, double to)
    {
        for (double ppq = from; ppq < to; ppq += beatsPerBlock)
            blockAt(ppq);
    }

    void setKnob(float hz) { *processor->getShiftParameter() = hz; }
    float knob() const { return processor->getKeyModel().getKnobHz(); }
    float step(MotionRecLane lane, int s) { return engine().timelineValue(lane, s); }

    void loadFile(const MoreFileBuilder& file) { ASSERT_TRUE(test::importBytes(engine(), file.bytes)); }

    std::unique_ptr<TarvixAudioProcessor> processor;
    test::TestPlayHead head;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;
};

// A file whose every lane holds one constant; N = 384 steps.
MoreFileBuilder constantLanes(const std::array<float, motionRecLaneCount>& values)
{
    MoreFileBuilder file;
    file.header(2, motionRecLaneCount, 384, 16.0);
    for (const float v : values)
        file.lane(384, v);
    return file;
}
} // namespace

TEST_F(MotionRecHost, WriteRecordsNothingUntilTouchedThenKeepsTheLastValueEveryPass)
{
    engine().setLaneArm(KnobLane, true, false, true);
    setKnob(100.0f);
    play(0.0, 4.0);
    for (int s = 0; s < 96; ++s)
        ASSERT_EQ(step(KnobLane, s), 0.0f) << "recorded at step " << s << " before any touch";

    // The user moves the knob at beat 4; a second later the hand is gone and the knob moves
    // again only by something other than the user (no nudge).
    setKnob(300.0f);
    engine().nudgeMotionRecLane(KnobLane);
    play(4.0, 6.0);
    setKnob(500.0f);
    play(6.0, 8.0);
    for (int s = 97; s < 192; ++s)
        ASSERT_EQ(step(KnobLane, s), 300.0f) << "step " << s;
    EXPECT_EQ(step(KnobLane, 24), 0.0f) << "beat 1 of the first pass stays unrecorded";

    // The next pass of the 16-beat loop overwrites the start with the latched value.
    play(8.0, 18.0);
    EXPECT_EQ(step(KnobLane, 24), 300.0f) << "beat 1 on the second pass";
}

TEST_F(MotionRecHost, APassOverTheLoopEndFillsBothEnds)
{
    head.hasLoop = true;
    head.loopStart = 0.0;
    head.loopEnd = 16.0;
    engine().setLaneArm(KnobLane, true, false, true);
    setKnob(250.0f);
    engine().nudgeMotionRecLane(KnobLane);

    blockAt(15.9); // step 381
    blockAt(0.1);  // back over the loop end to step 2
    for (int s : {381, 382, 383, 0, 1, 2})
        EXPECT_EQ(step(KnobLane, s), 250.0f) << "step " << s;
    for (int s : {3, 100, 380})
        EXPECT_EQ(step(KnobLane, s), 0.0f) << "step " << s;
}

TEST_F(MotionRecHost, AHostJumpBackWritesOnlyTheLandingStep)
{
    engine().setLaneArm(KnobLane, true, false, true);
    setKnob(250.0f);
    engine().nudgeMotionRecLane(KnobLane);

    blockAt(10.0); // step 240
    blockAt(4.0);  // step 96
    EXPECT_EQ(step(KnobLane, 96), 250.0f);
    EXPECT_EQ(step(KnobLane, 240), 250.0f);
    for (int s = 97; s < 240; ++s)
        ASSERT_EQ(step(KnobLane, s), 0.0f) << "step " << s << " between the jump's ends";
    EXPECT_EQ(step(KnobLane, 95), 0.0f);
}

TEST_F(MotionRecHost, WithoutHostLoopPointsBeat17PlaysStep24)
{
    engine().setLaneArm(KnobLane, true, false, true);
    blockAt(0.0);
    setKnob(777.0f);
    engine().nudgeMotionRecLane(KnobLane);
    blockAt(1.0); // a jump of one beat writes only its landing step, 24
    EXPECT_EQ(step(KnobLane, 24), 777.0f);
    EXPECT_EQ(step(KnobLane, 23), 0.0f);

    engine().setLaneArm(KnobLane, true, true, false);
    setKnob(0.0f);
    blockAt(17.0);
    EXPECT_EQ(knob(), 777.0f) << "beat 17 in a 16-beat loop";
    blockAt(17.5);
    EXPECT_EQ(knob(), 0.0f) << "beat 17.5 plays step 36, never recorded";
}

TEST_F(MotionRecHost, NoteLaneSetsTheRoundedTargetWithoutTouchingTheShift)
{
    std::array<float, motionRecLaneCount> lanes = motionRecLaneDefaults;
    lanes[TargetNoteLane] = 61.6f;
    loadFile(constantLanes(lanes));
    engine().setLaneArm(TargetNoteLane, true, true, false);
    setKnob(123.0f);
    tarvix::test::StateChangeCounter told(processor->getController());

    blockAt(1.0);
    EXPECT_EQ(processor->getKeyModel().state().key.targetMidi, 62);
    EXPECT_EQ(knob(), 123.0f) << "the knob lane carries the shift, not the note";
    EXPECT_EQ(told.count, 1);
    blockAt(1.1);
    EXPECT_EQ(told.count, 1) << "an unchanged note is no new key state";
}

TEST_F(MotionRecHost, KnobLaneWinsOverGlassLaneAndATouchedGlassIsLeftAlone)
{
    std::array<float, motionRecLaneCount> lanes = motionRecLaneDefaults;
    lanes[KnobLane] = 100.0f;
    lanes[HzGlassLane] = 200.0f;
    loadFile(constantLanes(lanes));

    engine().setLaneArm(KnobLane, true, true, false);
    engine().setLaneArm(HzGlassLane, true, true, false);
    blockAt(2.0);
    EXPECT_EQ(knob(), 100.0f);

    engine().setLaneArm(KnobLane, false, false, false);
    blockAt(2.1);
    EXPECT_EQ(knob(), 200.0f) << "the glass lane plays when the knob lane has no value";

    // While the user drags the glass, playback does not fight the drag.
    engine().setLaneArm(KnobLane, true, true, false);
    engine().setLaneTouched(HzGlassLane, true);
    setKnob(300.0f);
    blockAt(2.2);
    EXPECT_EQ(knob(), 300.0f);
    engine().setLaneTouched(HzGlassLane, false);
}

TEST_F(MotionRecHost, SettingLanesPlayIntoTheKnobMapping)
{
    std::array<float, motionRecLaneCount> lanes = motionRecLaneDefaults;
    lanes[NegCurveLane] = -3.0f; // beyond the curve's range
    lanes[RangeMinLane] = -300.0f;
    lanes[RangeMaxLane] = 900.0f;
    lanes[PosCurveLane] = 0.5f;
    lanes[FineNegLane] = 0.25f; // narrower than any the split field offers, but a valid width
    lanes[FinePosLane] = 40.0f;
    loadFile(constantLanes(lanes));
    for (const auto lane : {NegCurveLane, RangeMinLane, RangeMaxLane, PosCurveLane, FineNegLane, FinePosLane})
        engine().setLaneArm(lane, true, true, false);

    blockAt(0.5);
    const auto map = processor->getKeyModel().getKnobMap()->load();
    EXPECT_EQ(map.customNegCurveAmount, -1.0f);
    EXPECT_EQ(map.customMinHz, -300.0f);
    EXPECT_EQ(map.customMaxHz, 900.0f);
    EXPECT_EQ(map.customPosCurveAmount, 0.5f);
    EXPECT_EQ(map.originalFineNegHz, 0.25f);
    EXPECT_EQ(map.originalFinePosHz, 40.0f);
}

TEST_F(MotionRecHost, AKnobValueOutsideTheOldRangePlaysWithTheRangeOfTheSameBlock)
{
    // The knob converts through the mapping in force when it is set: the range and curve lanes of
    // the block have to be in place first, or a recorded value outside the old range is cut.
    processor->getKeyModel().setCustomKnobMode(true);
    processor->getKeyModel().setCustomMinHz(-20.0f);
    processor->getKeyModel().setCustomMaxHz(20.0f);
    std::array<float, motionRecLaneCount> lanes = motionRecLaneDefaults;
    lanes[KnobLane] = 1000.0f;
    lanes[RangeMinLane] = -2000.0f;
    lanes[RangeMaxLane] = 3000.0f;
    lanes[NegCurveLane] = 0.4f;
    lanes[PosCurveLane] = -0.7f;
    loadFile(constantLanes(lanes));
    for (const auto lane : {KnobLane, NegCurveLane, RangeMinLane, RangeMaxLane, PosCurveLane})
        engine().setLaneArm(lane, true, true, false);

    blockAt(1.0);
    EXPECT_NEAR(knob(), 1000.0f, 0.01f) << "the first block that plays the lanes";
    EXPECT_EQ(processor->getKeyModel().state().knobMap.customMaxHz, 3000.0f);
}

TEST_F(MotionRecHost, PlaybackKeepsTheModelsLimitsAndPlaysWhatTheControlsMakeUnchanged)
{
    // A hand-made file may hold anything; playback limits each lane as the model's own setter
    // does, so a positive minimum or a negative maximum never inverts the knob's range.
    struct Row
    {
        const char* what;
        float minHz, maxHz, fineNeg, finePos, note;
        float playedMin, playedMax, playedFineNeg, playedFinePos;
        int playedNote;
    };
    const Row rows[] = {
        {"out of range", 300.0f, -300.0f, -10.0f, 9000.0f, 120.0f, -1.0f, 1.0f, 10.0f, 5000.0f, 108},
        {"beyond the ends", -7000.0f, 7000.0f, 0.0f, 0.25f, -30.0f, -5000.0f, 5000.0f, 0.0f, 0.25f, -12},
        {"what the controls make", -250.5f, 900.25f, 40.0f, 1234.5f, 61.6f, -250.5f, 900.25f, 40.0f, 1234.5f, 62},
    };
    double ppq = 0.5;
    for (const auto& r : rows)
    {
        std::array<float, motionRecLaneCount> lanes = motionRecLaneDefaults;
        lanes[RangeMinLane] = r.minHz;
        lanes[RangeMaxLane] = r.maxHz;
        lanes[FineNegLane] = r.fineNeg;
        lanes[FinePosLane] = r.finePos;
        lanes[TargetNoteLane] = r.note;
        loadFile(constantLanes(lanes));
        for (const auto lane : {RangeMinLane, RangeMaxLane, FineNegLane, FinePosLane, TargetNoteLane})
            engine().setLaneArm(lane, true, true, false);

        blockAt(ppq);
        ppq += 1.0;
        EXPECT_EQ(processor->getKeyModel().state().knobMap.customMinHz, r.playedMin) << r.what;
        EXPECT_EQ(processor->getKeyModel().state().knobMap.customMaxHz, r.playedMax) << r.what;
        EXPECT_EQ(processor->getKeyModel().state().knobMap.originalFineNegHz, r.playedFineNeg) << r.what;
        EXPECT_EQ(processor->getKeyModel().state().knobMap.originalFinePosHz, r.playedFinePos) << r.what;
        EXPECT_EQ(processor->getKeyModel().state().key.targetMidi, r.playedNote) << r.what;
        const auto map = processor->getKeyModel().getKnobMap()->load();
        EXPECT_EQ(map.customMinHz, r.playedMin) << r.what;
        EXPECT_EQ(map.customMaxHz, r.playedMax) << r.what;
    }
}

TEST_F(MotionRecHost, PowerOffStopsEverythingAndCommitRepeatsTheLastPlayedValues)
{
    std::array<float, motionRecLaneCount> lanes = motionRecLaneDefaults;
    lanes[KnobLane] = 100.0f;
    lanes[TargetNoteLane] = 64.0f;
    loadFile(constantLanes(lanes));
    engine().setLaneArm(KnobLane, true, true, false);
    engine().setLaneArm(TargetNoteLane, true, true, false);
    engine().setLaneArm(RangeMinLane, true, false, true);
    engine().nudgeMotionRecLane(RangeMinLane);
    blockAt(1.0);
    ASSERT_EQ(knob(), 100.0f);

    engine().setMasterArm(false, false, false);
    const float recordedBefore = step(RangeMinLane, 48);
    setKnob(0.0f);
    processor->getKeyModel().setTargetMidi(50, false, false);
    engine().nudgeMotionRecLane(RangeMinLane);
    processor->getKeyModel().setCustomMinHz(-40.0f);
    play(2.0, 3.0);
    EXPECT_EQ(knob(), 0.0f) << "nothing plays with Power off";
    EXPECT_EQ(step(RangeMinLane, 48), recordedBefore) << "nothing records with Power off";

    processor->commitMotionRecOutputs();
    EXPECT_EQ(knob(), 100.0f);
    EXPECT_EQ(processor->getKeyModel().state().key.targetMidi, 64);
}

TEST_F(MotionRecHost, ClearingReturnsALaneToItsDefaultAndEndsItsLatch)
{
    struct Case
    {
        MotionRecLane lane;
        void (KeyShiftModel::*set)(float);
        float recorded;
    };
    const Case cases[] = {
        {RangeMinLane, &KeyShiftModel::setCustomMinHz, -100.0f},
        {FineNegLane, &KeyShiftModel::setOriginalFineNegHz, 40.0f},
        {RangeMaxLane, &KeyShiftModel::setCustomMaxHz, 70.0f},
    };
    double ppq = 0.0;
    for (const auto& c : cases)
    {
        const auto lane = static_cast<size_t>(c.lane);
        const float def = motionRecLaneDefaults[lane];
        engine().setLaneArm(c.lane, true, false, true);
        (processor->getKeyModel().*c.set)(c.recorded);
        engine().nudgeMotionRecLane(c.lane);
        play(ppq, ppq + 1.5); // longer than the hold-off, so the latch carries the end
        ASSERT_EQ(step(c.lane, static_cast<int>(ppq * 24) + 12), c.recorded);
        ASSERT_TRUE(engine().isLaneLatched(lane));

        engine().clearMotionRecLane(c.lane);
        EXPECT_FALSE(engine().isLaneLatched(lane));
        EXPECT_EQ(engine().laneLastWrittenValue(lane), def);
        EXPECT_EQ(engine().laneLastOutputValue(lane), def);
        const auto timeline = engine().copyTimeline(c.lane);
        for (size_t s = 0; s < timeline.size(); ++s)
            ASSERT_EQ(timeline[s], def) << "lane " << c.lane << " step " << s;

        // Write is still on, but with the latch gone nothing is recorded until the next touch.
        play(ppq + 1.5, ppq + 2.5);
        EXPECT_EQ(step(c.lane, static_cast<int>((ppq + 2.0) * 24)), def) << "lane " << c.lane;
        ppq += 3.0;
    }
}

TEST_F(MotionRecHost, TheBlockStepAllocatesNothing)
{
    for (int lane = 0; lane < motionRecLaneCount; ++lane)
    {
        engine().setLaneArm(lane, true, true, true);
        engine().nudgeMotionRecLane(lane);
    }
    head.hasLoop = true;
    head.loopEnd = 64.0;
    blockAt(0.0); // the first block may settle lazily created things outside MotionRec

    test::AllocationCounter counter;
    for (int i = 1; i < 200; ++i)
    {
        head.ppq = i * beatsPerBlock * 7.0; // long strides: span writes of many steps
        processor->advanceMotionRec(blockSize);
    }
    EXPECT_EQ(counter.count(), 0u);
}
