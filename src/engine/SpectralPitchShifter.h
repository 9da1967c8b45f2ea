#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvix
{

// Spectral pitch shifter for "Pitchshifters mode": moves every partial by a ratio, with a
// latency of one analysis window.
class SpectralPitchShifter
{
public:
    SpectralPitchShifter(double sampleRate = 44100.0, double ratio = 1.0, int numChannels = 2,
                         int blockSize = 512);
    ~SpectralPitchShifter();

    // Not for the audio thread: allocates everything process() touches.
    void prepare(double sampleRate, int maxBlockSize, int numChannels);
    void reset() noexcept;
    // In place; leaves the buffer unchanged when not prepared.
    void process(juce::AudioBuffer<float>& buffer) noexcept;

    // Stores the ratio (0.25..4) and applies it when prepared.
    void setTransposeRatio(double ratio) noexcept;
    double getTransposeRatio() const noexcept { return transposeRatio; }
    bool isPrepared() const noexcept { return prepared; }
    int getLatencySamples() const noexcept { return latencySamples; }

private:
    double sampleRate = 44100.0;
    double transposeRatio = 1.0;
    int numChannels = 2;
    int blockSize = 512;
    int latencySamples = 5292;
    bool prepared = false;
};

} // namespace tarvix
