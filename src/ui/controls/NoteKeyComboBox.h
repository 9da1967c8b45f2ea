#pragma once

#include "model/NoteMath.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace tarvix
{

// A note list that also leads to typed entry. A plain click opens the list; clicking the box
// again (or closing the list without a choice while the mouse rests on the box), a right-click
// or a double-click instead asks the owner for typed entry through onTypeRequest; the owner lays
// its own text editor over the box, once the click that closed the list is over and the window
// has the keyboard back. Choices arrive through the combo box's own onChange.
class NoteKeyComboBox : public juce::ComboBox,
                        public juce::ComboBox::Listener,
                        public juce::Timer
{
public:
    NoteKeyComboBox();
    ~NoteKeyComboBox() override;

    std::function<void()> onTypeRequest;

    // The list: every note from minNote to maxNote by name. An item's id is its note counted from
    // 1, since a combo box takes id 0 for "nothing selected".
    void addNotes();
    // The note shown, or none while the box shows other text.
    std::optional<int> getSelectedNote() const;
    // Shows `note`, clamped to the list.
    void setSelectedNote(int note, juce::NotificationType notification);
    static constexpr int itemIdForNote(int note) noexcept { return note - minNote + 1; }

    // True while the list was opened by a plain click and a follow-up may still turn it into a
    // typing request.
    bool isAwaitingTypeClick() const noexcept { return awaitingTypeClick; }

    static constexpr int followUpPollMs = 16;
    // How long a typing request waits for the window to have the keyboard back: the window
    // manager answers within milliseconds, a loaded machine in seconds (the owner's entry then
    // takes the keyboard back itself).
    static constexpr int maxPollsForFocus = 500 / followUpPollMs;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void comboBoxChanged(juce::ComboBox*) override;
    void timerCallback() override;

private:
    void requestTyping();
    void disarm();
    void closeList();

    bool awaitingTypeClick = false;
    int selectedIdWhenOpened = 0;
    int pollsWaited = 0;
    bool keyboardWhenOpened = false;
};

} // namespace tarvix
