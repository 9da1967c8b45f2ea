// The frequency shifter measured on the processor's output: shift, image suppression, level,
// anti-fold filter, glide, latency, dry path and bypass, mono, allocation-free blocks.
#include "engine/TarvixAudioProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/AllocationCounter.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>

using namespace tarvix::test;

namespace
{
using tarvix::test::Channels;
using tarvix::test::prepareLikeAHost;
using tarvix::test::render;

std::vector<float> whiteNoise(int numSamples, float amplitude, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> v(static_cast<size_t>(numSamples));
    for (auto& x : v)
        x = dist(rng);
    return v;
}

// A shifted sine's wanted component and its mirror image, measured after the filters settle.
struct ShiftMeasurement
{
    double wantedDb, imageDb;
};

ShiftMeasurement measureShift(const std::vector<float>& out, double sr, double inputHz, double shiftHz,
                              double settleSeconds = 0.4)
{
    // The 5 Hz high-pass rings for a while after the tone starts; that ringing, shifted, would
    // sit next to the image, so measure only after it has died away.
    const int skip = static_cast<int>(sr * settleSeconds);
    const int len = static_cast<int>(out.size()) - skip;
    const float* tail = out.data() + skip;
    return {toneLevelDb(tail, len, sr, inputHz + shiftHz),
            toneLevelDb(tail, len, sr, std::abs(inputHz - shiftHz))};
}
} // namespace

TEST(ShifterSignalPath, OneKilohertzShiftedUp100HzComesOutAt1100WithImageFarDown)
{
    const double sr = 48000.0;
    TarvixAudioProcessor p;
    prepareLikeAHost(p, sr, 512);
    p.getKeyModel().setShiftHz(100.0f);
    const auto out = render(p, makeSine(1000.0, sr, static_cast<int>(sr * 1.4), 0.5f), 512);

    for (const auto& ch : out)
    {
        const int skip = static_cast<int>(sr * 0.4);
        const double peak = peakFrequencyHz(ch.data() + skip, static_cast<int>(ch.size()) - skip, sr);
        EXPECT_NEAR(peak, 1100.0, 0.5) << "peak of the shifted sine at " << peak << " Hz";
        const auto m = measureShift(ch, sr, 1000.0, 100.0);
        EXPECT_GT(m.wantedDb - m.imageDb, 80.0)
            << "image at 900 Hz only " << (m.wantedDb - m.imageDb) << " dB down";
    }
}

// Image suppression (wanted minus mirror image) and level for sines across the band. The shift
// is 0.3 times the input frequency (at most 500 Hz), so the wanted tone, the image and the
// oscillator frequency itself are all apart and clear of DC.
TEST(ShifterSignalPath, ImageSuppressionAndLevelAcrossTheBand)
{
    const double frequencies[] = {100, 150, 200, 300, 500, 700, 1000, 2000, 5000, 10000, 15000, 18000};
    const double rates[] = {44100.0, 48000.0, 96000.0};
    const double inputDb = 20.0 * std::log10(0.5);

    std::ostringstream table;
    table << std::fixed << std::setprecision(2) << "\n  input Hz | image suppression dB (44.1k, 48k, 96k) | "
          << "level dB re input (44.1k, 48k, 96k)\n";
    std::vector<std::array<double, 3>> suppression, level;
    for (double f : frequencies)
    {
        std::array<double, 3> sup{}, lev{};
        for (size_t r = 0; r < 3; ++r)
        {
            const double sr = rates[r];
            TarvixAudioProcessor p;
            prepareLikeAHost(p, sr, 512);
            const double shift = std::min(0.3 * f, 500.0);
            p.getKeyModel().setShiftHz(static_cast<float>(shift));
            const auto out = render(p, makeSine(f, sr, static_cast<int>(sr * 2.0), 0.5f), 512);
            const auto m = measureShift(out[0], sr, f, shift, 1.0);
            sup[r] = m.wantedDb - m.imageDb;
            lev[r] = m.wantedDb - inputDb;
        }
        suppression.push_back(sup);
        level.push_back(lev);
        table << std::setw(10) << f << " | " << std::setw(7) << sup[0] << std::setw(8) << sup[1]
              << std::setw(8) << sup[2] << "                  | " << std::setw(6) << lev[0] << std::setw(7)
              << lev[1] << std::setw(7) << lev[2] << "\n";
    }
    std::cout << table.str();
    RecordProperty("imageSuppressionTable", table.str());

    for (size_t i = 0; i < std::size(frequencies); ++i)
    {
        const double f = frequencies[i];
        for (size_t r = 0; r < 3; ++r)
        {
            const double sup = suppression[i][r];
            const double lev = level[i][r];
            // The design gives at least 84 dB from 300 Hz to 18 kHz at 48 kHz (a little less near
            // the band edges at other rates), about 81-85 dB at 150-200 Hz and about 54 dB at
            // 100 Hz, where the analytic filter's band ends.
            const double required = f >= 300.0   ? (rates[r] == 48000.0 ? 83.5 : 81.5)
                                    : f >= 150.0 ? 78.0
                                                 : 50.0;
            EXPECT_GT(sup, required) << f << " Hz at " << rates[r] << " Hz: image only " << sup << " dB down";
            if (f >= 200.0)
            {
                EXPECT_LT(std::abs(lev), 0.5) << f << " Hz at " << rates[r] << " Hz: level " << lev << " dB";
            }
        }
    }
}

