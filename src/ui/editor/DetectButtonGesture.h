#pragma once

// The Detect button's press, hold and latch, apart from any component: a click starts a job of
// the configured length, a hold listens for as long as it is held (and makes that the new
// length), the right button latches a hold so it outlives the left button until the next press,
// and a job that heard no key says so for a moment. The editor feeds it the presses, its timer
// ticks and what the detection job is doing, and carries out what each call answers.
#include "detect/DetectJobStatus.h"

namespace tarvix
{

class DetectButtonGesture
{
public:
    static constexpr double holdThresholdSeconds = 0.25;
    static constexpr double firstPreviewSeconds = 0.35;
    static constexpr double previewIntervalSeconds = 0.28;
    // A job that heard no key (silence, noise) says so on the button for this long.
    static constexpr double noKeyNoticeMs = 2500.0;

    enum class PressAction
    {
        EndLatchedHold, // this press ends a latched hold: release it
        StopListening,  // a job is listening: ask it to stop
        Ignore,         // a job is busy or awaited
        BeginHold       // a new press; the button's look starts afresh
    };
    struct Press
    {
        PressAction action;
        bool endsNoKeyNotice = false; // the notice was showing and goes now
    };
    Press press(double nowMs, DetectJobStatus job);

    // The right button: true when this latched a hold that was not latched yet.
    bool latch();

    enum class ReleaseAction
    {
        None,             // nothing was pressed
        ResetForBusyJob,  // a job already runs or waits to be taken: only the button's look resets
        StartFromHold,    // a hold: start a job over what was held
        StartWithSettings // a click: start a job of the configured length
    };
    struct Release
    {
        ReleaseAction action;
        double heldSeconds = 0.0;
    };
    Release release(double nowMs, DetectJobStatus job);
    // After StartFromHold or StartWithSettings: whether the job started.
    void jobStarted(bool started);

    // A timer tick while pressed.
    struct HoldTick
    {
        double heldSeconds = 0.0;
        bool showsHoldText = false; // "Detecting Ns", with the latch mark when latched
        int shownSeconds = 0;
        bool previewDue = false; // time for a new confidence preview
    };
    HoldTick holdTick(double nowMs, bool showConfidenceKeys);

    // A timer tick while a job is awaited or running; `applied` says whether its result was
    // just taken into the key model.
    enum class JobTick
    {
        Waiting,
        Applied,        // the result is in: the button resets
        EndedWithoutKey // the job ended with nothing usable: the button says so
    };
    JobTick jobTick(double nowMs, bool applied, DetectJobStatus job);

    // A timer tick otherwise: true when the no-key notice has just run out.
    bool noticeTick(double nowMs);

    // A confidence preview that finishes after the hold ended is stale (the processor drops
    // those that finish once a job runs).
    bool acceptsPreview() const noexcept { return pressed; }

    bool isPressed() const noexcept { return pressed; }
    bool isLatched() const noexcept { return latched; }
    // A hold has ended and its job has not been taken yet: the strip keeps the hold's keys.
    bool isHeldLong() const noexcept { return heldLong; }
    bool isAwaitingJob() const noexcept { return awaiting; }
    bool showsNoKeyNotice() const noexcept { return noKeyNoticeEndMs > 0.0; }
    // The press, the hold and an awaited job all keep the confidence strip as it is.
    bool holdsConfidenceStrip() const noexcept { return pressed || heldLong; }

private:
    double heldSeconds(double nowMs) const { return (nowMs - pressTimeMs) / 1000.0; }

    bool pressed = false, latched = false, heldLong = false, awaiting = false;
    double pressTimeMs = 0.0;
    double lastPreviewSeconds = -1.0;
    double noKeyNoticeEndMs = 0.0; // while the button says a job found no key; 0 when it does not
};

} // namespace tarvix
