#include "ui/editor/SettingsDismissCatcher.h"

#include "ui/editor/TarvixAudioProcessorEditor.h"

SettingsDismissCatcher::SettingsDismissCatcher(TarvixAudioProcessorEditor& owner) : editor(&owner)
{
    setOpaque(false);
}

void SettingsDismissCatcher::mouseDown(const juce::MouseEvent&)
{
    // Closing deletes this catcher: nothing may follow the call.
    if (editor != nullptr)
        editor->closeSettings();
}

void SettingsDismissCatcher::mouseUp(const juce::MouseEvent&)
{
    if (editor != nullptr)
        editor->closeSettings();
}