// A downward shift larger than the input frequency would fold the tone through 0 Hz; the
// high-pass that follows the shift attenuates it instead (two 12 dB/octave sections).
TEST(ShifterSignalPath, DownwardShiftPastZeroIsAttenuatedNotFolded)
{
    struct Case
    {
        double inputHz, shiftHz, minAttenuationDb;
    };
    const Case cases[] = {{1000.0, -1500.0, 12.0}, {300.0, -1500.0, 50.0}, {100.0, -5000.0, 80.0}};
    const double sr = 48000.0;
    const double inputDb = 20.0 * std::log10(0.5);
    for (const auto& c : cases)
    {
        TarvixAudioProcessor p;
        prepareLikeAHost(p, sr, 512);
        p.getKeyModel().setShiftHz(static_cast<float>(c.shiftHz));
        const auto out = render(p, makeSine(c.inputHz, sr, static_cast<int>(sr * 1.4), 0.5f), 512);
        const int skip = static_cast<int>(sr * 0.6);
        const int len = static_cast<int>(out[0].size()) - skip;
        const double foldedHz = std::abs(c.inputHz + c.shiftHz);
        const double folded = toneLevelDb(out[0].data() + skip, len, sr, foldedHz);
        const double attenuation = inputDb - folded;
        std::cout << c.inputHz << " Hz shifted by " << c.shiftHz << " Hz: folded tone at " << foldedHz
                  << " Hz is " << attenuation << " dB below the input\n";
        EXPECT_GT(attenuation, c.minAttenuationDb)
            << c.inputHz << " Hz shifted by " << c.shiftHz << " Hz folds to " << foldedHz << " Hz, only "
            << attenuation << " dB down";
    }
}

