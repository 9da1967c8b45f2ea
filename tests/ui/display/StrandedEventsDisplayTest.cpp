// A click that comes in while the app asks the X server something (the pointer, the mouse buttons)
// is read into Xlib's queue by that round trip, and JUCE's message loop, which waits on the X
// socket, does not see it until some other event arrives. On an idle desktop that can be seconds:
// a click on one of the settings card's boxes opened its list only then. The round trips are made
// below by hand, at the moment the click waits in the socket, so the race is not left to chance.
#include "ScreenInput.h"
#include "ui/editor/SettingsTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using tarvix::screen::pumpFor;
using tarvix::screen::pumpUntil;

// Runs xdotool while this thread runs no message loop: the events it makes wait in the X socket.
bool xdotoolWithoutTheLoop(const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    juce::StringArray command{"xdotool"};
    command.addArray(arguments);
    return process.start(command, 0) && process.waitForProcessToFinish(5000) && process.getExitCode() == 0;
}

struct StrandedEventsOnScreen : ::testing::Test
{
    void SetUp() override
    {
        window.setUsingNativeTitleBar(true);
        editor = new TarvixAudioProcessorEditor(processor);
        window.setContentOwned(editor, true);
        window.setTopLeftPosition(250, 220);
        window.setVisible(true);
        ASSERT_TRUE(pumpUntil([this] { return editor->isShowing(); }));
        pumpFor(200);
    }

    void TearDown() override
    {
        window.clearContentComponent();
        processor.getDetectionJob().stopKeyDetectThread();
    }

    // Moves the pointer to the middle of `c` with the loop running, so that only the click is left
    // for later.
    static void pointAt(juce::Component& c)
    {
        const auto centre = c.getScreenBounds().getCentre();
        ASSERT_TRUE(tarvix::screen::xdotool({"mousemove", "--sync", juce::String(centre.x), juce::String(centre.y)}));
        pumpFor(200);
    }

    TarvixAudioProcessor processor;
    juce::DocumentWindow window{"Host", juce::Colours::black, 0};
    TarvixAudioProcessorEditor* editor = nullptr;
};
} // namespace

TEST_F(StrandedEventsOnScreen, AClickOnACardBoxOpensItsListThoughTheButtonsWereAskedForFirst)
{
    SettingsTestAccess settings(*editor);
    settings.open();
    ASSERT_TRUE(settings.inOwnWindow());
    auto* overlay = settings.overlay();
    ASSERT_TRUE(pumpUntil([&] { return overlay->isShowing() && overlay->getWidth() > 100; }));
    pumpFor(300);
    auto& box = settings.panel().materialBox;
    pointAt(box);
    ASSERT_FALSE(box.isPopupActive());

    ASSERT_TRUE(xdotoolWithoutTheLoop({"click", "1"}));
    // What the card's outside-click watcher does every 16 ms.
    juce::ModifierKeys::getCurrentModifiersRealtime();
    EXPECT_TRUE(pumpUntil([&] { return box.isPopupActive(); }, 1500.0)) << "the click did not reach the box";
    box.hidePopup();
    pumpFor(100);
}

TEST_F(StrandedEventsOnScreen, AClickOnTheEditorArrivesThoughThePointerWasAskedForFirst)
{
    // The editor's own tick asks where the pointer is (for the hover help) while nothing else
    // happens: a click on the title must still open the settings.
    SettingsTestAccess settings(*editor);
    const auto title = editor->localPointToGlobal(settings.titleBounds().getCentre());
    ASSERT_TRUE(tarvix::screen::xdotool({"mousemove", "--sync", juce::String(title.x), juce::String(title.y)}));
    pumpFor(200);
    ASSERT_FALSE(settings.overlay() != nullptr);

    ASSERT_TRUE(xdotoolWithoutTheLoop({"click", "1"}));
    juce::Desktop::getMousePosition();
    EXPECT_TRUE(pumpUntil([&] { return settings.overlay() != nullptr; }, 1500.0)) << "the click did not reach the title";
}
