#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TarvixAudioProcessorEditor;

// Covers the editor while the settings are open in their own window: a click anywhere on the
// editor closes them.
class SettingsDismissCatcher : public juce::Component
{
public:
    explicit SettingsDismissCatcher(TarvixAudioProcessorEditor& owner);

    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    juce::Component::SafePointer<TarvixAudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsDismissCatcher)
};