// The knob jumps from 0 to 1000 Hz: the output frequency must glide there with a 20 ms time
// constant and the waveform must stay continuous (no click).
TEST(ShifterSignalPath, ShiftJumpGlidesWith20msTimeConstantWithoutClick)
{
    const double sr = 48000.0;
    const int block = 480;
    const int jumpAt = block * 25;
    TarvixAudioProcessor p;
    prepareLikeAHost(p, sr, block);
    p.getKeyModel().setShiftHz(0.0f);
    const float amplitude = 0.5f;
    const auto out =
        render(p, makeSine(500.0, sr, jumpAt + static_cast<int>(sr * 0.25), amplitude), block, false,
               [&](int pos)
               {
                   if (pos == jumpAt)
                       p.getKeyModel().setShiftHz(1000.0f);
               })[0];

    // Instantaneous frequency from successive zero crossings (linear interpolation).
    std::vector<double> crossings;
    for (int i = jumpAt - block; i + 1 < static_cast<int>(out.size()); ++i)
        if ((out[static_cast<size_t>(i)] < 0.0f) != (out[static_cast<size_t>(i + 1)] < 0.0f))
        {
            const double a = out[static_cast<size_t>(i)], b = out[static_cast<size_t>(i + 1)];
            crossings.push_back(i + a / (a - b));
        }
    std::vector<double> tauEstimates;
    double settledHz = 0.0;
    for (size_t k = 1; k < crossings.size(); ++k)
    {
        const double hz = sr / (2.0 * (crossings[k] - crossings[k - 1]));
        const double t = (0.5 * (crossings[k] + crossings[k - 1]) - jumpAt) / sr;
        const double fraction = (hz - 500.0) / 1000.0;
        if (t > 0.0 && fraction > 0.15 && fraction < 0.85)
            tauEstimates.push_back(-t / std::log(1.0 - fraction));
        if (t > 0.2)
            settledHz = hz;
    }
    ASSERT_GT(tauEstimates.size(), 10u);
    std::nth_element(tauEstimates.begin(), tauEstimates.begin() + static_cast<long>(tauEstimates.size() / 2),
                     tauEstimates.end());
    const double tauMs = 1000.0 * tauEstimates[tauEstimates.size() / 2];
    std::cout << "glide time constant " << tauMs << " ms, settled at " << settledHz << " Hz\n";
    EXPECT_NEAR(tauMs, 20.0, 1.0) << "glide time constant " << tauMs << " ms";
    EXPECT_NEAR(settledHz, 1500.0, 5.0);

    // A sine of at most 1500 Hz cannot move further than 2 pi f / sr * amplitude per sample; a
    // phase jump would.
    float largestStep = 0.0f;
    for (int i = jumpAt - block; i < static_cast<int>(out.size()); ++i)
        largestStep =
            std::max(largestStep, std::abs(out[static_cast<size_t>(i)] - out[static_cast<size_t>(i - 1)]));
    const double limit = 1.1 * 2.0 * juce::MathConstants<double>::pi * 1500.0 / sr * amplitude;
    EXPECT_LT(largestStep, limit) << "largest sample step " << largestStep << " during the glide";
    EXPECT_LT(peakAbs(out.data() + jumpAt, static_cast<int>(out.size()) - jumpAt), amplitude * 1.05f);
}

// Latency reported to the host per sample rate, and the dry path (what bypass plays) delayed by
// exactly that latency: once bypass has fully faded in, the output is the delayed input, sample
// for sample.
TEST(ShifterSignalPath, LatencyAndBypassEndExactlyOnDelayedInput)
{
    struct Case
    {
        double sampleRate;
        int latency;
    };
    for (const auto& c : {Case{44100.0, 35}, Case{48000.0, 38}, Case{96000.0, 76}})
    {
        TarvixAudioProcessor p;
        const int block = 256;
        prepareLikeAHost(p, c.sampleRate, block);
        EXPECT_EQ(p.getLatencySamples(), c.latency) << "at " << c.sampleRate << " Hz";

        const auto input = whiteNoise(static_cast<int>(c.sampleRate * 0.6), 0.5f);
        std::vector<int> fullyBypassedBlocks;
        const auto out = render(p, input, block, true,
                                [&](int pos)
                                {
                                    if (p.isFullyBypassed())
                                        fullyBypassedBlocks.push_back(pos);
                                })[0];
        ASSERT_FALSE(fullyBypassedBlocks.empty()) << "bypass never completed at " << c.sampleRate;
        const int firstExactBlock = fullyBypassedBlocks.front();
        // 45 ms time constant: the mix passes 0.9995 after about 7.6 time constants.
        EXPECT_LT(firstExactBlock / c.sampleRate, 0.36);

        int mismatches = 0;
        for (int i = firstExactBlock; i < static_cast<int>(out.size()); ++i)
            if (out[static_cast<size_t>(i)] != input[static_cast<size_t>(i - c.latency)])
                ++mismatches;
        EXPECT_EQ(mismatches, 0) << "fully bypassed output differs from the input delayed by " << c.latency;

        const int measured =
            delayByCrossCorrelation(input.data() + firstExactBlock, out.data() + firstExactBlock, 8000, 300);
        EXPECT_EQ(measured, c.latency) << "dry path delay by cross-correlation at " << c.sampleRate;
    }
}

