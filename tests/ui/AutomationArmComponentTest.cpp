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

double msSince(double start)
{
    return juce::Time::getMillisecondCounterHiRes() - start;
}

// Runs the real message loop until `done` holds or `limitMs` passes; returns the time it took.
template <typename Predicate>
double runLoopUntil(double start, double limitMs, Predicate done)
{
    while (!done() && msSince(start) < limitMs)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    return msSince(start);
}

// Each click has its own 90 ms flash: the first one ends 90 ms after the first click even when a
// second click came 50 ms later, and the second one ends at 140 ms.
TEST_F(StripFixture, EachClearClickHasItsOwnFlashOnTheRealMessageLoop)
{
    const double start = juce::Time::getMillisecondCounterHiRes();
    click(strip->clearButton);
    runLoopUntil(start, 50.0, [] { return false; });
    ASSERT_LT(msSince(start), 85.0) << "the machine was too slow to click twice within the flash";
    click(strip->clearButton);
    EXPECT_TRUE(strip->clearButton.getToggleState());
    EXPECT_EQ(clears, 2);

    const double firstOff = runLoopUntil(start, 2000.0, [this] { return !strip->clearButton.getToggleState(); });
    EXPECT_GE(firstOff, 85.0);

    EXPECT_LT(firstOff, 140.0);

    // Light it again: the second click's timer is still pending and puts it out.
    strip->clearButton.setToggleState(true, juce::dontSendNotification);
    const double secondOff = runLoopUntil(start, 2000.0, [this] { return !strip->clearButton.getToggleState(); });
    EXPECT_GE(secondOff, 135.0);
    EXPECT_LT(secondOff, 1000.0);
    EXPECT_EQ(stateChanges, 0);
}

// The flash is the strip's own: its timer puts the light out, and a strip deleted during a flash
// leaves nothing behind that runs later (or lingers to the end of the process).
TEST_F(StripFixture, StripDeletedDuringItsFlashLeavesNothingBehind)
{
    double start = juce::Time::getMillisecondCounterHiRes();
    click(strip->clearButton);
    runLoopUntil(start, 2000.0, [this] { return !strip->clearButton.getToggleState(); });
    EXPECT_FALSE(strip->clearButton.getToggleState());
    EXPECT_GE(timerRuns, 1) << "the flash did not end on the strip's own timer";

    start = juce::Time::getMillisecondCounterHiRes();
    click(strip->clearButton);
    runLoopUntil(start, 10.0, [] { return false; });
    ASSERT_TRUE(strip->clearButton.getToggleState()) << "the machine was too slow to delete the strip during its flash";
    const int runsBefore = timerRuns;
    strip.reset();
    runLoopUntil(start, 3.0 * AutomationArmComponent::clearFlashMs, [] { return false; });
    EXPECT_EQ(timerRuns, runsBefore) << "the flash ran on after its strip was deleted";
    EXPECT_EQ(clears, 2);
}

} // namespace
} // namespace tarvix
