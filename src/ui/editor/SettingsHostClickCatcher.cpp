#include "ui/editor/SettingsHostClickCatcher.h"

#include "ui/editor/TarvixAudioProcessorEditor.h"

SettingsHostClickCatcher::SettingsHostClickCatcher(TarvixAudioProcessorEditor& owner) : editor(&owner)
{
    setOpaque(false);
    setWantsKeyboardFocus(false);
}

juce::Rectangle<int> SettingsHostClickCatcher::areaAround(const juce::Component& e)
{
    const auto* top = e.getTopLevelComponent();
    const auto window = top != nullptr ? top->getScreenBounds() : e.getScreenBounds();
    return {window.getX() - marginX, window.getY() - marginY, std::max(0, window.getWidth() + 2 * marginX),
            std::max(0, window.getHeight() + 2 * marginY)};
}

bool SettingsHostClickCatcher::canShowAsWindow()
{
    return juce::Desktop::canUseSemiTransparentWindows();
}

void SettingsHostClickCatcher::paint(juce::Graphics& g)
{
    // Not fully transparent: a window system may let clicks on fully transparent pixels through.
    g.fillAll(juce::Colours::black.withAlpha(static_cast<juce::uint8>(3)));
}

void SettingsHostClickCatcher::mouseDown(const juce::MouseEvent&)
{
    if (editor != nullptr)
        editor->closeSettings();
}

void SettingsHostClickCatcher::mouseUp(const juce::MouseEvent&)
{
    if (editor != nullptr)
        editor->closeSettings();
}
