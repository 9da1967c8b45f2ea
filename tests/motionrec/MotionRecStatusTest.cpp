// The status value the editor reads: every lane's arming, the master's and the loop settings,
// each in its own place.
#include "motionrec/MotionRecEngine.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarvix;

TEST(MotionRecStatus, EachLaneAndTheMasterReadBackAsArmed)
{
    auto engine = std::make_unique<MotionRecEngine>();
    engine->setMasterArm(true, true, false);
    // A different arming on every lane, so a lane read from its neighbour's place shows.
    for (int lane = 0; lane < motionRecLaneCount; ++lane)
        engine->setLaneArm(lane, true, (lane % 2) == 0, (lane % 3) == 0);

    const auto status = engine->status();
    for (int lane = 0; lane < motionRecLaneCount; ++lane)
    {
        const auto i = static_cast<size_t>(lane);
        SCOPED_TRACE(lane);
        EXPECT_EQ(status.lanes[i].power, engine->lanePower[i].load());
        EXPECT_EQ(status.lanes[i].read, engine->laneRead[i].load());
        EXPECT_EQ(status.lanes[i].write, engine->laneWrite[i].load());
    }
    EXPECT_TRUE(status.master.power);
    EXPECT_EQ(status.master.read, engine->masterRead.load());
    EXPECT_EQ(status.master.write, engine->masterWrite.load());
}

TEST(MotionRecStatus, LoopSettingsReadBackAsChosen)
{
    auto engine = std::make_unique<MotionRecEngine>();
    engine->setLoopSelector(5);
    auto status = engine->status();
    EXPECT_EQ(status.loopSelector, 5);
    EXPECT_FALSE(status.customLoop);

    engine->setCustomLoopMinutes(12.5);
    status = engine->status();
    EXPECT_TRUE(status.customLoop);
    EXPECT_DOUBLE_EQ(status.customLoopMinutes, engine->customLoopMinutes.load());
    EXPECT_EQ(status.loopSelector, 5) << "the bar choice stays for when the custom loop is left";
}
