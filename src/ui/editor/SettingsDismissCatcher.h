#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SettingsCard;

// Covers the editor while the settings are open in their own window: a click anywhere on the
// editor closes them.
class SettingsDismissCatcher : public juce::Component
{
public:
    explicit SettingsDismissCatcher(SettingsCard& owner);

    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    juce::WeakReference<SettingsCard> card;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsDismissCatcher)
};
