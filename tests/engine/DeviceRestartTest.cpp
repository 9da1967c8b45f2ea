// The whole processor through what a host does around a device restart: a new preparation at
// another block size (the state of the engines and the model persists), blocks larger than it
// announced, shift jumps and engine switches, with full-scale input. No NaN or infinity may come
// out, and nothing far above full scale.
#include "engine/TarvixAudioProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/MeasuredFloor.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace tarvix::test;

namespace
{
// +24 dBFS: nothing a shift of a full-scale input gives comes near it. Each test also bounds the
// peak it measured.
const float loudnessLimit = std::pow(10.0f, 24.0f / 20.0f);

class DeviceRestart : public ::testing::TestWithParam<double>
{
protected:
    // A full-scale square (74-sample period) on every channel, continuing across calls.
    void run(int numBlocks, int blockSize)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            juce::AudioBuffer<float> buffer(channels, blockSize);
            for (int i = 0; i < blockSize; ++i, ++position)
                for (int ch = 0; ch < channels; ++ch)
                    buffer.setSample(ch, i, (position / 37) % 2 == 0 ? 1.0f : -1.0f);
            juce::MidiBuffer midi;
            proc.processBlock(buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
            {
                ASSERT_TRUE(allFinite(buffer.getReadPointer(ch), blockSize)) << "block " << blocks;
                peak = std::max(peak, peakAbs(buffer.getReadPointer(ch), blockSize));
            }
            ++blocks;
        }
    }

    void setShift(float hz)
    {
        auto* param = proc.getShiftParameter();
        static_cast<juce::AudioProcessorParameter*>(param)->setValueNotifyingHost(param->convertTo0to1(hz));
    }

    TarvixAudioProcessor proc;
    const int channels = 1;
    long long position = 0;
    int blocks = 0;
    float peak = 0.0f;
};
} // namespace

// The soak's first finding: mid-way through a downward glide the device restarts at 64-sample
// blocks, and the shift goes up.
TEST_P(DeviceRestart, RestartDuringADownwardGlideStaysBounded)
{
    const double sr = GetParam();
    prepareLikeAHost(proc, sr, 512, channels);
    setShift(-3000.0f);
    run(static_cast<int>(0.135 * sr / 512), 512);
    ASSERT_GT(proc.getFrequencyShifter().getCurrentCutoffHz(), 1000.0);

    proc.releaseResources();
    prepareLikeAHost(proc, sr, 64, channels);
    setShift(220.0f);
    run(static_cast<int>(1.5 * sr / 64), 64);
    run(8, 1000); // larger than announced
    EXPECT_LT(peak, loudnessLimit) << "loudest sample " << peak;
    EXPECT_LT(peak, 4.0f) << "a shifted full-scale square stays near full scale";
}

// The same for the spectral engine: restarts at every block size while it shifts by the
// extreme ratios and jumps between them.
TEST_P(DeviceRestart, SpectralEngineThroughRestartsAndRatioJumpsStaysBounded)
{
    const double sr = GetParam();
    prepareLikeAHost(proc, sr, 512, channels);
    proc.getKeyModel().setSystemKeyMidi(57);
    proc.getKeyModel().setPitchRatioMode(true);
    run(static_cast<int>(0.2 * sr / 512), 512); // the faded switch
    ASSERT_TRUE(proc.isPitchEngineActive());

    for (const int blockSize : {64, 1024, 128, 256, 64})
    {
        proc.releaseResources();
        prepareLikeAHost(proc, sr, blockSize, channels);
        for (const float hz : {5000.0f, -200.0f, 1211.21f, -5000.0f})
        {
            setShift(hz);
            run(static_cast<int>(0.2 * sr / blockSize), blockSize);
            run(1, blockSize * 3); // larger than announced
        }
    }
    // Measured: 2.25, 2.29 and 2.88 at 44.1, 48 and 96 kHz (the shifted harmonics of a square
    // add up to more than its own peak); a quarter above the loudest of them is a change.
    expectValueAtMost("loudest sample through spectral restarts at " + std::to_string(static_cast<int>(sr)) + " Hz",
                      peak, 3.6, "full scale");
}

INSTANTIATE_TEST_SUITE_P(Rates, DeviceRestart, ::testing::Values(44100.0, 48000.0, 96000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });
