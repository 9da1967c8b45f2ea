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
        EXPECT_EQ(status.lanes[i].power, true);
        EXPECT_EQ(status.lanes[i].read, (lane % 2) == 0);
        EXPECT_EQ(status.lanes[i].write, (lane % 3) == 0);
    }
    EXPECT_TRUE(status.master.power);
    EXPECT_TRUE(status.master.read);
    EXPECT_FALSE(status.master.write);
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
    EXPECT_DOUBLE_EQ(status.customLoopMinutes, 12.5);
    EXPECT_EQ(status.loopSelector, 5) << "the bar choice stays for when the custom loop is left";
}
