#pragma once

#include "engine/MusicalStateController.h"
#include "ui/editor/SettingsOverlay.h"
#include "ui/editor/SettingsPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class SettingsOutsideClickWatcher;
class SettingsTestAccess;

// The settings card of an editor: opening and closing it, placing it inside the editor (which
// grows to fit it and shrinks back on closing) or, beside a small editor, in a window of its own
// with the catchers that close that window when the editor or its frame is clicked. The card
// remembers its geometry in the controller's view settings; what the panel's controls do is the
// frame's (wirePanel).
class SettingsCard
{
public:
    // The editor's size limits while the card is closed.
    struct Limits
    {
        int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0, defaultHeight = 0;
    };

    SettingsCard(juce::AudioProcessorEditor& editor, tarvix::MusicalStateController& controller,
                 juce::LookAndFeel& lookAndFeel, Limits limits);
    ~SettingsCard();

    // What the frame provides: the panel's values and the wiring of its controls, where the
    // title row ends, the hover help's scale and clock for the card's own window.
    std::function<SettingsPanel::Values()> readValues;
    std::function<void(SettingsPanel&)> wirePanel;
    std::function<int()> titleBottom;
    std::function<float()> tipScale;
    std::function<double()> nowMs;
    // Told before the card opens and after it closed; and after it opened in its own window,
    // where the editor keeps its size and so lays nothing out by itself.
    std::function<void()> onOpening, onClosed, onOpenedInOwnWindow;

    // Opens the card, or closes it when it is open (the title's click).
    void toggle();
    void close();
    // Closes without remembering anything: the editor is going away.
    void release();

    bool isOpen() const noexcept { return overlay != nullptr; }
    bool isInOwnWindow() const noexcept { return overlay != nullptr && inOwnWindow; }
    SettingsOverlay* getOverlay() const noexcept { return overlay.get(); }
    // The editor's size the main controls are laid out for: the size before the card grew it.
    juce::Point<int> referenceSize() const noexcept;

    // The editor was laid out again: the card and its catchers follow.
    void layout();
    // Inside the editor the card is a child that controls brought forward would cover.
    void keepAboveSiblings();
    void tickHoverHelp();

    // The editor's top-level window grown by the catcher's margins, in screen coordinates.
    juce::Rectangle<int> areaAroundEditor() const;

private:
    friend class SettingsTestAccess;

    void fitEditor();
    void placeInEditor();
    void placeWindow();
    void bringToFront();
    void createClickCatchers();
    void layoutHostCatcher();
    void tearDown(bool keepGeometry);
    juce::Rectangle<int> displayArea() const;

    juce::AudioProcessorEditor& editor;
    tarvix::MusicalStateController& controller;
    juce::LookAndFeel& lookAndFeel;
    const Limits limits;

    std::unique_ptr<SettingsOverlay> overlay;
    std::unique_ptr<juce::Component> dismissCatcher, hostCatcher;
    std::unique_ptr<SettingsOutsideClickWatcher> outsideWatcher;
    bool inOwnWindow = false;

    struct RememberedSize
    {
        int width = 0, height = 0;
        bool valid = false;
    };
    RememberedSize sizeBefore;
    float fontScale = 0.0f;
    int openWidth = 0, openHeight = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(SettingsCard)
    JUCE_DECLARE_NON_COPYABLE(SettingsCard)
};
