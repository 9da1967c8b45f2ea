#include "model/KeyShiftModel.h"

#include "model/KeyModelLimits.h"
#include "model/NoteMath.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{
namespace
{
float roundedCents(float cents)
{
    return roundHalfEven(std::clamp(cents, -100.0f, 100.0f));
}
} // namespace

KeyShiftModel::KeyShiftModel(KeyModelParameters& parametersToDrive) : parameters(parametersToDrive)
{
    publishAudioShiftState();
}

AudioShiftState KeyShiftModel::audioShiftState() const noexcept
{
    AudioShiftState s;
    s.pitchRatioMode = pitchRatioMode.load();
    s.customKnobMode = customKnobMode.load();
    s.customBaseShiftHz = customBaseShiftHz.load();
    s.systemKeyHz = getSystemKeyHz();
    return s;
}

void KeyShiftModel::publishAudioShiftState() noexcept
{
    auto state = audioShiftState();
    state.audioChangesTaken = audioChangesTaken.load();
    publishedAudioState.write(state);
}

//==============================================================================
KeyState KeyShiftModel::keyState() const
{
    KeyState s;
    s.detectedHz = detectedHz.load();
    s.detectedMidi = detectedMidi.load();
    s.detectedCents = detectedCents.load();
    s.detectedCentsValid = detectedCentsValid.load();
    s.targetMidi = targetMidi.load();
    s.targetCents = targetCents.load();
    s.setToKeyCentsEnabled = setToKeyCentsEnabled.load();
    s.midiNoteRangeMode = midiNoteRangeMode.load();
    s.customKeyFrozen = customKeyFrozen.load();
    s.customBaseShiftHz = customBaseShiftHz.load();
    s.customCentreMidi = customCentreMidi.load();
    s.freezeAnchorTargetMidi = freezeAnchorTargetMidi.load();
    s.freezeAnchorShiftHz = freezeAnchorShiftHz.load();
    s.freezeSemitoneHz = freezeSemitoneHz.load();
    s.pitchRatioMode = pitchRatioMode.load();
    s.confidenceKeys.count = confidenceKeyCount.load();
    for (size_t i = 0; i < DetectedKey::maxCandidates; ++i)
    {
        s.confidenceKeys.pitchClass[i] = confidenceKeyPitchClass[i].load();
        s.confidenceKeys.confidence[i] = confidenceKeyConfidence[i].load();
    }
    s.selectedConfidenceKey = selectedConfidenceKey.load();
    return s;
}

float KeyShiftModel::getKnobHz() const
{
    return parameters.getShiftHz();
}

float KeyShiftModel::getEffectiveShiftHz() const
{
    return audioShiftState().effectiveShiftHz(getKnobHz());
}

float KeyShiftModel::shiftHzForTarget(int note) const
{
    const int system = detectedMidi.load();
    float result = 0.0f;
    if (setToKeyCentsEnabled.load())
    {
        const float cs = detectedCentsValid.load() ? roundHalfEven(detectedCents.load()) : 0.0f;
        const float ct = roundHalfEven(targetCents.load());
        if (note == system && cs == ct)
            return 0.0f;
        result =
            noteToHz(note) * std::pow(2.0f, ct / 1200.0f) - noteToHz(system) * std::pow(2.0f, cs / 1200.0f);
    }
    else
    {
        if (note == system)
            return 0.0f;
        result = noteToHz(note) - noteToHz(system);
    }
    return std::clamp(result, -maxShiftHz, maxShiftHz);
}

float KeyShiftModel::getSystemKeyHz() const
{
    float hz = noteToHz(detectedMidi.load());
    if (setToKeyCentsEnabled.load() && detectedCentsValid.load())
        hz *= std::pow(2.0f, roundHalfEven(detectedCents.load()) / 1200.0f);
    return hz;
}

float KeyShiftModel::getPitchRatio() const
{
    return audioShiftState().pitchRatio(getKnobHz());
}

float KeyShiftModel::semitoneWidthHz(int note) const
{
    return tarvix::semitoneWidthHz(note);
}

//==============================================================================
void KeyShiftModel::setShiftHz(float hz)
{
    if (customKnobMode.load())
    {
        const float lo = customMinHz.load();
        hz = hz < lo ? lo : std::min(hz, customMaxHz.load());
    }
    else
    {
        hz = std::clamp(hz, -maxShiftHz, maxShiftHz);
    }
    parameters.writeShiftHz(hz);
}

