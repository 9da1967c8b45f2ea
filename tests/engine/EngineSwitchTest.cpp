#include "engine/TarvixAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <thread>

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
    const int from = static_cast<int>(output.size());
    run(1); // with audio running, the audio thread makes the jump at its next block
    EXPECT_TRUE(processor.isPitchEngineActive());
    EXPECT_EQ(processor.getLatencySamples(), 5760);
    run(19);
    EXPECT_LT(peakAbs(output.data() + from, 20 * blockSize), 1e-4f) << "old audio came back after the jump";
}

namespace
{
// Counts on which threads the processor told its host that the latency changed.
struct LatencyReports : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (!details.latencyChanged)
            return;
        if (juce::Thread::getCurrentThreadId() == audioThread.load())
            fromAudioThread.fetch_add(1);
        else
            fromOtherThreads.fetch_add(1);
    }

    std::atomic<juce::Thread::ThreadID> audioThread{};
    std::atomic<int> fromAudioThread{0};
    std::atomic<int> fromOtherThreads{0};
};
} // namespace

TEST(EngineSwitchThreads, RestoresRacingTheAudioThreadLeaveTheLatencyToIt)
{
    // JUCE keeps the latency in a plain int, and a host may hear of a change from whichever
    // thread sets it. A restore that switches engines asks; the audio thread alone answers.
    // Under `make tsan` this test also shows that nothing else races.
    std::array<juce::MemoryBlock, 2> states;
    for (size_t k = 0; k < states.size(); ++k)
    {
        TarvixAudioProcessor source;
        source.getKeyModel().setPitchRatioMode(k == 1);
        source.getStateInformation(states[k]);
    }

    TarvixAudioProcessor processor;
    processor.prepareToPlay(sampleRate, blockSize);
    LatencyReports reports;
    processor.addListener(&reports);

    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            reports.audioThread.store(juce::Thread::getCurrentThreadId());
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            const auto sine = makeSine(1000.0, sampleRate, blockSize, 0.5f);
            while (running.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom(ch, 0, sine.data(), blockSize);
                processor.processBlock(buffer, midi);
            }
        });
    while (reports.audioThread.load() == juce::Thread::ThreadID{})
        std::this_thread::yield();

    constexpr int restores = 300;
    for (int i = 0; i < restores; ++i)
    {
        const auto& state = states[static_cast<size_t>(i % 2)];
        processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        std::this_thread::yield();
    }
    running.store(false);
    audio.join();
    processor.removeListener(&reports);

    EXPECT_EQ(reports.fromOtherThreads.load(), 0) << "latency changes reported off the audio thread";
    EXPECT_GT(reports.fromAudioThread.load(), 0);

    // The last restore holds once the next block has run.
    juce::AudioBuffer<float> buffer(2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    EXPECT_TRUE(processor.isPitchEngineActive());
    EXPECT_EQ(processor.getLatencySamples(), 5760);
}
