// The note box's typing requests that need no open list. The ones that open the real list run
// under a virtual display (tests/ui/display).
#include "ui/bench/UiEvents.h"
#include "ui/controls/NoteKeyComboBox.h"

#include <gtest/gtest.h>

using namespace tarvix;
using tarvix::uitest::MouseDriver;

namespace
{

TEST(NoteKeyComboBox, RightClickAsksForTyping)
{
    NoteKeyComboBox box;
    box.setBounds(0, 0, 84, 32);
    int requests = 0;
    box.onTypeRequest = [&] { ++requests; };

    MouseDriver mouse(box);
    mouse.click({40.0f, 16.0f}, juce::ModifierKeys::rightButtonModifier);
    mouse.click({40.0f, 16.0f}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(requests, 2);
    EXPECT_FALSE(box.isPopupActive());
    EXPECT_FALSE(box.isAwaitingTypeClick());
}

TEST(NoteKeyComboBox, WithoutAHandlerRequestsAreDropped)
{
    NoteKeyComboBox box;
    box.setBounds(0, 0, 84, 32);
    MouseDriver(box).click({40.0f, 16.0f}, juce::ModifierKeys::rightButtonModifier);
    box.comboBoxChanged(&box);
    box.timerCallback();
    EXPECT_FALSE(box.isAwaitingTypeClick());
}

} // namespace
