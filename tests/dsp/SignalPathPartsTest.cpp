// The signal path's small parts on their own: the latency-compensated dry delay, the bypass
// crossfade and the engine crossfader. Each is driven with a known signal and the output measured.
#include "dsp/BypassCrossfade.h"
#include "dsp/DryDelay.h"
#include "dsp/EngineCrossfader.h"

#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tarvix;
using namespace tarvix::test;

namespace
{
constexpr double rate = 48000.0;

// A click every `period` samples: easy to follow through a delay and easy to hear in a fade.
std::vector<float> pulseTrain(int numSamples, int period, int offset = 0)
{
    std::vector<float> x(static_cast<size_t>(numSamples), 0.0f);
    for (int i = offset; i < numSamples; i += period)
        x[static_cast<size_t>(i)] = 1.0f;
    return x;
}

// Runs a mono signal through `step` in blocks, returning the output.
template <typename Step>
std::vector<float> inBlocks(const std::vector<float>& input, int block, Step step)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(1, block);
    for (size_t pos = 0; pos < input.size(); pos += static_cast<size_t>(block))
    {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), input.size() - pos));
        buffer.setSize(1, n, false, false, true);
        buffer.copyFrom(0, 0, input.data() + pos, n);
        step(buffer);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
    }
    return out;
}

// The largest jump between neighbouring samples.
float largestStep(const std::vector<float>& x, size_t from = 0)
{
    float largest = 0.0f;
    for (size_t i = std::max<size_t>(from, 1); i < x.size(); ++i)
        largest = std::max(largest, std::abs(x[i] - x[i - 1]));
    return largest;
}
} // namespace

TEST(DryDelay, DelaysEveryPulseByExactlyTheLatency)
{
    struct Case
    {
        int delay, block;
    };
    // Blocks that divide the line and ones that do not, a delay of zero and the longest one.
    for (const auto& c : {Case{0, 512}, Case{35, 256}, Case{2048, 500}, Case{16796, 4096}, Case{99999, 333}})
    {
        DryDelay delay;
        delay.prepare(rate, c.block, 1);
        const int expected = std::min(c.delay, delay.getMaximumDelaySamples());
        const auto input = pulseTrain(static_cast<int>(rate), 997, 3);
        const auto out = inBlocks(input, c.block,
                                  [&](juce::AudioBuffer<float>& b)
                                  {
                                      delay.process(b, c.delay);
                                      b.copyFrom(0, 0, delay.getOutput(), 0, 0, b.getNumSamples());
                                  });
        for (size_t i = 0; i < out.size(); ++i)
        {
            const bool pulse = i >= static_cast<size_t>(expected) && input[i - static_cast<size_t>(expected)] == 1.0f;
            ASSERT_EQ(out[i], pulse ? 1.0f : 0.0f) << "delay " << c.delay << ", block " << c.block << ", sample " << i;
        }
    }
}

TEST(DryDelay, ResetForgetsThePast)
{
    DryDelay delay;
    delay.prepare(rate, 256, 2);
    juce::AudioBuffer<float> block(2, 256);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill(block.getWritePointer(ch), 1.0f, 256);
    delay.process(block, 100);
    delay.reset();
    block.clear();
    delay.process(block, 100);
    EXPECT_EQ(delay.getOutput().getMagnitude(0, 256), 0.0f);
}

TEST(BypassCrossfade, SwitchingBypassNeverClicks)
{
    // The same sine as wet and dry: an equal-power fade of correlated signals may swell, but it
    // must never jump.
    const auto sine = makeSine(440.0, rate, static_cast<int>(rate), 0.5f);
    const float sineStep = largestStep(sine);
    for (const bool towardsDry : {true, false})
    {
        BypassCrossfade bypass;
        bypass.prepare(rate);
        if (!towardsDry)
        {
            juce::AudioBuffer<float> warm(1, 48000), dry(1, 48000);
            bypass.process(warm, dry, 1, true);
            ASSERT_TRUE(bypass.isFullyBypassed());
        }
        juce::AudioBuffer<float> dry(1, 512);
        size_t pos = 0;
        const auto out = inBlocks(sine, 512,
                                  [&](juce::AudioBuffer<float>& b)
                                  {
                                      dry.copyFrom(0, 0, sine.data() + pos, b.getNumSamples());
                                      pos += static_cast<size_t>(b.getNumSamples());
                                      bypass.process(b, dry, 1, towardsDry);
                                  });
        EXPECT_LT(largestStep(out), sineStep * 1.5f) << (towardsDry ? "into" : "out of") << " bypass";
        EXPECT_EQ(bypass.isFullyBypassed(), towardsDry);
    }
}

