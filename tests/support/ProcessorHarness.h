#pragma once

#include "engine/TarvixAudioProcessor.h"

#include <atomic>
#include <functional>
#include <vector>

// Driving a whole processor the way a host does: a transport to report, preparing with a layout,
// and rendering a signal block by block.
namespace tarvix::test
{

// A host's transport. Tempo, position and loop points can each be left out; every field may be
// changed while the audio thread reads it.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    std::atomic<double> bpm{120.0}; // 0 or less: the host reports no tempo
    std::atomic<double> ppq{0.0};
    std::atomic<bool> reportsPosition{true};
    std::atomic<bool> hasLoop{false};
    std::atomic<double> loopStart{0.0};
    std::atomic<double> loopEnd{0.0};

    juce::Optional<PositionInfo> getPosition() const override;
};

// Layout (mono or stereo in and out), rate and block size, then prepareToPlay.
void prepareLikeAHost(TarvixAudioProcessor& processor, double sampleRate, int blockSize, int numChannels = 2);

using Channels = std::vector<std::vector<float>>;

// Runs `input` (the same signal on every channel) through processBlock (or processBlockBypassed)
// in blocks; `beforeBlock` runs before each block with its start sample.
Channels render(TarvixAudioProcessor& processor, const std::vector<float>& input, int blockSize,
                bool bypassed = false, const std::function<void(int)>& beforeBlock = {});

} // namespace tarvix::test
