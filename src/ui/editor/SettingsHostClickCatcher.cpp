/*
 * Provides the catcher's geometry and behaviour: the screen area it covers, whether the desktop
 * can show it as a see-through window, a barely visible fill, and closing the owning card on any
 * press or release while that card still exists.
 */
#include "ui/editor/SettingsHostClickCatcher.h"

#include "ui/editor/SettingsCard.h"

SettingsHostClickCatcher::SettingsHostClickCatcher(SettingsCard& owner) : card(&owner)
{
    setOpaque(false);
    setWantsKeyboardFocus(false);
}

// Falls back to the editor's own bounds when it has no top-level component; for a 600x400 window
// at (100, 100) the area is 648x544 at (76, 28).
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
    if (card != nullptr)
        card->close();
}

void SettingsHostClickCatcher::mouseUp(const juce::MouseEvent&)
{
    if (card != nullptr)
        card->close();
}
