// The Detect button's press, hold and latch as a table of gestures: each row plays a sequence of
// events on a fresh gesture and checks what the last one answered and the state it left.
#include "ui/editor/DetectButtonGesture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarvix::DetectButtonGesture;
using tarvix::DetectJobStatus;
using PressAction = DetectButtonGesture::PressAction;
using ReleaseAction = DetectButtonGesture::ReleaseAction;
using JobTick = DetectButtonGesture::JobTick;

namespace
{
// idle value-initialises every flag to false; the other three set the flags in the struct's
// declaration order, and each name says which job state that pattern stands for.
constexpr DetectJobStatus idle{};
constexpr DetectJobStatus listening{true, true, false};
constexpr DetectJobStatus running{false, true, false};
constexpr DetectJobStatus ready{false, false, true};

// Each row presses at 1000 ms on a fresh gesture, so only the job status and the awaiting setup
// differ; only an idle job with nothing awaited begins a hold and leaves the button pressed.
TEST(DetectButtonGesture, PressesByWhatTheJobIsDoing)
{
    struct Row
    {
        const char* name;
        DetectJobStatus job;
        bool awaitingJob;
        PressAction expected;
        bool pressedAfter;
    };
    const std::vector<Row> rows{
        {"idle", idle, false, PressAction::BeginHold, true},
        {"listening", listening, false, PressAction::StopListening, false},
        {"running", running, false, PressAction::Ignore, false},
        {"result waiting", ready, false, PressAction::Ignore, false},
        {"job awaited", idle, true, PressAction::Ignore, false},
    };
    for (const auto& row : rows)
    {
        DetectButtonGesture g;
        // The setup release comes 100 ms after its press, under the 250 ms threshold, so it is a
        // click; jobStarted(true) then makes the gesture await that job, and the later press is
        // ignored even though the status passed is idle.
        if (row.awaitingJob)
        {
            g.press(0.0, idle);
            g.release(100.0, idle);
            g.jobStarted(true);
        }
        EXPECT_EQ(g.press(1000.0, row.job).action, row.expected) << row.name;
        EXPECT_EQ(g.isPressed(), row.pressedAfter) << row.name;
    }
}

// The press always begins a hold, so the release time picks the row: 249 ms stays a click, 250 ms
// and above starts from the hold, and a running job or waiting result resets the gesture whatever
// the time held.
TEST(DetectButtonGesture, ReleaseStartsAClickOrAHoldAtTheThreshold)
{
    struct Row
    {
        double heldMs;
        DetectJobStatus job;
        ReleaseAction expected;
        bool heldLongAfter;
    };
    const std::vector<Row> rows{
        {0.0, idle, ReleaseAction::StartWithSettings, false},
        {249.0, idle, ReleaseAction::StartWithSettings, false},
        {250.0, idle, ReleaseAction::StartFromHold, true},
        {4000.0, idle, ReleaseAction::StartFromHold, true},
        {4000.0, running, ReleaseAction::ResetForBusyJob, false},
        {100.0, ready, ReleaseAction::ResetForBusyJob, false},
    };
    for (const auto& row : rows)
    {
        DetectButtonGesture g;
        ASSERT_EQ(g.press(1000.0, idle).action, PressAction::BeginHold);
        const auto release = g.release(1000.0 + row.heldMs, row.job);
        EXPECT_EQ(release.action, row.expected) << row.heldMs;
        // heldSeconds is the press-to-release span even when the release resets, e.g. 4000 ms
        // gives 4.0.
        EXPECT_DOUBLE_EQ(release.heldSeconds, row.heldMs / 1000.0);
        EXPECT_EQ(g.isHeldLong(), row.heldLongAfter) << row.heldMs;
        EXPECT_FALSE(g.isPressed());
        EXPECT_EQ(g.release(5000.0, idle).action, ReleaseAction::None) << "a second release finds nothing pressed";
    }
}

TEST(DetectButtonGesture, LatchOutlivesTheButtonUntilTheNextPress)
{
    DetectButtonGesture g;
    EXPECT_FALSE(g.latch()) << "nothing to latch before a press";
    g.press(0.0, idle);
    EXPECT_TRUE(g.latch());
    EXPECT_FALSE(g.latch()) << "latched once";
    EXPECT_TRUE(g.holdTick(10.0, false).showsHoldText) << "a latched hold shows its text at once";
    EXPECT_EQ(g.press(3000.0, idle).action, PressAction::EndLatchedHold);
    EXPECT_TRUE(g.isPressed()) << "the press only asks for the release";
    // Released at the same instant as the second press, the gesture still answers StartFromHold
    // rather than a click, and the release clears the latch.
    const auto release = g.release(3000.0, idle);
    EXPECT_EQ(release.action, ReleaseAction::StartFromHold);
    EXPECT_FALSE(g.isLatched());
}

TEST(DetectButtonGesture, HoldTicksShowTheTextAndSpacePreviews)
{
    DetectButtonGesture g;
    g.press(1000.0, idle);
    struct Row
    {
        double atMs;
        bool text;
        int seconds;
        bool preview;
    };
    // Previews start 0.35 s in and follow 0.28 s apart, counted from the last one.
    const std::vector<Row> rows{
        {1100.0, false, 0, false}, {1250.0, true, 0, false}, {1349.0, true, 0, false}, {1350.0, true, 0, true},
        {1600.0, true, 0, false},  {1640.0, true, 0, true},  {2400.0, true, 1, true},  {2500.0, true, 1, false},
    };
    // The ticks run in order on one gesture, so each preview is timed from the last one due: 350
    // ms after the press, then 640 ms since 600 ms is under 350 + 280, then 1400 ms shows 1 s and
    // is due once with no catch-up, and 1500 ms is only 100 ms past it.
    for (const auto& row : rows)
    {
        const auto tick = g.holdTick(row.atMs, true);
        EXPECT_EQ(tick.showsHoldText, row.text) << row.atMs;
        EXPECT_EQ(tick.shownSeconds, row.seconds) << row.atMs;
        EXPECT_EQ(tick.previewDue, row.preview) << row.atMs;
    }
    EXPECT_FALSE(g.holdTick(9000.0, false).previewDue) << "no previews while the confidence keys are hidden";
    // Hiding the keys stops previews but not acceptance; only the release turns it off.
    EXPECT_TRUE(g.acceptsPreview());
    g.release(9000.0, idle);
    EXPECT_FALSE(g.acceptsPreview()) << "a preview is stale after the hold";
}

TEST(DetectButtonGesture, AnAwaitedJobEndsAppliedOrWithTheNoKeyNotice)
{
    // The lambda builds a gesture that held 1000 ms, past the threshold, and began its job; each g
    // = startedJob() replaces the whole state between scenarios.
    const auto startedJob = []
    {
        DetectButtonGesture g;
        g.press(0.0, idle);
        g.release(1000.0, idle); // a hold
        g.jobStarted(true);
        return g;
    };

    auto g = startedJob();
    EXPECT_TRUE(g.isAwaitingJob());
    EXPECT_TRUE(g.holdsConfidenceStrip());
    // With the second argument false the gesture keeps waiting while the job runs or holds a
    // result; true ends it as Applied and clears the strip and notice.
    EXPECT_EQ(g.jobTick(1100.0, false, running), JobTick::Waiting);
    EXPECT_EQ(g.jobTick(1200.0, false, ready), JobTick::Waiting) << "the result waits to be taken";
    EXPECT_EQ(g.jobTick(1300.0, true, idle), JobTick::Applied);
    EXPECT_FALSE(g.isAwaitingJob());
    EXPECT_FALSE(g.holdsConfidenceStrip());
    EXPECT_FALSE(g.showsNoKeyNotice());

    g = startedJob();
    // An idle job with nothing applied ends the wait without a key, starting the notice at 2000
    // ms, so it ends at 2000 + 2500 = 4500 ms.
    EXPECT_EQ(g.jobTick(2000.0, false, idle), JobTick::EndedWithoutKey);
    EXPECT_FALSE(g.isAwaitingJob());
    EXPECT_TRUE(g.showsNoKeyNotice());
    EXPECT_FALSE(g.noticeTick(4499.0));
    EXPECT_TRUE(g.noticeTick(4500.0)) << "the notice shows for 2.5 s";
    EXPECT_FALSE(g.noticeTick(4600.0)) << "and ends once";

    g = startedJob();
    g.jobTick(2000.0, false, idle);
    const auto press = g.press(2100.0, idle);
    EXPECT_EQ(press.action, PressAction::BeginHold);
    EXPECT_TRUE(press.endsNoKeyNotice) << "a new press takes the notice away";
    EXPECT_FALSE(g.showsNoKeyNotice());
}

TEST(DetectButtonGesture, AJobThatFailsToStartLeavesNothingAwaited)
{
    DetectButtonGesture g;
    g.press(0.0, idle);
    g.release(1000.0, idle);
    ASSERT_TRUE(g.isHeldLong());
    g.jobStarted(false);
    EXPECT_FALSE(g.isHeldLong());
    EXPECT_FALSE(g.isAwaitingJob());
    EXPECT_EQ(g.press(1100.0, idle).action, PressAction::BeginHold);
}
} // namespace
