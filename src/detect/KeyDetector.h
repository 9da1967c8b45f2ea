#pragma once

#include "detect/KeyDetectResult.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace tarvix
{

// Keeps the most recent input (first channel) in a ring that the audio thread writes and the
// detection thread reads, and runs the key analysis on copies of it.
class KeyDetector
{
public:
    void setSampleRate(double newSampleRate) noexcept { sampleRate = newSampleRate; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Message thread: (re)allocates the ring for the given length.
    void prepareCapture(double seconds);

    // Audio thread: appends samples, wrapping around the ring.
    void writeCapture(const float* samples, int numSamples) noexcept;

    // Copies the last `seconds` of captured audio (as far as captured) into `out`.
    bool copyRecentAudio(double seconds, std::vector<float>& out) const;

    KeyDetectResult analyseRecentAudio(double seconds, bool keyFromBass, int material, int band);

private:
    double sampleRate = 44100.0;
    std::vector<float> captureRing;
    std::atomic<int> captureWritePos{0};
    std::atomic<std::int64_t> captureWrittenCount{0};
};

} // namespace tarvix
