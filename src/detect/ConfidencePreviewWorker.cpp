/*
 * Runs one background thread that grows the detector's capture ring and analyses recent audio for
 * previews, one task per loop pass. Callers fill pending slots under the mutex and wake the
 * thread. run takes a ring preparation before any preview, keeps only the newest preview request,
 * and stores its result for takeResult. idleEvent is reset whenever work is queued and signalled
 * when the loop finds nothing, which waitUntilIdle relies on.
 */
#include "detect/ConfidencePreviewWorker.h"

#include <algorithm>

namespace tarvix
{

ConfidencePreviewWorker::ConfidencePreviewWorker(KeyDetector& source)
    : juce::Thread("TarvixKeyPreview"), detector(source)
{
    // Starts signalled, so waitUntilIdle returns at once before any work is queued.
    idleEvent.signal();
}

ConfidencePreviewWorker::~ConfidencePreviewWorker()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Dropping the waiting request keeps the exiting thread from starting another analysis.
        pending.reset();
    }
    signalThreadShouldExit();
    notify();
    // An analysis in flight cannot be interrupted; it ends within a few hundred milliseconds.
    stopThread(4000);
}

void ConfidencePreviewWorker::prepareCapture(double seconds)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Repeated calls keep the largest size asked for: 30 then 120 prepares 120.
        pendingCaptureSeconds = std::max(seconds, pendingCaptureSeconds.value_or(0.0));
        idleEvent.reset();
    }
    if (!isThreadRunning())
        startThread(juce::Thread::Priority::normal);
    notify();
}

void ConfidencePreviewWorker::request(double seconds, bool keyFromBass, DetectMaterial material,
                                      DetectBand band)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        pending = Request{seconds, keyFromBass, material, band};
        idleEvent.reset();
    }
    if (!isThreadRunning())
        startThread(juce::Thread::Priority::low);
    notify();
}

std::optional<KeyDetectResult> ConfidencePreviewWorker::takeResult()
{
    const std::lock_guard<std::mutex> guard(lock);
    auto result = finished;
    finished.reset();
    return result;
}

bool ConfidencePreviewWorker::isBusy() const
{
    const std::lock_guard<std::mutex> guard(lock);
    return analysing || pending.has_value() || pendingCaptureSeconds.has_value();
}

bool ConfidencePreviewWorker::waitUntilIdle(int timeoutMs)
{
    return idleEvent.wait(timeoutMs);
}

void ConfidencePreviewWorker::run()
{
    while (!threadShouldExit())
    {
        std::optional<double> captureSeconds;
        std::optional<Request> next;
        {
            const std::lock_guard<std::mutex> guard(lock);
            captureSeconds = pendingCaptureSeconds;
            pendingCaptureSeconds.reset();
            // A ring preparation runs alone, and a waiting preview stays queued for a later pass,
            // after the ring has grown.
            if (!captureSeconds)
            {
                next = pending;
                pending.reset();
            }
            analysing = captureSeconds.has_value() || next.has_value();
            // Signalled only under the lock, so a request made after this point resets the event
            // again.
            if (!analysing)
                idleEvent.signal();
        }
        if (captureSeconds)
        {
            detector.prepareCapture(*captureSeconds);
            continue;
        }
        if (!next)
        {
            // Sleeps until prepareCapture, request or the destructor calls notify.
            wait(-1);
            continue;
        }

        KeyDetectResult result;
        // When no audio can be copied, the default result is stored.
        if (detector.copyRecentAudio(next->seconds, samples))
            result = analyser.analyse(samples.data(), static_cast<int>(samples.size()), detector.getSampleRate(),
                                      next->keyFromBass, next->material, next->band);

        const std::lock_guard<std::mutex> guard(lock);
        finished = result;
        analysing = false;
    }
    // Releases any waitUntilIdle caller once the thread ends.
    const std::lock_guard<std::mutex> guard(lock);
    analysing = false;
    idleEvent.signal();
}

} // namespace tarvix
