/*
 * Wraps a reference to an editor and hands tests its private settings parts. These include the
 * card, its overlay and panel, the dismiss and host catchers, the outside watcher, the font scale
 * and the remembered size, along with the hover help, its forwarder and a few controls to hover
 * over. listenerEvent builds a mouse event aimed at one component, so a test can call listener
 * methods directly.
 */
#pragma once

#include "ui/editor/EditorTestSupport.h"
#include "ui/editor/HoverHelp.h"
#include "ui/editor/SettingsOverlay.h"

// Reaches what the settings card keeps private, and the editor's hover help.
class SettingsTestAccess
{
public:
    explicit SettingsTestAccess(TarvixAudioProcessorEditor& e) : editor(e) {}

    void open() { card().toggle(); }
    // Calls the title label's click callback directly, without a mouse event.
    void clickTitle() { editor.titleRow.titleLabel.onClick(); }
    SettingsCard& card() { return editor.settingsCard; }
    SettingsOverlay* overlay() { return card().getOverlay(); }
    SettingsPanel& panel() { return card().getOverlay()->getPanel(); }
    bool inOwnWindow() const { return editor.settingsCard.inOwnWindow; }
    juce::Component* dismissCatcher() { return card().dismissCatcher.get(); }
    juce::Component* hostCatcher() { return card().hostCatcher.get(); }
    bool watcherExists() const { return editor.settingsCard.outsideWatcher != nullptr; }
    float settingsFontScale() const { return editor.settingsCard.fontScale; }
    // True once the card has stored the editor's size from before it opened.
    bool sizeRemembered() const { return editor.settingsCard.sizeBefore.valid; }
    juce::Rectangle<int> titleBounds() const { return editor.titleRow.getBounds(); } // the label fills its row

    HoverHelp& hover() { return editor.hoverHelp; }
    juce::MouseListener& forwarder() { return editor.hoverForwarder; }
    juce::Component& detectButton() { return editor.detectButton; }
    juce::Component& knob() { return editor.knobArea.knob; }
    juce::Component& setToKeyBox() { return editor.keyRow.setToKeyBox; }

private:
    // Only a reference is held, so the editor must outlive this object.
    TarvixAudioProcessorEditor& editor;
};

// A mouse event as JUCE hands it to the listeners of a component, for driving mouse listeners.
inline juce::MouseEvent listenerEvent(juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = {}, bool dragged = false)
{
    // The component is both the event and original component, down time and event time are the
    // same, and the click count is 1.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                            juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, dragged);
}
