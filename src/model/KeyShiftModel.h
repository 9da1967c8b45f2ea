#pragma once

#include "model/AudioShiftState.h"
#include "model/DetectedKey.h"
#include "model/FreqShiftNormMap.h"
#include "model/KeyModelParameters.h"
#include "model/KeyState.h"
#include "model/PublishedValue.h"

#include <array>
#include <atomic>
#include <memory>

namespace tarvix
{

// How a MIDI note moves the Set to Key target.
enum MidiNoteRangeMode
{
    SetToKeyOctave = 0, // the note's pitch class, in the target's current octave
    FullRange = 1       // the note itself
};

// The musical state of Tarvix and every rule that turns it into a shift: the system key (the key
// the material is in), the Set to Key target and their cents, key steps, the custom knob placement
// with its freeze, and the knob mapping. All of it ends in the one automatable number, the shift
// parameter, which the model writes through KeyModelParameters.
//
// The message thread changes the state (MusicalStateController is the way to it); the audio
// thread reads the published AudioShiftState and hands its own changes (MIDI notes, MotionRec
// playback) over through takeAudioChange. The settings are still atomics because the editor reads
// them directly; keyStateVersion counts the changes the editor has to redraw for.
class KeyShiftModel
{
public:
    explicit KeyShiftModel(KeyModelParameters& parameters);

    KeyShiftModel(const KeyShiftModel&) = delete;
    KeyShiftModel& operator=(const KeyShiftModel&) = delete;

    //==============================================================================
    // Queries (any thread)
    // The key state as one value.
    KeyState keyState() const;
    float getKnobHz() const;
    float getEffectiveShiftHz() const;
    float shiftHzForTarget(int note) const;
    float getSystemKeyHz() const;
    float getPitchRatio() const;
    float semitoneWidthHz(int note) const;

    //==============================================================================
    // Commands (message thread unless noted)
    void setShiftHz(float hz);
    // A drag on a control that moves the shift: the host sees one gesture from begin to end.
    void beginShiftGesture();
    void endShiftGesture();
    void setTargetMidi(int note, bool apply, bool recentre);
    void stepTargetKey(int direction);
    void pressKeyStep(int direction);
    void resetTargetToSystemKey();
    void setSystemKeyMidi(int note);
    void setDetectedCents(float cents);
    void setTargetCents(float cents);
    void setSetToKeyCentsEnabled(bool on);
    void applyCustomKnobTarget(int note, bool recentre);
    void reapplyCustomKnobTarget();
    void setCustomKeyFrozen(bool on);
    void setCustomKnobMode(bool on);
    void setCustomMinHz(float hz);
    void setCustomMaxHz(float hz);
    void setCustomNegCurveAmount(float amount);
    void setCustomPosCurveAmount(float amount);
    void setOriginalFineNegHz(float hz);
    void setOriginalFinePosHz(float hz);
    void refreshKnobMapping();
    void pushKnobMapSettings();
    // The mapping the model's settings describe now (what pushKnobMapSettings hands the knob map).
    KnobMapSettings knobMapSettings() const;
    // MotionRec playback: the played range, curves and fine zones as they are, without moving the
    // shift parameter's position (the knob lane carries the shift).
    void takePlayedKnobMap(const KnobMapSettings& played);
    void setPitchRatioMode(bool on);

    // Where a MIDI note puts the target under the note range mode, from the target in force.
    int targetForMidiNote(int note, int currentTarget) const;
    // What moving the target to `note` does to the knob and, in Custom mode, to the base, worked
    // out without changing anything (any thread: the audio thread applies a MIDI note's shift at
    // once and sends the rest here through takeAudioChange).
    struct TargetMove
    {
        float knobHz = 0.0f;
        bool custom = false;
        float customBaseShiftHz = 0.0f;
    };
    TargetMove moveToTarget(int note) const;
    // Takes a key change the audio thread made (message thread). The audio thread has already
    // set the shift parameter and the shared knob map; the model takes the target, the base and
    // the mapping.
    void takeAudioChange(const AudioKeyChange& change);
    // Takes a finished detection: the key placed in C3..B3, its cents and the candidates. False
    // (and nothing changes) when nothing was heard.
    bool applyDetectionResult(const DetectedKey& key);
    void selectConfidenceKey(int index);
    // Shows new candidates (the preview while Detect is held) without moving any key.
    void setConfidenceKeys(const DetectedKey& keys);

    // The state the signal path works from, as last published (any thread, the audio thread
    // included; no lock). Every command publishes it once it is done.
    AudioShiftState readAudioShiftState() const noexcept { return publishedAudioState.read(); }
    // Publishes the state after it was changed behind the commands' back (a restore).
    void publishAudioShiftState() noexcept;

    // The mapping shared with the shift parameter's range; the owner builds the parameter on it.
    std::shared_ptr<FreqShiftNormMap> getKnobMap() const { return knobMap; }

    //==============================================================================
    // The state, under the names it is saved with.
    std::atomic<float> detectedHz{0.0f};
    std::atomic<int> detectedMidi{60};
    std::atomic<float> detectedCents{0.0f};
    std::atomic<bool> detectedCentsValid{false};
    std::atomic<int> targetMidi{60};
    std::atomic<float> targetCents{0.0f};
    std::atomic<bool> setToKeyCentsEnabled{true};
    std::atomic<int> midiNoteRangeMode{SetToKeyOctave};
    std::atomic<bool> customKnobMode{false};
    std::atomic<bool> customKeyFrozen{false};
    std::atomic<float> customBaseShiftHz{0.0f};
    std::atomic<int> customCentreMidi{60};
    std::atomic<int> freezeAnchorTargetMidi{60};
    std::atomic<float> freezeAnchorShiftHz{0.0f};
    std::atomic<float> freezeSemitoneHz{7.0f};
    std::atomic<float> customMinHz{-20.0f};
    std::atomic<float> customMaxHz{20.0f};
    std::atomic<float> customNegCurveAmount{0.0f};
    std::atomic<float> customPosCurveAmount{0.0f};
    std::atomic<float> originalFineNegHz{250.0f};
    std::atomic<float> originalFinePosHz{250.0f};
    std::atomic<bool> pitchRatioMode{false};

    // Confidence keys of the last detection, best first (not saved).
    std::array<std::atomic<int>, DetectedKey::maxCandidates> confidenceKeyPitchClass{{-1, -1, -1}};
    std::array<std::atomic<float>, DetectedKey::maxCandidates> confidenceKeyConfidence{{0.0f, 0.0f, 0.0f}};
    std::atomic<int> confidenceKeyCount{0};
    std::atomic<int> selectedConfidenceKey{0};

    std::atomic<int> keyStateVersion{0};

private:
    // Publishes the audio state when a command returns, however it returns.
    struct PublishOnReturn
    {
        KeyShiftModel& model;
        ~PublishOnReturn() { model.publishAudioShiftState(); }
    };
    // The audio state the atomics describe now.
    AudioShiftState audioShiftState() const noexcept;
    void applyTarget(int note);
    bool centsLocked() const;

    KeyModelParameters& parameters;
    std::shared_ptr<FreqShiftNormMap> knobMap = std::make_shared<FreqShiftNormMap>();
    PublishedValue<AudioShiftState> publishedAudioState;
    std::atomic<std::uint32_t> audioChangesTaken{0};
};

} // namespace tarvix
