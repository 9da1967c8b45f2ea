#include "ui/editor/SettingsOutsideClickWatcher.h"

#include "ui/editor/SettingsCard.h"
#include "ui/editor/SettingsOverlay.h"
#include "ui/editor/StrandedWindowEvents.h"

SettingsOutsideClickWatcher::SettingsOutsideClickWatcher(SettingsCard& owner) : card(&owner)
{
    juce::Desktop::getInstance().addGlobalMouseListener(this);
    startTimer(pollIntervalMs);
}

SettingsOutsideClickWatcher::~SettingsOutsideClickWatcher()
{
    stopTimer();
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
}

void SettingsOutsideClickWatcher::mouseDown(const juce::MouseEvent& e)
{
    if (card == nullptr || !card->isInOwnWindow())
        return;
    auto* overlay = card->getOverlay();
    if (overlay != nullptr && (e.eventComponent == overlay || overlay->isParentOf(e.eventComponent)))
        return;
    checkPress(e.getScreenPosition());
}

void SettingsOutsideClickWatcher::poll()
{
    if (card == nullptr || !card->isInOwnWindow())
        return;
    const bool down = isButtonDown ? isButtonDown() : [] {
        const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
        // Asking for the buttons is a round trip to the X server: a click on the card that came in
        // meanwhile must not wait in Xlib's queue for the next event.
        tarvix::dispatchStrandedWindowEvents();
        return mods.isLeftButtonDown() || mods.isRightButtonDown();
    }();
    const bool pressed = down && !wasDown;
    wasDown = down;
    if (!pressed)
        return;

    checkPress(mousePosition ? mousePosition() : juce::Desktop::getMousePosition());
}

void SettingsOutsideClickWatcher::checkPress(juce::Point<int> screenPosition)
{
    if (card == nullptr || !card->isInOwnWindow())
        return;
    if (auto* overlay = card->getOverlay(); overlay != nullptr && overlay->getScreenBounds().contains(screenPosition))
        return;
    if (!card->areaAroundEditor().contains(screenPosition))
        return;

    // Not now: the press may be on a component that closing would delete under its own handler.
    juce::MessageManager::callAsync([safe = card]
                                    {
                                        if (safe != nullptr && safe->isInOwnWindow())
                                            safe->close();
                                    });
}
