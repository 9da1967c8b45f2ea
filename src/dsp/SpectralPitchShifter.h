#pragma once

#include "dsp/SpectralCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tarvix
{

// Spectral pitch shifter for "Pitchshifters mode": moves every partial by a ratio (0.25..4)
// while keeping the duration, with a latency of one analysis window (0.12 s). A thin wrapper
// around SpectralCore that adapts the processor's blocks and channel counts.
class SpectralPitchShifter
{
public:
    SpectralPitchShifter(double sampleRate = 44100.0, double ratio = 1.0, int numChannels = 2,
                         int blockSize = 512);
    ~SpectralPitchShifter();

    // Not for the audio thread: allocates everything process() touches.
    void prepare(double sampleRate, int maxBlockSize, int numChannels);
    void reset() noexcept;
    // In place; leaves the buffer unchanged when not prepared. Allocates only when a block is
    // longer than the prepared maximum.
    void process(juce::AudioBuffer<float>& buffer) noexcept;

    // Stores the ratio (0.25..4) and applies it when prepared.
    void setTransposeRatio(double ratio) noexcept;
    double getTransposeRatio() const noexcept { return transposeRatio; }
    bool isPrepared() const noexcept { return prepared; }
    int getLatencySamples() const noexcept { return latencySamples; }

    // Window length B, hop H and transform size N for a sample rate.
    static int windowLengthFor(double sampleRate) noexcept;
    static int hopSizeFor(double sampleRate) noexcept;
    const SpectralCore& getCore() const noexcept { return core; }

private:
    void refreshChannelPointers() noexcept;

    SpectralCore core;
    juce::AudioBuffer<float> inputBuffer;
    juce::AudioBuffer<float> outputBuffer;
    std::vector<const float*> inputChannels;
    std::vector<float*> outputChannels;
    double sampleRate = 44100.0;
    double transposeRatio = 1.0;
    int numChannels = 2;
    int maxBlockSize = 512;
    int latencySamples = 0;
    bool prepared = false;
};

} // namespace tarvix
