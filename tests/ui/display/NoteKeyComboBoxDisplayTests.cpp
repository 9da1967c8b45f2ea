// The note box with its real list, on a virtual display (run_with_display.sh).
#include "ui/bench/UiEvents.h"
#include "ui/controls/NoteKeyComboBox.h"

#include <gtest/gtest.h>

using namespace tarvix;
using tarvix::uitest::MouseDriver;

namespace
{

// Dispatches messages until `done` holds (menus close and report asynchronously).
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    // The deadline is on JUCE's 32-bit millisecond counter. The default of 3000 gives three
    // seconds.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (!done())
    {
        // done() is tested before the clock, so a condition that already holds returns true
        // without dispatching anything.
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        // The loop dispatches in 5 ms slices, so it overshoots the deadline by at most about one
        // slice.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return true;
}

struct OnScreenNoteBox : ::testing::Test
{
    OnScreenNoteBox()
    {
        // Item IDs run from 1 to 12 because a JUCE ComboBox reserves ID 0 for "nothing selected".
        for (int pc = 0; pc < 12; ++pc)
            box.addItem("Note " + juce::String(pc), pc + 1);
        box.setSelectedId(10, juce::dontSendNotification);
        // Each typing request is counted; the tests expect 0 or 1.
        box.onTypeRequest = [this] { ++requests; };
        window.addAndMakeVisible(box);
        box.setBounds(20, 20, 84, 32);
        window.setBounds(200, 200, 240, 300);
        // The window must be on the desktop, or the box cannot show its real popup list.
        window.addToDesktop(0);
        window.setVisible(true);
        EXPECT_TRUE(pumpUntil([this] { return box.isShowing(); }));
    }

    ~OnScreenNoteBox() override
    {
        // Any list left open is closed and waited for, so no menu outlives the box.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil([this] { return !box.isPopupActive(); });
    }

    void openList()
    {
        MouseDriver(box).click({40.0f, 16.0f});
        ASSERT_TRUE(box.isPopupActive());
        ASSERT_TRUE(box.isAwaitingTypeClick());
        // With the timer stopped, each timerCallback call below is one poll, which makes the
        // number of requests deterministic.
        box.stopTimer(); // the test plays the 16 ms poll itself
    }

    void restMouse(bool onBox)
    {
        const auto screen = box.getScreenBounds();
        // The away point lies 300 px past the box's bottom-right corner on both axes.
        juce::Desktop::setMousePosition(onBox ? screen.getCentre() : screen.getBottomRight().translated(300, 300));
        // JUCE learns the new position from the pointer's motion event.
        ASSERT_TRUE(pumpUntil([&] { return screen.contains(juce::Desktop::getMousePosition()) == onBox; }));
    }

    // Escape as the open list receives it.
    void pressEscapeInList()
    {
        auto& desktop = juce::Desktop::getInstance();
        // The desktop is searched from the topmost component down. The first one that is not the
        // test window gets the Escape.
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent(i); c != &window)
            {
                c->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
                break;
            }
    }

    juce::Component window;
    NoteKeyComboBox box;
    int requests = 0;
};

TEST_F(OnScreenNoteBox, ChoosingAnItemNeverAsksForTyping)
{
    restMouse(true); // even with the mouse resting on the box
    openList();
    // What the list does on a choice: close, then select (announced asynchronously).
    box.hidePopup();
    box.setSelectedId(3);
    box.timerCallback(); // the poll may run before the announcement arrives
    // The condition never holds, so this simply dispatches for 50 ms to let the asynchronous
    // announcement arrive.
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(box.getSelectedId(), 3);
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(box.isAwaitingTypeClick());
}

TEST_F(OnScreenNoteBox, EscapeWithTheMouseOnTheBoxAsksOnce)
{
    restMouse(true);
    openList();
    pressEscapeInList();
    ASSERT_TRUE(pumpUntil([this] { return !box.isPopupActive(); }));
    box.timerCallback();
    // The second poll checks that the same Escape does not raise a second request.
    box.timerCallback();
    EXPECT_EQ(requests, 1);
}

TEST_F(OnScreenNoteBox, EscapeWithTheMouseAwayAsksNothing)
{
    restMouse(false);
    openList();
    pressEscapeInList();
    ASSERT_TRUE(pumpUntil([this] { return !box.isPopupActive(); }));
    box.timerCallback();
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(box.isAwaitingTypeClick());
}

TEST_F(OnScreenNoteBox, PressOnTheBoxWithItsListOpenClosesItAndAsksOnce)
{
    // The right button is tested first, then the left; the count is reset for each pass.
    for (const auto buttons : {juce::ModifierKeys::rightButtonModifier, juce::ModifierKeys::leftButtonModifier})
    {
        requests = 0;
        openList();
        MouseDriver(box).click({40.0f, 16.0f}, juce::ModifierKeys(buttons));
        ASSERT_TRUE(pumpUntil([this] { return !box.isPopupActive(); }));
        box.timerCallback();
        EXPECT_EQ(requests, 1);
        EXPECT_FALSE(box.isAwaitingTypeClick());
    }
}

TEST_F(OnScreenNoteBox, DoubleClickClosesTheListAndAsks)
{
    MouseDriver(box).doubleClick({40.0f, 16.0f});
    ASSERT_TRUE(pumpUntil([this] { return !box.isPopupActive(); }));
    // The assertion uses at least one request rather than exactly one, leaving the exact count
    // open.
    EXPECT_GE(requests, 1);
    EXPECT_FALSE(box.isAwaitingTypeClick());
}

} // namespace
