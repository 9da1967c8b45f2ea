/*
 * Drives the spectral pitch shifter, its core and its half-bin transform with known signals and
 * measures what comes out. Most shifter checks run a signal through render in host-sized blocks
 * and skip three latencies of start-up. They then compare the output either sample by sample with
 * the input delayed by one latency, or by the frequency and level of its tones. The remaining
 * checks call the transform and the core's static helpers directly. They cover the sizing rule,
 * bin placement and interpolation taps, the ratio and reset handling, silence, extreme input,
 * channel mismatch, long blocks and allocation.
 */
#include "dsp/SpectralCore.h"
#include "dsp/SpectralPitchShifter.h"
#include "dsp/HalfBinFft.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <random>

using tarvix::SpectralCore;
using tarvix::SpectralPitchShifter;
using namespace tarvix::test;

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

using Signal = std::vector<std::vector<float>>; // channels x samples

// Runs a signal through the shifter block by block, as a host would.
Signal render(SpectralPitchShifter& shifter, const Signal& input, int blockSize)
{
    // The length is taken from channel 0, so every channel must be at least that long; the output
    // has the input's shape.
    const int channels = static_cast<int>(input.size());
    const int length = static_cast<int>(input[0].size());
    Signal out(input.size(), std::vector<float>(static_cast<size_t>(length)));
    juce::AudioBuffer<float> buffer(channels, blockSize);
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min(blockSize, length - start);
        // Passing avoidReallocating as true lets the shorter last block reuse the buffer's
        // storage.
        buffer.setSize(channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            buffer.copyFrom(ch, 0, input[static_cast<size_t>(ch)].data() + start, n);
        shifter.process(buffer);
        for (int ch = 0; ch < channels; ++ch)
            std::copy(buffer.getReadPointer(ch), buffer.getReadPointer(ch) + n,
                      out[static_cast<size_t>(ch)].data() + start);
    }
    return out;
}

std::vector<float> whiteNoise(int length, float amplitude, unsigned seed)
{
    // The seed makes each noise signal reproducible, with samples uniform in [-amplitude,
    // amplitude].
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> x(static_cast<size_t>(length));
    for (auto& v : x)
        v = dist(rng);
    return x;
}

std::vector<float> sawtooth(double hz, double sr, int length, float amplitude)
{
    // Band-limited: harmonics up to 6 kHz only, so nothing reaches the tonality limit.
    std::vector<float> x(static_cast<size_t>(length), 0.0f);
    // At 200 Hz this sums harmonics 1 to 29, each at amplitude / h.
    for (int h = 1; h * hz < 6000.0; ++h)
        for (int i = 0; i < length; ++i)
            x[static_cast<size_t>(i)] +=
                static_cast<float>(amplitude / h * std::sin(twoPi * h * hz * i / sr));
    return x;
}

// Steady-state excerpt: after the start-up windows, away from the end.
std::vector<float> tail(const std::vector<float>& x, int skip)
{
    // The skip must not exceed the signal's length.
    return {x.begin() + skip, x.end()};
}
} // namespace

//==============================================================================
TEST(HalfBinFft, BinsSitHalfABinUpAndTheInverseReconstructs)
{
    constexpr int n = 6144;
    tarvix::HalfBinFft fft(n);
    std::vector<float> x(n), back(n);
    std::vector<std::complex<float>> bins(n / 2);

    // A cosine exactly at (k + 1/2) / N lands in bin k and nowhere else.
    for (int k : {0, 1, 7, 1000, n / 2 - 1})
    {
        for (int i = 0; i < n; ++i)
            x[static_cast<size_t>(i)] = static_cast<float>(std::cos(twoPi * (k + 0.5) * i / n));
        fft.forward(x.data(), bins.data());
        // A cosine of amplitude 1 centred on bin k gives a magnitude of n / 2 there, here 3072,
        // with a tolerance of 1% of n.
        EXPECT_NEAR(std::abs(bins[static_cast<size_t>(k)]), n / 2.0, 0.01 * n) << "bin " << k;
        float leak = 0.0f;
        for (int j = 0; j < n / 2; ++j)
            if (j != k)
                leak = std::max(leak, std::abs(bins[static_cast<size_t>(j)]));
        EXPECT_LT(leak, 1e-3 * n) << "bin " << k;
    }

    x = whiteNoise(n, 1.0f, 5);
    fft.forward(x.data(), bins.data());
    // The round trip is unscaled, so the result is n times the input; the check divides by n.
    fft.inverse(bins.data(), back.data());
    float err = 0.0f;
    for (int i = 0; i < n; ++i)
        err = std::max(err, std::abs(back[static_cast<size_t>(i)] / n - x[static_cast<size_t>(i)]));
    EXPECT_LT(err, 1e-4f);
}

