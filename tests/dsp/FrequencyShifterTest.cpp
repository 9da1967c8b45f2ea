// The frequency shifter class on its own: the vectorised engine against a plain per-sample
// reference, and what happens when the channel count changes between blocks.
#include "dsp/FrequencyShifter.h"
#include "support/SignalAnalysis.h"

#include "ShifterReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tarvix;
using namespace tarvix::test;

namespace
{
struct ReferenceCase
{
    const char* name;
    double sampleRate;
    int numChannels;
    std::vector<int> blockPattern; // block lengths, repeated
};

std::vector<std::vector<float>> makeTestSignal(int numChannels, int numSamples, double sampleRate)
{
    // Each channel different: a chord of sines plus a little noise, so lane or channel mix-ups show.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    std::vector<std::vector<float>> data(static_cast<size_t>(numChannels));
    for (int j = 0; j < numChannels; ++j)
    {
        const auto a = makeSine(220.0 * (j + 1), sampleRate, numSamples, 0.3f);
        const auto b = makeSine(3100.0 + 700.0 * j, sampleRate, numSamples, 0.2f);
        auto& ch = data[static_cast<size_t>(j)];
        ch.resize(static_cast<size_t>(numSamples));
        for (int i = 0; i < numSamples; ++i)
            ch[static_cast<size_t>(i)] = a[static_cast<size_t>(i)] + b[static_cast<size_t>(i)] + noise(rng);
    }
    return data;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShifterMatchesReference : public ::testing::TestWithParam<ReferenceCase>
{
};
} // namespace

// Up and down jumps (the anti-fold high-pass glides with a downward shift) over block lengths
// that do and do not line up with the engine's internal runs.
TEST_P(ShifterMatchesReference, SameOutputAsPerSampleFormula)
{
    const auto& param = GetParam();
    const double sr = param.sampleRate;
    const int nc = param.numChannels;
    const int total = static_cast<int>(sr * 0.6);

    auto input = makeTestSignal(nc, total, sr);
    auto expected = input;

    FrequencyShifter shifter;
    shifter.prepare(sr, nc);
    ShifterReference reference(sr, nc);

    juce::AudioBuffer<float> buffer(nc, 4096);
    const float shifts[] = {0.0f, 250.0f, -3000.0f, 4999.0f, -40.0f};
    int pos = 0, block = 0;
    double worst = 0.0;
    while (pos < total)
    {
        const int len =
            std::min(param.blockPattern[static_cast<size_t>(block) % param.blockPattern.size()], total - pos);
        const float shift = shifts[(pos * 5) / total];
        shifter.setTargetShiftHz(shift);
        reference.setTargetShiftHz(shift);

        buffer.setSize(nc, len, false, false, true);
        for (int j = 0; j < nc; ++j)
            buffer.copyFrom(j, 0, input[static_cast<size_t>(j)].data() + pos, len);
        shifter.process(buffer);
        reference.process(expected, pos, len);

        for (int j = 0; j < nc; ++j)
            for (int i = 0; i < len; ++i)
                worst =
                    std::max(worst, std::abs(static_cast<double>(buffer.getSample(j, i)) -
                                             expected[static_cast<size_t>(j)][static_cast<size_t>(pos + i)]));
        pos += len;
        ++block;
    }
    // Only the summation order of the 12 sections differs: a few float ulps (about 2e-7 here),
    // -120 dB at most.
    EXPECT_LT(worst, 1e-6) << "largest difference from the per-sample formula: " << worst;
}

INSTANTIATE_TEST_SUITE_P(BlockPatterns, ShifterMatchesReference,
                         ::testing::Values(ReferenceCase{"Stereo48k512", 48000.0, 2, {512}},
                                           ReferenceCase{
                                               "Mono44k1Odd", 44100.0, 1, {1, 63, 64, 65, 127, 1000}},
                                           ReferenceCase{"ThreeChannels96k", 96000.0, 3, {480, 7, 2048}},
                                           ReferenceCase{"Stereo22k05Capped", 22050.0, 2, {129, 33}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrequencyShifter, ChannelCountChangeRebuildsFilterOnce)
{
    const double sr = 48000.0;
    FrequencyShifter shifter;
    shifter.prepare(sr, 2);
    shifter.setTargetShiftHz(100.0f);
    const int builtAfterPrepare = shifter.getFilterBuildCount();

    const int block = 512;
    const int numBlocks = 120;
    const auto sine = makeSine(1000.0, sr, block * numBlocks, 0.5f);

    juce::AudioBuffer<float> stereo(2, block);
    juce::AudioBuffer<float> mono(1, block);
    std::vector<float> monoOut;
    for (int b = 0; b < numBlocks; ++b)
    {
        const float* in = sine.data() + b * block;
        if (b < 10)
        {
            stereo.copyFrom(0, 0, in, block);
            stereo.copyFrom(1, 0, in, block);
            shifter.process(stereo);
        }
        else
        {
            mono.copyFrom(0, 0, in, block);
            shifter.process(mono);
            monoOut.insert(monoOut.end(), mono.getReadPointer(0), mono.getReadPointer(0) + block);
        }
    }
    EXPECT_EQ(shifter.getFilterBuildCount() - builtAfterPrepare, 1)
        << "stereo then 110 mono blocks should build exactly one new filter";
    EXPECT_EQ(shifter.getNumChannels(), 1);

    // The rebuilt mono filter still shifts cleanly.
    const int skip = static_cast<int>(sr * 0.3);
    const int len = static_cast<int>(monoOut.size()) - skip;
    const float* tail = monoOut.data() + skip;
    EXPECT_NEAR(peakFrequencyHz(tail, len, sr), 1100.0, 1.0);
    const double image = toneLevelDb(tail, len, sr, 1100.0) - toneLevelDb(tail, len, sr, 900.0);
    EXPECT_GT(image, 80.0) << "image suppression after the rebuild: " << image << " dB";
}

// A device restart prepares the shifter again while it may be in the middle of a downward glide,
// its anti-fold high-pass far above the resting 5 Hz. States left from that filter, run through
// the 5 Hz one, start a slow swing many times full scale (the soak heard +24 dBFS; here a
// full-scale square reached 11 times full scale).
TEST(FrequencyShifter, PreparingAgainStartsFromSilenceWhateverTheFilterHeld)
{
    constexpr double sr = 96000.0;
    constexpr int block = 64;
    float loudest = 0.0f;
    for (const float glide : {-1000.0f, -3000.0f, -4999.0f})
        for (const int restartAt : {5000, 13000, 20000})
        {
            FrequencyShifter shifter;
            shifter.prepare(sr, 1);
            juce::AudioBuffer<float> buffer(1, block);
            long long position = 0;
            const auto fillSquare = [&]
            {
                for (int i = 0; i < block; ++i, ++position)
                    buffer.setSample(0, i, (position / 37) % 2 == 0 ? 1.0f : -1.0f);
            };

            shifter.setTargetShiftHz(glide);
            for (int b = 0; b < restartAt / block; ++b)
            {
                fillSquare();
                shifter.process(buffer);
            }
            ASSERT_GT(shifter.getCurrentCutoffHz(), 300.0) << "the high-pass follows the downward shift";

            shifter.prepare(sr, 1);
            shifter.setTargetShiftHz(200.0f);
            float peak = 0.0f;
            for (int b = 0; b < static_cast<int>(sr) / block; ++b)
            {
                fillSquare();
                shifter.process(buffer);
                ASSERT_TRUE(allFinite(buffer.getReadPointer(0), block));
                peak = std::max(peak, peakAbs(buffer.getReadPointer(0), block));
            }
            EXPECT_LT(peak, 4.0f) << "glide to " << glide << " Hz, prepared again after " << restartAt
                                  << " samples: peak " << peak;
            loudest = std::max(loudest, peak);
        }
    // A full-scale square shifted peaks a little above 1 (its partials no longer line up).
    EXPECT_GT(loudest, 1.0f);
}
