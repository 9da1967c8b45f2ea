#pragma once

#include "detect/AnalysisStop.h"
#include "detect/DetectionKinds.h"
#include "detect/KeyDetectResult.h"
#include "detect/KeyAnalyser.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvix
{

// Keeps the most recent input (first channel) in a ring that the audio thread writes and the
// detection thread reads, and runs the key analysis on copies of it.
//
// The audio thread writes without locks and readers copy without locks; a copy may therefore mix
// in a block that is being written while it runs, which the analysis tolerates. Growing the ring
// swaps in a new one and frees the old one only once no writer or reader still uses it, so a
// Detect press during playback never pulls the memory from under the audio thread.
class KeyDetector
{
public:
    KeyDetector();
    ~KeyDetector();

    void setSampleRate(double newSampleRate) noexcept { sampleRate.store(newSampleRate); }
    double getSampleRate() const noexcept { return sampleRate.load(); }

    // Message thread: makes room for round(clamp(seconds, 3, 120) * sample rate) samples (at least
    // 16384). A large enough ring is kept as it is; a new one starts silent.
    void prepareCapture(double seconds);

    // Audio thread: appends samples, wrapping around the ring. Never allocates or locks.
    void writeCapture(const float* samples, int numSamples) noexcept;

    // The last `seconds` (at most the ring's length) oldest first; false if the ring is empty or
    // less than 0.2 s was captured since it was allocated. Where less than asked was captured
    // the copy holds the ring's silence or older audio.
    bool copyRecentAudio(double seconds, std::vector<float>& out) const;

    KeyDetectResult analyseRecentAudio(double seconds, bool keyFromBass, DetectMaterial material, DetectBand band);

    // Makes a running analysis (and any started before clearAnalysisStop) end within one frame
    // with an invalid result, so its thread can be stopped without waiting minutes or killing it.
    void requestAnalysisStop() noexcept { analysisStop.request(); }
    void clearAnalysisStop() noexcept { analysisStop.clear(); }
    AnalysisStop& getAnalysisStop() noexcept { return analysisStop; }

    int getCaptureCapacity() const noexcept;
    std::int64_t getCapturedCount() const noexcept;

    PitchEstimator& getPitchEstimator() noexcept { return analyser.getPitchEstimator(); }

    static constexpr int minimumCaptureSamples = 16384;

private:
    struct CaptureRing
    {
        explicit CaptureRing(size_t size) : samples(size, 0.0f) {}
        std::vector<float> samples;
        std::atomic<int> writePos{0};
        std::atomic<std::int64_t> writtenCount{0};
    };

    // Counts the threads inside the ring while alive, so a replaced ring is freed only when unused.
    class RingUse
    {
    public:
        explicit RingUse(const KeyDetector& d) noexcept : detector(d)
        {
            detector.ringUsers.fetch_add(1);
            ring = detector.captureRing.load();
        }
        ~RingUse() { detector.ringUsers.fetch_sub(1); }
        RingUse(const RingUse&) = delete;
        RingUse& operator=(const RingUse&) = delete;
        CaptureRing* get() const noexcept { return ring; }

    private:
        const KeyDetector& detector;
        CaptureRing* ring = nullptr;
    };

    std::atomic<double> sampleRate{44100.0};
    std::atomic<CaptureRing*> captureRing{nullptr};
    mutable std::atomic<int> ringUsers{0};
    std::mutex reallocationMutex; // message-thread callers only; the audio thread never takes it

    AnalysisStop analysisStop;
    KeyAnalyser analyser;
    std::vector<float> analysisSamples; // reused between analyses
};

} // namespace tarvix
