#pragma once

#include "ui/editor/EditorTestSupport.h"
#include "ui/editor/HoverHelp.h"
#include "ui/editor/SettingsOverlay.h"

// Reaches what the settings card and the hover help keep private in the editor.
class SettingsTestAccess
{
public:
    explicit SettingsTestAccess(TarvixAudioProcessorEditor& e) : editor(e) {}

    void open() { editor.openSettings(); }
    void clickTitle() { editor.titleRow.titleLabel.onClick(); }
    SettingsOverlay* overlay() { return editor.settingsPanel.get(); }
    SettingsPanel& panel() { return editor.settingsPanel->getPanel(); }
    bool inOwnWindow() const { return editor.settingsInOwnWindow; }
    juce::Component* dismissCatcher() { return editor.settingsDismissCatcher.get(); }
    juce::Component* hostCatcher() { return editor.settingsHostCatcher.get(); }
    bool watcherExists() const { return editor.settingsOutsideWatcher != nullptr; }
    float settingsFontScale() const { return editor.settingsFontScale; }
    bool sizeRemembered() const { return editor.sizeBeforeSettings.valid; }
    juce::Rectangle<int> titleBounds() const { return editor.titleRow.getBounds(); } // the label fills its row

    HoverHelp& hover() { return editor.hoverHelp; }
    juce::MouseListener& forwarder() { return editor.tooltipForwarder; }
    juce::Component& detectButton() { return editor.detectButton; }
    juce::Component& knob() { return editor.knobArea.knob; }
    juce::Component& setToKeyBox() { return editor.keyRow.setToKeyBox; }

private:
    TarvixAudioProcessorEditor& editor;
};

// A mouse event as JUCE hands it to the listeners of a component, for driving mouse listeners.
inline juce::MouseEvent listenerEvent(juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys mods = {}, bool dragged = false)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                            juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), 1, dragged);
}
