#pragma once

#include "detect/DetectionJob.h"
#include "detect/DetectionSettings.h"
#include "model/DetectedKey.h"
#include "model/KeyShiftModel.h"
#include "model/KeyState.h"
#include "model/KnobMapSettings.h"
#include "model/ViewSettings.h"
#include "model/ViewState.h"

#include <vector>

namespace tarvix
{

// The message thread's one way to the musical state: the key state, the knob mapping, the
// detection settings and the view settings, read as plain values and changed through explicit
// commands. Each command applies the key model's rules once and then tells the listeners which
// aspects changed. What changes without a command (a MIDI note or MotionRec playback the model
// has taken, a restore, a host's key step) is announced by the processor through
// changedElsewhere. Message thread only; the audio thread reads the model's published snapshot.
class MusicalStateController
{
public:
    // What a change touched; listeners get them or-ed together.
    enum Aspect : unsigned
    {
        KeyAspect = 1u << 0,       // system key, target, cents, freeze, engine, candidates
        ShiftAspect = 1u << 1,     // the shift parameter's value
        KnobMapAspect = 1u << 2,   // the knob mapping (mode, range, curves, fine zones)
        DetectionAspect = 1u << 3, // the detection settings
        ViewAspect = 1u << 4,      // the view settings
        allAspects = (1u << 5) - 1
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void musicalStateChanged(unsigned aspects) = 0;
    };

    MusicalStateController(KeyShiftModel& model, DetectionJob& detection, ViewSettings& view);

    MusicalStateController(const MusicalStateController&) = delete;
    MusicalStateController& operator=(const MusicalStateController&) = delete;

    void addListener(Listener* listener);
    void removeListener(Listener* listener);

    //==============================================================================
    // The state as plain values.
    KeyState keyState() const { return model.keyState(); }
    KnobMapSettings knobMap() const { return model.knobMapSettings(); }
    float shiftHz() const { return model.getKnobHz(); }
    float effectiveShiftHz() const { return model.getEffectiveShiftHz(); }
    DetectionSettings detectionSettings() const { return detection.settings(); }
    ViewState viewState() const { return view.load(); }

    //==============================================================================
    // Commands.
    void setShift(float hz);
    void beginShiftGesture();
    void endShiftGesture();
    void setTarget(int note, bool apply, bool recentre);
    void stepKey(int direction);
    void resetTargetToSystemKey();
    void setSystemKey(int note);
    void setDetectedCents(float cents);
    void setTargetCents(float cents);
    void setCentsFollowKey(bool on);
    void setCustomKeyFrozen(bool on);
    void setPitchRatioMode(bool on);
    void setMidiNoteRangeMode(int mode);
    // Takes the mode, range, curves and fine zones through the model's setters (which keep each
    // in its range); only what differs from the mapping in force.
    void setKnobMap(const KnobMapSettings& map);
    bool applyDetectionResult(const DetectedKey& key);
    void showConfidenceKeys(const DetectedKey& keys);
    void selectConfidenceKey(int index);
    void setDetectionSettings(const DetectionSettings& settings);
    void setViewState(const ViewState& state);

    // A change made around the commands; tells the listeners.
    void changedElsewhere(unsigned aspects);

private:
    void notify(unsigned aspects);

    KeyShiftModel& model;
    DetectionJob& detection;
    ViewSettings& view;
    std::vector<Listener*> listeners;
};

} // namespace tarvix