TEST(BypassCrossfade, GlidesWithA45MillisecondTimeConstant)
{
    // Wet silent, dry at 1: the output is the dry gain sin(mix * pi / 2).
    BypassCrossfade bypass;
    bypass.prepare(rate);
    const int n = static_cast<int>(rate * 0.5);
    juce::AudioBuffer<float> wet(1, n), dry(1, n);
    wet.clear();
    juce::FloatVectorOperations::fill(dry.getWritePointer(0), 1.0f, n);
    bypass.process(wet, dry, 1, true);
    const auto at = [&](double seconds) { return wet.getSample(0, static_cast<int>(seconds * rate) - 1); };
    const auto expected = [](double seconds)
    { return static_cast<float>(std::sin((1.0 - std::exp(-seconds / 0.045)) * 1.5707963267948966)); };
    for (const double t : {0.01, 0.045, 0.1, 0.2})
        EXPECT_NEAR(at(t), expected(t), 2e-3f) << "after " << t << " s";
    EXPECT_TRUE(bypass.isFullyBypassed()) << "fully dry within 0.5 s";
    EXPECT_EQ(wet.getSample(0, n - 1), 1.0f);

    // Fully bypassed blocks that skip the engines keep the glide going the same way.
    BypassCrossfade skipped;
    skipped.prepare(rate);
    skipped.advanceFullyBypassed(static_cast<int>(0.045 * rate));
    EXPECT_NEAR(skipped.getMix(), 1.0 - std::exp(-1.0), 1e-3);
}

TEST(EngineCrossfader, FadesOutSwapsAtSilenceAndFadesInWithoutAClick)
{
    // A constant signal shows the gain curve itself.
    EngineCrossfader fader;
    fader.prepare(rate);
    const int block = 256;
    std::vector<float> out;
    int swapBlock = -1;
    juce::AudioBuffer<float> buffer(1, block);
    bool switchWanted = true;
    for (int b = 0; b < static_cast<int>(0.2 * rate) / block; ++b)
    {
        juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 1.0f, block);
        if (fader.process(buffer, switchWanted))
        {
            swapBlock = b;
            switchWanted = false; // the owner swapped the engines
        }
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + block);
    }
    ASSERT_GE(swapBlock, 0) << "the fade never reached silence";

    // Silent 55 ms after the request; back to full 65 ms after the silent point.
    const auto silentAt = static_cast<size_t>(std::find(out.begin(), out.end(), 0.0f) - out.begin());
    EXPECT_NEAR(silentAt / rate, 0.055, 1.0 / rate * 2);
    const auto lastBelowFull = static_cast<size_t>(
        std::find_if(out.rbegin(), out.rend(), [](float v) { return v < 1.0f; }).base() - out.begin());
    const auto fadeInStart = static_cast<size_t>((swapBlock + 1) * block);
    EXPECT_NEAR((lastBelowFull - fadeInStart) / rate, 0.065, 0.002);
    EXPECT_EQ(fader.getState(), EngineCrossfader::State::Idle);

    // Smoothstep: no step larger than the steepest point of a 55 ms curve (1.5 / 2640 samples).
    EXPECT_LT(largestStep(out), 1.5f / (0.055f * 48000.0f) * 1.05f);
}

TEST(EngineCrossfader, AtRestItLeavesTheSignalUntouched)
{
    EngineCrossfader fader;
    fader.prepare(rate);
    const auto sine = makeSine(1000.0, rate, 4096);
    const auto out = inBlocks(sine, 512, [&](juce::AudioBuffer<float>& b) { EXPECT_FALSE(fader.process(b, false)); });
    EXPECT_EQ(out, sine);
}
