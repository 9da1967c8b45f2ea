#pragma once

#include "model/AudioShiftState.h"
#include "model/DetectedKey.h"
#include "model/FreqShiftNormMap.h"
#include "model/KeyModelParameters.h"
#include "model/KeyModelState.h"
#include "model/KeyState.h"
#include "model/PublishedValue.h"

#include <cstdint>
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
// The state is a plain value the message thread owns and changes through the commands below
// (MusicalStateController is the way to them). Each command publishes the state it leaves, once,
// for the other threads: the whole state (a host saving off the message thread, the audio thread's
// MIDI rule) and the part the signal path reads every block. The audio thread hands its own
// changes (MIDI notes, MotionRec playback) over through takeAudioChange.
class KeyShiftModel
{
public:
    explicit KeyShiftModel(KeyModelParameters& parameters);

    KeyShiftModel(const KeyShiftModel&) = delete;
    KeyShiftModel& operator=(const KeyShiftModel&) = delete;

    //==============================================================================
    // Queries (message thread)
    const KeyModelState& state() const noexcept { return current; }
    KeyState keyState() const { return current.key; }
    KnobMapSettings knobMapSettings() const { return current.knobMap; }
    float getKnobHz() const;
    float getEffectiveShiftHz() const;
    float shiftHzForTarget(int note) const { return shiftHzForTarget(current, note); }
    float getSystemKeyHz() const { return systemKeyHz(current.key); }
    float getPitchRatio() const;
    float semitoneWidthHz(int note) const;

    // Queries (any thread, the audio thread included; no lock): the state as the last command
    // left it.
    KeyModelState readState() const noexcept { return publishedState.read(); }
    // The part the signal path works from.
    AudioShiftState readAudioShiftState() const noexcept { return publishedAudioState.read(); }

    //==============================================================================
    // Commands (message thread)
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
    void setMidiNoteRangeMode(int mode);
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
    void setPitchRatioMode(bool on);
    // Takes a key change the audio thread made. The audio thread has already set the shift
    // parameter and the shared knob map; the model takes the target, the base and the mapping.
    void takeAudioChange(const AudioKeyChange& change);
    // Takes a finished detection: the key placed in C3..B3, its cents and the candidates. False
    // (and nothing changes) when nothing was heard.
    bool applyDetectionResult(const DetectedKey& key);
    // False (and nothing changes) when there is no such candidate.
    bool selectConfidenceKey(int index);
    // Shows new candidates (the preview while Detect is held) without moving any key.
    void setConfidenceKeys(const DetectedKey& keys);
    // Takes a restored state as it is, without applying any rule; the shift parameter is
    // restored by its owner, after this, through the mapping restored here.
    void restore(const KeyModelState& state);

    //==============================================================================
    // The rules, worked out on a given state without changing anything (any thread: the audio
    // thread applies a MIDI note's shift at once on the published state and sends the rest here
    // through takeAudioChange).
    // Where a MIDI note puts the target under the note range mode, from the target in force.
    static int targetForMidiNote(const KeyModelState& state, int note, int currentTarget);
    // What moving the target to `note` does to the knob and, in Custom mode, to the base.
    struct TargetMove
    {
        float knobHz = 0.0f;
        bool custom = false;
        float customBaseShiftHz = 0.0f;
    };
    static TargetMove moveToTarget(const KeyModelState& state, int note);
    static float shiftHzForTarget(const KeyModelState& state, int note);
    // The system key's fundamental with its cents when they count.
    static float systemKeyHz(const KeyState& key);

    // The mapping shared with the shift parameter's range; the owner builds the parameter on it.
    std::shared_ptr<FreqShiftNormMap> getKnobMap() const { return knobMap; }

private:
    // Publishes the state once the outermost command returns, however it returns: a command that
    // runs others publishes only what it leaves in the end.
    class PublishOnReturn
    {
    public:
        explicit PublishOnReturn(KeyShiftModel& m) : model(m) { ++model.commandDepth; }
        ~PublishOnReturn()
        {
            if (--model.commandDepth == 0)
                model.publish();
        }
        PublishOnReturn(const PublishOnReturn&) = delete;
        PublishOnReturn& operator=(const PublishOnReturn&) = delete;

    private:
        KeyShiftModel& model;
    };
    AudioShiftState audioShiftState() const noexcept;
    void publish() noexcept;
    void applyTarget(int note);
    bool centsLocked() const;
    void takePlayedKnobMap(const KnobMapSettings& played);
    void pushKnobMapSettings();

    KeyShiftModel::TargetMove moveToTarget(int note) const { return moveToTarget(current, note); }

    KeyModelParameters& parameters;
    std::shared_ptr<FreqShiftNormMap> knobMap = std::make_shared<FreqShiftNormMap>();
    KeyModelState current;
    // The last change from the audio thread (AudioKeyChange::sequence) the model has taken.
    std::uint32_t audioChangesTaken = 0;
    int commandDepth = 0;
    PublishedValue<KeyModelState> publishedState;
    PublishedValue<AudioShiftState> publishedAudioState;
};

} // namespace tarvix
