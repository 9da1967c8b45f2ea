#pragma once

#include "detect/DetectJobStatus.h"
#include "detect/DetectionKinds.h"
#include "detect/DetectionSettings.h"
#include "detect/KeyDetectResult.h"
#include "model/DetectedKey.h"
#include "model/PublishedValue.h"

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
    // Edits a copy of the settings and applies it in one step: the job's thread and a save on
    // another thread see all of a change or none of it.
    template <typename Change>
    void changeSettings(Change&& change)
    {
        auto s = settings();
        change(s);
        applySettings(s);
    }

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
    // The running job, read once, as the editor shows it.
    DetectJobStatus status() const noexcept
    {
        return {detectListening.load(), detectRunning.load(), detectResultReady.load(), detectProgress.load()};
    }
    bool isRunning() const noexcept { return detectRunning.load(); }
    bool isFromHold() const noexcept { return detectFromHold.load(); }
    bool isStopRequested() const noexcept { return detectStopRequested.load(); }
    // The length the running (or last) job listens for, after clamping.
    double jobLengthSeconds() const noexcept { return detectLengthSeconds.load(); }
    // How much audio the last job's final analysis covered; 0 when it ended without one.
    double analysedSeconds() const noexcept { return detectAnalysedSeconds.load(); }

    // Limits of a job's length in seconds.
    static constexpr double shortestJobSeconds = 0.2;
    static constexpr double longestJobSeconds = 120.0;

private:
    double nowMs() const;
    double tempoBpm() const;

    KeyDetector& detector;
    Clock clock;
    std::function<double()> tempoSource;

    // Written on the message thread, read whole by the job's thread and by saves on any thread.
    PublishedValue<DetectionSettings> settingsValue;

    // The running job: set by the message thread when it starts, by the job's thread as it runs.
    std::atomic<bool> detectRunning{false};
    std::atomic<bool> detectFromHold{false};
    std::atomic<bool> detectListening{false};
    std::atomic<bool> detectStopRequested{false};
    std::atomic<float> detectProgress{0.0f};
    std::atomic<double> detectStartMs{0.0};
    std::atomic<double> detectLengthSeconds{2.5};
    std::atomic<double> detectAnalysedSeconds{0.0};

    // The result hand-over: the fields first, then the ready flag (see publish).
    std::atomic<bool> detectResultReady{false};
    std::atomic<float> detectResultHz{0.0f};
    std::atomic<float> detectResultCents{0.0f};
    std::atomic<bool> detectResultCentsValid{false};
    std::atomic<int> detectResultCount{0};
    std::array<std::atomic<int>, DetectedKey::maxCandidates> detectResultKeyPitchClass{{-1, -1, -1}};
    std::array<std::atomic<float>, DetectedKey::maxCandidates> detectResultKeyConfidence{{0.0f, 0.0f, 0.0f}};

    std::unique_ptr<KeyDetectThread> thread;
};

} // namespace tarvix
