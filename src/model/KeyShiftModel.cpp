/*
 * Holds the key model's commands and rules. Each command changes `current`, writes the shift
 * through KeyModelParameters and pushes the knob mapping into the shared FreqShiftNormMap.
 * PublishOnReturn then publishes the state once, when the outermost command returns. The static
 * rules (shiftHzForTarget, moveToTarget, targetForMidiNote, systemKeyHz) work on a given state, so
 * the audio thread can run them on the published copy. Original mode puts the whole target shift
 * on the knob. Custom mode splits it into a base plus a knob offset within
 * customMinHz..customMaxHz, and the freeze replaces note frequencies with a straight
 * Hz-per-semitone line.
 */
#include "model/KeyShiftModel.h"

#include "model/KeyModelLimits.h"
#include "model/NoteMath.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{
namespace
{
// Cents are clamped to -100..100 before they are rounded.
float roundedCents(float cents)
{
    return roundHalfEven(std::clamp(cents, -100.0f, 100.0f));
}
} // namespace

KeyShiftModel::KeyShiftModel(KeyModelParameters& parametersToDrive) : parameters(parametersToDrive)
{
    // Publishing once at construction gives other threads a valid state before any command has
    // run.
    publish();
}

AudioShiftState KeyShiftModel::audioShiftState() const noexcept
{
    // audioChangesTaken is left at its default here; only publish() fills it in.
    AudioShiftState s;
    s.pitchRatioMode = current.key.pitchRatioMode;
    s.customKnobMode = current.knobMap.customKnobMode;
    s.customBaseShiftHz = current.key.customBaseShiftHz;
    s.systemKeyHz = systemKeyHz(current.key);
    s.targetMidi = current.key.targetMidi;
    return s;
}

void KeyShiftModel::publish() noexcept
{
    // The whole state first: a reader that sees the new audio state finds at least this one.
    publishedState.write(current);
    // Attaching the last sequence taken lets the audio thread see which of its own changes this
    // published state already contains.
    auto state = audioShiftState();
    state.audioChangesTaken = audioChangesTaken;
    publishedAudioState.write(state);
}

//==============================================================================
float KeyShiftModel::getKnobHz() const
{
    return parameters.getShiftHz();
}

float KeyShiftModel::getEffectiveShiftHz() const
{
    // In Custom mode this is the base plus the knob, clamped to ±maxShiftHz; otherwise it is the
    // knob alone.
    return audioShiftState().effectiveShiftHz(getKnobHz());
}