void KeyShiftModel::applyTarget(int note)
{
    if (customKnobMode.load())
        applyCustomKnobTarget(note, false);
    else
        setShiftHz(shiftHzForTarget(note));
}

void KeyShiftModel::setTargetMidi(int note, bool apply, bool recentre)
{
    const PublishOnReturn publish{*this};
    const int clamped = clampNote(note);
    targetMidi.store(clamped);
    if (!apply)
        return;
    if (customKnobMode.load())
        applyCustomKnobTarget(clamped, recentre);
    else
        setShiftHz(shiftHzForTarget(clamped));
}

void KeyShiftModel::stepTargetKey(int direction)
{
    const PublishOnReturn publish{*this};
    if (direction == 0)
        return;
    const int note = clampNote(targetMidi.load() + (direction > 0 ? 1 : -1));
    targetMidi.store(note);
    applyTarget(note);
    keyStateVersion.fetch_add(1);
}

void KeyShiftModel::beginShiftGesture()
{
    parameters.beginShiftGesture();
}

void KeyShiftModel::endShiftGesture()
{
    parameters.endShiftGesture();
}

void KeyShiftModel::pressKeyStep(int direction)
{
    stepTargetKey(direction > 0 ? 1 : -1);
    parameters.pulseKeyStep(direction > 0 ? 1 : -1);
}

int KeyShiftModel::targetForMidiNote(int note, int currentTarget) const
{
    int n = note;
    if (midiNoteRangeMode.load() == SetToKeyOctave)
        n = pitchClass(note) + (currentTarget - pitchClass(currentTarget));
    return clampNote(n);
}

void KeyShiftModel::takeAudioChange(const AudioKeyChange& change)
{
    const PublishOnReturn publish{*this};
    if (change.setsTarget)
        targetMidi.store(change.targetMidi);
    if (change.setsKnobMap)
        takePlayedKnobMap(change.knobMap);
    if (change.setsBase && customKnobMode.load())
        customBaseShiftHz.store(change.customBaseShiftHz);
    audioChangesTaken.store(change.sequence);
    keyStateVersion.fetch_add(1);
}

void KeyShiftModel::resetTargetToSystemKey()
{
    const PublishOnReturn publish{*this};
    const int system = detectedMidi.load();
    targetMidi.store(system);
    customCentreMidi.store(system);
    targetCents.store(detectedCentsValid.load() ? roundHalfEven(detectedCents.load()) : 0.0f);
    customBaseShiftHz.store(0.0f);
    setShiftHz(0.0f);
    keyStateVersion.fetch_add(1);
}

void KeyShiftModel::setSystemKeyMidi(int note)
{
    const PublishOnReturn publish{*this};
    const int n = clampNote(note);
    detectedMidi.store(n);
    detectedHz.store(noteToHz(n));
    applyTarget(targetMidi.load());
    keyStateVersion.fetch_add(1);
}

bool KeyShiftModel::centsLocked() const
{
    return customKnobMode.load() && customKeyFrozen.load();
}

void KeyShiftModel::setDetectedCents(float cents)
{
    const PublishOnReturn publish{*this};
    if (centsLocked())
        return;
    detectedCents.store(roundedCents(cents));
    detectedCentsValid.store(true);
    applyTarget(targetMidi.load());
    keyStateVersion.fetch_add(1);
}

void KeyShiftModel::setTargetCents(float cents)
{
    const PublishOnReturn publish{*this};
    if (centsLocked())
        return;
    targetCents.store(roundedCents(cents));
    applyTarget(targetMidi.load());
    keyStateVersion.fetch_add(1);
}

void KeyShiftModel::setSetToKeyCentsEnabled(bool on)
{
    const PublishOnReturn publish{*this};
    setToKeyCentsEnabled.store(on);
    if (on && detectedCentsValid.load())
        targetCents.store(roundHalfEven(detectedCents.load()));
    applyTarget(targetMidi.load());
    keyStateVersion.fetch_add(1);
}

//==============================================================================
void KeyShiftModel::applyCustomKnobTarget(int note, bool recentre)
{
    const PublishOnReturn publish{*this};
    if (!customKnobMode.load())
        return;

    if (recentre)
    {
        customCentreMidi.store(note);
        const float base = shiftHzForTarget(note);
        customBaseShiftHz.store(base);
        setShiftHz(0.0f);
        if (customKeyFrozen.load())
        {
            freezeAnchorTargetMidi.store(note);
            freezeAnchorShiftHz.store(base);
        }
        return;
    }

    const auto move = moveToTarget(note);
    customBaseShiftHz.store(move.customBaseShiftHz);
    setShiftHz(move.knobHz);
}