//==============================================================================
struct SizeCase
{
    double sampleRate;
    int window, hop, transform;
};

class SpectralSizes : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(SpectralSizes, WindowHopTransformAndLatency)
{
    const auto c = GetParam();
    SpectralPitchShifter shifter;
    EXPECT_FALSE(shifter.isPrepared());
    shifter.prepare(c.sampleRate, 512, 2);
    EXPECT_TRUE(shifter.isPrepared());
    // Each expected window is 0.12 s of samples (5292 = 0.12 x 44100), the hop is a quarter of the
    // window, and the latency equals the window.
    EXPECT_EQ(shifter.getCore().getWindowLength(), c.window);
    EXPECT_EQ(shifter.getCore().getHopSize(), c.hop);
    EXPECT_EQ(shifter.getCore().getTransformSize(), c.transform);
    EXPECT_EQ(shifter.getLatencySamples(), c.window);
}

INSTANTIATE_TEST_SUITE_P(Rates, SpectralSizes,
                         ::testing::Values(SizeCase{44100.0, 5292, 1323, 6144},
                                           SizeCase{48000.0, 5760, 1440, 6144},
                                           SizeCase{88200.0, 10584, 2646, 12288},
                                           SizeCase{96000.0, 11520, 2880, 12288}));

TEST(SpectralPitchShifter, TransformSizeIsSmallestAllowedShapeAboveHalfTheWindowRule)
{
    // 4 x power of two x (1..6 or 8), never 7, and just large enough for the window.
    for (int b : {100, 1000, 2646, 5292, 5760, 7000, 11520, 20000})
    {
        // The sizes table shows this in action: a window of 5292 gets 6144, which is at least 5292
        // and below 10584.
        const int n = tarvix::SpectralCore::transformSizeFor(b);
        EXPECT_GE(n, b) << "window " << b;
        EXPECT_LT(n, 2 * b) << "window " << b;
        // The check strips factors of two from n / 4 while the result stays even and above 8. For
        // 6144 this goes 1536, 768, ..., 12, 6 and ends at 6; a size of 7168 would end at 7 and
        // fail.
        int m = n / 4;
        while (m % 2 == 0 && m > 8)
            m /= 2;
        EXPECT_NE(m, 7) << "window " << b;
    }
}

