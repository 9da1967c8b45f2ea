#include "ui/bench/Snapshot.h"
#include "ui/bench/StyledStage.h"
#include "ui/bench/UiEvents.h"
#include "ui/controls/DetectKeyButton.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvix
{
namespace
{

// Records the button's reports in order, e.g. "press,right,release".
struct ButtonFixture : ::testing::Test
{
    ButtonFixture()
    {
        button.setBounds(0, 0, 120, 32);
        button.onPress = [this] { log("press"); };
        button.onRelease = [this] { log("release"); };
        button.onRightClick = [this] { log("right"); };
    }

    // The peer's mouse state is global: leave it as found.
    ~ButtonFixture() override { juce::ModifierKeys::currentModifiers = savedModifiers; }

    void log(const std::string& what) { events += (events.empty() ? "" : ",") + what; }

    static void setPeerButtons(int flags)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags(flags);
    }

    const juce::ModifierKeys savedModifiers = juce::ModifierKeys::currentModifiers;
    std::string events;
    DetectKeyButton button;
    uitest::MouseDriver mouse{button};
};

TEST_F(ButtonFixture, LeftPressAndReleaseAreReportedRawly)
{
    setPeerButtons(0);
    mouse.press({60, 16});
    EXPECT_EQ(button.getState(), juce::Button::buttonDown);
    EXPECT_TRUE(button.isPressed());
    mouse.release();
    EXPECT_EQ(events, "press,release");
    EXPECT_NE(button.getState(), juce::Button::buttonDown);
    EXPECT_FALSE(button.getToggleState());
}

TEST_F(ButtonFixture, RightClickOnItsOwnOnlyReportsRight)
{
    setPeerButtons(0);
    mouse.click({60, 16}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(events, "right");
    EXPECT_EQ(button.getState(), juce::Button::buttonNormal);
    EXPECT_FALSE(button.isPressed());

    // A second right click is a second report.
    mouse.click({60, 16}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(events, "right,right");
}

TEST_F(ButtonFixture, DraggingOutKeepsItDownAndReleasingOutsideStillReports)
{
    setPeerButtons(0);
    mouse.press({60, 16});
    mouse.dragTo({300, 200});
    EXPECT_EQ(button.getState(), juce::Button::buttonDown);
    mouse.release();
    EXPECT_EQ(events, "press,release");
}

// JUCE never delivers a right press while the left button is held; the button sees it in the
// peer's mouse state instead, on a drag or on its poll, and reports it once per right press.
TEST_F(ButtonFixture, RightPressDuringALeftHoldIsSeenInTheMouseState)
{
    setPeerButtons(juce::ModifierKeys::leftButtonModifier);
    mouse.press({60, 16});

    setPeerButtons(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier);
    button.pollMouseButtons();
    button.pollMouseButtons();
    mouse.dragTo({61, 16});
    EXPECT_EQ(events, "press,right");

    setPeerButtons(juce::ModifierKeys::leftButtonModifier);
    button.pollMouseButtons();
    setPeerButtons(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier);
    mouse.dragTo({62, 16}); // a second right press, seen on a drag this time
    EXPECT_EQ(events, "press,right,right");

    setPeerButtons(0);
    mouse.release();
    EXPECT_EQ(events, "press,right,right,release");

    // No press in progress: the mouse state is not watched.
    setPeerButtons(juce::ModifierKeys::rightButtonModifier);
    button.pollMouseButtons();
    EXPECT_EQ(events, "press,right,right,release");
}

TEST_F(ButtonFixture, LatchFromTheRightButtonHoldsItDownThroughTheRelease)
{
    button.onRightClick = [this]
    {
        log("right");
        button.setLatched(true);
    };
    setPeerButtons(juce::ModifierKeys::leftButtonModifier);
    mouse.press({60, 16});
    setPeerButtons(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier);
    button.pollMouseButtons();
    setPeerButtons(0);
    mouse.release();
    EXPECT_EQ(events, "press,right,release");
    EXPECT_EQ(button.getState(), juce::Button::buttonDown);
    EXPECT_TRUE(button.isLatched());
    events.clear();

    // Neither a right click nor hovering lifts a latched button; the owner's unlatch does.
    mouse.click({60, 16}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(button.getState(), juce::Button::buttonDown);
    mouse.move({10, 10});
    mouse.exit({-5, -5});
    EXPECT_EQ(button.getState(), juce::Button::buttonDown);
    button.setLatched(false);
    EXPECT_EQ(button.getState(), juce::Button::buttonNormal);
    EXPECT_EQ(events, "right");
}

TEST_F(ButtonFixture, ReleaseIsIgnoredWhileTheLeftButtonIsStillDown)
{
    setPeerButtons(juce::ModifierKeys::leftButtonModifier);
    mouse.press({60, 16});
    mouse.release();
    EXPECT_EQ(events, "press");
    EXPECT_EQ(button.getState(), juce::Button::buttonDown);
    setPeerButtons(0);
    mouse.press({60, 16});
    mouse.release();
    EXPECT_EQ(events, "press,press,release");
}

TEST_F(ButtonFixture, DetectingReplacesTheTextAndGivesItBackOnlyWhenStillEmpty)
{
    button.setDetecting(true);
    EXPECT_TRUE(button.getButtonText().isEmpty());
    button.setDetecting(false);
    EXPECT_EQ(button.getButtonText(), "DETECT KEY");

    button.setDetecting(true);
    button.setButtonText("Detecting 3s"); // the owner's hold text
    button.setDetecting(false);
    EXPECT_EQ(button.getButtonText(), "Detecting 3s");
}

TEST(DetectKeyButtonDots, OneMoreDotEvery400MsCycling)
{
    struct Case
    {
        juce::uint32 ms;
        int dots;
    };
    // Past 2^31 the counter is negative as a signed int; at 2^32 - 1 it is about to wrap to 0.
    for (const auto& c : {Case{0, 1}, Case{399, 1}, Case{400, 2}, Case{799, 2}, Case{800, 3}, Case{1199, 3},
                          Case{1200, 1},
                          Case{2147483648u, 3},  // 5368709 whole periods, 5368709 mod 3 = 2
                          Case{4000000000u, 2},  // 10000000 whole periods, mod 3 = 1
                          Case{4294967199u, 1},  // 10737417 whole periods, mod 3 = 0
                          Case{4294967295u, 2}}) // 10737418 whole periods, mod 3 = 1
        EXPECT_EQ(DetectKeyButton::dotCountAt(c.ms), c.dots) << c.ms;
}

// The painted animation follows the injected clock: more dots, more text pixels.
TEST(DetectKeyButtonDots, PaintedDotsFollowTheClock)
{
    uitest::StyledStage stage;
    DetectKeyButton button;
    stage.hold(button, {0, 0, 160, 36});
    juce::uint32 now = 0;
    button.millisecondClock = [&now] { return now; };
    button.setDetecting(true);

    const auto text = juce::Colour(0xffe8f6fau);
    auto textPixelsAt = [&](juce::uint32 ms)
    {
        now = ms;
        const auto image = uitest::snapshot(button);
        return uitest::countColour(image, image.getBounds(), text, 60);
    };
    const int one = textPixelsAt(0);
    EXPECT_GT(one, 0);
    EXPECT_EQ(textPixelsAt(399), one);
    const int two = textPixelsAt(400);
    const int three = textPixelsAt(800);
    EXPECT_GT(two, one);
    EXPECT_GT(three, two);
    EXPECT_EQ(textPixelsAt(1200), one);
}

} // namespace
} // namespace tarvix
