#include "engine/TarvixAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarvix::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
constexpr int fadeOutSamples = 2640; // 55 ms at 48 kHz
constexpr int fadeInSamples = 3120;  // 65 ms

float smoothstep(float g)
{
    g = std::clamp(g, 0.0f, 1.0f);
    return (3.0f - 2.0f * g) * g * g;
}

// Drives the processor with a steady 1 kHz sine and keeps everything it puts out.
struct SwitchFixture : ::testing::Test
{
    TarvixAudioProcessor processor;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;
    std::vector<float> input = makeSine(1000.0, sampleRate, 48000 * 4, 0.5f);
    std::vector<float> output;
    std::vector<int> latencyPerBlock;
    int position = 0;

    void SetUp() override
    {
        // Reserved up front so that recording the output never allocates inside a measured run.
        output.reserve(input.size());
        latencyPerBlock.reserve(input.size() / blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
    }

    void run(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom(ch, 0, input.data() + position, blockSize);
            processor.processBlock(buffer, midi);
            output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
            latencyPerBlock.push_back(processor.getLatencySamples());
            position += blockSize;
        }
    }

    // Envelope of the 1 kHz output: largest magnitude over one period ending at i.
    float envelope(int i) const
    {
        float m = 0.0f;
        for (int k = std::max(0, i - 47); k <= i; ++k)
            m = std::max(m, std::abs(output[static_cast<size_t>(k)]));
        return m;
    }
};
} // namespace

TEST_F(SwitchFixture, PrepareJumpsToTheRequestedEngineWithoutFade)
{
    EXPECT_EQ(processor.getLatencySamples(), 38) << "shifter latency at 48 kHz";
    processor.getKeyModel().setPitchRatioMode(true);
    processor.prepareToPlay(sampleRate, blockSize);
    EXPECT_TRUE(processor.isPitchEngineActive());
    EXPECT_EQ(processor.getEngineFadeState(), TarvixAudioProcessor::EngineFadeState::Idle);
    EXPECT_EQ(processor.getLatencySamples(), 5760) << "one analysis window";
}

TEST_F(SwitchFixture, SwitchFadesOutSwapsAtSilenceAndFadesIn)
{
    // Start in Pitchshifters mode at ratio 1 and switch to the shifter, whose short latency lets
    // the fade-in be seen.
    processor.getKeyModel().setPitchRatioMode(true);
    processor.prepareToPlay(sampleRate, blockSize);
    run(40);
    const int switchAt = static_cast<int>(output.size());
    const float level = envelope(switchAt - 1);
    ASSERT_GT(level, 0.4f);

    processor.getKeyModel().setPitchRatioMode(false);
    run(30);

    // Fade-out: smoothstep down to silence over 55 ms, the rest of that block silent.
    for (float fraction : {0.25f, 0.5f, 0.75f})
    {
        const int i = switchAt + static_cast<int>(fraction * fadeOutSamples);
        EXPECT_NEAR(envelope(i) / level, smoothstep(1.0f - fraction + 48.0f / fadeOutSamples), 0.06f)
            << "fade-out at " << fraction;
    }
    const int silentFrom = switchAt + fadeOutSamples - 1;
    const int swapBlockEnd = (silentFrom / blockSize + 1) * blockSize;
    for (int i = silentFrom + 2; i < swapBlockEnd; ++i)
        ASSERT_EQ(output[static_cast<size_t>(i)], 0.0f) << "sample " << i - switchAt << " after the switch";
    EXPECT_GT(std::abs(output[static_cast<size_t>(silentFrom - 200)]), 0.0f);

    // Latency follows the swap: spectral until the swap block, the shifter's from it on.
    const int swapBlock = silentFrom / blockSize;
    EXPECT_EQ(latencyPerBlock[static_cast<size_t>(swapBlock - 1)], 5760);
    EXPECT_EQ(latencyPerBlock[static_cast<size_t>(swapBlock)], 38);
    EXPECT_FALSE(processor.isPitchEngineActive());

    // Fade-in of the shifter from the next block over 65 ms.
    const float shifterLevel = envelope(static_cast<int>(output.size()) - 1);
    for (float fraction : {0.25f, 0.5f, 0.75f})
    {
        const int i = swapBlockEnd + static_cast<int>(fraction * fadeInSamples);
        EXPECT_NEAR(envelope(i) / shifterLevel, smoothstep(fraction), 0.06f) << "fade-in at " << fraction;
    }
    EXPECT_NEAR(envelope(swapBlockEnd + fadeInSamples + 48) / shifterLevel, 1.0f, 0.03f);
    EXPECT_EQ(processor.getEngineFadeState(), TarvixAudioProcessor::EngineFadeState::Idle);
}