//==============================================================================
// At ratio 1 the map is the identity and the resynthesised phases lock to the input's, so the
// output is the input delayed by exactly one window.
TEST(SpectralPitchShifter, RatioOneReproducesTheInputDelayedByOneWindow)
{
    constexpr double sr = 48000.0;
    constexpr int length = 48000;
    struct Case
    {
        const char* name;
        std::vector<float> signal;
    };
    std::vector<Case> cases;
    cases.push_back({"sine 440 Hz", makeSine(440.0, sr, length, 0.5f)});
    auto chord = makeSine(261.63, sr, length, 0.2f);
    for (double f : {329.63, 392.0, 523.25})
    {
        const auto s = makeSine(f, sr, length, 0.2f, 1.0);
        for (int i = 0; i < length; ++i)
            chord[static_cast<size_t>(i)] += s[static_cast<size_t>(i)];
    }
    cases.push_back({"chord", chord});
    cases.push_back({"noise", whiteNoise(length, 0.5f, 1)});

    for (const auto& c : cases)
    {
        SpectralPitchShifter shifter;
        shifter.prepare(sr, 512, 1);
        // The latency equals the window, 5760 at 48 kHz.
        const int b = shifter.getLatencySamples();
        const auto out = render(shifter, {c.signal}, 512)[0];

        double err = 0.0, ref = 0.0;
        // Comparing from 3b (17280 at 48 kHz) leaves out the windows that are still filling.
        for (int i = 3 * b; i < length; ++i)
        {
            const double d = out[static_cast<size_t>(i)] - c.signal[static_cast<size_t>(i - b)];
            err += d * d;
            ref += static_cast<double>(c.signal[static_cast<size_t>(i - b)]) *
                   c.signal[static_cast<size_t>(i - b)];
        }
        // The tiny offset keeps the log finite if the error is exactly zero.
        const double residualDb = 10.0 * std::log10(err / ref + 1e-30);
        std::cout << "[ measure  ] ratio 1 residual, " << c.name << ": " << residualDb << " dB\n";
        EXPECT_LT(residualDb, -60.0) << c.name;

        if (std::string(c.name) == "noise")
        {
            const auto ref0 = std::vector<float>(c.signal.begin() + b, c.signal.begin() + b + 4096);
            // Inside seg, out[2b] sits at index 100, and it equals input[b] when the delay is
            // exactly b; so a delay of one window gives the lag 100.
            const auto seg = std::vector<float>(out.begin() + 2 * b - 100, out.begin() + 2 * b + 4196);
            EXPECT_EQ(delayByCrossCorrelation(ref0.data(), seg.data(), 4096, 200), 100)
                << "delay is not exactly one window";
        }
    }
}

TEST(SpectralPitchShifter, RatioTwoMovesA440SineTo880)
{
    constexpr double sr = 44100.0;
    SpectralPitchShifter shifter;
    shifter.prepare(sr, 512, 1);
    shifter.setTransposeRatio(2.0);
    const auto in = makeSine(440.0, sr, 44100, 0.5f);
    const auto out = tail(render(shifter, {in}, 512)[0], 3 * shifter.getLatencySamples());
    const int n = static_cast<int>(out.size());
    const double peak = peakFrequencyHz(out.data(), n, sr, 50.0, 5000.0);
    EXPECT_NEAR(peak, 880.0, 1.0) << "peak at " << peak << " Hz";
    const double level = toneLevelDb(out.data(), n, sr, 880.0);
    // An input amplitude of 0.5 is about -6.02 dBFS, so the shifted tone should keep its level.
    EXPECT_NEAR(level, 20.0 * std::log10(0.5), 1.5) << "880 Hz at " << level << " dBFS";
    const double spurious = strongestComponentDb(out.data(), n, sr, 20.0, 20000.0, {880.0}, 40.0);
    EXPECT_LT(spurious, level - 40.0) << "strongest other component " << spurious << " dBFS";
}

TEST(SpectralPitchShifter, HighPartialsMoveByTheShiftOfTheTonalityLimit)
{
    // 8 kHz lies above the limit 8000 / sqrt(2) = 5657 Hz: it moves by 5657 Hz to 13657 Hz
    // instead of doubling to 16 kHz.
    constexpr double sr = 44100.0;
    SpectralPitchShifter shifter;
    shifter.prepare(sr, 512, 1);
    shifter.setTransposeRatio(2.0);
    const auto in = makeSine(8000.0, sr, 44100, 0.5f);
    const auto out = tail(render(shifter, {in}, 512)[0], 3 * shifter.getLatencySamples());
    const int n = static_cast<int>(out.size());
    const double expected = 8000.0 + 8000.0 / std::sqrt(2.0);
    const double peak = peakFrequencyHz(out.data(), n, sr, 1000.0, 20000.0);
    EXPECT_NEAR(peak, expected, 10.0) << "peak at " << peak << " Hz";
    // A plain doubling to 16 kHz must stay at least 40 dB below the shifted partial.
    EXPECT_LT(toneLevelDb(out.data(), n, sr, 16000.0), toneLevelDb(out.data(), n, sr, expected) - 40.0);
}

