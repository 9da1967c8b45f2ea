// After a gesture the row is handed the controller's state again, so what it shows is always what
// the processor holds.
#include "ui/editor/KeyRowBinding.h"

#include "model/NoteMath.h"
#include "motionrec/MotionRecTypes.h"

#include <algorithm>
#include <tuple>

namespace tarvix
{

namespace
{
// Text typed into the glass that is no note is read as Hz only when it holds a number: "A#" or
// "abc" would otherwise read as 0 Hz and throw the user's shift away.
bool holdsNumber(const juce::String& text)
{
    const auto cut = text.trim().upToFirstOccurrenceOf(" ", false, false);
    return cut.containsAnyOf("0123456789");
}
} // namespace

KeyRowBinding::KeyRowBinding(MusicalStateController& c, KeyRowView& row) : controller(c), keyRow(row)
{
    wire();
}

void KeyRowBinding::keyRefresh()
{
    showKeyRow();
    pushKnob();
}

KeyRowState KeyRowBinding::readKeyRowState() const
{
    const auto key = controller.keyState();
    const auto viewState = controller.viewState();
    const auto map = controller.knobMap();
    KeyRowState state;
    const bool custom = map.customKnobMode;
    const bool frozen = key.customKeyFrozen;
    const bool centsValid = key.detectedCentsValid;
    state.systemNote = key.detectedMidi;
    state.holdSystemKey = isDetecting();
    state.showSystemCents = viewState.showDetectCents && centsValid;
    state.systemCents = centsValid ? key.detectedCents : 0.0f;
    state.targetNote = key.targetMidi;
    state.showTargetCents = key.setToKeyCentsEnabled;
    state.targetCents = key.targetCents;
    state.centsEditable = !(custom && frozen);
    state.showFreeze = custom;
    state.frozen = frozen;
    return state;
}

void KeyRowBinding::showKeyRow()
{
    const bool systemCentsWereVisible = keyRow.systemKeyCents.isVisible();
    const bool targetCentsWereVisible = keyRow.setToKeyCents.isVisible();
    const auto state = readKeyRowState();
    keyRow.setState(state);

    // What the row shows now is shown: followRestoredSettings need not redo it. A box being typed
    // in, or the system key held by a detection, shows nothing new yet.
    // The confidence strip's setting is followed by the strip's own sync.
    auto keys = readShownKeys();
    if (state.holdSystemKey || keyRow.systemKeyEditor.isVisible())
        keys.detectedMidi = shownKeys.detectedMidi;
    if (keyRow.setToKeyEditor.isVisible())
        keys.targetMidi = shownKeys.targetMidi;
    keys.showConfidenceKeys = shownKeys.showConfidenceKeys;
    shownKeys = keys;

    keepSettingsCardAbove();

    if (keyRow.systemKeyCents.isVisible() != systemCentsWereVisible
        || keyRow.setToKeyCents.isVisible() != targetCentsWereVisible)
        relayout(); // the gap under the key row depends on the cents row
}

KeyRowBinding::ShownKeys KeyRowBinding::readShownKeys() const
{
    const auto key = controller.keyState();
    const auto viewState = controller.viewState();
    ShownKeys k;
    k.detectedMidi = key.detectedMidi;
    k.targetMidi = key.targetMidi;
    k.detectedCents = key.detectedCents;
    k.targetCents = key.targetCents;
    k.detectedCentsValid = key.detectedCentsValid;
    k.showDetectCents = viewState.showDetectCents;
    k.setToKeyCentsEnabled = key.setToKeyCentsEnabled;
    k.showConfidenceKeys = viewState.showConfidenceKeys;
    return k;
}

bool KeyRowBinding::ShownKeys::operator!=(const ShownKeys& o) const
{
    return std::tie(detectedMidi, targetMidi, detectedCents, targetCents, detectedCentsValid, showDetectCents,
                    setToKeyCentsEnabled, showConfidenceKeys)
           != std::tie(o.detectedMidi, o.targetMidi, o.detectedCents, o.targetCents, o.detectedCentsValid,
                       o.showDetectCents, o.setToKeyCentsEnabled, o.showConfidenceKeys);
}

void KeyRowBinding::followRestoredSettings()
{
    // A state restore (host preset, "Load state", reset) or playback changes these without
    // telling anyone; when any differs from what the row shows, show it again.
    if (readShownKeys() != shownKeys)
    {
        keyRefresh();
        if (!controller.viewState().showConfidenceKeys)
            hideConfidenceStrip();
        shownKeys.showConfidenceKeys = controller.viewState().showConfidenceKeys;
    }
}

void KeyRowBinding::followSettingsChange(SettingsChange change)
{
    if (change == SettingsChange::DetectCents)
        showKeyRow();
    else if (change == SettingsChange::SetToKeyCents)
    {
        showKeyRow();
        pushKnob();
    }
}

//==============================================================================
// Typed entry.

void KeyRowBinding::enterTypedSystemKey(const juce::String& text)
{
    const int note = parseNoteName(text.toStdString());
    if (note < minNote)
    {
        showKeyRow(); // the box shows the old key again
        return;
    }
    controller.setSystemKey(note);
    hideConfidenceStrip();
    keyRefresh();
}

void KeyRowBinding::enterTypedTarget(const juce::String& text)
{
    const int note = parseNoteName(text.toStdString());
    if (note >= minNote)
    {
        controller.setTarget(std::min(note, maxNote), true, true);
        showKeyRow();
    }
    else if (holdsNumber(text))
    {
        const float hz = parseHzText(text.toStdString());
        touch(HzGlassLane);
        controller.setShift(hz); // the model keeps it inside the custom range
    }
    pushKnob();
}

//==============================================================================
// The row's gestures.

void KeyRowBinding::wire()
{
    keyRow.onSystemKeyChosen = [this](int note)
    {
        controller.setSystemKey(note);
        hideConfidenceStrip();
        keyRefresh();
    };
    keyRow.canTypeSystemKey = [this] { return !isDetecting(); };
    keyRow.onSystemKeyTyped = [this](const juce::String& text) { enterTypedSystemKey(text); };
    keyRow.onSystemCentsChange = [this](float cents)
    {
        controller.setDetectedCents(cents);
        showKeyRow();
        pushKnob();
    };
    keyRow.onTargetChosen = [this](int note)
    {
        controller.setTarget(note, true, true);
        keyRefresh();
    };
    keyRow.onTargetTyped = [this](const juce::String& text) { enterTypedTarget(text); };
    keyRow.onTargetCentsChange = [this](float cents)
    {
        controller.setTargetCents(cents);
        keyRefresh();
    };
    keyRow.onKeyStep = [this](int step)
    {
        touch(TargetNoteLane);
        controller.stepKey(step);
        keyRefresh();
    };
    keyRow.onFreezeChange = [this](bool frozen)
    {
        controller.setCustomKeyFrozen(frozen);
        keyRefresh();
    };
}

} // namespace tarvix