float KeyShiftModel::shiftHzForTarget(const KeyModelState& state, int note)
{
    const auto& k = state.key;
    const int system = k.detectedMidi;
    float result = 0.0f;
    if (k.setToKeyCentsEnabled)
    {
        // With cents on, an unchanged note with target cents 10 against detected cents 0 still
        // gives a shift: the note's frequency times (2^(10/1200) - 1).
        const float cs = k.detectedCentsValid ? roundHalfEven(k.detectedCents) : 0.0f;
        const float ct = roundHalfEven(k.targetCents);
        // Equal notes with equal rounded cents return exactly 0 rather than the float difference
        // of two equal products.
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

float KeyShiftModel::systemKeyHz(const KeyState& k)
{
    float hz = noteToHz(k.detectedMidi);
    // Cents count here under the same conditions as on the system side of shiftHzForTarget, so the
    // two agree on the key's frequency.
    if (k.setToKeyCentsEnabled && k.detectedCentsValid)
        hz *= std::pow(2.0f, roundHalfEven(k.detectedCents) / 1200.0f);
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
    const auto& m = current.knobMap;
    if (m.customKnobMode)
    {
        const float lo = m.customMinHz;
        // This is written without std::clamp, so it stays defined even if the stored minimum
        // exceeds the maximum.
        hz = hz < lo ? lo : std::min(hz, m.customMaxHz);
    }
    else
    {
        hz = std::clamp(hz, -maxShiftHz, maxShiftHz);
    }
    parameters.writeShiftHz(hz);
}

void KeyShiftModel::applyTarget(int note)
{
    // This keeps the custom centre and splits the target's shift between the base and the knob;
    // there is no recentring.
    if (current.knobMap.customKnobMode)
        applyCustomKnobTarget(note, false);
    else
        setShiftHz(shiftHzForTarget(note));
}

void KeyShiftModel::setTargetMidi(int note, bool apply, bool recentre)
{
    const PublishOnReturn publish{*this};
    // The note is clamped before it is stored. With apply false only the target moves and the
    // shift is untouched.
    const int clamped = clampNote(note);
    current.key.targetMidi = clamped;
    if (!apply)
        return;
    if (current.knobMap.customKnobMode)
        applyCustomKnobTarget(clamped, recentre);
    else
        setShiftHz(shiftHzForTarget(clamped));
}

void KeyShiftModel::stepTargetKey(int direction)
{
    const PublishOnReturn publish{*this};
    // Returning here still publishes, because the guard above is already constructed.
    if (direction == 0)
        return;
    // A call moves one semitone, whatever the size of direction.
    const int note = clampNote(current.key.targetMidi + (direction > 0 ? 1 : -1));
    current.key.targetMidi = note;
    applyTarget(note);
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
    // A direction of 0 counts as down here, whereas stepTargetKey would ignore it. The key is
    // stepped before the pulse is sent, and the pulse itself must not step it again.
    stepTargetKey(direction > 0 ? 1 : -1);
    parameters.pulseKeyStep(direction > 0 ? 1 : -1);
}

int KeyShiftModel::targetForMidiNote(const KeyModelState& state, int note, int currentTarget)
{
    int n = note;
    // The note's pitch class is added to the current target's octave base (the target minus its
    // own pitch class).
    if (state.key.midiNoteRangeMode == SetToKeyOctave)
        n = pitchClass(note) + (currentTarget - pitchClass(currentTarget));
    return clampNote(n);
}

void KeyShiftModel::takeAudioChange(const AudioKeyChange& change)
{
    const PublishOnReturn publish{*this};
    // Only the flagged fields are taken. The shift parameter is not written, because the audio
    // thread already set it.
    if (change.setsTarget)
        current.key.targetMidi = change.targetMidi;
    if (change.setsKnobMap)
        takePlayedKnobMap(change.knobMap);
    // A base only counts in Custom mode. takePlayedKnobMap keeps the user's mode, so taking the
    // map first does not change this test.
    if (change.setsBase && current.knobMap.customKnobMode)
        current.key.customBaseShiftHz = change.customBaseShiftHz;
    audioChangesTaken = change.sequence;
}

void KeyShiftModel::resetTargetToSystemKey()
{
    const PublishOnReturn publish{*this};
    auto& k = current.key;
    const int system = k.detectedMidi;
    k.targetMidi = system;
    // The centre and the base are reset too, so in Custom mode the knob and the base both end at
    // 0.
    k.customCentreMidi = system;
    k.targetCents = k.detectedCentsValid ? roundHalfEven(k.detectedCents) : 0.0f;
    k.customBaseShiftHz = 0.0f;
    setShiftHz(0.0f);
}

void KeyShiftModel::setSystemKeyMidi(int note)
{
    const PublishOnReturn publish{*this};
    const int n = clampNote(note);
    current.key.detectedMidi = n;
    // detectedHz becomes the note's exact frequency, replacing any detected value.
    current.key.detectedHz = noteToHz(n);
    applyTarget(current.key.targetMidi);
}

bool KeyShiftModel::centsLocked() const
{
    // Cents are locked only while Custom mode is frozen. The cents setters then return without
    // change, but they still publish.
    return current.knobMap.customKnobMode && current.key.customKeyFrozen;
}

void KeyShiftModel::setDetectedCents(float cents)
{
    const PublishOnReturn publish{*this};
    if (centsLocked())
        return;
    // The detected cents become valid even when the detection had none.
    current.key.detectedCents = roundedCents(cents);
    current.key.detectedCentsValid = true;
    applyTarget(current.key.targetMidi);
}

void KeyShiftModel::setTargetCents(float cents)
{
    const PublishOnReturn publish{*this};
    if (centsLocked())
        return;
    current.key.targetCents = roundedCents(cents);
    applyTarget(current.key.targetMidi);
}

void KeyShiftModel::setSetToKeyCentsEnabled(bool on)
{
    const PublishOnReturn publish{*this};
    auto& k = current.key;
    k.setToKeyCentsEnabled = on;
    // Turning cents on syncs the target cents to the detected cents, so an unchanged target still
    // gives shift 0 through the equality check in shiftHzForTarget.
    if (on && k.detectedCentsValid)
        k.targetCents = roundHalfEven(k.detectedCents);
    applyTarget(k.targetMidi);
}

void KeyShiftModel::setMidiNoteRangeMode(int mode)
{
    const PublishOnReturn publish{*this};
    current.key.midiNoteRangeMode =
        std::clamp(mode, static_cast<int>(SetToKeyOctave), static_cast<int>(FullRange));
}

//==============================================================================
void KeyShiftModel::applyCustomKnobTarget(int note, bool recentre)
{
    const PublishOnReturn publish{*this};
    if (!current.knobMap.customKnobMode)
        return;

    auto& k = current.key;
    if (recentre)
    {
        k.customCentreMidi = note;
        // Recentring puts the whole target shift into the base and sets the knob to 0. If frozen,
        // the anchor moves with it so the line passes through the new target.
        const float base = shiftHzForTarget(note);
        k.customBaseShiftHz = base;
        setShiftHz(0.0f);
        if (k.customKeyFrozen)
        {
            k.freezeAnchorTargetMidi = note;
            k.freezeAnchorShiftHz = base;
        }
        return;
    }

    const auto move = moveToTarget(note);
    // Without recentring, the move keeps the centre and clamps the knob part into the custom
    // range.
    k.customBaseShiftHz = move.customBaseShiftHz;
    setShiftHz(move.knobHz);
}

KeyShiftModel::TargetMove KeyShiftModel::moveToTarget(const KeyModelState& state, int note)
{
    TargetMove move;
    const auto& k = state.key;
    const auto& m = state.knobMap;
    if (!m.customKnobMode)
    {
        move.knobHz = std::clamp(shiftHzForTarget(state, note), -maxShiftHz, maxShiftHz);
        return move;
    }

    const int centre = k.customCentreMidi;
    float targetShift = 0.0f;
    float centreShift = 0.0f;
    if (k.customKeyFrozen)
    {
        // Frozen: targets move along a straight Hz-per-semitone line through the anchor.
        const int anchor = k.freezeAnchorTargetMidi;
        const float anchorShift = k.freezeAnchorShiftHz;
        const float slope = k.freezeSemitoneHz;
        // Example: anchor 60 at 100 Hz with slope 15 gives note 62 a shift of 130 and centre 60 a
        // shift of 100, so the knob wants 30.
        targetShift = static_cast<float>(note - anchor) * slope + anchorShift;
        centreShift = static_cast<float>(centre - anchor) * slope + anchorShift;
    }
    else
    {
        targetShift = shiftHzForTarget(state, note);
        centreShift = shiftHzForTarget(state, centre);
    }

    // The knob takes what fits its range; the base absorbs the rest.
    float knob = targetShift - centreShift;
    const float lo = m.customMinHz;
    // Example: range -200..200, target shift 500 and centre shift 0 give knob 200 and base 300.
    // The effective shift, 500, still reaches the target.
    knob = knob < lo ? lo : std::min(knob, m.customMaxHz);
    move.custom = true;
    move.customBaseShiftHz = targetShift - knob;
    move.knobHz = knob;
    return move;
}

void KeyShiftModel::reapplyCustomKnobTarget()
{
    const PublishOnReturn publish{*this};
    if (current.knobMap.customKnobMode)
        applyCustomKnobTarget(current.key.targetMidi, false);
}

void KeyShiftModel::setCustomKeyFrozen(bool on)
{
    const PublishOnReturn publish{*this};
    auto& k = current.key;
    if (!current.knobMap.customKnobMode)
    {
        k.customKeyFrozen = false;
        return;
    }
    if (on)
    {
        const int target = k.targetMidi;
        // The anchor is the shift heard now, so freezing does not change the sound. The slope is
        // floored at 0.01 so the line never goes flat.
        const float anchorShift = getEffectiveShiftHz();
        k.freezeAnchorTargetMidi = target;
        k.freezeAnchorShiftHz = anchorShift;
        k.freezeSemitoneHz = std::max(tarvix::semitoneWidthHz(target), 0.01f);
        k.customKeyFrozen = true;
        k.customCentreMidi = target;
        // The base takes the whole effective shift and the knob goes to 0, so base plus knob is
        // unchanged.
        k.customBaseShiftHz = anchorShift;
        setShiftHz(0.0f);
    }
    else
    {
        k.customKeyFrozen = false;
        // Unfreezing goes back to real note frequencies around the current centre.
        applyCustomKnobTarget(k.targetMidi, false);
    }
}

void KeyShiftModel::setCustomKnobMode(bool on)
{
    const PublishOnReturn publish{*this};
    auto& k = current.key;
    if (current.knobMap.customKnobMode == on)
        return;

    if (on)
    {
        // The knob is read before the mode flips. Setting it to knob - base keeps the effective
        // shift: a knob of 300 with a base of 100 becomes 200, within the custom range.
        const float knob = getKnobHz();
        current.knobMap.customKnobMode = true;
        // The mapping is pushed before the shift is written, so the parameter converts the new Hz
        // with the new mode's mapping.
        pushKnobMapSettings();
        const int target = k.targetMidi;
        k.customCentreMidi = target;
        const float base = shiftHzForTarget(target);
        k.customBaseShiftHz = base;
        setShiftHz(knob - base);
    }
    else
    {
        // The effective shift is read while still in Custom mode, then written straight to the
        // knob once the base is cleared, so the sound stays.
        const float effective = getEffectiveShiftHz();
        k.customBaseShiftHz = 0.0f;
        k.customKeyFrozen = false;
        current.knobMap.customKnobMode = false;
        pushKnobMapSettings();
        setShiftHz(effective);
    }
    // This pushes the mapping again and places the same Hz at its new normalised position.
    refreshKnobMapping();
}

//==============================================================================
void KeyShiftModel::setCustomMinHz(float hz)
{
    const PublishOnReturn publish{*this};
    current.knobMap.customMinHz = tarvix::limitCustomMinHz(hz);
    // Writing the knob again clamps it into the new range.
    if (current.knobMap.customKnobMode)
        setShiftHz(getKnobHz());
    refreshKnobMapping();
}

void KeyShiftModel::setCustomMaxHz(float hz)
{
    const PublishOnReturn publish{*this};
    current.knobMap.customMaxHz = tarvix::limitCustomMaxHz(hz);
    if (current.knobMap.customKnobMode)
        setShiftHz(getKnobHz());
    refreshKnobMapping();
}

void KeyShiftModel::setCustomNegCurveAmount(float amount)
{
    const PublishOnReturn publish{*this};
    current.knobMap.customNegCurveAmount = tarvix::limitCurveAmount(amount);
    refreshKnobMapping();
}

void KeyShiftModel::setCustomPosCurveAmount(float amount)
{
    const PublishOnReturn publish{*this};
    current.knobMap.customPosCurveAmount = tarvix::limitCurveAmount(amount);
    refreshKnobMapping();
}

void KeyShiftModel::setOriginalFineNegHz(float hz)
{
    const PublishOnReturn publish{*this};
    current.knobMap.originalFineNegHz = tarvix::limitFineZoneHz(hz);
    refreshKnobMapping();
}

void KeyShiftModel::setOriginalFinePosHz(float hz)
{
    const PublishOnReturn publish{*this};
    current.knobMap.originalFinePosHz = tarvix::limitFineZoneHz(hz);
    refreshKnobMapping();
}

void KeyShiftModel::takePlayedKnobMap(const KnobMapSettings& played)
{
    // MotionRec plays the range, the curves and the fine zones; the mode stays the user's.
    const bool mode = current.knobMap.customKnobMode;
    // The played mapping replaces everything except the mode.
    current.knobMap = played;
    current.knobMap.customKnobMode = mode;
    pushKnobMapSettings();
}

void KeyShiftModel::pushKnobMapSettings()
{
    // knobMap is shared with the parameter, and store writes one whole mapping for readers on any
    // thread.
    knobMap->store(current.knobMap);
}

void KeyShiftModel::refreshKnobMapping()
{
    const PublishOnReturn publish{*this};
    pushKnobMapSettings();
    // Same Hz, new position: the host sees the normalised value move, the sound does not change.
    parameters.refreshShiftPosition();
}

void KeyShiftModel::setPitchRatioMode(bool on)
{
    const PublishOnReturn publish{*this};
    // Only the flag changes; the signal path sees it through the published audio state.
    current.key.pitchRatioMode = on;
}

void KeyShiftModel::restore(const KeyModelState& state)
{
    const PublishOnReturn publish{*this};
    // No rule runs and the shift parameter is not touched; the parameter's owner restores it
    // afterwards.
    current = state;
    pushKnobMapSettings();
}

//==============================================================================
bool KeyShiftModel::applyDetectionResult(const DetectedKey& key)
{
    const PublishOnReturn publish{*this};
    const float hz = key.hz;
    // Written as !(hz > 1) so that NaN is rejected as well.
    if (!(hz > 1.0f))
        return false;

    // The key is placed in the octave C3..B3 whatever octave the result lies in.
    auto& k = current.key;
    k.detectedHz = hz;
    // 48 plus the pitch class places the key in C3..B3 whatever octave hz came from.
    const int note = 48 + pitchClass(hzToMidi(hz));
    k.detectedMidi = note;
    k.targetMidi = note;
    // Missing cents become 0 but are marked valid, so later cents rules treat the key as exactly
    // in tune.
    k.detectedCents = key.centsValid ? key.cents : 0.0f;
    k.detectedCentsValid = true;
    if (k.setToKeyCentsEnabled && !centsLocked())
        k.targetCents = roundHalfEven(k.detectedCents);

    setConfidenceKeys(key);

    const bool centsOn = k.setToKeyCentsEnabled;
    k.customCentreMidi = note;
    k.customBaseShiftHz = centsOn ? shiftHzForTarget(note) : 0.0f;
    // With cents off the target equals the system key, so the shift is 0. With cents on and
    // locked, the target cents may differ, and the resulting shift goes to the base in Custom mode
    // or to the knob in Original mode.
    setShiftHz(!current.knobMap.customKnobMode && centsOn ? shiftHzForTarget(note) : 0.0f);
    return true;
}

void KeyShiftModel::setConfidenceKeys(const DetectedKey& keys)
{
    const PublishOnReturn publish{*this};
    auto& shown = current.key.confidenceKeys;
    // The count is kept within 0..3, and the newly shown candidates select the first one.
    shown.count = std::clamp(keys.count, 0, DetectedKey::maxCandidates);
    shown.pitchClass = keys.pitchClass;
    shown.confidence = keys.confidence;
    current.key.selectedConfidenceKey = 0;
}

bool KeyShiftModel::selectConfidenceKey(int index)
{
    const PublishOnReturn publish{*this};
    auto& k = current.key;
    if (index < 0 || index >= k.confidenceKeys.count || index > 2)
        return false;
    const int pc = k.confidenceKeys.pitchClass[static_cast<size_t>(index)];
    if (pc < 0)
        return false;

    // The candidate is placed in C3..B3 like a detection; pc % 12 keeps any pitch class within one
    // octave.
    const int note = 48 + pc % 12;
    k.detectedMidi = note;
    k.detectedHz = noteToHz(note);
    k.targetMidi = note;
    k.selectedConfidenceKey = std::min(index, 2);
    if (k.detectedCentsValid)
    {
        if (k.setToKeyCentsEnabled && !centsLocked())
            k.targetCents = roundHalfEven(k.detectedCents);
    }
    else
    {
        k.detectedCentsValid = false;
    }
    k.customCentreMidi = note;
    // The base and the knob are both zeroed, so the effective shift becomes 0 whatever the cents
    // say.
    k.customBaseShiftHz = 0.0f;
    setShiftHz(0.0f);
    return true;
}

} // namespace tarvix
