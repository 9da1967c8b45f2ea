#include "ui/bench/UiEvents.h"
#include "ui/controls/AutomationArmComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace tarvix
{
namespace
{

using Rect = juce::Rectangle<int>;

TEST(AutomationArmComponent, LayoutsSliceRowsAndGrids)
{
    struct Case
    {
        int layout, width, height;
        Rect read, write, clear, power;
    };
    const Case cases[] = {
        {AutomationArmComponent::rowLayout, 120, 20, {0, 0, 27, 20}, {30, 0, 27, 20}, {60, 0, 27, 20}, {90, 0, 30, 20}},
        {AutomationArmComponent::rowLayout, 30, 12, {0, 0, 6, 12}, {7, 0, 6, 12}, {14, 0, 6, 12}, {21, 0, 9, 12}},
        {2, 40, 30, {0, 0, 19, 14}, {21, 0, 19, 14}, {0, 16, 19, 14}, {21, 16, 19, 14}},
        {2, 41, 31, {0, 0, 19, 14}, {21, 0, 20, 14}, {0, 16, 19, 15}, {21, 16, 20, 15}},
    };
    for (const auto& c : cases)
    {
        for (int style : {AutomationArmComponent::glassStyle, 2})
        {
            AutomationArmComponent strip(style, c.layout);
            strip.setSize(c.width, c.height);
            SCOPED_TRACE(juce::String(c.width) + "x" + juce::String(c.height) + " style " + juce::String(style));
            EXPECT_EQ(strip.readButton.getBounds(), c.read);
            EXPECT_EQ(strip.writeButton.getBounds(), c.write);
            EXPECT_EQ(strip.clearButton.getBounds(), c.clear);
            EXPECT_EQ(strip.powerButton.getBounds(), c.power);
        }
    }
}

TEST(AutomationArmComponent, ButtonsCarryTheirTextsAndRoles)
{
    AutomationArmComponent push(2, AutomationArmComponent::rowLayout);
    EXPECT_EQ(push.readButton.getButtonText(), "R");
    EXPECT_EQ(push.writeButton.getButtonText(), "W");
    EXPECT_EQ(push.clearButton.getButtonText(), "C");
    EXPECT_TRUE(push.powerButton.getButtonText().isEmpty());
    auto* pushLook = dynamic_cast<FuturisticPushLookAndFeel*>(&push.writeButton.getLookAndFeel());
    ASSERT_NE(pushLook, nullptr);
    EXPECT_EQ(pushLook->role, (int) ArmButtonRole::Write);

    AutomationArmComponent glass(AutomationArmComponent::glassStyle, 2);
    auto* glassLook = dynamic_cast<GlassAutoButtonLookAndFeel*>(&glass.powerButton.getLookAndFeel());
    ASSERT_NE(glassLook, nullptr);
    EXPECT_EQ(glassLook->role, (int) ArmButtonRole::Power);
}

// A strip that counts the runs of its flash timer.
struct WatchedStrip : AutomationArmComponent
{
    explicit WatchedStrip(int& runs) : AutomationArmComponent(2, AutomationArmComponent::rowLayout), timerRuns(runs) {}

    void timerCallback() override
    {
        ++timerRuns;
        AutomationArmComponent::timerCallback();
    }

    int& timerRuns;
};

struct StripFixture : ::testing::Test
{
    StripFixture()
    {
        strip->setSize(120, 20);
        strip->onStateChange = [this] { ++stateChanges; };
        strip->onClear = [this] { ++clears; };
    }

    void click(juce::Button& button)
    {
        uitest::MouseDriver(button).click(button.getLocalBounds().getCentre().toFloat());
    }

    int timerRuns = 0;
    std::unique_ptr<AutomationArmComponent> strip = std::make_unique<WatchedStrip>(timerRuns);
    int stateChanges = 0;
    int clears = 0;
};

TEST_F(StripFixture, ReadWriteAndPowerFlipOnClickAndReport)
{
    for (auto* button : {&strip->readButton, &strip->writeButton, &strip->powerButton})
    {
        const int before = stateChanges;
        click(*button);
        EXPECT_TRUE(button->getToggleState()) << button->getButtonText();
        click(*button);
        EXPECT_FALSE(button->getToggleState());
        EXPECT_EQ(stateChanges, before + 2);
    }
    // The strip stores what was clicked: Read on with Power off stays that way.
    click(strip->readButton);
    EXPECT_TRUE(strip->readButton.getToggleState());
    EXPECT_FALSE(strip->powerButton.getToggleState());
}

TEST_F(StripFixture, SetStatesAndClearNeverReportAStateChange)
{
    strip->setStates(true, false, true);
    EXPECT_TRUE(strip->powerButton.getToggleState());
    EXPECT_FALSE(strip->readButton.getToggleState());
    EXPECT_TRUE(strip->writeButton.getToggleState());

    click(strip->clearButton);
    EXPECT_EQ(clears, 1);
    EXPECT_TRUE(strip->clearButton.getToggleState()); // lit for its flash
    EXPECT_EQ(stateChanges, 0);
}

// Each click has its own 90 ms flash: the first one ends 90 ms after the first click even when a
// second click came 50 ms later, and the second one ends at 140 ms. The strip's clock is the
// test's, and its timer is run by hand.
TEST_F(StripFixture, EachClearClickHasItsOwnFlash)
{
    double now = 1000.0;
    strip->millisecondClock = [&now] { return now; };
    auto* watched = static_cast<WatchedStrip*>(strip.get());
    click(strip->clearButton);
    now = 1050.0;
    click(strip->clearButton);
    EXPECT_TRUE(strip->clearButton.getToggleState());
    EXPECT_EQ(clears, 2);

    struct Step
    {
        double at;
        bool relight; // lit again by hand, to see whether a pending flash still puts it out
        bool lit;
    };
    const Step steps[] = {
        {1089.0, false, true},  // a timer that fires early (JUCE 7's can) waits out the rest
        {1090.0, false, false}, // the first flash's end
        {1139.0, true, true},   // the second click's flash is still pending
        {1140.0, false, false}, // and ends 90 ms after that click
        {5000.0, true, true},   // nothing pending any more: the light stays as it was put
    };
    for (const auto& step : steps)
    {
        now = step.at;
        if (step.relight)
            strip->clearButton.setToggleState(true, juce::dontSendNotification);
        watched->timerCallback();
        EXPECT_EQ(strip->clearButton.getToggleState(), step.lit) << "at " << step.at - 1000.0 << " ms";
    }
    EXPECT_EQ(stateChanges, 0);
}

// Runs the real message loop until `done` holds; false if it has not after `limitMs` (a hang).
template <typename Predicate>
bool runLoopUntil(double limitMs, Predicate done)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    while (!done())
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > limitMs)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return true;
}

