// Where the harmony changes, as the tempo tracker reads it: fed chords, noise and silence at the
// tracker's decimated rate.
#include "detect/HarmonicChangeHistory.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 12000.0; // 48 kHz seen through the tracker's decimation by four
constexpr double pi = 3.14159265358979323846;

// Triads of harmonic tones, `chordSeconds` each, through I-V-vi-IV in C, for `seconds`.
void feedProgression(tarvix::HarmonicChangeHistory& history, double chordSeconds, double seconds)
{
    const std::array<std::array<int, 3>, 4> chords{{{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}}};
    const auto total = static_cast<size_t>(seconds * rate);
    for (size_t i = 0; i < total; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const auto& chord = chords[static_cast<size_t>(t / chordSeconds) % chords.size()];
        double sample = 0.0;
        for (const int note : chord)
        {
            const double hz = 440.0 * std::pow(2.0, (note - 69) / 12.0);
            for (int k = 1; k <= 3; ++k)
                sample += 0.1 * std::sin(2.0 * pi * k * hz * t) / k;
        }
        history.push(static_cast<float>(sample), rate);
    }
}
} // namespace

TEST(HarmonicChangeHistory, ChordsChangingEveryBarRepeatAtTheBarAndNotAtHalfOfIt)
{
    // Chords of 1.6 s: the changes repeat after 1.6 s (and 3.2 s), never after 0.8 s, when the
    // same chord still sounds.
    tarvix::HarmonicChangeHistory history;
    feedProgression(history, 1.6, 12.0);
    EXPECT_GT(history.tonality(), 0.6f);
    EXPECT_GT(history.changeRegularity(1.6), 0.5f);
    EXPECT_GT(history.changeRegularity(3.2), 0.5f);
    EXPECT_LT(history.changeRegularity(0.8), 0.0f);
}

TEST(HarmonicChangeHistory, NoiseIsNoChordAndSilenceOrAHeldChordTellNothing)
{
    tarvix::HarmonicChangeHistory noise;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> white(-0.5f, 0.5f);
    for (int i = 0; i < static_cast<int>(10.0 * rate); ++i)
        noise.push(white(rng), rate);
    EXPECT_LT(noise.tonality(), 0.5f) << "white noise reads as a chord";

    tarvix::HarmonicChangeHistory silence;
    for (int i = 0; i < static_cast<int>(10.0 * rate); ++i)
        silence.push(0.0f, rate);
    EXPECT_TRUE(std::isnan(silence.changeRegularity(1.6)));

    tarvix::HarmonicChangeHistory held;
    feedProgression(held, 100.0, 10.0);
    EXPECT_TRUE(std::isnan(held.changeRegularity(1.6))) << "one held chord has no changes to space";
}

TEST(HarmonicChangeHistory, TooShortAHistoryOrAForeignSampleTellNothing)
{
    tarvix::HarmonicChangeHistory history;
    feedProgression(history, 1.6, 3.0);
    EXPECT_TRUE(std::isnan(history.changeRegularity(1.6))) << "3 s cannot show changes 1.6 s apart";

    // A non-finite sample is read as silence, and a change of rate starts afresh.
    history.push(std::nanf(""), rate);
    feedProgression(history, 1.6, 12.0);
    EXPECT_GT(history.changeRegularity(1.6), 0.5f);
    history.push(0.0f, 11025.0);
    EXPECT_EQ(history.frameCount(), 0);
}
