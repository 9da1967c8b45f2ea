// Loop geometry of the MotionRec engine: the standalone clock, host loops, the loop-length
// choices and their labels.
#include "motionrec/MotionRecEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace tarvix;

namespace
{
// An engine with master arm on and no host, so every block runs on the engine's own clock.
struct StandaloneClock
{
    std::unique_ptr<MotionRecEngine> engine = std::make_unique<MotionRecEngine>();

    StandaloneClock() { engine->setMasterArm(true, false, false); }

    // Every block passes the same standalone arguments, with zero positions and no host loop.
    void run(int blocks, double bpm, int blockSize = 512, double sampleRate = 48000.0)
    {
        for (int i = 0; i < blocks; ++i)
            engine->processMotionRecBlock(blockSize, sampleRate, bpm, true, 0.0, 0.0, 0.0, false, {});
    }
};
} // namespace

TEST(MotionRecLoop, StandaloneFourBarsAt120BpmIs16BeatsOf384Steps)
{
    StandaloneClock clock;
    clock.run(1, 120.0);
    EXPECT_DOUBLE_EQ(clock.engine->getLoopBeats(), 16.0);
    // 16 beats at 24 steps per beat is 384 steps.
    EXPECT_EQ(clock.engine->getStepsPerLoop(), 384);
    // 512 samples at 48 kHz and 120 BPM: 512 / 48000 s * 2 beats/s.
    EXPECT_NEAR(clock.engine->getClockBeats(), 512.0 * 120.0 / (48000.0 * 60.0), 1e-12);

    // 8 seconds is one whole loop: the clock is back near its start.
    clock.run(749, 120.0); // 750 blocks = 8 s
    const double c = clock.engine->getClockBeats();
    // Rounding can leave the clock just below 16 or just above 0, so the distance to either end is
    // checked.
    EXPECT_LT(std::min(c, 16.0 - c), 1e-9) << "clock after 8 s: " << c;
}

TEST(MotionRecLoop, ThirtyMinuteCustomLoopIsLimitedTo1024Beats)
{
    StandaloneClock clock;
    clock.engine->setCustomLoopMinutes(30.0);
    clock.run(1, 120.0);
    EXPECT_DOUBLE_EQ(clock.engine->getLoopBeats(), 1024.0);
    // 1024 beats at 24 steps per beat is 24576 steps.
    EXPECT_EQ(clock.engine->getStepsPerLoop(), 24576);

    // The clock wraps where the timeline does, not at the 3600 beats that 30 minutes would be.
    clock.engine->setClockBeats(1023.99);
    clock.run(1, 120.0);
    const double after = clock.engine->getClockBeats();
    // One block adds about 0.0213 beats: 1023.99 + 0.0213 passes 1024 and wraps to about 0.011.
    EXPECT_LT(after, 1.0) << "clock after passing beat 1024: " << after;
}

TEST(MotionRecLoop, PowerOnRestartsTheStandaloneClock)
{
    StandaloneClock clock;
    clock.run(100, 120.0);
    EXPECT_GT(clock.engine->getClockBeats(), 1.0);
    clock.engine->setMasterArm(false, false, false);
    clock.run(10, 120.0);
    clock.engine->setMasterArm(true, false, false);
    // The clock reads 0 as soon as master arm comes back on, before any block has run.
    EXPECT_EQ(clock.engine->getClockBeats(), 0.0);
}

TEST(MotionRecLoop, HostLoopGrowsTheLoopButNeverShrinksIt)
{
    MotionRecEngine engine;
    engine.setMasterArm(true, false, false);
    // Equal loop start and end count as no host loop.
    engine.processMotionRecBlock(512, 48000.0, 120.0, false, 3.0, 0.0, 0.0, true, {});
    EXPECT_DOUBLE_EQ(engine.getLoopBeats(), 16.0) << "no host loop keeps the default";

    engine.processMotionRecBlock(512, 48000.0, 120.0, false, 3.0, 8.0, 40.0, true, {});
    // A host loop from beat 8 to beat 40 is 32 beats, which gives 32 * 24 = 768 steps.
    EXPECT_DOUBLE_EQ(engine.getLoopBeats(), 32.0);
    EXPECT_EQ(engine.getStepsPerLoop(), 768);

    // A 4-beat host loop is shorter than the current 32 beats, so it is ignored.
    engine.processMotionRecBlock(512, 48000.0, 120.0, false, 3.0, 0.0, 4.0, true, {});
    EXPECT_DOUBLE_EQ(engine.getLoopBeats(), 32.0);

    engine.processMotionRecBlock(512, 48000.0, 120.0, false, 3.0, 0.0, 1e9, true, {});
    // A huge host loop is limited to the 1024-beat maximum.
    EXPECT_DOUBLE_EQ(engine.getLoopBeats(), 1024.0);
}

