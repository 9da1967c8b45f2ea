#pragma once

#include "detect/DetectJobStatus.h"
#include "detect/DetectionKinds.h"
#include "detect/DetectionSettings.h"
#include "detect/KeyDetectResult.h"
#include "model/DetectedKey.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tarvix
{

class KeyDetector;
class KeyDetectThread;

// One key detection at a time: its settings (saved with the state), the listening length that
// follows the tempo, the flags and progress the editor polls, and the hand-over of the result.
//
// A job listens for its length (or until Auto finds two agreeing answers, or the user stops it),
// analyses the captured audio and publishes the result: the result fields first, then
// detectResultReady, then the end of the job, so whoever sees the flag can rely on the fields.
// The message thread starts and stops jobs; the job's own thread runs them. Time comes from an
// injectable clock, so the listening loop can be driven step by step without a thread.
class DetectionJob
{
public:
    // Milliseconds on a steady clock.
    using Clock = std::function<double()>;

    // How runJob waits between listening polls and learns that it must give up.
    class Runner
    {
    public:
        virtual ~Runner() = default;
        virtual bool shouldExit() const = 0;
        // Waits up to ms, or less when requestDetectStop wakes it.
        virtual void waitMs(int ms) = 0;
    };

    // An empty clock means the wall clock. The detector must outlive the job.
    explicit DetectionJob(KeyDetector& detector, Clock clock = {});
    ~DetectionJob();

    DetectionJob(const DetectionJob&) = delete;
    DetectionJob& operator=(const DetectionJob&) = delete;

    // The tempo the bar and beat lengths follow; 120 BPM until set. Set once before use.
    void setTempoSource(std::function<double()> bpm);
    // Replaces the clock (an empty one means the wall clock). Only while no job runs.
    void setClock(Clock newClock);

    //==============================================================================
    // Listening length (message thread)
    double getDetectionLengthSeconds() const;
    double getAutoMaxLengthSeconds() const;
    double getAutoMinLengthSeconds() const;
    void setDetectLengthBars(int bars);
    void setDetectLengthBeats(int beats);
    void setDetectLengthCustom(int hours, int minutes, int seconds);
    void setDetectLengthAuto();
    // The settings below as one value, and taking one (the length through the setters above).
    DetectionSettings settings() const;
    void applySettings(const DetectionSettings& settings);

    //==============================================================================
    // Jobs (message thread)
    bool startKeyDetection(double seconds, bool fromHold);
    bool startKeyDetectionWithSettings();
    // The held time becomes the custom length, in whole seconds.
    bool startKeyDetectionFromHold(double heldSeconds);
    bool requestDetectStop();
    float getDetectProgress() const;
    // The published result, once: empty when none waits.
    std::optional<DetectedKey> takeResult();
    // Tells the thread and its analysis to stop, wakes its wait and waits until it has ended
    // (within one analysis frame).
    void stopKeyDetectThread();
    // Waits up to timeoutMs for a started job to publish and its thread to end (tools that
    // detect without an editor); true when no job thread runs any more.
    bool waitForJobToEnd(int timeoutMs);

    //==============================================================================
    // The steps of a job. startKeyDetection runs them on the job's thread; tests run them with
    // their own Runner and clock.
    bool beginJob(double seconds, bool fromHold);
    void runJob(Runner& runner);
    void publish(const KeyDetectResult& result);

    // The hand-over form of a result: no candidates and 0 Hz when invalid, at most three.
    static DetectedKey toDetectedKey(const KeyDetectResult& result);

    //==============================================================================
    // Settings, under the names they are saved with.
    std::atomic<bool> keyFromBass{true};
    std::atomic<DetectMaterial> detectMaterialMode{DetectMaterial::SingleNote};
    std::atomic<DetectBand> detectBandMode{DetectBand::Octaves3And4};
    std::atomic<DetectLengthKind> detectLengthKind{DetectLengthKind::Bars};
    std::atomic<int> detectBars{2};
    std::atomic<int> detectBeats{4};
    std::atomic<int> detectCustomHours{0};
    std::atomic<int> detectCustomMinutes{0};
    std::atomic<int> detectCustomSeconds{2};

    // The running job's flags read together, as the editor shows them.
    DetectJobStatus status() const noexcept
    {
        return {detectListening.load(), detectRunning.load(), detectResultReady.load(), detectProgress.load()};
    }

    // The running job, as the editor shows it.
    std::atomic<bool> detectRunning{false};
    std::atomic<bool> detectFromHold{false};
    std::atomic<bool> detectListening{false};
    std::atomic<bool> detectStopRequested{false};
    std::atomic<float> detectProgress{0.0f};
    std::atomic<double> detectStartMs{0.0};
    std::atomic<double> detectLengthSeconds{2.5};
    std::atomic<double> detectAnalysedSeconds{0.0}; // length of the last job's final analysis

    // The result hand-over.
    std::atomic<bool> detectResultReady{false};
    std::atomic<float> detectResultHz{0.0f};
    std::atomic<float> detectResultCents{0.0f};
    std::atomic<bool> detectResultCentsValid{false};
    std::atomic<bool> detectResultPitchClassOnly{true};
    std::atomic<int> detectResultCount{0};
    std::array<std::atomic<int>, DetectedKey::maxCandidates> detectResultKeyPitchClass{{-1, -1, -1}};
    std::array<std::atomic<float>, DetectedKey::maxCandidates> detectResultKeyConfidence{{0.0f, 0.0f, 0.0f}};

    // Limits of a job's length in seconds.
    static constexpr double shortestJobSeconds = 0.2;
    static constexpr double longestJobSeconds = 120.0;

private:
    double nowMs() const;
    double tempoBpm() const;

    KeyDetector& detector;
    Clock clock;
    std::function<double()> tempoSource;
    std::unique_ptr<KeyDetectThread> thread;
};

} // namespace tarvix
