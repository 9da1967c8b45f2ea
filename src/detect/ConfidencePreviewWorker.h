#pragma once

#include "detect/KeyAnalyser.h"
#include "detect/KeyDetector.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <optional>
#include <vector>

namespace tarvix
{

// Analyses the recent input for the confidence keys shown while the Detect button is held. A
// preview of a long hold analyses up to two minutes of audio, far too long for the message thread,
// so it runs here with an analyser of its own and the editor picks the result up when it is ready.
class ConfidencePreviewWorker : private juce::Thread
{
public:
    explicit ConfidencePreviewWorker(const KeyDetector& source);
    ~ConfidencePreviewWorker() override;

    // Asks for an analysis of the last `seconds` of captured input. A request made while an
    // analysis runs waits for it and replaces any earlier waiting request. Never blocks.
    void request(double seconds, bool keyFromBass, DetectMaterial material, DetectBand band);

    // The newest finished result, handed out once.
    std::optional<KeyDetectResult> takeResult();

    // True while a request waits or runs.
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

    const KeyDetector& detector;
    KeyAnalyser analyser;
    std::vector<float> samples;

    mutable std::mutex lock;
    std::optional<Request> pending;
    std::optional<KeyDetectResult> finished;
    bool analysing = false;
    juce::WaitableEvent idleEvent{true};

    JUCE_DECLARE_NON_COPYABLE(ConfidencePreviewWorker)
};

} // namespace tarvix