// The analytic filter is a recursive design, so its delay depends on frequency: long for bass,
// short for treble. The latency it reports (and by which the dry path is delayed) is the wet
// path's group delay in the middle of the band, around 700 Hz. Measured from the phase of two
// close tones through the processor at 0 Hz shift.
TEST(ShifterSignalPath, ReportedLatencyIsTheWetGroupDelayMidBand)
{
    const auto phaseAt = [](const float* x, int n, double sr, double hz)
    {
        std::complex<double> acc{};
        for (int i = 0; i < n; ++i)
            acc += static_cast<double>(x[i]) *
                   std::polar(1.0, -2.0 * juce::MathConstants<double>::pi * hz * i / sr);
        return std::arg(acc);
    };
    for (const double sr : {44100.0, 48000.0, 96000.0})
    {
        std::ostringstream line;
        line << std::fixed << std::setprecision(1) << "wet group delay at " << sr << " Hz (samples):";
        double midBand = 0.0;
        for (const double f : {100.0, 300.0, 700.0, 2000.0, 10000.0})
        {
            // Two tones 10 Hz apart, each an exact number of cycles in the 1 s analysis window.
            TarvixAudioProcessor p;
            prepareLikeAHost(p, sr, 512);
            p.getKeyModel().setShiftHz(0.0f);
            const int total = static_cast<int>(sr * 2.0);
            auto input = makeSine(f - 5.0, sr, total, 0.25f);
            const auto upper = makeSine(f + 5.0, sr, total, 0.25f);
            for (size_t i = 0; i < input.size(); ++i)
                input[i] += upper[i];
            const auto out = render(p, input, 512)[0];
            const int start = static_cast<int>(sr);
            const int n = static_cast<int>(sr);
            const auto phaseDelay = [&](double hz)
            { return phaseAt(input.data() + start, n, sr, hz) - phaseAt(out.data() + start, n, sr, hz); };
            double dphi = phaseDelay(f + 5.0) - phaseDelay(f - 5.0);
            dphi = std::remainder(dphi, 2.0 * juce::MathConstants<double>::pi);
            const double groupDelay = dphi / (2.0 * juce::MathConstants<double>::pi * 10.0) * sr;
            line << "  " << f << " Hz: " << groupDelay;
            if (f == 700.0)
                midBand = groupDelay;
        }
        TarvixAudioProcessor p;
        prepareLikeAHost(p, sr, 512);
        std::cout << line.str() << "; reported latency " << p.getLatencySamples() << "\n";
        EXPECT_NEAR(midBand, p.getLatencySamples(), 0.15 * p.getLatencySamples())
            << "group delay at 700 Hz " << midBand << " samples at " << sr << " Hz";
    }
}

