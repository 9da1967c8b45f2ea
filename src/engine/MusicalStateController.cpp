/*
 * Carries out each command with one call into the key model, the detection job or the view
 * settings, then calls notify with a bit mask of the aspects it touched. Listeners are kept in a
 * vector with no duplicates or nulls, and notify walks a copy of it while rechecking membership.
 * Some commands compare against the current value first and stay silent when nothing would change.
 * The gesture commands never notify.
 */
#include "engine/MusicalStateController.h"

#include <algorithm>

namespace tarvix
{
namespace
{
// Mask for commands that can move both the key and the resulting shift.
constexpr unsigned keyAndShift = MusicalStateController::KeyAspect | MusicalStateController::ShiftAspect;
} // namespace

MusicalStateController::MusicalStateController(KeyShiftModel& m, DetectionJob& d, ViewSettings& v)
    : model(m), detection(d), view(v)
{
}

void MusicalStateController::addListener(Listener* listener)
{
    // Null and already registered listeners are ignored, so each listener is told at most once per
    // notify.
    if (listener != nullptr && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void MusicalStateController::removeListener(Listener* listener)
{
    // Removes every occurrence; removing an unregistered listener does nothing.
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void MusicalStateController::notify(unsigned aspects)
{
    // An empty mask tells nobody.
    if (aspects == 0)
        return;
    // A listener may remove itself (or another) while being told.
    const auto current = listeners;
    // A listener removed during the loop is skipped by the membership check; one added during it
    // waits until the next notify.
    for (auto* listener : current)
        if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
            listener->musicalStateChanged(aspects);
}

void MusicalStateController::changedElsewhere(unsigned aspects)
{
    notify(aspects);
}

//==============================================================================
void MusicalStateController::setShift(float hz)
{
    model.setShiftHz(hz);
    notify(ShiftAspect);
}

void MusicalStateController::beginShiftGesture()
{
    model.beginShiftGesture();
}

void MusicalStateController::endShiftGesture()
{
    model.endShiftGesture();
}

void MusicalStateController::setTarget(int note, bool apply, bool recentre)
{
    model.setTargetMidi(note, apply, recentre);
    // Without apply only the key changes, so the shift is not announced.
    notify(apply ? keyAndShift : KeyAspect);
}

void MusicalStateController::stepKey(int direction)
{
    // A zero step is ignored and sends nothing.
    if (direction == 0)
        return;
    model.pressKeyStep(direction);
    notify(keyAndShift);
}

void MusicalStateController::resetTargetToSystemKey()
{
    model.resetTargetToSystemKey();
    notify(keyAndShift);
}

void MusicalStateController::setSystemKey(int note)
{
    model.setSystemKeyMidi(note);
    notify(keyAndShift);
}

void MusicalStateController::setDetectedCents(float cents)
{
    model.setDetectedCents(cents);
    notify(keyAndShift);
}

void MusicalStateController::setTargetCents(float cents)
{
    model.setTargetCents(cents);
    notify(keyAndShift);
}

void MusicalStateController::setCentsFollowKey(bool on)
{
    model.setSetToKeyCentsEnabled(on);
    notify(keyAndShift);
}

void MusicalStateController::setCustomKeyFrozen(bool on)
{
    model.setCustomKeyFrozen(on);
    notify(keyAndShift);
}

void MusicalStateController::setPitchRatioMode(bool on)
{
    // An unchanged mode sends nothing, and a change sends only KeyAspect.
    if (model.state().key.pitchRatioMode == on)
        return;
    model.setPitchRatioMode(on);
    notify(KeyAspect);
}

void MusicalStateController::setMidiNoteRangeMode(int mode)
{
    // The mode is clamped before the comparison, so a request that clamps to the current mode
    // stays silent.
    const int m = std::clamp(mode, static_cast<int>(SetToKeyOctave), static_cast<int>(FullRange));
    if (model.state().key.midiNoteRangeMode == m)
        return;
    model.setMidiNoteRangeMode(m);
    notify(KeyAspect);
}

void MusicalStateController::setKnobMap(const KnobMapSettings& map)
{
    // Compares against the model's mapping and pushes only the fields that differ, mode first. Any
    // difference sends KnobMapAspect and ShiftAspect, plus KeyAspect when the mode changed.
    const auto before = model.knobMapSettings();
    if (map == before)
        return;
    const bool modeChanged = map.customKnobMode != before.customKnobMode;
    if (modeChanged)
        model.setCustomKnobMode(map.customKnobMode);
    if (map.customMinHz != before.customMinHz)
        model.setCustomMinHz(map.customMinHz);
    if (map.customMaxHz != before.customMaxHz)
        model.setCustomMaxHz(map.customMaxHz);
    if (map.customNegCurveAmount != before.customNegCurveAmount)
        model.setCustomNegCurveAmount(map.customNegCurveAmount);
    if (map.customPosCurveAmount != before.customPosCurveAmount)
        model.setCustomPosCurveAmount(map.customPosCurveAmount);
    if (map.originalFineNegHz != before.originalFineNegHz)
        model.setOriginalFineNegHz(map.originalFineNegHz);
    if (map.originalFinePosHz != before.originalFinePosHz)
        model.setOriginalFinePosHz(map.originalFinePosHz);
    notify(KnobMapAspect | ShiftAspect | (modeChanged ? KeyAspect : 0u));
}

bool MusicalStateController::applyDetectionResult(const DetectedKey& key)
{
    // Nothing is announced when the model rejects the result, and the return value passes the
    // model's answer on.
    if (!model.applyDetectionResult(key))
        return false;
    notify(keyAndShift);
    return true;
}

void MusicalStateController::showConfidenceKeys(const DetectedKey& keys)
{
    model.setConfidenceKeys(keys);
    notify(KeyAspect);
}

void MusicalStateController::selectConfidenceKey(int index)
{
    // Notifies only when the model accepts the index.
    if (model.selectConfidenceKey(index))
        notify(keyAndShift);
}

void MusicalStateController::setDetectionSettings(const DetectionSettings& settings)
{
    detection.applySettings(settings);
    notify(DetectionAspect);
}

void MusicalStateController::setViewState(const ViewState& state)
{
    // An equal view state is neither stored nor announced.
    if (view.load() == state)
        return;
    view.store(state);
    notify(ViewAspect);
}

} // namespace tarvix
