/*
 * Adapts host blocks to SpectralCore. process() copies the host buffer into preallocated input
 * buffers sized to the prepared channel count, runs the core through fixed arrays of channel
 * pointers, and copies the core's output back, zeroing host channels the core does not cover.
 * prepare() must run before process() does anything: it sizes the buffers, configures the core
 * from the sample rate and takes the latency from the core's window length.
 */
#include "dsp/SpectralPitchShifter.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{

// Same clamps as prepare() and setTransposeRatio(): a positive sample rate, at least one channel,
// blocks of at least 64 samples.
SpectralPitchShifter::SpectralPitchShifter(double sr, double ratio, int channels, int block)
    : sampleRate(std::max(sr, 1.0)), transposeRatio(std::clamp(ratio, 0.25, 4.0)),
      numChannels(std::max(channels, 1)), maxBlockSize(std::max(block, 64))
{
}

SpectralPitchShifter::~SpectralPitchShifter() = default;

// Sizes come from the single-precision sample rate, so that 44.1 kHz gives exactly 0.12 s = 5292
// samples rather than one less from the inexact product in double.
int SpectralPitchShifter::windowLengthFor(double sr) noexcept
{
    return static_cast<int>(static_cast<float>(std::max(sr, 1.0)) * 0.12f);
}

int SpectralPitchShifter::hopSizeFor(double sr) noexcept
{
    // At 44.1 kHz this gives 1323 samples, a quarter of the 5292-sample window.
    return static_cast<int>(static_cast<float>(std::max(sr, 1.0)) * 0.03f);
}

void SpectralPitchShifter::prepare(double sr, int maxBlock, int channels)
{
    sampleRate = std::max(sr, 1.0);
    maxBlockSize = std::max(maxBlock, 64);
    numChannels = std::max(channels, 1);

    inputBuffer.setSize(numChannels, maxBlockSize);
    outputBuffer.setSize(numChannels, maxBlockSize);
    inputBuffer.clear();
    outputBuffer.clear();
    inputChannels.assign(static_cast<size_t>(numChannels), nullptr);
    outputChannels.assign(static_cast<size_t>(numChannels), nullptr);
    // The pointer arrays must be refreshed after every buffer resize, since setSize may move the
    // channel data.
    refreshChannelPointers();

    core.configure(numChannels, windowLengthFor(sampleRate), hopSizeFor(sampleRate), sampleRate);
    core.setTransposeRatio(transposeRatio);
    core.reset();
    core.setTransposeRatio(transposeRatio);

    // The core's output is its input delayed by exactly one window length.
    latencySamples = core.getWindowLength();
    prepared = true;
}

void SpectralPitchShifter::refreshChannelPointers() noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        inputChannels[static_cast<size_t>(ch)] = inputBuffer.getReadPointer(ch);
        outputChannels[static_cast<size_t>(ch)] = outputBuffer.getWritePointer(ch);
    }
}

void SpectralPitchShifter::reset() noexcept
{
    core.reset();
}

void SpectralPitchShifter::setTransposeRatio(double ratio) noexcept
{
    transposeRatio = std::clamp(ratio, 0.25, 4.0);
    // Before prepare() the ratio is only stored; prepare() passes it to the core.
    if (prepared)
        core.setTransposeRatio(transposeRatio);
}

void SpectralPitchShifter::process(juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    const int bufferChannels = buffer.getNumChannels();
    if (!prepared || n <= 0 || bufferChannels <= 0)
        return;

    if (n > maxBlockSize)
    {
        // A host sent more than it announced: grow (the one allocation on the audio thread).
        maxBlockSize = n;
        // avoidReallocating is set, and the old contents are neither kept nor cleared, since every
        // block overwrites the first n samples.
        inputBuffer.setSize(numChannels, maxBlockSize, false, false, true);
        outputBuffer.setSize(numChannels, maxBlockSize, false, false, true);
        refreshChannelPointers();
    }

    // Host channels beyond the prepared count get silence; prepared channels the host lacks are
    // fed zeros.
    const int shared = std::min(bufferChannels, numChannels);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // Raw copies: the buffers' "cleared" flags must not decide what the core sees.
        float* dest = inputBuffer.getWritePointer(ch);
        if (ch < shared && !buffer.hasBeenCleared())
            juce::FloatVectorOperations::copy(dest, buffer.getReadPointer(ch), n);
        else
            juce::FloatVectorOperations::clear(dest, n);
    }

    // Input and output are separate buffers, which meets the core's no-alias rule.
    core.process(inputChannels.data(), outputChannels.data(), n);

    for (int ch = 0; ch < bufferChannels; ++ch)
    {
        if (ch < shared)
            juce::FloatVectorOperations::copy(buffer.getWritePointer(ch),
                                              outputChannels[static_cast<size_t>(ch)], n);
        else
            juce::FloatVectorOperations::clear(buffer.getWritePointer(ch), n);
    }
}

} // namespace tarvix
