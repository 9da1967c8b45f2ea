// Controls driven by real X input (xdotool) in a real window: what JUCE's mouse and focus
// handling does with it cannot be reproduced with synthetic events.
#include "ScreenInput.h"
#include "ui/controls/DetectKeyButton.h"
#include "ui/controls/SettingsTimeDigit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tarvix
{
namespace
{

using screen::pointAt;
using screen::pumpUntil;

void xdotool(const juce::StringArray& arguments)
{
    ASSERT_TRUE(screen::xdotool(arguments)) << arguments.joinIntoString(" ").toStdString();
}

// (Not with --sync: it waits forever when the pointer is already there.)
void moveTo(juce::Point<int> point)
{
    xdotool({"mousemove", juce::String(point.x), juce::String(point.y)});
    pumpUntil([] { return false; }, 30.0); // let the motion arrive
}

// A top-level window holding one control, placed where the pointer can reach it.
class TestWindow : public juce::Component
{
public:
    explicit TestWindow(juce::Component& content)
    {
        setWantsKeyboardFocus(true);
        addAndMakeVisible(content);
        setBounds(100, 100, 300, 120);
        addToDesktop(juce::ComponentPeer::windowHasDropShadow);
        setVisible(true);
        toFront(true);
    }
    ~TestWindow() override { removeFromDesktop(); }

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
    // Like the settings overlay: a press on the window itself takes the keyboard focus back.
    void mouseDown(const juce::MouseEvent&) override { grabKeyboardFocus(); }
};

struct RealMouseTest : ::testing::Test
{
    void SetUp() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "needs an X display";
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "needs xdotool (scripts/setup installs it)";
    }

    // A test that failed during a hold must not leave a button down for the next one.
    void TearDown() override
    {
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
            for (auto* button : {"1", "3"})
            {
                juce::ChildProcess release;
                if (release.start(juce::StringArray{"xdotool", "mouseup", button}))
                    release.waitForProcessToFinish(2000);
            }
    }
};

struct DetectButtonRecorder
{
    explicit DetectButtonRecorder(DetectKeyButton& b)
    {
        b.onPress = [this] { log("press"); };
        b.onRelease = [this] { log("release"); };
        b.onRightClick = [this] { log("right"); };
    }
    void log(const std::string& what) { events += (events.empty() ? "" : ",") + what; }
    std::string events;
};

TEST_F(RealMouseTest, DetectButtonRightClickOnItsOwn)
{
    DetectKeyButton button;
    button.setBounds(20, 20, 160, 40);
    TestWindow window(button);
    ASSERT_TRUE(pumpUntil([&] { return button.isShowing(); }));
    DetectButtonRecorder recorder(button);

    ASSERT_TRUE(pointAt(button));
    xdotool({"click", "3"});
    ASSERT_TRUE(pumpUntil([&] { return recorder.events == "right"; })) << recorder.events;
    pumpUntil([] { return false; }, 150.0); // nothing more arrives
    EXPECT_EQ(recorder.events, "right");
    EXPECT_NE(button.getState(), juce::Button::buttonDown);
}

// JUCE drops the right press while the left button is held; the button must still report it,
// once, and the left release must still end the press.
TEST_F(RealMouseTest, DetectButtonRightPressDuringAHeldLeftPress)
{
    DetectKeyButton button;
    button.setBounds(20, 20, 160, 40);
    TestWindow window(button);
    ASSERT_TRUE(pumpUntil([&] { return button.isShowing(); }));
    DetectButtonRecorder recorder(button);
    button.onRightClick = [&]
    {
        recorder.log("right");
        button.setLatched(true); // as the editor does
    };

    ASSERT_TRUE(pointAt(button));
    xdotool({"mousedown", "1"});
    ASSERT_TRUE(pumpUntil([&] { return recorder.events == "press"; })) << recorder.events;
    xdotool({"mousedown", "3"});
    ASSERT_TRUE(pumpUntil([&] { return recorder.events == "press,right"; })) << recorder.events;
    xdotool({"mouseup", "3"});
    pumpUntil([] { return false; }, 100.0);
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(pumpUntil([&] { return recorder.events == "press,right,release"; })) << recorder.events;
    EXPECT_EQ(button.getState(), juce::Button::buttonDown); // latched through the release

    // A second hold with a right press of a quick 60 ms reports the right button again.
    button.setLatched(false);
    xdotool({"mousedown", "1"});
    xdotool({"mousedown", "3"});
    pumpUntil([] { return false; }, 60.0);
    xdotool({"mouseup", "3"});
    xdotool({"mouseup", "1"});
    ASSERT_TRUE(pumpUntil([&] { return recorder.events == "press,right,release,press,right,release"; }))
        << recorder.events;
}

TEST_F(RealMouseTest, TimeDigitTakesTwoTypedDigitsInsideAFocusHoldingParent)
{
    SettingsTimeDigit digit;
    digit.setBounds(20, 20, 40, 24);
    digit.setValue(5);
    int changes = 0;
    digit.onChange = [&] { ++changes; };
    TestWindow window(digit);
    ASSERT_TRUE(pumpUntil([&] { return digit.isShowing(); }));
    ASSERT_TRUE(screen::giveKeyboardToWindowOf(window));
    window.grabKeyboardFocus();

    ASSERT_TRUE(pointAt(digit.digitEditor));
    xdotool({"click", "1"});
    ASSERT_TRUE(pumpUntil([&] { return digit.digitEditor.hasKeyboardFocus(false); }));
    xdotool({"type", "--delay", "30", "42"});
    ASSERT_TRUE(pumpUntil([&] { return digit.digitEditor.getText() == "42"; })) << digit.digitEditor.getText();
    EXPECT_EQ(changes, 0);

    xdotool({"key", "Return"});
    ASSERT_TRUE(pumpUntil([&] { return changes == 1; }));
    EXPECT_EQ(digit.getValue(), 42);

    // Leaving the field after Return is the same edit: no second commit.
    moveTo(window.localPointToGlobal(juce::Point<int>(250, 100)));
    xdotool({"click", "1"});
    ASSERT_TRUE(pumpUntil([&] { return window.hasKeyboardFocus(false); }));
    pumpUntil([] { return false; }, 150.0);
    EXPECT_EQ(changes, 1);

    // Typing again and leaving without Return commits once, clamped.
    ASSERT_TRUE(pointAt(digit.digitEditor));
    xdotool({"click", "1"});
    xdotool({"type", "--delay", "30", "75"});
    moveTo(window.localPointToGlobal(juce::Point<int>(250, 100)));
    xdotool({"click", "1"});
    ASSERT_TRUE(pumpUntil([&] { return changes == 2; })) << changes;
    EXPECT_EQ(digit.getValue(), 59);
}

} // namespace
} // namespace tarvix