KeyShiftModel::TargetMove KeyShiftModel::moveToTarget(int note) const
{
    TargetMove move;
    if (!customKnobMode.load())
    {
        move.knobHz = std::clamp(shiftHzForTarget(note), -maxShiftHz, maxShiftHz);
        return move;
    }

    const int centre = customCentreMidi.load();
    float targetShift = 0.0f;
    float centreShift = 0.0f;
    if (customKeyFrozen.load())
    {
        // Frozen: targets move along a straight Hz-per-semitone line through the anchor.
        const int anchor = freezeAnchorTargetMidi.load();
        const float anchorShift = freezeAnchorShiftHz.load();
        const float slope = freezeSemitoneHz.load();
        targetShift = static_cast<float>(note - anchor) * slope + anchorShift;
        centreShift = static_cast<float>(centre - anchor) * slope + anchorShift;
    }
    else
    {
        targetShift = shiftHzForTarget(note);
        centreShift = shiftHzForTarget(centre);
    }

    // The knob takes what fits its range; the base absorbs the rest.
    float knob = targetShift - centreShift;
    const float lo = customMinHz.load();
    knob = knob < lo ? lo : std::min(knob, customMaxHz.load());
    move.custom = true;
    move.customBaseShiftHz = targetShift - knob;
    move.knobHz = knob;
    return move;
}

void KeyShiftModel::reapplyCustomKnobTarget()
{
    const PublishOnReturn publish{*this};
    if (customKnobMode.load())
        applyCustomKnobTarget(targetMidi.load(), false);
}

void KeyShiftModel::setCustomKeyFrozen(bool on)
{
    const PublishOnReturn publish{*this};
    if (!customKnobMode.load())
    {
        customKeyFrozen.store(false);
        return;
    }
    if (on)
    {
        const int target = targetMidi.load();
        const float anchorShift = getEffectiveShiftHz();
        freezeAnchorTargetMidi.store(target);
        freezeAnchorShiftHz.store(anchorShift);
        freezeSemitoneHz.store(std::max(tarvix::semitoneWidthHz(target), 0.01f));
        customKeyFrozen.store(true);
        customCentreMidi.store(target);
        customBaseShiftHz.store(anchorShift);
        setShiftHz(0.0f);
    }
    else
    {
        customKeyFrozen.store(false);
        applyCustomKnobTarget(targetMidi.load(), false);
    }
    keyStateVersion.fetch_add(1);
}

void KeyShiftModel::setCustomKnobMode(bool on)
{
    const PublishOnReturn publish{*this};
    if (customKnobMode.load() == on)
        return;

    if (on)
    {
        const float knob = getKnobHz();
        customKnobMode.store(true);
        pushKnobMapSettings();
        const int target = targetMidi.load();
        customCentreMidi.store(target);
        const float base = shiftHzForTarget(target);
        customBaseShiftHz.store(base);
        setShiftHz(knob - base);
    }
    else
    {
        const float effective = getEffectiveShiftHz();
        customBaseShiftHz.store(0.0f);
        customKeyFrozen.store(false);
        customKnobMode.store(false);
        pushKnobMapSettings();
        setShiftHz(effective);
    }
    refreshKnobMapping();
    keyStateVersion.fetch_add(1);
}

//==============================================================================
void KeyShiftModel::setCustomMinHz(float hz)
{
    customMinHz.store(tarvix::limitCustomMinHz(hz));
    if (customKnobMode.load())
        setShiftHz(getKnobHz());
    refreshKnobMapping();
}

void KeyShiftModel::setCustomMaxHz(float hz)
{
    customMaxHz.store(tarvix::limitCustomMaxHz(hz));
    if (customKnobMode.load())
        setShiftHz(getKnobHz());
    refreshKnobMapping();
}

void KeyShiftModel::setCustomNegCurveAmount(float amount)
{
    customNegCurveAmount.store(tarvix::limitCurveAmount(amount));
    refreshKnobMapping();
}

void KeyShiftModel::setCustomPosCurveAmount(float amount)
{
    customPosCurveAmount.store(tarvix::limitCurveAmount(amount));
    refreshKnobMapping();
}

void KeyShiftModel::setOriginalFineNegHz(float hz)
{
    originalFineNegHz.store(tarvix::limitFineZoneHz(hz));
    refreshKnobMapping();
}

