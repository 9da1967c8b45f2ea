#include "ChordSynth.h"
#include "support/SignalAnalysis.h"

#include "detect/KeyDetector.h"
#include "detect/KeyEstimator.h"
#include "detect/PitchEstimator.h"
#include "model/NoteMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

using namespace tarvix;
using namespace tarvix::test;

namespace
{
Chroma12 classes(std::initializer_list<int> pcs, float value = 1.0f)
{
    Chroma12 c{};
    for (int p : pcs)
        c[static_cast<size_t>(p)] = value;
    return c;
}

// A 36-bin chroma with the given pitch classes on the semitone grid.
Chroma36 chromaOf(std::initializer_list<std::pair<int, float>> pcs)
{
    Chroma36 c{};
    for (auto [p, v] : pcs)
        c[static_cast<size_t>(3 * p)] = v;
    return c;
}

int topClass(const Chroma12& c)
{
    int best = 0;
    for (int i = 1; i < 12; ++i)
        if (c[static_cast<size_t>(i)] > c[static_cast<size_t>(best)])
            best = i;
    return best;
}

struct EstimatorFixture : ::testing::Test
{
    KeyEstimator estimator;
    PitchEstimator pitch;
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Candidate lists

TEST(KeyCandidates, KeepOneEntryPerClassSortedAndReplaceOnlyTheWeakest)
{
    KeyEstimate k;
    addCandidate(k, 3, false, 0.04f); // weak values only fill an empty list
    addCandidate(k, 5, false, 0.03f);
    ASSERT_EQ(k.count, 1);
    EXPECT_EQ(k.candidates[0].pitchClass, 3);

    addCandidate(k, 7, false, 0.5f);
    addCandidate(k, 9, true, 0.3f);
    addCandidate(k, 7, true, 0.4f); // lower than listed: ignored
    addCandidate(k, 9, true, 0.6f); // higher: raised and re-sorted
    ASSERT_EQ(k.count, 3);
    EXPECT_EQ(k.candidates[0].pitchClass, 9);
    EXPECT_EQ(k.candidates[1].pitchClass, 7);
    EXPECT_FALSE(k.candidates[1].minor);
    EXPECT_EQ(k.candidates[2].pitchClass, 3);

    addCandidate(k, 0, false, 0.2f); // full list: replaces the weakest
    EXPECT_EQ(k.candidates[2].pitchClass, 0);
    addCandidate(k, 1, false, 0.1f); // weaker than every entry: dropped
    EXPECT_EQ(k.candidates[2].pitchClass, 0);
}

TEST(KeyCandidates, FinishingPutsTheRootFirst)
{
    KeyEstimate k;
    k.valid = true;
    k.root = 4;
    k.confidence = 0.2f;
    addCandidate(k, 7, false, 0.9f);
    addCandidate(k, 4, false, 0.3f);
    finishCandidates(k);
    ASSERT_EQ(k.count, 2);
    EXPECT_EQ(k.candidates[0].pitchClass, 4);
    EXPECT_EQ(k.candidates[1].pitchClass, 7);

    KeyEstimate full;
    full.valid = true;
    full.root = 11;
    full.confidence = 0.01f;
    addCandidate(full, 0, false, 0.9f);
    addCandidate(full, 1, false, 0.8f);
    addCandidate(full, 2, false, 0.7f);
    finishCandidates(full); // the root is too weak to be listed: it is pushed in front
    ASSERT_EQ(full.count, 3);
    EXPECT_EQ(full.candidates[0].pitchClass, 11);
    EXPECT_FLOAT_EQ(full.candidates[0].confidence, 0.06f);
    EXPECT_EQ(full.candidates[1].pitchClass, 0);
    EXPECT_EQ(full.candidates[2].pitchClass, 1);
}

// ---------------------------------------------------------------------------------------------
// Chroma of one frame

TEST_F(EstimatorFixture, APeakAt220HzFillsBin27AndAQuarterOfItsNeighbours)
{
    // 4096 * 11 Hz: 220 Hz is exactly bin 20.
    const double sampleRate = 4096.0 * 11.0;
    estimator.setAnalysisContext(sampleRate, KeyEstimator::MixLoop, KeyEstimator::Full);
    std::vector<float> spectrum(KeyEstimator::numBins, 0.0f);
    spectrum[20] = 3.0f;
    Chroma36 chroma{};
    ASSERT_TRUE(estimator.spectrumChroma(spectrum.data(), 11.0, chroma));
    for (int j = 0; j < 36; ++j)
    {
        const float expected = j == 27 ? 1.0f : (j == 26 || j == 28) ? 0.25f : 0.0f;
        EXPECT_NEAR(chroma[static_cast<size_t>(j)], expected, 1e-4) << "bin " << j;
    }
    const Chroma12 folded = KeyEstimator::fold(chroma);
    EXPECT_EQ(topClass(folded), 9) << "220 Hz is an A";
    EXPECT_NEAR(folded[9], 1.5f, 1e-4) << "every part of the peak belongs to class A";
    EXPECT_NEAR(folded[8] + folded[10], 0.0f, 1e-4) << "nothing leaks to the neighbouring classes";
}

TEST_F(EstimatorFixture, ASineAt220HzIsCreditedToA)
{
    const double sampleRate = 48000.0;
    estimator.setAnalysisContext(sampleRate, KeyEstimator::MixLoop, KeyEstimator::Full);
    const auto tone = makeSine(220.0, sampleRate, 4096, 0.5f);
    Chroma36 chroma{};
    ASSERT_TRUE(estimator.frameChroma(tone.data(), 4096, chroma));
    EXPECT_EQ(topClass(KeyEstimator::fold(chroma)), 9);
}

TEST_F(EstimatorFixture, APeakAt180HzIsBelowTheFullBandButInsideOctave3)
{
    const double binWidth = 11.25; // 180 Hz = bin 16
    std::vector<float> spectrum(KeyEstimator::numBins, 0.0f);
    spectrum[16] = 1.0f;
    Chroma36 chroma{};

    estimator.setAnalysisContext(4096.0 * binWidth, KeyEstimator::MixLoop, KeyEstimator::Full);
    EXPECT_FALSE(estimator.spectrumChroma(spectrum.data(), binWidth, chroma))
        << "band Full starts at 200 Hz for mixes";

    estimator.setAnalysisContext(4096.0 * binWidth, KeyEstimator::MixLoop, KeyEstimator::Octave3);
    ASSERT_TRUE(estimator.spectrumChroma(spectrum.data(), binWidth, chroma));
    const int top = topClass(KeyEstimator::fold(chroma));
    EXPECT_TRUE(top == 5 || top == 6) << "180 Hz lies between F3 and F#3, got class " << top;
}

TEST_F(EstimatorFixture, ATuningAThirdOfASemitoneSharpIsPulledBackOntoItsClass)
{
    const double sampleRate = 48000.0;
    const double sharpA = 440.0 * std::pow(2.0, 1.0 / 36.0);
    estimator.setAnalysisContext(sampleRate, KeyEstimator::MixLoop, KeyEstimator::Full);
    const auto tone = makeSine(sharpA, sampleRate, 4096, 0.5f);
    Chroma36 chroma{};
    ASSERT_TRUE(estimator.frameChroma(tone.data(), 4096, chroma));

    int topBin = 0;
    for (int j = 1; j < 36; ++j)
        if (chroma[static_cast<size_t>(j)] > chroma[static_cast<size_t>(topBin)])
            topBin = j;
    EXPECT_EQ(topBin, 28) << "before alignment the tone sits a third above A's bin";

    KeyEstimator::alignTuning(chroma);
    KeyEstimator::normaliseAndGate(chroma);
    EXPECT_FLOAT_EQ(chroma[27], 1.0f);
    const Chroma12 folded = KeyEstimator::fold(chroma);
    EXPECT_EQ(topClass(folded), 9);
    EXPECT_TRUE(KeyEstimator::isDominated(folded));
}

TEST_F(EstimatorFixture, AudioBelowTheQuietLimitGivesNoKey)
{
    constexpr double sampleRate = 48000.0;
    pitch.setSampleRate(sampleRate);
    SynthOptions options;
    options.decayPerSecond = 0.0; // held chords: every frame as loud as the whole clip
    std::vector<float> chords = renderChords({{{48, 60, 64, 67}, 1.0}, {{41, 65, 69, 72}, 1.0}}, options);
    const double rms = std::pow(10.0, rmsDb(chords.data(), static_cast<int>(chords.size())) / 20.0);
    for (auto& s : chords)
        s *= static_cast<float>(0.0015 / rms); // RMS 0.0015, under the 0.002 limit in every frame

    for (int material : {KeyEstimator::Auto, KeyEstimator::MixLoop})
    {
        const auto r = estimator.analyseMixOrLoop(chords.data(), static_cast<int>(chords.size()), sampleRate,
                                                  true, material, KeyEstimator::Full, pitch);
        EXPECT_FALSE(r.valid) << "material " << material;
        EXPECT_EQ(r.root, -1);
        EXPECT_EQ(r.count, 0);
    }

    for (auto& s : chords)
        s *= 4.0f; // the same music above the limit is analysed
    const auto loud = estimator.analyseMixOrLoop(chords.data(), static_cast<int>(chords.size()), sampleRate,
                                                 true, KeyEstimator::MixLoop, KeyEstimator::Full, pitch);
    EXPECT_TRUE(loud.valid);
}

// ---------------------------------------------------------------------------------------------
// Scale fits and the relative key

TEST(KeyScaleFit, CMajorTriadFitsCMajorAndANaturalMinorAlike)
{
    const Chroma12 ceg = classes({0, 4, 7});
    EXPECT_NEAR(KeyEstimator::scaleFit(ceg, 0, KeyEstimator::majorMask), 1.0f, 1e-6);
    EXPECT_NEAR(KeyEstimator::scaleFit(ceg, 9, KeyEstimator::naturalMinorMask), 1.0f, 1e-6);
    EXPECT_LT(KeyEstimator::scaleFit(ceg, 0, KeyEstimator::naturalMinorMask), 0.7f) << "E is not in C minor";
    EXPECT_FLOAT_EQ(KeyEstimator::scaleFit(Chroma12{}, 0, KeyEstimator::majorMask), 0.5f)
        << "no energy: no opinion";

    // With nothing in the chroma to tell them apart, the bass decides.
    const auto onA = KeyEstimator::relativeKeyCheck(ceg, 9, 0.3f);
    EXPECT_EQ(onA.first, 9);
    EXPECT_TRUE(onA.second) << "A under C-E-G reads as A minor";
    const auto onC = KeyEstimator::relativeKeyCheck(ceg, 0, 0.3f);
    EXPECT_EQ(onC.first, 0);
    EXPECT_FALSE(onC.second) << "C under C-E-G reads as C major";
}

TEST(KeyScaleFit, APlainMajorScaleIsNotTurnedIntoItsRelativeMinor)
{
    // A major scale fits its relative minor exactly as well; neither the bass on the major tonic
    // nor a bass on another degree may turn that tie into the minor key.
    struct Case
    {
        int tonic;
        int bass;
    };
    for (const Case c : {Case{4, 4}, Case{0, 0}, Case{5, 0}, Case{7, 2}, Case{11, 4}, Case{9, 9}})
    {
        Chroma12 scale{};
        for (int iv : {0, 2, 4, 5, 7, 9, 11})
            scale[static_cast<size_t>((c.tonic + iv) % 12)] = 1.0f;
        const auto [pc, minor] = KeyEstimator::relativeKeyCheck(scale, c.bass, 0.5f);
        EXPECT_FALSE(minor) << "major scale on " << c.tonic << ", bass " << c.bass << " gave class " << pc
                            << " minor";
        EXPECT_NE(pc, (c.tonic + 9) % 12) << "major scale on " << c.tonic << ", bass " << c.bass;
    }

    // A raised seventh makes the minor reading strictly better: that stays minor.
    const Chroma12 harmonicMinor = classes({9, 11, 0, 2, 4, 5, 8});
    const auto [pc, minor] = KeyEstimator::relativeKeyCheck(harmonicMinor, 2, 0.5f);
    EXPECT_EQ(pc, 9);
    EXPECT_TRUE(minor);
}

// ---------------------------------------------------------------------------------------------
// Profiles, chord templates and the bass


namespace
{
struct Triad
{
    int root;
    bool minor;
    float weight = 1.0f;
};

// The 36-bin chroma of a progression: every chord tone of every chord, on the semitone grid, with
// the chord's weight.
Chroma36 progressionChroma(std::initializer_list<Triad> chords)
{
    Chroma36 c{};
    for (const Triad& t : chords)
        for (int iv : {0, t.minor ? 3 : 4, 7})
            c[static_cast<size_t>(3 * ((t.root + iv) % 12))] += t.weight;
    return c;
}
} // namespace

// Harmony whose key a musician names at once. The key profiles alone name the wrong key for some
// of it (and the chord templates alone for another), so the table shows both that the chord
// templates are heard when the profiles hesitate and that they are not when the profiles are sure.
TEST_F(EstimatorFixture, KeyProfilesAndChordTemplatesNameTheKeyOfPlainHarmony)
{
    struct Case
    {
        const char* what;
        Chroma36 chroma;
        int root;
        bool minor;
        int profilesAlone;  // what the key profiles name on their own, -1: the key itself
        int templatesAlone; // what the best single triad names on its own, -1: the key itself
    };
    const Case cases[] = {
        {"C F C, I-IV-I in C major", progressionChroma({{0, false, 2.0f}, {5, false}}), 0, false, -1, 5},
        {"C G C, I-V-I in C major", progressionChroma({{0, false, 2.0f}, {7, false}}), 0, false, -1, -1},
        {"C with E minor over it, a C major seventh", progressionChroma({{0, false}, {4, true, 0.8f}}), 0, false, 4,
         -1},
        {"B flat minor and C major, iv and V of F minor", progressionChroma({{10, true}, {0, false}}), 5, true,
         0, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(estimator.profileScan(c.chroma).root, c.profilesAlone < 0 ? c.root : c.profilesAlone);
        EXPECT_EQ(estimator.chordTemplateScan(c.chroma).root, c.templatesAlone < 0 ? c.root : c.templatesAlone);
        const KeyEstimate k = estimator.keyProfileAnalysis(c.chroma);
        ASSERT_TRUE(k.valid);
        EXPECT_EQ(k.root, c.root);
        EXPECT_EQ(k.minor, c.minor);
        ASSERT_GE(k.count, 1);
        EXPECT_EQ(k.candidates[0].pitchClass, c.root);
    }
}

TEST_F(EstimatorFixture, ABassOnTheKeysRootOrFifthConfirmsTheKey)
{
    const Chroma36 chroma =
        chromaOf({{0, 1.0f}, {2, 0.4f}, {4, 0.8f}, {5, 0.5f}, {7, 0.9f}, {9, 0.5f}, {11, 0.4f}});
    const KeyEstimate p = estimator.keyProfileAnalysis(chroma);
    ASSERT_TRUE(p.valid);
    ASSERT_EQ(p.root, 0);

    for (const BassEstimate bass : {BassEstimate{0, 0.5f, false, true}, BassEstimate{0, 0.2f, false, true}})
    {
        const KeyEstimate k = estimator.decideKey(chroma, KeyEstimator::MixLoop, false, [&] { return bass; });
        EXPECT_TRUE(k.valid);
        EXPECT_EQ(k.root, 0);
        EXPECT_FALSE(k.minor);
        EXPECT_GE(k.confidence, p.confidence) << "agreement raises the confidence";
        EXPECT_EQ(k.candidates[0].pitchClass, 0);
    }

    // A profile key a fifth above the bass yields to the bass.
    const KeyEstimate onG = estimator.combineWithBass(chroma, p, 5, 0.1f, false);
    EXPECT_EQ(onG.root, 5);
}

TEST_F(EstimatorFixture, TheBassRefinementRunsOnlyWhenAsked)
{
    const Chroma36 chroma =
        chromaOf({{0, 1.0f}, {2, 0.4f}, {4, 0.8f}, {5, 0.5f}, {7, 0.9f}, {9, 0.5f}, {11, 0.4f}});
    int asked = 0;
    const auto bass = [&]
    {
        ++asked;
        return BassEstimate{9, 0.6f, true, true};
    };
    estimator.decideKey(chroma, KeyEstimator::Auto, false, bass);
    EXPECT_EQ(asked, 0) << "Auto without Key from Bass trusts the chroma";
    estimator.decideKey(chroma, KeyEstimator::Auto, true, bass);
    EXPECT_EQ(asked, 1);
    estimator.decideKey(chroma, KeyEstimator::MixLoop, false, bass);
    EXPECT_EQ(asked, 2) << "Mix / loop always listens to the bass";
}

namespace
{
// A bass estimate on `root` from a line that spent the given numbers of frames on its classes.
BassEstimate bassLine(int root, std::initializer_list<std::pair<int, int>> framesPerClass)
{
    BassEstimate b{root, 0.8f, true, true};
    for (auto [pc, frames] : framesPerClass)
        b.classFrames[static_cast<size_t>(pc)] = static_cast<std::uint16_t>(frames);
    return b;
}

struct CadenceCase
{
    const char* what;
    Chroma36 chroma;
    BassEstimate bass;
    int root;
};
} // namespace

TEST_F(EstimatorFixture, ABassLineOnIIVAndVNamesTheI)
{
    const Chroma36 cMajorCadence = progressionChroma({{0, false}, {5, false}, {7, false}, {0, false}});
    const CadenceCase cases[] = {
        {"C major I-IV-V-I, bass root on the IV", cMajorCadence, bassLine(5, {{0, 8}, {5, 4}, {7, 4}}), 0},
        {"C major I-IV-V-I, bass root on the V", cMajorCadence, bassLine(7, {{0, 8}, {5, 4}, {7, 4}}), 0},
        {"A minor i-iv-V-i, bass root on the iv",
         progressionChroma({{9, true}, {2, true}, {4, false}, {9, true}}),
         bassLine(2, {{9, 8}, {2, 4}, {4, 4}}), 9},
        // G is the fourth of C and the fifth of D, but G major does not hold the F of D minor.
        {"C major ii-V-I, bass root on the I", progressionChroma({{2, true}, {7, false}, {0, false}}),
         bassLine(0, {{2, 4}, {7, 4}, {0, 4}}), 0},
        // D mixolydian holds exactly the notes of G major; the line dwells on D.
        {"D I-bVII-IV-I, bass root on the I",
         progressionChroma({{2, false}, {0, false}, {7, false}, {2, false}}),
         bassLine(2, {{2, 8}, {0, 4}, {7, 4}}), 2},
        {"F and C with one passing G are no cadence", cMajorCadence, bassLine(5, {{5, 12}, {0, 12}, {7, 1}}),
         5},
        {"no line shape known", cMajorCadence, bassLine(5, {}), 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyEstimator::cadenceRoot(KeyEstimator::fold(c.chroma), c.bass), c.root) << c.what;

    // The whole decision follows, also when the V's third is faint and a harmonic puts a little
    // B flat beside it, so that the scale of F fits the chroma almost as well as that of C.
    Chroma36 faintLeadingTone = cMajorCadence;
    faintLeadingTone[3 * 11] = 0.35f;
    faintLeadingTone[3 * 10] = 0.3f;
    for (int bassRoot : {0, 5, 7})
    {
        const BassEstimate bass = bassLine(bassRoot, {{0, 8}, {5, 4}, {7, 4}});
        const KeyEstimate k =
            estimator.decideKey(faintLeadingTone, KeyEstimator::MixLoop, true, [&] { return bass; });
        ASSERT_TRUE(k.valid);
        EXPECT_EQ(k.root, 0) << "bass root " << bassRoot;
        EXPECT_EQ(k.candidates[0].pitchClass, 0) << "bass root " << bassRoot;
    }
}

TEST_F(EstimatorFixture, ABassRootTheLineVisitsLessThanTheChromaKeyDoesNotMoveTheKey)
{
    // G major I-V-vi-IV: the chroma names G. The bass estimate names C (a chord tone that rang in
    // the low range), while the line stayed on G longest; in the other rows the line really
    // dwells on the bass root, which then decides as before.
    const Chroma36 gMajorLoop = progressionChroma({{7, false}, {2, false}, {4, true}, {0, false}});
    struct Case
    {
        const char* what;
        BassEstimate bass;
        int root;
    };
    const Case cases[] = {
        {"bass root C, line mostly on G", bassLine(0, {{7, 12}, {0, 6}, {2, 4}, {4, 4}}), 7},
        {"bass root E, line mostly on G", bassLine(4, {{7, 12}, {0, 4}, {2, 4}, {4, 6}}), 7},
        {"bass root G, line mostly on G", bassLine(7, {{7, 12}, {0, 4}, {2, 4}, {4, 4}}), 7},
        {"bass root E, line mostly on E", bassLine(4, {{4, 16}, {7, 4}, {0, 4}, {2, 4}}), 4},
    };
    for (const auto& c : cases)
    {
        const KeyEstimate k = estimator.decideKey(gMajorLoop, KeyEstimator::MixLoop, true, [&] { return c.bass; });
        ASSERT_TRUE(k.valid) << c.what;
        EXPECT_EQ(k.root, c.root) << c.what;
    }
}

TEST_F(EstimatorFixture, ADroneFallsBackToItsLoudestClassOrTheBass)
{
    // One class holding most of the energy, a little fourth above it.
    Chroma36 chroma = chromaOf({{7, 1.0f}, {0, 0.2f}});
    const Chroma12 folded = KeyEstimator::fold(chroma);
    ASSERT_TRUE(KeyEstimator::isDominated(folded));

    const KeyEstimate plain = KeyEstimator::tonalFallback(folded, BassEstimate{});
    ASSERT_TRUE(plain.valid);
    EXPECT_EQ(plain.root, 7) << "a weak fourth does not move the root";
    EXPECT_EQ(plain.candidates[0].pitchClass, 7);

    chroma[0] = 0.5f;
    const KeyEstimate fourth = KeyEstimator::tonalFallback(KeyEstimator::fold(chroma), BassEstimate{});
    EXPECT_EQ(fourth.root, 0) << "a drone on the fifth with a strong fourth names the key of the fourth";

    const KeyEstimate withBass = KeyEstimator::tonalFallback(folded, BassEstimate{2, 0.5f, false, true});
    EXPECT_EQ(withBass.root, 2);
    EXPECT_GE(withBass.count, 2);
    EXPECT_EQ(withBass.candidates[1].pitchClass, 7);
    EXPECT_LE(withBass.candidates[1].confidence, 0.85f);
}

// ---------------------------------------------------------------------------------------------
// Dispatch

TEST(KeyDispatch, NarrowBandsTakeRootAndCentsFromThePitchEstimator)
{
    KeyEstimate chromaKey;
    chromaKey.valid = true;
    chromaKey.root = 7;
    chromaKey.confidence = 0.9f;
    addCandidate(chromaKey, 7, false, 0.95f);
    addCandidate(chromaKey, 2, false, 0.6f);
    addCandidate(chromaKey, 4, true, 0.4f);

    PitchEstimate d3; // a clear D3, 12 cents sharp
    d3.valid = true;
    d3.f0 = static_cast<float>(146.8324 * std::pow(2.0, 12.0 / 1200.0));
    d3.alternatives[0] = {2, 3.0f};
    d3.count = 1;

    for (int band : {KeyEstimator::Octave3, KeyEstimator::Octaves3And4})
    {
        const KeyDetectResult r = KeyEstimator::combineResults(chromaKey, d3, band);
        ASSERT_TRUE(r.valid);
        EXPECT_EQ(r.root, 2);
        EXPECT_NEAR(r.hz, 146.8324f, 0.01f) << "the root is placed in octave 3";
        EXPECT_TRUE(r.centsValid);
        EXPECT_NEAR(r.cents, 12.0f, 0.5f);
        ASSERT_EQ(r.count, 3);
        EXPECT_EQ(r.candidates[0].pitchClass, 2);
        EXPECT_FLOAT_EQ(r.candidates[0].confidence, 1.0f);
        EXPECT_EQ(r.candidates[1].pitchClass, 7);
        EXPECT_FLOAT_EQ(r.candidates[1].confidence, 0.85f) << "chroma keys never outrank the played note";
        EXPECT_EQ(r.candidates[2].pitchClass, 4);
        EXPECT_FLOAT_EQ(r.candidates[2].confidence, 0.4f);
    }

    // Band Full ignores the note: the chroma key stands, reported in tune.
    const KeyDetectResult full = KeyEstimator::combineResults(chromaKey, d3, KeyEstimator::Full);
    ASSERT_TRUE(full.valid);
    EXPECT_EQ(full.root, 7);
    EXPECT_TRUE(full.centsValid);
    EXPECT_EQ(full.cents, 0.0f);

    // Without a note the narrow bands fall back to the chroma key.
    const KeyDetectResult noNote =
        KeyEstimator::combineResults(chromaKey, PitchEstimate{}, KeyEstimator::Octave3);
    EXPECT_EQ(noNote.root, 7);
    EXPECT_EQ(noNote.cents, 0.0f);
}

TEST_F(EstimatorFixture, NarrowBandMixWithAClearBassNoteReportsThatNote)
{
    constexpr double sampleRate = 48000.0;
    pitch.setSampleRate(sampleRate);
    SynthOptions options;
    options.referenceHz = 440.0 * std::pow(2.0, 15.0 / 1200.0); // 15 cents sharp
    // A held D3 under changing chords of D major.
    const auto audio =
        renderChords({{{50, 62, 66, 69}, 1.0}, {{50, 67, 71, 74}, 1.0}, {{50, 69, 73, 76}, 1.0}}, options);
    // The held D3 is the one note of octave 3: the single-note estimator must find it, or the
    // narrow band has nothing to decide the root with.
    const auto probe =
        pitch.estimateSingleNote(audio.data(), static_cast<int>(audio.size()), KeyEstimator::Octave3);
    ASSERT_TRUE(probe.valid) << "the single-note estimator found no note in octave 3";
    EXPECT_EQ(pitchClass(hzToMidi(probe.f0)), 2) << "it found " << probe.f0 << " Hz";

    const KeyDetectResult r =
        estimator.analyseMixOrLoop(audio.data(), static_cast<int>(audio.size()), sampleRate, true,
                                   KeyEstimator::MixLoop, KeyEstimator::Octave3, pitch);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.root, 2) << "D3 is the note of octave 3";
    EXPECT_TRUE(r.centsValid);
    EXPECT_NEAR(r.cents, 15.0f, 5.0f);
    for (int i = 1; i < r.count; ++i)
        EXPECT_LE(r.candidates[static_cast<size_t>(i)].confidence, 0.95f);
}

TEST_F(EstimatorFixture, BandFullNeverReportsCents)
{
    constexpr double sampleRate = 48000.0;
    pitch.setSampleRate(sampleRate);
    SynthOptions options;
    options.referenceHz = 452.0; // 47 cents sharp
    const auto audio = renderChords(
        {{{36, 60, 64, 67}, 0.6}, {{41, 60, 65, 69}, 0.6}, {{43, 59, 62, 67}, 0.6}, {{36, 60, 64, 67}, 0.6}},
        options);
    for (int material : {KeyEstimator::Auto, KeyEstimator::MixLoop})
    {
        const KeyDetectResult r =
            estimator.analyseMixOrLoop(audio.data(), static_cast<int>(audio.size()), sampleRate, true,
                                       material, KeyEstimator::Full, pitch);
        ASSERT_TRUE(r.valid);
        EXPECT_TRUE(r.centsValid);
        EXPECT_EQ(r.cents, 0.0f);
        EXPECT_NEAR(r.hz, noteToHz(48 + r.root), 0.01f);
    }
}

// ---------------------------------------------------------------------------------------------
// Hostile input

namespace
{
struct HostileSignal
{
    const char* name;
    std::vector<float> samples;
    bool mustBeInvalid;
};

std::vector<HostileSignal> hostileSignals(double sampleRate)
{
    const int n = static_cast<int>(sampleRate * 1.5);
    std::vector<HostileSignal> s;
    s.push_back({"silence", std::vector<float>(static_cast<size_t>(n), 0.0f), true});
    s.push_back({"DC", std::vector<float>(static_cast<size_t>(n), 0.7f), true});
    std::vector<float> square(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        square[static_cast<size_t>(i)] =
            std::sin(2.0 * 3.14159265 * 110.0 * i / sampleRate) >= 0.0 ? 1.0f : -1.0f;
    s.push_back({"clipping square", square, false});
    std::vector<float> noise(static_cast<size_t>(n));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (auto& v : noise)
        v = dist(rng);
    s.push_back({"white noise", noise, false});
    s.push_back(
        {"512-sample chord", renderChords({{{48, 60, 64, 67}, 512.0 / sampleRate}}, SynthOptions{}), false});
    s.push_back({"511 samples", std::vector<float>(511, 0.5f), true});
    std::vector<float> huge(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        huge[static_cast<size_t>(i)] = (i % 2 ? 1.0f : -1.0f) * 1e30f;
    s.push_back({"enormous samples", huge, false});
    return s;
}
} // namespace

TEST_F(EstimatorFixture, ABurstOfNonFiniteSamplesDoesNotPoisonTheKey)
{
    constexpr double sampleRate = 48000.0;
    auto audio = renderChords(
        {{{36, 60, 64, 67}, 0.6}, {{41, 60, 65, 69}, 0.6}, {{43, 59, 62, 67}, 0.6}, {{36, 60, 64, 67}, 0.6}},
        SynthOptions{});
    for (size_t i = 20000; i < 20512; ++i)
        audio[i] =
            (i % 2 == 0) ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    const KeyEstimate k =
        estimator.chromaKeyAnalysis(audio.data(), static_cast<int>(audio.size()), sampleRate, false,
                                    KeyEstimator::Auto, KeyEstimator::Full, pitch);
    ASSERT_TRUE(k.valid);
    EXPECT_EQ(k.root, 0) << "the frames around the burst are skipped, the rest is in C major";
    EXPECT_TRUE(std::isfinite(k.confidence));
    for (int i = 0; i < k.count; ++i)
        EXPECT_TRUE(std::isfinite(k.candidates[static_cast<size_t>(i)].confidence));
}

TEST_F(EstimatorFixture, HostileInputGivesAFiniteResultOrNone)
{
    constexpr double sampleRate = 48000.0;
    pitch.setSampleRate(sampleRate);
    for (const auto& signal : hostileSignals(sampleRate))
        for (int material : {KeyEstimator::Auto, KeyEstimator::MixLoop})
            for (int band : {KeyEstimator::Full, KeyEstimator::Octave3, KeyEstimator::Octaves3And4})
                for (bool keyFromBass : {false, true})
                {
                    const KeyDetectResult r = estimator.analyseMixOrLoop(
                        signal.samples.data(), static_cast<int>(signal.samples.size()), sampleRate,
                        keyFromBass, material, band, pitch);
                    SCOPED_TRACE(::testing::Message() << signal.name << ", material " << material << ", band "
                                                      << band << ", key from bass " << keyFromBass);
                    EXPECT_TRUE(std::isfinite(r.hz) && std::isfinite(r.cents));
                    EXPECT_GE(r.count, 0);
                    EXPECT_LE(r.count, 3);
                    for (int i = 0; i < r.count; ++i)
                    {
                        EXPECT_TRUE(std::isfinite(r.candidates[static_cast<size_t>(i)].confidence));
                        EXPECT_GE(r.candidates[static_cast<size_t>(i)].pitchClass, 0);
                        EXPECT_LE(r.candidates[static_cast<size_t>(i)].pitchClass, 11);
                    }
                    if (r.valid)
                    {
                        EXPECT_GE(r.root, 0);
                        EXPECT_LE(r.root, 11);
                        EXPECT_GE(r.count, 1);
                    }
                    else
                    {
                        EXPECT_EQ(r.root, -1);
                    }
                    if (signal.mustBeInvalid)
                    {
                        EXPECT_FALSE(r.valid);
                    }
                }
}

// ---------------------------------------------------------------------------------------------
// The opening of the music

TEST(KeyOpening, TheMusicStartsWhereTheCapturesOpeningSilenceEnds)
{
    constexpr double rate = 48000.0;
    struct Case
    {
        const char* what;
        int silentSamples;   // digital silence first
        float hissLevel;     // under the silence, relative to the music's peak of 0.5
        int expectedStart;   // -1: the capture cut into sounding music
    };
    const Case cases[] = {
        {"a second of silence, then the music", 48000, 0.0f, 48000},
        {"a millisecond and a half, as a synthesiser's first note", 72, 0.0f, 72},
        {"hiss 70 dB under the music counts as silence", 4800, 0.5f * 3.0e-4f, 4800},
        {"half a millisecond is no opening: a gap inside the music", 24, 0.0f, -1},
        {"sound from the first sample", 0, 0.0f, -1},
        {"hiss 50 dB under the music is sound", 4800, 0.5f * 3.0e-3f, -1},
    };
    for (const auto& c : cases)
    {
        std::vector<float> capture(static_cast<size_t>(c.silentSamples + 24000));
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> hiss(-1.0f, 1.0f);
        for (size_t i = 0; i < capture.size(); ++i)
            capture[i] = static_cast<int>(i) < c.silentSamples
                             ? c.hissLevel * hiss(rng)
                             : 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 220.0 * i / rate));
        // The sine starts at zero phase: its own first samples are quiet, so allow those.
        const int start = KeyEstimator::musicStart(capture.data(), static_cast<int>(capture.size()), rate);
        if (c.expectedStart < 0)
            EXPECT_EQ(start, -1) << c.what;
        else
            EXPECT_NEAR(start, c.expectedStart, 2) << c.what;
    }
    const std::vector<float> silent(48000, 0.0f);
    EXPECT_EQ(KeyEstimator::musicStart(silent.data(), static_cast<int>(silent.size()), rate), -1) << "nothing plays";
}

TEST(KeyOpening, TheOpeningBassDecidesOnlyBetweenAKeyAndItsRelativeAndOnlyWhenTheyLieClose)
{
    // Scores as the bass-weighted scan gives them: C major leads A minor by 1.5 (a loop on their
    // shared chords), E minor leads G major by 0.3; every other key far behind.
    KeyEstimator::KeyScores scores{};
    scores[KeyEstimator::keyIndex(0, false)] = 4.0;
    scores[KeyEstimator::keyIndex(9, true)] = 2.5;
    scores[KeyEstimator::keyIndex(7, false)] = 3.9;
    scores[KeyEstimator::keyIndex(4, true)] = 4.2;
    KeyEstimator::KeyScores clearMajor = scores;
    clearMajor[KeyEstimator::keyIndex(9, true)] = 0.0; // the bass kept returning to C

    struct Case
    {
        const char* what;
        const KeyEstimator::KeyScores& scores;
        int root;
        bool minor;
        int openingBass;
        std::pair<int, bool> expected;
    };
    const Case cases[] = {
        {"opens on the relative minor's tonic", scores, 0, false, 9, {9, true}},
        {"opens on the relative major's tonic", scores, 4, true, 7, {7, false}},
        {"opens on its own tonic", scores, 0, false, 0, {0, false}},
        {"opens on the dominant: not a relative, the key stands", scores, 0, false, 7, {0, false}},
        {"no opening found", scores, 0, false, -1, {0, false}},
        {"the capture leans clearly to the major", clearMajor, 0, false, 9, {0, false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyEstimator::keyFromOpening(c.scores, c.root, c.minor, c.openingBass), c.expected) << c.what;
}

TEST_F(EstimatorFixture, ALoopOnTheChordsTwoRelativeKeysShareIsNamedByTheChordItOpensOn)
{
    // Am F C G and C G Am F: the same loop, started in two places. Bass roots in one octave
    // (C2..B2), so the line itself favours neither A nor C.
    constexpr double rate = 48000.0;
    const std::vector<int> aMinorLoop{9, 5, 0, 7}, cMajorLoop{0, 7, 9, 5};
    auto render = [&](const std::vector<int>& roots, double silenceSeconds)
    {
        std::vector<ChordEvent> events;
        if (silenceSeconds > 0.0)
            events.push_back({{}, silenceSeconds});
        for (int repeat = 0; repeat < 3; ++repeat)
            for (int root : roots)
            {
                const bool minorChord = root == 9;
                events.push_back({{36 + root, 60 + root, 60 + root + (minorChord ? 3 : 4), 67 + root}, 1.2});
            }
        return renderChords(events, SynthOptions{rate});
    };
    auto rootOf = [&](const std::vector<float>& audio)
    {
        const KeyEstimate k = estimator.chromaKeyAnalysis(audio.data(), static_cast<int>(audio.size()), rate, true,
                                                          KeyEstimator::MixLoop, KeyEstimator::Full, pitch);
        EXPECT_TRUE(k.valid);
        return k.root;
    };

    EXPECT_EQ(rootOf(render(aMinorLoop, 0.2)), 9) << "Am F C G from its first chord: A minor";
    EXPECT_EQ(rootOf(render(cMajorLoop, 0.2)), 0) << "C G Am F from its first chord: C major";

    // Cut into while it plays (no silence before the first chord), the capture does not say
    // where the loop starts: the whole capture's reading stands, one of the pair.
    const int cutIn = rootOf(render(aMinorLoop, 0.0));
    EXPECT_TRUE(cutIn == 0 || cutIn == 9) << cutIn;
    EXPECT_EQ(rootOf(render(cMajorLoop, 0.0)), cutIn) << "one loop, one reading when the start is unknown";
}

TEST_F(EstimatorFixture, ACaptureCutFromTheMiddleOfAProgressionIsNamedByItsTonic)
{
    // Captures as a press of Detect takes them while the music plays: no silence before them,
    // opening and closing on chords other than the tonic's, the tonic chord no longer than the
    // others. Each chord: a bass note, then the chord tones in the middle register.
    constexpr double rate = 48000.0;
    struct Case
    {
        const char* what;
        std::vector<std::vector<int>> chords;
        int tonic;
    };
    const std::vector<int> cF{41, 65, 69, 72}, cG{43, 67, 71, 74}, cC{36, 64, 67, 72};
    const std::vector<int> d7{38, 62, 66, 69, 72}, a7{45, 61, 64, 67, 69}, e7{40, 62, 64, 68, 71};
    const Case cases[] = {
        {"C major from the IV: IV V I IV V", {cF, cG, cC, cF, cG}, 0},
        {"A blues from its fifth bar: IV7 IV7 I7 I7 V7 IV7", {d7, d7, a7, a7, e7, d7}, 9},
    };
    for (const auto& c : cases)
    {
        std::vector<ChordEvent> events;
        for (const auto& chord : c.chords)
            events.push_back({chord, 1.2});
        const auto audio = renderChords(events, SynthOptions{rate});
        const KeyEstimate k = estimator.chromaKeyAnalysis(audio.data(), static_cast<int>(audio.size()), rate, true,
                                                          KeyEstimator::MixLoop, KeyEstimator::Full, pitch);
        ASSERT_TRUE(k.valid) << c.what;
        EXPECT_EQ(k.root, c.tonic) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Through the detector

TEST(KeyDetectorChromaRoute, ACapturedChordLoopIsAnalysedAsAMix)
{
    constexpr double sampleRate = 44100.0;
    KeyDetector detector;
    detector.setSampleRate(sampleRate);
    detector.prepareCapture(4.0);

    // ii-V-I-IV in A flat major, fed block by block as the audio thread would.
    const auto audio = renderChords({{{34, 58, 61, 65}, 0.6},
                                     {{39, 58, 63, 67}, 0.6},
                                     {{44, 60, 63, 68}, 0.6},
                                     {{37, 61, 65, 68}, 0.6},
                                     {{44, 60, 63, 68}, 0.6}},
                                    SynthOptions{sampleRate});
    for (size_t i = 0; i < audio.size(); i += 256)
        detector.writeCapture(audio.data() + i, static_cast<int>(std::min<size_t>(256, audio.size() - i)));

    // The chroma alone names the key; Mix / loop also consults the bass (here the ii's root is
    // the lowest note) and must at least come back with a complete answer.
    const KeyDetectResult chroma =
        detector.analyseRecentAudio(3.0, false, DetectMaterial::Auto, DetectBand::Full);
    ASSERT_TRUE(chroma.valid);
    EXPECT_EQ(chroma.root, 8) << "A flat major";
    EXPECT_NEAR(chroma.hz, 207.65f, 0.01f) << "G#3";
    EXPECT_TRUE(chroma.centsValid);
    EXPECT_EQ(chroma.cents, 0.0f);
    ASSERT_GE(chroma.count, 1);
    EXPECT_EQ(chroma.candidates[0].pitchClass, 8);

    const KeyDetectResult mix =
        detector.analyseRecentAudio(3.0, true, DetectMaterial::MixLoop, DetectBand::Full);
    ASSERT_TRUE(mix.valid);
    ASSERT_GE(mix.count, 1);
    EXPECT_EQ(mix.candidates[0].pitchClass, mix.root);
}
