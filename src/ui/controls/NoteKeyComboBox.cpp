#include "ui/controls/NoteKeyComboBox.h"

namespace tarvix
{

NoteKeyComboBox::NoteKeyComboBox() : juce::ComboBox(juce::String())
{
    addListener(this);
}

NoteKeyComboBox::~NoteKeyComboBox()
{
    removeListener(this);
}

void NoteKeyComboBox::addNotes()
{
    for (int note = minNote; note <= maxNote; ++note)
        addItem(noteName(note), itemIdForNote(note));
}

std::optional<int> NoteKeyComboBox::getSelectedNote() const
{
    const int id = getSelectedId();
    if (id < 1)
        return std::nullopt;
    return id - itemIdForNote(0);
}

void NoteKeyComboBox::setSelectedNote(int note, juce::NotificationType notification)
{
    setSelectedId(itemIdForNote(clampNote(note)), notification);
}

void NoteKeyComboBox::requestTyping()
{
    if (onTypeRequest)
        onTypeRequest();
}

void NoteKeyComboBox::disarm()
{
    awaitingTypeClick = false;
    stopTimer();
}

void NoteKeyComboBox::closeList()
{
    if (isPopupActive())
        hidePopup(); // dismisses the menu and repaints
}

void NoteKeyComboBox::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;

    if (e.mods.isRightButtonDown() || isPopupActive())
    {
        disarm();
        closeList();
        requestTyping();
        return;
    }

    if (awaitingTypeClick)
    {
        disarm();
        requestTyping();
        return;
    }

    selectedIdWhenOpened = getSelectedId();
    pollsWaited = 0;
    keyboardWhenOpened = juce::Component::getCurrentlyFocusedComponent() != nullptr;
    showPopup();
    awaitingTypeClick = true;
    startTimer(followUpPollMs);
}

void NoteKeyComboBox::mouseDoubleClick(const juce::MouseEvent&)
{
    disarm();
    closeList();
    requestTyping();
}

void NoteKeyComboBox::comboBoxChanged(juce::ComboBox*)
{
    disarm();
}

void NoteKeyComboBox::timerCallback()
{
    if (!awaitingTypeClick)
    {
        stopTimer();
        return;
    }
    if (isPopupActive())
        return;

    // A click that closes the list makes the window manager take the pointer (and focus the
    // window) for a moment, which JUCE sees as the window losing its focus and getting it back.
    // On getting it back the window hands the keyboard to the control that had it, or, when that
    // is the box the entry has replaced, to the window itself: an entry opened in between would
    // lose the keyboard at once and close, and the typing would go nowhere. So the request waits
    // for the release and for the keyboard to be back (for a while: a host may keep it).
    const bool focusAway = keyboardWhenOpened && juce::Component::getCurrentlyFocusedComponent() == nullptr;
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || (focusAway && pollsWaited < maxPollsForFocus))
    {
        ++pollsWaited;
        return;
    }

    // The list has closed. The combo box announces a choice asynchronously, so a changed
    // selection may not have reached comboBoxChanged yet: it still counts as a choice.
    const bool chosen = getSelectedId() != selectedIdWhenOpened;
    const bool mouseOnBox = isMouseOver(true) || getLocalBounds().contains(getMouseXYRelative());
    disarm();
    if (!chosen && mouseOnBox)
        requestTyping();
}

} // namespace tarvix