void KeyShiftModel::setOriginalFinePosHz(float hz)
{
    originalFinePosHz.store(tarvix::limitFineZoneHz(hz));
    refreshKnobMapping();
}

KnobMapSettings KeyShiftModel::knobMapSettings() const
{
    KnobMapSettings s;
    s.customKnobMode = customKnobMode.load();
    s.customMinHz = customMinHz.load();
    s.customMaxHz = customMaxHz.load();
    s.customNegCurveAmount = customNegCurveAmount.load();
    s.customPosCurveAmount = customPosCurveAmount.load();
    s.originalFineNegHz = originalFineNegHz.load();
    s.originalFinePosHz = originalFinePosHz.load();
    return s;
}

void KeyShiftModel::takePlayedKnobMap(const KnobMapSettings& played)
{
    // Only what differs: a field the message thread set meanwhile is not put back.
    const auto take = [](std::atomic<float>& field, float value)
    {
        if (field.load() != value)
            field.store(value);
    };
    take(customNegCurveAmount, played.customNegCurveAmount);
    take(customMinHz, played.customMinHz);
    take(customMaxHz, played.customMaxHz);
    take(customPosCurveAmount, played.customPosCurveAmount);
    take(originalFineNegHz, played.originalFineNegHz);
    take(originalFinePosHz, played.originalFinePosHz);
    pushKnobMapSettings();
}

void KeyShiftModel::pushKnobMapSettings()
{
    knobMap->store(knobMapSettings());
}

void KeyShiftModel::refreshKnobMapping()
{
    pushKnobMapSettings();
    // Same Hz, new position: the host sees the normalised value move, the sound does not change.
    parameters.refreshShiftPosition();
}

void KeyShiftModel::setPitchRatioMode(bool on)
{
    const PublishOnReturn publish{*this};
    if (pitchRatioMode.load() == on)
        return;
    pitchRatioMode.store(on);
    keyStateVersion.fetch_add(1);
}

//==============================================================================
bool KeyShiftModel::applyDetectionResult(const DetectedKey& key)
{
    const PublishOnReturn publish{*this};
    const float hz = key.hz;
    if (!(hz > 1.0f))
        return false;

    // The key is placed in the octave C3..B3 whatever octave the result lies in.
    detectedHz.store(hz);
    const int note = 48 + pitchClass(hzToMidi(hz));
    detectedMidi.store(note);
    targetMidi.store(note);
    detectedCents.store(key.centsValid ? key.cents : 0.0f);
    detectedCentsValid.store(true);
    if (setToKeyCentsEnabled.load() && !centsLocked())
        targetCents.store(roundHalfEven(detectedCents.load()));

    setConfidenceKeys(key);

    const bool centsOn = setToKeyCentsEnabled.load();
    customCentreMidi.store(note);
    customBaseShiftHz.store(centsOn ? shiftHzForTarget(note) : 0.0f);
    setShiftHz(!customKnobMode.load() && centsOn ? shiftHzForTarget(note) : 0.0f);
    return true;
}

void KeyShiftModel::setConfidenceKeys(const DetectedKey& keys)
{
    confidenceKeyCount.store(std::clamp(keys.count, 0, DetectedKey::maxCandidates));
    selectedConfidenceKey.store(0);
    for (size_t i = 0; i < DetectedKey::maxCandidates; ++i)
    {
        confidenceKeyPitchClass[i].store(keys.pitchClass[i]);
        confidenceKeyConfidence[i].store(keys.confidence[i]);
    }
}

void KeyShiftModel::selectConfidenceKey(int index)
{
    const PublishOnReturn publish{*this};
    if (index < 0 || index >= confidenceKeyCount.load() || index > 2)
        return;
    const int pc = confidenceKeyPitchClass[static_cast<size_t>(index)].load();
    if (pc < 0)
        return;

    const int note = 48 + pc % 12;
    detectedMidi.store(note);
    detectedHz.store(noteToHz(note));
    targetMidi.store(note);
    selectedConfidenceKey.store(std::min(index, 2));
    if (detectedCentsValid.load())
    {
        if (setToKeyCentsEnabled.load() && !centsLocked())
            targetCents.store(roundHalfEven(detectedCents.load()));
    }
    else
    {
        detectedCentsValid.store(false);
    }
    customCentreMidi.store(note);
    customBaseShiftHz.store(0.0f);
    setShiftHz(0.0f);
    keyStateVersion.fetch_add(1);
}

} // namespace tarvix