// The flash is the strip's own: its timer puts the light out, and a strip deleted during a flash
// leaves nothing behind that runs later (or lingers to the end of the process).
TEST_F(StripFixture, StripDeletedDuringItsFlashLeavesNothingBehind)
{
    double now = 1000.0;
    strip->millisecondClock = [&now] { return now; };
    click(strip->clearButton);
    now += AutomationArmComponent::clearFlashMs; // over by the strip's clock: its timer ends it
    EXPECT_TRUE(runLoopUntil(10000.0, [this] { return !strip->clearButton.getToggleState(); }))
        << "the flash never ended";
    EXPECT_GE(timerRuns, 1) << "the flash did not end on the strip's own timer";

    // The strip's clock stands still from here, so this flash lasts until the strip goes.
    click(strip->clearButton);
    ASSERT_TRUE(strip->clearButton.getToggleState());
    const int runsBefore = timerRuns;
    strip.reset();
    // Three times the flash's length for a timer that would wrongly survive its strip to fire.
    runLoopUntil(3.0 * AutomationArmComponent::clearFlashMs, [] { return false; });
    EXPECT_EQ(timerRuns, runsBefore) << "the flash ran on after its strip was deleted";
    EXPECT_EQ(clears, 2);
}

} // namespace
} // namespace tarvix
