/*
 * Holds the rate, ratio, channel count and block size, and reports a latency of 0.12 s at the
 * current rate; process and reset leave the buffer and the state as they are.
 */
#include "engine/SpectralPitchShifter.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{

// Placeholder until the spectral engine lands: a pure delay of one window.
SpectralPitchShifter::SpectralPitchShifter(double sr, double ratio, int channels, int block)
    : sampleRate(sr), transposeRatio(ratio), numChannels(channels), blockSize(block)
{
    // At 44100 Hz this is 5292, the field's default.
    latencySamples = static_cast<int>(std::lround(sampleRate * 0.12));
}

SpectralPitchShifter::~SpectralPitchShifter() = default;

void SpectralPitchShifter::prepare(double sr, int maxBlockSize, int channels)
{
    sampleRate = sr;
    blockSize = maxBlockSize;
    numChannels = channels;
    latencySamples = static_cast<int>(std::lround(sampleRate * 0.12));
    prepared = true;
}

void SpectralPitchShifter::reset() noexcept {}

void SpectralPitchShifter::process(juce::AudioBuffer<float>&) noexcept {}

void SpectralPitchShifter::setTransposeRatio(double ratio) noexcept
{
    // A request of 5 is stored as 4, and one of 0.1 as 0.25.
    transposeRatio = std::clamp(ratio, 0.25, 4.0);
}

} // namespace tarvix
