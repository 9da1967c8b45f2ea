/*
 * Checks the panel's arm strips against the engine. Each lane strip and the master strip has
 * Power, Read, Write and Clear buttons. Clicks go to that lane's flags or timeline in the engine,
 * and opening the panel copies the engine's flags back onto the buttons. The lane table ties each
 * strip member to its lane index so every test can walk all strips, and counts are taken from
 * engine.status() rather than from the buttons.
 */
#include "ui/editor/MotionRecPanelTestSupport.h"

using tarvix::AutomationArmComponent;

namespace
{
struct LaneStripCase
{
    const char* name;
    // A pointer to the strip member, applied to the panel with .* in each test.
    AutomationArmComponent tarvix::MotionRecPanel::*strip;
    int lane;
};

const LaneStripCase laneStripCases[]{
    {"hzGlassArm", &tarvix::MotionRecPanel::hzGlassArm, tarvix::HzGlassLane},
    {"knobArm", &tarvix::MotionRecPanel::knobArm, tarvix::KnobLane},
    {"negCurveArm", &tarvix::MotionRecPanel::negCurveArm, tarvix::NegCurveLane},
    {"customMinArm", &tarvix::MotionRecPanel::customMinArm, tarvix::RangeMinLane},
    {"customMaxArm", &tarvix::MotionRecPanel::customMaxArm, tarvix::RangeMaxLane},
    {"posCurveArm", &tarvix::MotionRecPanel::posCurveArm, tarvix::PosCurveLane},
    {"splitNegArm", &tarvix::MotionRecPanel::splitNegArm, tarvix::FineNegLane},
    {"splitPosArm", &tarvix::MotionRecPanel::splitPosArm, tarvix::FinePosLane},
    {"setToKeyArm", &tarvix::MotionRecPanel::setToKeyArm, tarvix::TargetNoteLane},
};

// Counts the lanes whose chosen flag is set. The flag is passed as a pointer to a member of Arm,
// so one helper serves power, read and write.
int armedLanes(const tarvix::MotionRecEngine& engine, bool tarvix::MotionRecStatus::Arm::*flag)
{
    int count = 0;
    for (const auto& lane : engine.status().lanes)
        count += lane.*flag ? 1 : 0;
    return count;
}
} // namespace

TEST_F(MotionRecPanelTest, ALaneClickChangesOnlyItsOwnLane)
{
    openPanel();
    for (const auto& c : laneStripCases)
    {
        SCOPED_TRACE(c.name);
        auto& strip = (*panel).*(c.strip);
        // Every lane is switched off first, so each case starts from the same state and only the
        // clicked lane can be on.
        for (int lane = 0; lane < tarvix::motionRecLaneCount; ++lane)
            engine.setLaneArm(lane, false, false, false);

        click(strip.powerButton);
        click(strip.writeButton);
        const auto lane = static_cast<size_t>(c.lane);
        EXPECT_TRUE(engine.status().lanes[lane].power);
        EXPECT_TRUE(engine.status().lanes[lane].write);
        EXPECT_FALSE(engine.status().lanes[lane].read);
        EXPECT_EQ(armedLanes(engine, &tarvix::MotionRecStatus::Arm::power), 1);
        EXPECT_EQ(armedLanes(engine, &tarvix::MotionRecStatus::Arm::write), 1);
        // A lane's Power turns on that lane alone; the master stays unpowered.
        EXPECT_FALSE(engine.isMasterPowered());
    }
}

TEST_F(MotionRecPanelTest, ReadAndWriteAreStoredAsClickedWithoutPower)
{
    openPanel();
    click(panel->knobArm.readButton);
    // Read is kept even with Power off; the strip does not force Power on.
    EXPECT_TRUE(engine.status().lanes[tarvix::KnobLane].read);
    EXPECT_FALSE(engine.status().lanes[tarvix::KnobLane].power);
    EXPECT_TRUE(panel->knobArm.readButton.getToggleState());
    EXPECT_FALSE(panel->knobArm.powerButton.getToggleState());
}

