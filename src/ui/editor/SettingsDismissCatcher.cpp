#include "ui/editor/SettingsDismissCatcher.h"

#include "ui/editor/SettingsCard.h"

SettingsDismissCatcher::SettingsDismissCatcher(SettingsCard& owner) : card(&owner)
{
    setOpaque(false);
}

void SettingsDismissCatcher::mouseDown(const juce::MouseEvent&)
{
    // Closing deletes this catcher: nothing may follow the call.
    if (card != nullptr)
        card->close();
}

void SettingsDismissCatcher::mouseUp(const juce::MouseEvent&)
{
    if (card != nullptr)
        card->close();
}
