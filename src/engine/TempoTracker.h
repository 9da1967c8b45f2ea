#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace tarvix
{

// Estimates the tempo of the input when there is no host to tell it (the standalone app).
// Runs on the audio thread once per block; the estimate is read from any thread.
class TempoTracker
{
public:
    void reset() noexcept;
    void process(const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate) noexcept;

    double getSmoothedBpm() const noexcept { return smoothedBpm.load(); }
    double getDisplayBpm() const noexcept { return displayBpm.load(); }

private:
    std::atomic<double> smoothedBpm{120.0};
    std::atomic<double> displayBpm{120.0};
};

} // namespace tarvix
