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

TEST(NoteKeyComboBox, ItemsAreTheNotesAndMapBothWays)
{
    NoteKeyComboBox box;
    box.addNotes();
    ASSERT_EQ(box.getNumItems(), maxNote - minNote + 1);
    EXPECT_FALSE(box.getSelectedNote().has_value()) << "nothing chosen yet";
    for (const int note : {minNote, 0, 57, 60, maxNote})
    {
        box.setSelectedNote(note, juce::dontSendNotification);
        EXPECT_EQ(box.getText(), juce::String(noteName(note))) << note;
        EXPECT_EQ(box.getSelectedNote(), note);
    }
    EXPECT_GE(NoteKeyComboBox::itemIdForNote(minNote), 1) << "0 is a combo box's \"nothing selected\"";

    // Out-of-range notes are shown at the nearest end, as the model clamps them.
    box.setSelectedNote(maxNote + 5, juce::dontSendNotification);
    EXPECT_EQ(box.getSelectedNote(), maxNote);
    box.setSelectedNote(minNote - 5, juce::dontSendNotification);
    EXPECT_EQ(box.getSelectedNote(), minNote);

    // A box showing other text ("..." while a detection runs) has no note.
    box.setText("...", juce::dontSendNotification);
    EXPECT_FALSE(box.getSelectedNote().has_value());
}

} // namespace