TEST(SpectralPitchShifter, SawtoothPartialsAllMoveByTheRatio)
{
    constexpr double sr = 48000.0;
    constexpr double f0 = 200.0;
    constexpr double ratio = 1.25; // 200 Hz -> 250 Hz, all partials below the 7155 Hz limit
    SpectralPitchShifter shifter;
    shifter.prepare(sr, 480, 1);
    shifter.setTransposeRatio(ratio);
    const auto in = sawtooth(f0, sr, 48000, 0.3f);
    const auto inSteady = tail(in, 3 * shifter.getLatencySamples());
    const auto out = tail(render(shifter, {in}, 480)[0], 3 * shifter.getLatencySamples());
    const int n = static_cast<int>(out.size());

    for (int h = 1; h * f0 < 6000.0; ++h)
    {
        const double target = h * f0 * ratio;
        // The search spans plus or minus 0.4 x f0 x ratio (100 Hz here), which keeps the
        // neighbouring partials, 250 Hz apart, out of each search.
        const double peak =
            peakFrequencyHz(out.data(), n, sr, target - 0.4 * f0 * ratio, target + 0.4 * f0 * ratio);
        EXPECT_NEAR(peak, target, 0.002 * target) << "partial " << h << " at " << peak << " Hz";
        const double inLevel = toneLevelDb(inSteady.data(), n, sr, h * f0);
        const double outLevel = toneLevelDb(out.data(), n, sr, target);
        EXPECT_NEAR(outLevel, inLevel, 3.0) << "partial " << h;
    }
    // The original fundamental is gone.
    EXPECT_LT(toneLevelDb(out.data(), n, sr, f0), toneLevelDb(out.data(), n, sr, f0 * ratio) - 40.0);
}

TEST(SpectralPitchShifter, IdenticalStereoChannelsStayIdentical)
{
    constexpr double sr = 48000.0;
    SpectralPitchShifter shifter;
    shifter.prepare(sr, 512, 2);
    shifter.setTransposeRatio(1.5);
    auto mono = whiteNoise(30000, 0.3f, 2);
    const auto sine = makeSine(330.0, sr, 30000, 0.4f);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] += sine[i];
    const auto out = render(shifter, {mono, mono}, 512);
    EXPECT_GT(rmsDb(out[0].data(), 30000), -40.0);
    // Exact equality: the same input on both channels must go through identical arithmetic.
    EXPECT_EQ(out[0], out[1]);
}

TEST(SpectralPitchShifter, SilenceAfterSoundClearsOnceAndStaysExactSilence)
{
    constexpr double sr = 48000.0;
    constexpr int block = 512;
    SpectralPitchShifter shifter;
    shifter.prepare(sr, block, 1);
    const int b = shifter.getLatencySamples();

    // Sound, then 0.3 s of digital zeros, then sound again, at ratio 1 so that the output can be
    // compared with the input sample by sample.
    const int soundLength = 24000;
    const int silenceLength = 14400;
    std::vector<float> in = makeSine(523.25, sr, soundLength, 0.5f);
    in.resize(static_cast<size_t>(soundLength + silenceLength), 0.0f);
    const auto again = makeSine(440.0, sr, 36000, 0.5f, 0.7);
    in.insert(in.end(), again.begin(), again.end());
    const auto out = render(shifter, {in}, block)[0];

    // The tail of the first sound still comes out one window late...
    EXPECT_GT(peakAbs(out.data() + soundLength, b / 2), 0.3f);
    // ...and once 2 windows of zeros have passed (rounded up to whole blocks), output is exactly zero.
    const int idleFrom = (soundLength + 2 * b + block - 1) / block * block + block;
    for (int i = idleFrom; i < soundLength + silenceLength; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f) << "sample " << i;

    // The new sound starts from cleared phases: it is again the input delayed by one window.
    double err = 0.0, ref = 0.0;
    // The second sound starts at 38400, so the comparison begins three latencies later, once its
    // windows have filled.
    for (int i = soundLength + silenceLength + 3 * b; i < static_cast<int>(in.size()); ++i)
    {
        const double d = out[static_cast<size_t>(i)] - in[static_cast<size_t>(i - b)];
        err += d * d;
        ref += static_cast<double>(in[static_cast<size_t>(i - b)]) * in[static_cast<size_t>(i - b)];
    }
    EXPECT_LT(10.0 * std::log10(err / ref), -60.0);
}

