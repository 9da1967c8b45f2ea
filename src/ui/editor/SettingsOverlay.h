#pragma once

#include "ui/editor/HoverHelp.h"
#include "ui/editor/KeyboardNavigation.h"
#include "ui/editor/SettingsPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Holds the settings card. Inside the editor it covers the whole editor, dims it and centres the
// card in the room below the title; a large card goes into a viewport and its fonts grow to fill
// the height. In a window of its own it is just the card, 320 pixels wide.
class SettingsOverlay : public juce::Component
{
public:
    explicit SettingsOverlay(std::unique_ptr<SettingsPanel> panel);
    ~SettingsOverlay() override;

    SettingsPanel& getPanel() noexcept { return *panel; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    int cardTop = 8;
    int cardMargin = 8;
    int cardWidth = 520;
    int cardHeight = 372;
    float cardFontScale = 0.0f; // below 1: chosen from the room there is
    bool inOwnWindow = false;
    std::function<void()> onClose;

    static constexpr int compactWidth = 320;
    static constexpr float maxFontScale = 3.5f;

    // The hover help of the card while it is a window of its own, where the editor cannot draw.
    HoverHelp& getHoverHelp() noexcept { return hoverHelp; }
    KeyboardNavigation& getKeyboardNavigation() noexcept { return keyboardNavigation; }
    juce::MouseListener& getHoverForwarder() noexcept { return hoverForwarder; }

    void resized() override;
    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void mouseDown(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&) override;
    void inputAttemptWhenModal() override;

private:
    void layOutCompact(int usableWidth, int top, int availableHeight, int xOffset);
    void layOutLarge(int usableWidth, int top, int availableHeight, int xOffset);
    void close();

    std::unique_ptr<SettingsPanel> panel;
    juce::Viewport viewport;
    HoverHelp hoverHelp{*this};
    HoverHelp::MouseForwarder hoverForwarder{hoverHelp};
    // In its own window the card draws its focus ring itself; inside the editor the editor does.
    KeyboardNavigation keyboardNavigation{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SettingsOverlay)
};
