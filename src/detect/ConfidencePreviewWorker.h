#pragma once

#include "detect/KeyAnalyser.h"
#include "detect/KeyDetector.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <optional>
#include <vector>

namespace tarvix
{

// The Detect button's work that is too slow for the message thread: growing the capture ring to
// two minutes when the button goes down (tens of megabytes to allocate and clear), and the
// confidence-key previews while it is held, each an analysis of up to two minutes of audio. Both
// run here, in order, with an analyser of its own; the editor picks the results up when ready.
class ConfidencePreviewWorker : private juce::Thread
{
public:
    explicit ConfidencePreviewWorker(KeyDetector& source);
    ~ConfidencePreviewWorker() override;

    // Makes the capture ring hold at least `seconds` of input (KeyDetector::prepareCapture), before
    // any preview asked for later. Never blocks.
    void prepareCapture(double seconds);

    // Asks for an analysis of the last `seconds` of captured input. A request made while an
    // analysis runs waits for it and replaces any earlier waiting request. Never blocks.
    void request(double seconds, bool keyFromBass, DetectMaterial material, DetectBand band);

    // The newest finished result, handed out once.
    std::optional<KeyDetectResult> takeResult();

    // True while a request or a ring preparation waits or runs.
    bool isBusy() const;

    // Blocks until nothing waits or runs, or the time-out passes; for callers that must have the
    // result now (tests). Returns false on time-out.
    bool waitUntilIdle(int timeoutMs);

private:
    struct Request
    {
        double seconds = 0.0;
        bool keyFromBass = true;
        DetectMaterial material = DetectMaterial::Auto;
        DetectBand band = DetectBand::Full;
    };

    void run() override;

    KeyDetector& detector;
    KeyAnalyser analyser;
    std::vector<float> samples;

    mutable std::mutex lock;
    std::optional<double> pendingCaptureSeconds;
    std::optional<Request> pending;
    std::optional<KeyDetectResult> finished;
    bool analysing = false;
    juce::WaitableEvent idleEvent{true};

    JUCE_DECLARE_NON_COPYABLE(ConfidencePreviewWorker)
};

} // namespace tarvix
