/*
 * Holds the state of one Detect button gesture and answers each event with an action for
 * DetectBinding to carry out: press, latch, release, jobStarted, and the periodic holdTick,
 * jobTick and noticeTick. pressed and latched track the button. awaiting runs from a started job
 * until jobTick sees it applied or ended. noKeyNoticeEndMs is the notice deadline, 0 when none
 * shows.
 */
#include "ui/editor/DetectButtonGesture.h"

#include <algorithm>

namespace tarvix
{

DetectButtonGesture::Press DetectButtonGesture::press(double nowMs, DetectJobStatus job)
{
    // A press during a latched hold ends it, and this is checked before any job state.
    if (pressed && latched)
        return {PressAction::EndLatchedHold};
    if (job.listening)
        return {PressAction::StopListening};
    if (job.busy() || awaiting)
        return {PressAction::Ignore};

    const bool endsNotice = showsNoKeyNotice();
    noKeyNoticeEndMs = 0.0;
    pressed = true;
    latched = false;
    heldLong = false;
    pressTimeMs = nowMs;
    lastPreviewSeconds = -1.0;
    return {PressAction::BeginHold, endsNotice};
}

bool DetectButtonGesture::latch()
{
    if (!pressed || latched)
        return false;
    latched = true;
    return true;
}

DetectButtonGesture::Release DetectButtonGesture::release(double nowMs, DetectJobStatus job)
{
    if (!pressed)
        return {ReleaseAction::None};
    pressed = false;
    latched = false;
    // The latch is dropped before measuring; a busy job wins over the hold's length.
    const double held = heldSeconds(nowMs);
    if (job.busy())
    {
        noKeyNoticeEndMs = 0.0;
        return {ReleaseAction::ResetForBusyJob, held};
    }
    if (held >= holdThresholdSeconds)
    {
        heldLong = true;
        return {ReleaseAction::StartFromHold, held};
    }
    return {ReleaseAction::StartWithSettings, held};
}

void DetectButtonGesture::jobStarted(bool started)
{
    if (started)
    {
        awaiting = true;
        return;
    }
    heldLong = false;
    noKeyNoticeEndMs = 0.0;
}

DetectButtonGesture::HoldTick DetectButtonGesture::holdTick(double nowMs, bool showConfidenceKeys)
{
    HoldTick tick;
    tick.heldSeconds = heldSeconds(nowMs);
    tick.showsHoldText = latched || tick.heldSeconds >= holdThresholdSeconds;
    tick.shownSeconds = std::max(0, static_cast<int>(tick.heldSeconds));
    // lastPreviewSeconds is reset to -1 on each press, so each hold has its own preview schedule.
    if (showConfidenceKeys && tick.heldSeconds >= firstPreviewSeconds
        && tick.heldSeconds - lastPreviewSeconds >= previewIntervalSeconds)
    {
        lastPreviewSeconds = tick.heldSeconds;
        tick.previewDue = true;
    }
    return tick;
}

DetectButtonGesture::JobTick DetectButtonGesture::jobTick(double nowMs, bool applied, DetectJobStatus job)
{
    if (applied)
    {
        awaiting = false;
        heldLong = false;
        noKeyNoticeEndMs = 0.0;
        return JobTick::Applied;
    }
    if (!job.busy())
    {
        awaiting = false;
        heldLong = false;
        // A job that ended without a result starts the notice; noticeTick clears it once the clock
        // passes this deadline.
        noKeyNoticeEndMs = nowMs + noKeyNoticeMs;
        return JobTick::EndedWithoutKey;
    }
    return JobTick::Waiting;
}

bool DetectButtonGesture::noticeTick(double nowMs)
{
    if (noKeyNoticeEndMs > 0.0 && nowMs >= noKeyNoticeEndMs)
    {
        noKeyNoticeEndMs = 0.0;
        return true;
    }
    return false;
}

} // namespace tarvix
