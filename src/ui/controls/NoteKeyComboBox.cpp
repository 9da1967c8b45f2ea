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

    // The list has closed. The combo box announces a choice asynchronously, so a changed
    // selection may not have reached comboBoxChanged yet: it still counts as a choice.
    const bool chosen = getSelectedId() != selectedIdWhenOpened;
    const bool mouseOnBox = isMouseOver(true) || getLocalBounds().contains(getMouseXYRelative());
    disarm();
    if (!chosen && mouseOnBox)
        requestTyping();
}

} // namespace tarvix