TEST(MotionRecLoop, LoopLengthInBeatsPicksABarChoiceOrCustomMinutes)
{
    struct Case
    {
        double beats;
        bool custom;
        int selector;   // when not custom
        double minutes; // when custom
    };
    // In these cases minutes are beats / 120: 18 beats give 0.15 and 6 beats give 0.05. 18 is 2
    // beats from 16, outside 12 % of 16 (1.92). A length below one beat counts as one beat, which
    // is 0.0083 minutes and reads as 0.01. Selector 8 is 256 bars, which is 1024 beats.
    const Case cases[] = {
        {16.0, false, 2, 0},           {16.4, false, 2, 0}, // within half a beat of 4 bars
        {17.9, false, 2, 0},                                // 1.9 beats off: inside 12 % of 16
        {18.0, true, 0, 0.15},                              // 2 beats off: outside 12 %, so minutes
        {6.0, true, 0, 0.05},                               // halfway between 4 and 8 beats
        {0.3, true, 0, 0.01},                               // below one beat counts as one
        {2000.0, false, 8, 0},                              // above 1024 counts as 1024 (256 bars)
        {std::nan(""), true, 0, 0.01},                      // no number counts as one beat
    };
    for (const auto& c : cases)
    {
        // A fresh engine for each case, so one case's custom flag cannot carry into the next.
        MotionRecEngine engine;
        engine.setLoopLengthBeats(c.beats);
        EXPECT_EQ(engine.status().customLoop, c.custom) << "beats " << c.beats;
        if (c.custom)
            EXPECT_NEAR(engine.status().customLoopMinutes, c.minutes, 1e-12) << "beats " << c.beats;
        else
            EXPECT_EQ(engine.status().loopSelector, c.selector) << "beats " << c.beats;
    }
}

TEST(MotionRecLoop, LoopSettersClampAndLabelsReadAsTheUserExpects)
{
    MotionRecEngine engine;
    EXPECT_EQ(engine.loopLengthLabel(), "4b");
    // Selectors are limited to 0..8; the labels count bars as 2 to the power of the selector, so 8
    // gives 256 and 0 gives 1.
    engine.setLoopSelector(12);
    EXPECT_EQ(engine.status().loopSelector, 8);
    EXPECT_EQ(engine.loopLengthLabel(), "256b");
    engine.setLoopSelector(-3);
    EXPECT_EQ(engine.loopLengthLabel(), "1b");

    engine.setCustomLoopMinutes(30.0);
    EXPECT_TRUE(engine.status().customLoop);
    EXPECT_EQ(engine.loopLengthLabel(), "30m");
    engine.setCustomLoopMinutes(2.5);
    EXPECT_EQ(engine.loopLengthLabel(), "2.5m");
    // Custom minutes are limited to the range 0.01 to 480.
    engine.setCustomLoopMinutes(0.0001);
    EXPECT_DOUBLE_EQ(engine.status().customLoopMinutes, 0.01);
    engine.setCustomLoopMinutes(100000.0);
    EXPECT_DOUBLE_EQ(engine.status().customLoopMinutes, 480.0);
    EXPECT_EQ(engine.loopLengthLabel(), "480m");

    // Selector 3 is 2^3 = 8 bars.
    engine.setLoopSelector(3);
    EXPECT_FALSE(engine.status().customLoop) << "a bar choice ends the custom loop";
    EXPECT_EQ(engine.loopLengthLabel(), "8b");
}