TEST_F(MotionRecPanelTest, MasterWriteTurnsOnEveryLaneAndALaneCanLeaveAfterwards)
{
    openPanel();
    click(panel->masterArm.writeButton);

    EXPECT_TRUE(engine.status().master.write);
    EXPECT_EQ(armedLanes(engine, &tarvix::MotionRecStatus::Arm::write), tarvix::motionRecLaneCount);
    for (const auto& c : laneStripCases)
        EXPECT_TRUE(((*panel).*(c.strip)).writeButton.getToggleState()) << c.name;

    // After master Write, clicking one lane off leaves the other lanes and the master flag as they
    // were.
    click(panel->customMaxArm.writeButton);
    EXPECT_FALSE(engine.status().lanes[tarvix::RangeMaxLane].write);
    EXPECT_EQ(armedLanes(engine, &tarvix::MotionRecStatus::Arm::write), tarvix::motionRecLaneCount - 1);
    EXPECT_TRUE(engine.status().master.write);
}

TEST_F(MotionRecPanelTest, MasterPowerOffCommitsTheLastOutputOnlyWhenItWasOn)
{
    openPanel();
    click(panel->masterArm.powerButton);
    EXPECT_TRUE(engine.isMasterPowered());
    EXPECT_EQ(armedLanes(engine, &tarvix::MotionRecStatus::Arm::power), tarvix::motionRecLaneCount);
    // commits is the fixture's count of commits of the last output. Turning master Power on adds
    // none, and turning it off adds one.
    EXPECT_EQ(commits, 0);

    click(panel->masterArm.powerButton);
    EXPECT_FALSE(engine.isMasterPowered());
    EXPECT_EQ(armedLanes(engine, &tarvix::MotionRecStatus::Arm::power), 0);
    EXPECT_EQ(commits, 1);

    // Read on and off with Power staying off commits nothing.
    click(panel->masterArm.readButton);
    click(panel->masterArm.readButton);
    EXPECT_EQ(commits, 1);
}

TEST_F(MotionRecPanelTest, OpeningThePanelShowsTheEnginesFlagsWithoutWritingThemBack)
{
    // setLaneArm and setMasterArm take power, read and write in that order, as the checks below
    // show.
    engine.setLaneArm(tarvix::FineNegLane, true, true, false);
    engine.setMasterArm(true, false, true);
    bool engineWritten = false;
    // A write back from the knob strip would call this, so opening must set the buttons without
    // firing it.
    panel->knobArm.onStateChange = [&] { engineWritten = true; };

    openPanel();
    EXPECT_TRUE(panel->splitNegArm.powerButton.getToggleState());
    EXPECT_TRUE(panel->splitNegArm.readButton.getToggleState());
    EXPECT_FALSE(panel->splitNegArm.writeButton.getToggleState());
    EXPECT_TRUE(panel->masterArm.powerButton.getToggleState());
    EXPECT_TRUE(panel->masterArm.writeButton.getToggleState());
    EXPECT_FALSE(panel->knobArm.powerButton.getToggleState());
    EXPECT_FALSE(engineWritten);
    EXPECT_TRUE(engine.status().lanes[tarvix::FineNegLane].power);
}

