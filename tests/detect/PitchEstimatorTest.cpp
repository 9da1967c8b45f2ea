#include "detect/PitchEstimator.h"

#include "DetectSignals.h"
#include "model/NoteMath.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

using namespace tarvix;
using namespace tarvix::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int fullBand = 0;
constexpr int octave3Band = 1;
constexpr int octaves3And4Band = 2;

double centsBetween(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

class PitchEstimatorTest : public ::testing::Test
{
protected:
    void SetUp() override { estimator.setSampleRate(rate); }

    PitchEstimate single(const std::vector<float>& clip, int band)
    {
        return estimator.estimateSingleNote(clip.data(), static_cast<int>(clip.size()), band);
    }

    BassEstimate bass(const std::vector<float>& clip, int band = fullBand)
    {
        const BandLimits limits =
            band == fullBand ? BandLimits{27.5f, 3500.0f, false} : BandLimits{130.8128f, 493.8833f, true};
        return estimator.estimateBassRoot(clip.data(), static_cast<int>(clip.size()), rate, limits);
    }

    PitchEstimator estimator;
};
} // namespace

TEST_F(PitchEstimatorTest, SawtoothAt110HzIsAWithinOneCent)
{
    const auto clip = makeHarmonicTone(110.0, rate, static_cast<int>(rate * 1.0));
    for (int band : {fullBand, octaves3And4Band})
    {
        const auto p = single(clip, band);
        ASSERT_TRUE(p.valid) << "band " << band;
        EXPECT_EQ(pitchClass(hzToMidi(p.f0)), 9) << "f0 " << p.f0 << " Hz, band " << band;
        EXPECT_NEAR(centsBetween(p.f0, 110.0), 0.0, 1.0) << "f0 " << p.f0 << " Hz, band " << band;
        EXPECT_GE(p.count, 1);
        EXPECT_EQ(p.alternatives[0].pitchClass, 9);
    }
}

TEST_F(PitchEstimatorTest, ThirdHarmonicStrongestResolvesToTheFundamental)
{
    // 330 Hz is the loudest partial; the 110 Hz fundamental is a quarter as strong.
    const auto clip =
        makeHarmonicTone(110.0, rate, static_cast<int>(rate * 1.0), 0.5f, {0.25, 0.15, 1.0, 0.1, 0.08});
    for (int band : {octaves3And4Band, fullBand})
    {
        const auto p = single(clip, band);
        ASSERT_TRUE(p.valid) << "band " << band;
        EXPECT_NEAR(centsBetween(p.f0, 110.0), 0.0, 2.0) << "f0 " << p.f0 << " Hz, band " << band;
    }
}

TEST_F(PitchEstimatorTest, DetunedTonesReportTheirCents)
{
    struct Case
    {
        double note, cents;
    };
    const Case cases[] = {{45, -37.0}, {50, 23.0},  {57, -12.0}, {62, 41.0},
                          {64, 8.0},   {69, -44.0}, {52, 0.0}};
    for (const auto& c : cases)
    {
        const double hz = midiToHz(c.note + c.cents / 100.0);
        const auto p = single(makeHarmonicTone(hz, rate, static_cast<int>(rate * 0.6)), octaves3And4Band);
        ASSERT_TRUE(p.valid) << hz << " Hz";
        EXPECT_EQ(hzToMidi(p.f0) % 12, static_cast<int>(c.note) % 12) << hz << " Hz gave " << p.f0;
        EXPECT_NEAR(centsFromHz(p.f0), c.cents, 2.0) << hz << " Hz gave " << p.f0;
    }
}

TEST_F(PitchEstimatorTest, FifthRuleReportsTheLowerClass)
{
    // E4 is the fifth of A; with A1 holding most of the rest of the clip at a far lower pitch, the
    // clip reports A although E4 frames are slightly more frequent.
    std::vector<float> clip;
    append(clip, makeHarmonicTone(midiToHz(64), rate, static_cast<int>(rate * 1.1)));
    append(clip, makeHarmonicTone(midiToHz(33), rate, static_cast<int>(rate * 0.9)));
    const auto p = single(clip, octaves3And4Band);
    ASSERT_TRUE(p.valid);
    EXPECT_EQ(pitchClass(hzToMidi(p.f0)), 9) << "f0 " << p.f0 << " Hz";
    EXPECT_NEAR(centsBetween(p.f0, midiToHz(33)), 0.0, 3.0) << "f0 " << p.f0 << " Hz";

    // With E4 clearly dominating, E stands.
    std::vector<float> mostlyE;
    append(mostlyE, makeHarmonicTone(midiToHz(64), rate, static_cast<int>(rate * 1.8)));
    append(mostlyE, makeHarmonicTone(midiToHz(33), rate, static_cast<int>(rate * 0.3)));
    const auto q = single(mostlyE, octaves3And4Band);
    ASSERT_TRUE(q.valid);
    EXPECT_EQ(pitchClass(hzToMidi(q.f0)), 4) << "f0 " << q.f0 << " Hz";
}

