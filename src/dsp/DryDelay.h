#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tarvix
{

// The dry signal delayed by the active engine's latency, so that bypass and its crossfade line
// up with the processed signal. Holds up to 0.35 s plus headroom per channel.
class DryDelay
{
public:
    // Not for the audio thread: allocates the lines and the output block.
    void prepare(double sampleRate, int maximumBlockSize, int numChannels);
    // Writes the block's first channels into the lines and reads them back delaySamples earlier
    // (clamped to what the lines hold) into getOutput(). A block longer than prepared grows the
    // output on the audio thread.
    void process(const juce::AudioBuffer<float>& input, int delaySamples);
    void reset() noexcept;

    const juce::AudioBuffer<float>& getOutput() const noexcept { return output; }
    int getMaximumDelaySamples() const noexcept { return lineLength - 2; }

private:
    std::vector<std::vector<float>> lines;
    juce::AudioBuffer<float> output;
    int writePos = 0;
    int lineLength = 0;
    int numLines = 0;
};

} // namespace tarvix