TEST(ShifterSignalPath, MonoBusShiftsWithoutAllocating)
{
    const double sr = 44100.0;
    TarvixAudioProcessor p;
    prepareLikeAHost(p, sr, 512, 1);
    ASSERT_EQ(p.getTotalNumOutputChannels(), 1);
    p.getKeyModel().setShiftHz(100.0f);
    const auto input = makeSine(1000.0, sr, static_cast<int>(sr * 1.2), 0.5f);

    std::size_t allocations = 0;
    juce::AudioBuffer<float> buffer(1, 512);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (int pos = 0; pos + 512 <= static_cast<int>(input.size()); pos += 512)
    {
        buffer.copyFrom(0, 0, input.data() + pos, 512);
        {
            AllocationCounter counter;
            p.processBlock(buffer, midi);
            allocations += counter.count();
        }
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
    }
    EXPECT_EQ(allocations, 0u) << "a mono session allocated on the audio thread";
    EXPECT_EQ(p.getFrequencyShifter().getNumChannels(), 1);
    const auto m = measureShift(out, sr, 1000.0, 100.0);
    EXPECT_GT(m.wantedDb - m.imageDb, 80.0) << "mono image suppression " << (m.wantedDb - m.imageDb) << " dB";
    const int skip = static_cast<int>(sr * 0.4);
    EXPECT_NEAR(peakFrequencyHz(out.data() + skip, static_cast<int>(out.size()) - skip, sr), 1100.0, 0.5);
}

// After prepareToPlay no block within the prepared size may allocate: not while the shift glides
// up or down (the anti-fold filter is redesigned on the way), not in bypass, not for odd lengths.
TEST(ShifterSignalPath, ProcessBlockAllocatesNothingAfterPrepare)
{
    const double sr = 48000.0;
    const int maxBlock = 512;
    TarvixAudioProcessor p;
    prepareLikeAHost(p, sr, maxBlock);
    const auto input = whiteNoise(maxBlock, 0.5f);
    juce::AudioBuffer<float> buffer(2, maxBlock);
    juce::MidiBuffer midi;

    struct Step
    {
        float shiftHz;
        int length;
        bool bypassed;
    };
    const Step steps[] = {{0.0f, 512, false},    {300.0f, 511, false},  {-2500.0f, 1, false},
                          {-2500.0f, 64, false}, {4999.0f, 512, false}, {-40.0f, 100, true},
                          {-40.0f, 512, true},   {12.5f, 333, false}};
    std::size_t allocations = 0;
    for (int round = 0; round < 40; ++round)
        for (const auto& s : steps)
        {
            p.getKeyModel().setShiftHz(s.shiftHz);
            buffer.setSize(2, s.length, false, false, true);
            buffer.copyFrom(0, 0, input.data(), s.length);
            buffer.copyFrom(1, 0, input.data(), s.length);
            AllocationCounter counter;
            if (s.bypassed)
                p.processBlockBypassed(buffer, midi);
            else
                p.processBlock(buffer, midi);
            allocations += counter.count();
        }
    EXPECT_EQ(allocations, 0u) << "processBlock allocated " << allocations << " times";
}

// Full-scale noise and DC at the extreme shifts: nothing blows up, DC is removed.
TEST(ShifterSignalPath, FullScaleNoiseAndDcStayFinite)
{
    const double sr = 48000.0;
    const int total = static_cast<int>(sr * 1.0);
    const auto noise = whiteNoise(total, 1.0f, 11);
    const std::vector<float> dcUp(static_cast<size_t>(total), 1.0f);
    const std::vector<float> dcDown(static_cast<size_t>(total), -1.0f);
    for (const float shift : {-5000.0f, 0.0f, 5000.0f})
        for (const auto* input : {&noise, &dcUp, &dcDown})
        {
            TarvixAudioProcessor p;
            prepareLikeAHost(p, sr, 512);
            p.getKeyModel().setShiftHz(shift);
            const auto out = render(p, *input, 512);
            for (const auto& ch : out)
            {
                ASSERT_TRUE(allFinite(ch.data(), total)) << "shift " << shift;
                EXPECT_LT(peakAbs(ch.data(), total), 4.0f) << "shift " << shift;
            }
            if (input != &noise)
            {
                const int tail = static_cast<int>(sr * 0.2);
                const double dcLeft = rmsDb(out[0].data() + total - tail, tail);
                EXPECT_LT(dcLeft, -60.0) << "DC not removed at shift " << shift << ": " << dcLeft << " dB";
            }
        }
}