TEST(SpectralPitchShifter, FirstOutputAfterResetIsNotLouderThanTheInput)
{
    constexpr double sr = 44100.0;
    for (double ratio : {0.5, 1.0, 2.0})
    {
        SpectralPitchShifter shifter;
        shifter.prepare(sr, 256, 2);
        shifter.setTransposeRatio(ratio);
        // Warm up with other material, then reset: the start must not be amplified.
        render(shifter, {whiteNoise(20000, 0.8f, 3), whiteNoise(20000, 0.8f, 4)}, 256);
        shifter.reset();
        // Four windows of the 44.1 kHz size.
        const auto in = makeSine(300.0, sr, 4 * 5292, 0.5f);
        const auto out = render(shifter, {in, in}, 256);
        const float peak = peakAbs(out[0].data(), static_cast<int>(in.size()));
        // The peak may exceed the input's 0.5 by at most 6%, and must stay above 0.25 so that a
        // silent output cannot pass.
        EXPECT_LE(peak, 0.5f * 1.06f) << "ratio " << ratio << ": peak " << peak;
        EXPECT_GT(peak, 0.25f) << "ratio " << ratio;
    }
}

TEST(SpectralPitchShifter, NoNanOrInfinityFromExtremeInputAndMovingRatio)
{
    constexpr double sr = 48000.0;
    constexpr int block = 256;
    SpectralPitchShifter shifter;
    shifter.prepare(sr, block, 2);

    const int length = 48000;
    Signal noise{whiteNoise(length, 1.0f, 6), whiteNoise(length, 1.0f, 7)};
    Signal dc{std::vector<float>(static_cast<size_t>(length), 1.0f),
              std::vector<float>(static_cast<size_t>(length), -1.0f)};

    for (const auto* input : {&noise, &dc})
    {
        shifter.reset();
        juce::AudioBuffer<float> buffer(2, block);
        int blockIndex = 0;
        // 48000 / 256 leaves a 128-sample remainder, which this loop never processes; 187 full
        // blocks run.
        for (int start = 0; start + block <= length; start += block, ++blockIndex)
        {
            // The ratio sweeps the whole range, a different value every block.
            const double ratio = 0.25 * std::pow(16.0, 0.5 + 0.5 * std::sin(blockIndex * 0.37));
            shifter.setTransposeRatio(ratio);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom(ch, 0, (*input)[static_cast<size_t>(ch)].data() + start, block);
            shifter.process(buffer);
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_TRUE(allFinite(buffer.getReadPointer(ch), block)) << "block " << blockIndex;
            ASSERT_LT(peakAbs(buffer.getReadPointer(0), block), 16.0f) << "block " << blockIndex;
        }
    }
}