TEST_F(SwitchFixture, SwitchingToPitchModeChangesTheLatencyAndBringsTheSpectralEngineIn)
{
    run(20);
    processor.getKeyModel().setPitchRatioMode(true);
    run(60);
    EXPECT_TRUE(processor.isPitchEngineActive());
    EXPECT_EQ(latencyPerBlock.front(), 38);
    EXPECT_EQ(latencyPerBlock.back(), 5760);
    // The swap block ends in silence; the spectral engine then delivers the sine (ratio 1).
    const int n = 9600;
    const float* last = output.data() + output.size() - n;
    EXPECT_NEAR(peakFrequencyHz(last, n, sampleRate, 100.0, 5000.0), 1000.0, 2.0);
    EXPECT_NEAR(envelope(static_cast<int>(output.size()) - 1), 0.5f, 0.03f);
}

TEST_F(SwitchFixture, TwoTogglesInsideOneFadeOutDipAndRecoverWithoutSwap)
{
    run(20);
    const int switchAt = static_cast<int>(output.size());
    const float level = envelope(switchAt - 1);
    processor.getKeyModel().setPitchRatioMode(true);
    run(1);
    processor.getKeyModel().setPitchRatioMode(false);
    run(30);

    EXPECT_FALSE(processor.isPitchEngineActive());
    for (int latency : latencyPerBlock)
        ASSERT_EQ(latency, 38) << "no swap, no latency change";
    const int silentFrom = switchAt + fadeOutSamples - 1;
    EXPECT_EQ(output[static_cast<size_t>(silentFrom + 2)], 0.0f);
    EXPECT_EQ(output[static_cast<size_t>((silentFrom / blockSize + 1) * blockSize - 1)], 0.0f);
    EXPECT_NEAR(envelope(static_cast<int>(output.size()) - 1) / level, 1.0f, 0.03f) << "recovers";
    EXPECT_EQ(processor.getEngineFadeState(), TarvixAudioProcessor::EngineFadeState::Idle);
}

TEST_F(SwitchFixture, ProcessBlockDoesNotAllocateInEitherModeOrAcrossTheSwitch)
{
    processor.getShiftParameter()->setValueNotifyingHost(processor.getShiftParameter()->convertTo0to1(150.0f));
    for (bool pitchMode : {false, true})
    {
        processor.getKeyModel().setPitchRatioMode(pitchMode);
        processor.prepareToPlay(sampleRate, blockSize);
        run(2);
        AllocationCounter counter;
        run(30);
        processor.getKeyModel().setPitchRatioMode(!pitchMode);
        run(30);
        EXPECT_EQ(counter.count(), 0u) << (pitchMode ? "Pitchshifters mode" : "shifter mode");
    }
}

TEST_F(SwitchFixture, RestoredModeJumpDoesNotReplayStaleAudio)
{
    // Run the spectral engine on a loud sine, keep that state, and leave it by a faded switch:
    // the idle engine still holds the sine.
    processor.getKeyModel().setPitchRatioMode(true);
    processor.prepareToPlay(sampleRate, blockSize);
    run(40);
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    processor.getKeyModel().setPitchRatioMode(false);
    run(20);
    ASSERT_FALSE(processor.isPitchEngineActive());

    // Silence from here on; restoring the state jumps back to the spectral engine.
    std::fill(input.begin() + position, input.end(), 0.0f);
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_TRUE(processor.isPitchEngineActive());
    EXPECT_EQ(processor.getLatencySamples(), 5760);
    const int from = static_cast<int>(output.size());
    run(20);
    EXPECT_LT(peakAbs(output.data() + from, 20 * blockSize), 1e-4f) << "old audio came back after the jump";
}