TEST_F(PitchEstimatorTest, QuietOrShortClipsGiveNoEstimate)
{
    const auto quiet = makeHarmonicTone(110.0, rate, static_cast<int>(rate), 0.0025f); // RMS below 0.002
    EXPECT_FALSE(bass(quiet).valid);
    EXPECT_FALSE(single(quiet, fullBand).valid);
    const std::vector<float> silence(48000, 0.0f);
    EXPECT_FALSE(bass(silence).valid);
    EXPECT_FALSE(single(silence, octaves3And4Band).valid);
    const auto tiny = makeHarmonicTone(110.0, rate, 511);
    EXPECT_FALSE(single(tiny, fullBand).valid);
}

TEST_F(PitchEstimatorTest, AlternatingBassIsBalancedAndRootsOnTheLowerNote)
{
    // A1 and E2 in alternating half-second notes, once with a passing D3 that widens the range of
    // the line so that both notes count as its low notes.
    std::vector<float> clip;
    for (int i = 0; i < 8; ++i)
        append(clip, makeHarmonicTone(midiToHz(i % 2 == 0 ? 33 : 40), rate, static_cast<int>(rate * 0.5)));
    const auto plain = bass(clip);
    ASSERT_TRUE(plain.valid) << "confidence " << plain.confidence;
    EXPECT_EQ(plain.root, 9);

    // Balanced, the two notes compete on strength with the low-frequency weight squared; either
    // may win, nothing else may.
    append(clip, makeHarmonicTone(midiToHz(50), rate, static_cast<int>(rate * 0.5)));
    const auto b = bass(clip);
    EXPECT_TRUE(estimator.wasLastBassBalanced());
    ASSERT_TRUE(b.valid) << "confidence " << b.confidence;
    EXPECT_TRUE(b.root == 9 || b.root == 4) << "root " << b.root;
}

TEST_F(PitchEstimatorTest, BassNotesAreNamedRightDespiteWideBins)
{
    // At 48 kHz a 4096-point bin is 11.7 Hz, wider than a semitone below 200 Hz.
    for (int note = 24; note <= 58; note += 1)
    {
        const auto b = bass(makeHarmonicTone(midiToHz(note + 0.2), rate, static_cast<int>(rate * 0.6)));
        ASSERT_TRUE(b.valid) << "note " << note;
        EXPECT_EQ(b.root, note % 12) << "note " << note;
    }
}

TEST_F(PitchEstimatorTest, BassLineFindsItsTonic)
{
    // A minor walking bass that keeps returning to A: A1 C2 E2 A1 G1 A1 D2 A1.
    const int notes[] = {33, 36, 40, 33, 31, 33, 38, 33, 33, 36, 40, 33};
    std::vector<float> clip;
    for (int n : notes)
        append(clip, makeHarmonicTone(midiToHz(n), rate, static_cast<int>(rate * 0.4)));
    const auto b = bass(clip);
    ASSERT_TRUE(b.valid) << "confidence " << b.confidence;
    EXPECT_EQ(b.root, 9);
    EXPECT_FALSE(estimator.wasLastBassBalanced());
}

TEST_F(PitchEstimatorTest, BassLineReportsHowLongItStaysOnEachClass)
{
    // C2 for 0.8 s, F2 and G2 for 0.4 s each, then C3 for 0.4 s: C is heard twice as long as
    // either of the others, in two octaves, and no other class is heard at all.
    const std::pair<int, double> notes[] = {{36, 0.8}, {41, 0.4}, {43, 0.4}, {48, 0.4}};
    std::vector<float> clip;
    for (auto [note, seconds] : notes)
        append(clip, makeHarmonicTone(midiToHz(note), rate, static_cast<int>(rate * seconds)));
    const auto b = bass(clip);
    ASSERT_TRUE(b.valid);
    const int c = b.classFrames[0], f = b.classFrames[5], g = b.classFrames[7];
    int others = 0;
    for (int pc = 0; pc < 12; ++pc)
        others += pc == 0 || pc == 5 || pc == 7 ? 0 : b.classFrames[static_cast<size_t>(pc)];
    EXPECT_GE(f, 3) << "F frames";
    EXPECT_GE(g, 3) << "G frames";
    EXPECT_GE(c, f + g - 1) << "C frames " << c << ", F " << f << ", G " << g;
    EXPECT_LE(others, 1) << "frames on classes the line never plays";
}

