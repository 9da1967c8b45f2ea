#pragma once

#include "engine/MusicalStateController.h"
#include "ui/editor/KeyRowView.h"
#include "ui/editor/SettingsPanelBinding.h"

#include <functional>

namespace tarvix
{

// The key row bound to the controller: the row's state read from the controller's key and view
// state, its gestures (a key chosen or typed, cents, the -/+ steps, freeze) turned into commands,
// and the keys it last showed, so that a change made elsewhere (a state restore, playback) is
// noticed by comparison. What belongs to the frame it reaches through the hooks below.
class KeyRowBinding
{
public:
    KeyRowBinding(MusicalStateController& controller, KeyRowView& row);

    // A detection is awaited or running: the system key is held and cannot be typed.
    std::function<bool()> isDetecting;
    // A key was set by hand: the confidence strip's keys no longer apply.
    std::function<void()> hideConfidenceStrip;
    // A MotionRec lane was written by hand.
    std::function<void(int lane)> touch;
    // The knob shows the controller's shift again.
    std::function<void()> pushKnob;
    std::function<void()> keepSettingsCardAbove;
    // The gap under the row depends on its cents: the frame lays out again.
    std::function<void()> relayout;

    void showKeyRow();
    // The row, then the knob: a key change moves the shift.
    void keyRefresh();
    // Shows the keys again when a change made elsewhere left them behind what the row shows.
    void followRestoredSettings();
    // A setting of what the row shows changed.
    void followSettingsChange(SettingsChange change);
    // Remembers the keys shown now (the editor's first show).
    void recordShown() { shownKeys = readShownKeys(); }

    // Typed entry, also reached from the Hz glass: a note name sets Set to Key, a number the shift.
    void enterTypedTarget(const juce::String& text);
    void enterTypedSystemKey(const juce::String& text);

private:
    // The key settings as the row last showed them.
    struct ShownKeys
    {
        int detectedMidi = 0, targetMidi = 0;
        float detectedCents = 0, targetCents = 0;
        bool detectedCentsValid = false, showDetectCents = false, setToKeyCentsEnabled = false;
        bool showConfidenceKeys = false;
        bool operator!=(const ShownKeys&) const;
    };

    KeyRowState readKeyRowState() const;
    ShownKeys readShownKeys() const;
    void wire();

    MusicalStateController& controller;
    KeyRowView& keyRow;
    ShownKeys shownKeys;
};

} // namespace tarvix