TEST_F(MotionRecPanelTest, ClearingALaneRestoresItsDefaultAndEndsItsLatchOnly)
{
    openPanel();
    click(panel->masterArm.powerButton);
    click(panel->masterArm.writeButton);

    // Moves of the range minimum and the fine split below 0 Hz, recorded over a few blocks.
    tarvix::MotionRecSnapshot moved;
    moved.mapping.customMinHz = -1200.0f;
    moved.mapping.originalFineNegHz = 700.0f;
    engine.nudgeMotionRecLane(tarvix::RangeMinLane);
    engine.nudgeMotionRecLane(tarvix::FineNegLane);
    // Both lanes are nudged so that the eight blocks record the moved values into them. The range
    // minimum then latches at -1200 Hz.
    runBlocks(8, moved);
    ASSERT_TRUE(engine.isLaneLatched(tarvix::RangeMinLane));
    ASSERT_FLOAT_EQ(engine.timelineValue(tarvix::RangeMinLane, 0), -1200.0f);

    click(panel->customMinArm.clearButton);

    EXPECT_FALSE(engine.isLaneLatched(tarvix::RangeMinLane));
    for (const float v : engine.copyTimeline(tarvix::RangeMinLane))
        ASSERT_FLOAT_EQ(v, -5000.0f);
    EXPECT_TRUE(engine.isLaneLatched(tarvix::FineNegLane));
    EXPECT_FLOAT_EQ(engine.timelineValue(tarvix::FineNegLane, 0), 700.0f);
    // The arm flags stay, and the strip still shows them.
    EXPECT_TRUE(engine.status().lanes[tarvix::RangeMinLane].write);
    EXPECT_TRUE(panel->customMinArm.writeButton.getToggleState());
}

TEST_F(MotionRecPanelTest, MasterClearWipesEveryLaneAndForgetsTheFile)
{
    const auto folder = juce::File::createTempFile("mrclear");
    ASSERT_TRUE(folder.createDirectory());
    openPanel();
    panel->getFileCommands().startFolder = folder;
    click(panel->exportButton);
    // An export first gives the panel a file, so master Clear can be seen to forget it.
    dialogs->answerFile(folder.getChildFile("take1.more"));
    ASSERT_TRUE(panel->fileLabel.isVisible());

    click(panel->masterArm.powerButton);
    click(panel->masterArm.writeButton);
    tarvix::MotionRecSnapshot moved;
    moved.knobHz = 333.0f;
    moved.targetMidi = 67.0f;
    engine.nudgeMotionRecLane(tarvix::KnobLane);
    engine.nudgeMotionRecLane(tarvix::TargetNoteLane);
    runBlocks(8, moved);

    click(panel->masterArm.clearButton);

    for (int lane = 0; lane < tarvix::motionRecLaneCount; ++lane)
    {
        EXPECT_FALSE(engine.isLaneLatched(lane)) << lane;
        // Every lane must be unlatched, with its first step back at its entry in
        // motionRecLaneDefaults.
        EXPECT_FLOAT_EQ(engine.timelineValue(lane, 0), tarvix::motionRecLaneDefaults[static_cast<size_t>(lane)])
            << lane;
    }
    EXPECT_FALSE(panel->fileLabel.isVisible());
    EXPECT_TRUE(panel->getFilePath().isEmpty());
    // A later layout must not bring the label back.
    layout();
    EXPECT_FALSE(panel->fileLabel.isVisible());
    folder.deleteRecursively();
}

TEST_F(MotionRecPanelTest, StripsCarryTheirOwnHelpTexts)
{
    // Tooltips hold a title line and, after a newline, an explanation. The master strip's titles
    // carry (all) or (master).
    EXPECT_EQ(panel->knobArm.readButton.getTooltip(),
              "Read\nPlay back recorded MotionRec from the FREQ SHIFT knob.");
    EXPECT_EQ(panel->hzGlassArm.powerButton.getTooltip(),
              "Power\nArm on/off for the Hz glass. Must be on to Read or Write.");
    EXPECT_EQ(panel->splitPosArm.clearButton.getTooltip(), "Clear\nWipe stored MotionRec timelines.");
    EXPECT_EQ(panel->masterArm.writeButton.getTooltip(), "Write (all)\nRecord moves for every arm while Power is on.");
    EXPECT_EQ(panel->masterArm.powerButton.getTitle(), "Power (master)");
    EXPECT_EQ(toggle.getTooltip(),
              "Automation panel\nToggle MotionRec Read, Write, Clear, Power strips and .more file tools.");
}
