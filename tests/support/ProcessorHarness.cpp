/*
 * Provides the host side of processor tests. TestPlayHead builds each position report from atomics
 * it reads on every call. prepareLikeAHost sets a matching mono or stereo layout before the rate,
 * the block size and prepareToPlay. render feeds one signal through the processor block by block
 * and collects each output channel. render sizes its buffers from the processor's output channel
 * count, so the layout has to be set first.
 */
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace tarvix::test
{

juce::Optional<juce::AudioPlayHead::PositionInfo> TestPlayHead::getPosition() const
{
    PositionInfo info;
    // Tempo is set only when positive, so a bpm of 0 or less leaves the report without a tempo.
    if (bpm.load() > 0.0)
        info.setBpm(bpm.load());
    // Position and the playing flag go together: turning reportsPosition off also leaves isPlaying
    // unset.
    if (reportsPosition.load())
    {
        info.setPpqPosition(ppq.load());
        info.setIsPlaying(true);
    }
    if (hasLoop.load())
    {
        info.setIsLooping(true);
        info.setLoopPoints(LoopPoints{loopStart.load(), loopEnd.load()});
    }
    return info;
}

void prepareLikeAHost(TarvixAudioProcessor& processor, double sampleRate, int blockSize, int numChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    // Any channel count other than 1 gets stereo.
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    EXPECT_TRUE(processor.setBusesLayout(layout));
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
}

Channels render(TarvixAudioProcessor& processor, const std::vector<float>& input, int blockSize, bool bypassed,
                const std::function<void(int)>& beforeBlock)
{
    const int nc = processor.getTotalNumOutputChannels();
    const int total = static_cast<int>(input.size());
    Channels out(static_cast<size_t>(nc), std::vector<float>(static_cast<size_t>(total)));
    juce::AudioBuffer<float> buffer(nc, blockSize);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < total; pos += blockSize)
    {
        // The last block may be short: 1000 samples in blocks of 256 run as 256, 256, 256 and 232.
        const int len = std::min(blockSize, total - pos);
        if (beforeBlock)
            beforeBlock(pos);
        // Reallocation is avoided, so shrinking to a short last block reuses the storage made for
        // blockSize. Content is not kept, but the copy below overwrites every channel.
        buffer.setSize(nc, len, false, false, true);
        for (int j = 0; j < nc; ++j)
            buffer.copyFrom(j, 0, input.data() + pos, len);
        if (bypassed)
            processor.processBlockBypassed(buffer, midi);
        else
            processor.processBlock(buffer, midi);
        for (int j = 0; j < nc; ++j)
            std::copy(buffer.getReadPointer(j), buffer.getReadPointer(j) + len,
                      out[static_cast<size_t>(j)].begin() + pos);
    }
    return out;
}

} // namespace tarvix::test