// The mapped source positions of the output bins land anywhere, also a float ulp below a power of
// two, where the soak found NaN at 96 kHz and ratio 4 (position 4095.99976 in 6144 bins gave the
// weights 1.00024 and -0.00024, a negative energy and the square root of it).
TEST(SpectralCore, InterpolationTapsAreConvexAndFindThePositionEverywhere)
{
    constexpr int numBins = 6144;
    const float positions[] = {0.0f,
                               0.25f,
                               -0.5f,
                               -1.0e-9f,
                               std::nextafter(-1.0f, 0.0f),
                               4095.99976f,
                               std::nextafter(4096.0f, 0.0f),
                               std::nextafter(2048.0f, 0.0f),
                               std::nextafter(1024.0f, 0.0f),
                               std::nextafter(8.0f, 0.0f),
                               4096.0f,
                               1234.5f,
                               static_cast<float>(numBins - 1),
                               static_cast<float>(numBins) - 0.25f,
                               std::nextafter(static_cast<float>(numBins), 0.0f)};
    for (const float p : positions)
    {
        const auto taps = SpectralCore::interpolationTapsAt(p, numBins);
        SCOPED_TRACE(testing::Message() << "position " << std::setprecision(9) << p);
        EXPECT_GE(taps.weightA, 0.0f);
        EXPECT_GE(taps.weightB, 0.0f);
        EXPECT_LE(taps.weightA + taps.weightB, 1.0f + 1e-6f);
        ASSERT_GE(taps.indexA, 0);
        ASSERT_LT(taps.indexB, numBins);
        EXPECT_LE(taps.indexA, taps.indexB);
        // Inside [0, numBins - 1] the weights must sum to 1 and reproduce the position. Positions
        // between -1 and 0, or above numBins - 1, only need non-negative weights with a sum of at
        // most 1.
        if (p >= 0.0f && p <= static_cast<float>(numBins - 1))
        {
            EXPECT_NEAR(taps.weightA + taps.weightB, 1.0f, 1e-6f);
            EXPECT_NEAR(taps.indexA * taps.weightA + taps.indexB * taps.weightB, p, 1e-3f);
        }
    }
    // At -1 or below, at numBins or above, and for NaN, both weights must be zero.
    for (const float outside : {-1.0f, -7.5f, static_cast<float>(numBins), 1.0e9f, std::nanf("")})
    {
        const auto taps = SpectralCore::interpolationTapsAt(outside, numBins);
        EXPECT_EQ(taps.weightA, 0.0f) << outside;
        EXPECT_EQ(taps.weightB, 0.0f) << outside;
    }
}

TEST(SpectralPitchShifter, ChannelMismatchAndLongBlocksAreHandled)
{
    constexpr double sr = 48000.0;
    SpectralPitchShifter unprepared;
    juce::AudioBuffer<float> buffer(2, 300);
    for (int i = 0; i < 300; ++i)
        buffer.setSample(0, i, 0.25f), buffer.setSample(1, i, -0.25f);
    // Without prepare, process must return with the buffer unchanged.
    unprepared.process(buffer);
    EXPECT_EQ(buffer.getSample(0, 123), 0.25f) << "an unprepared engine must leave the buffer alone";

    SpectralPitchShifter shifter;
    shifter.prepare(sr, 256, 1);
    // Two buffer channels on a one-channel engine: the extra channel is cleared.
    shifter.process(buffer);
    EXPECT_EQ(peakAbs(buffer.getReadPointer(1), 300), 0.0f);

    // A block longer than prepared grows the buffers and keeps the timing.
    const auto in = makeSine(1000.0, sr, 24000, 0.5f);
    // Blocks of 4000 against a prepared 256 must still give the input delayed by exactly one
    // latency.
    const auto out = render(shifter, {in}, 4000)[0];
    const int b = shifter.getLatencySamples();
    double err = 0.0;
    for (int i = 3 * b; i < 24000; ++i)
        err = std::max(
            err, static_cast<double>(std::abs(out[static_cast<size_t>(i)] - in[static_cast<size_t>(i - b)])));
    EXPECT_LT(err, 1e-3);
}

TEST(SpectralPitchShifter, ProcessDoesNotAllocate)
{
    constexpr double sr = 48000.0;
    SpectralPitchShifter shifter;
    shifter.prepare(sr, 512, 2);
    shifter.setTransposeRatio(1.5);
    juce::AudioBuffer<float> buffer(2, 512);
    const auto noise = whiteNoise(512, 0.5f, 8);
    // The counter stays alive across the ratio changes, every process call and reset, so none of
    // them may allocate.
    AllocationCounter counter;
    for (int b = 0; b < 40; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, noise.data(), 512);
        shifter.setTransposeRatio(b % 2 ? 0.7 : 1.9);
        shifter.process(buffer);
    }
    shifter.reset();
    shifter.process(buffer);
    EXPECT_EQ(counter.count(), 0u);
}