TEST_F(PitchEstimatorTest, SweepOfHarmonicTones)
{
    // Harmonic tones from 40 Hz to 1 kHz, detuned at random by up to +-45 cents. Inside the search
    // range of the "Octaves 3 & 4" band (up to B4) the class must be right and the cents close;
    // above it there is no fundamental to find.
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> detune(-45.0, 45.0);
    int inBand = 0, inBandCorrect = 0, above = 0, aboveValid = 0;
    double worstCents = 0.0, sumCents = 0.0;
    for (double note = 27.6; note <= 83.2; note += 0.73) // about 40 Hz .. 1 kHz
    {
        const double cents = detune(random);
        const double hz = midiToHz(std::round(note) + cents / 100.0);
        const auto p = single(makeHarmonicTone(hz, rate, static_cast<int>(rate * 0.5)), octaves3And4Band);
        if (hz <= 480.0)
        {
            ++inBand;
            if (p.valid && pitchClass(hzToMidi(p.f0)) == pitchClass(static_cast<int>(std::round(note))))
            {
                ++inBandCorrect;
                const double error = std::abs(centsBetween(p.f0, hz));
                worstCents = std::max(worstCents, error);
                sumCents += error;
            }
        }
        else
        {
            ++above;
            aboveValid += p.valid ? 1 : 0;
            EXPECT_FALSE(p.valid &&
                         pitchClass(hzToMidi(p.f0)) != pitchClass(static_cast<int>(std::round(note))))
                << hz << " Hz: a note above the band is not found, never misnamed (gave " << p.f0 << " Hz)";
        }
    }
    std::printf("[ sweep    ] 40..480 Hz: %d/%d classes right, cents error mean %.3f max %.3f; "
                "480 Hz..1 kHz: %d/%d with an estimate\n",
                inBandCorrect, inBand, inBandCorrect > 0 ? sumCents / inBandCorrect : 0.0, worstCents,
                aboveValid, above);
    EXPECT_GE(inBandCorrect, inBand * 95 / 100) << inBandCorrect << " of " << inBand;
    EXPECT_LE(worstCents, 2.0);
}

TEST_F(PitchEstimatorTest, EstimatesAllocateNothingOnceWarm)
{
    const auto clip = makeHarmonicTone(98.0, rate, static_cast<int>(rate * 2.0));
    single(clip, octaves3And4Band);
    bass(clip);
    AllocationCounter counter;
    const auto p = single(clip, octaves3And4Band);
    const auto b = bass(clip);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(p.valid);
    EXPECT_TRUE(b.valid);
}

TEST_F(PitchEstimatorTest, SingleNotesUpToC7AreNamedInEveryBand)
{
    // Pure tones and sawtooths over C1..C7 in fourths (every class), 20 cents off the grid either
    // way, plus the F#4 at 372 Hz and the F5 that once went unnamed. Single-note material names
    // every one of them, also above the band's search ceiling (the class is what counts); used
    // for a mix in a narrow band, a note above the ceiling is named right or not at all.
    struct Tone
    {
        const char* name;
        std::vector<double> gains; // empty: sawtooth
    };
    const std::vector<Tone> tones{{"sine", {1.0}}, {"sawtooth", {}}, {"flute-like", {1.0, 0.5, 0.15, 0.05}}};
    std::vector<double> notes{hzToMidi(372.0f), 77.0, 96.0};
    for (int n = 24; n <= 96; n += 5)
        notes.push_back(n + (n % 2 == 0 ? 0.2 : -0.2));
    int wrongInMixes = 0;
    for (const auto& tone : tones)
        for (const double note : notes)
        {
            const int expected = pitchClass(static_cast<int>(std::round(note)));
            const double hz = midiToHz(note);
            const auto clip = makeHarmonicTone(hz, rate, static_cast<int>(rate * 0.6), 0.5f, tone.gains);
            for (int band : {fullBand, octave3Band, octaves3And4Band})
            {
                const auto named = estimator.estimateSingleNote(clip.data(), static_cast<int>(clip.size()), band,
                                                                PitchEstimator::AboveCeiling::Name);
                ASSERT_TRUE(named.valid) << tone.name << " " << hz << " Hz, band " << band;
                EXPECT_EQ(pitchClass(hzToMidi(named.f0)), expected)
                    << tone.name << " " << hz << " Hz, band " << band << ": gave " << named.f0 << " Hz";

                const auto inMix = single(clip, band);
                if (inMix.valid && pitchClass(hzToMidi(inMix.f0)) != expected)
                {
                    ++wrongInMixes;
                    ADD_FAILURE() << tone.name << " " << hz << " Hz, band " << band << ": misnamed as "
                                  << inMix.f0 << " Hz instead of no answer";
                }
            }
        }
    EXPECT_EQ(wrongInMixes, 0);
}
