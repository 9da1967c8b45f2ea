// The bass line's pitch classes: each bass note must be named in the lowest octave, where
// neighbouring notes lie closer together than one bin of the key analysis's transform, with a
// chord sounding above it and with the clip tuned off the 440 Hz grid.
#include "DetectSignals.h"

#include "detect/BassChroma.h"
#include "detect/KeyEstimator.h"
#include "model/NoteMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace tarvix;
using namespace tarvix::test;

namespace
{
constexpr double rate = 48000.0;

std::vector<float> bassUnderChord(int bassNote, double cents, bool withChord, double seconds = 4.0)
{
    const int n = static_cast<int>(seconds * rate);
    const double detune = std::pow(2.0, cents / 1200.0);
    auto mix = makeHarmonicTone(noteToHz(bassNote) * detune, rate, n, 0.5f, {1.0, 0.5, 0.33, 0.25, 0.2});
    if (withChord)
    {
        // A triad just above the bass range (C4 E4 G4), each tone as loud as the bass: its
        // overtones and the octaves below its tones must not take the bass's place.
        for (const int note : {60, 64, 67})
        {
            const auto tone = makeHarmonicTone(noteToHz(note) * detune, rate, n, 0.5f, {1.0, 0.4, 0.2});
            for (size_t i = 0; i < mix.size(); ++i)
                mix[i] += tone[i];
        }
    }
    return mix;
}

int strongestClass(const Chroma12& chroma)
{
    return static_cast<int>(std::max_element(chroma.begin(), chroma.end()) - chroma.begin());
}
} // namespace

TEST(BassChromaTest, NamesEachBassNoteOfTheLowestOctavesUnderAChordAndOffTheGrid)
{
    BassChroma bass;
    for (const int note : {28, 29, 30, 31, 33, 36, 38, 41, 43, 47})
    {
        for (const double cents : {0.0, 30.0, -30.0})
        {
            for (const bool chord : {false, true})
            {
                const auto audio = bassUnderChord(note, cents, chord);
                const Chroma12 line = bass.analyse(audio.data(), static_cast<int>(audio.size()), rate, nullptr);
                const std::string what = "bass " + std::to_string(note) + ", " + std::to_string(cents) +
                                         " cents" + (chord ? ", under a chord" : "");
                EXPECT_EQ(strongestClass(line), pitchClass(note)) << what;
                EXPECT_GE(line[static_cast<size_t>(pitchClass(note))], 0.9f) << what;
            }
        }
    }
}

TEST(BassChromaTest, SilenceAndStopRequestsGiveNoLine)
{
    BassChroma bass;
    const std::vector<float> silence(static_cast<size_t>(rate * 2.0), 0.0f);
    const Chroma12 none = bass.analyse(silence.data(), static_cast<int>(silence.size()), rate, nullptr);
    EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](float v) { return v == 0.0f; }));

    const auto audio = bassUnderChord(36, 0.0, false);
    AnalysisStop stop;
    stop.request();
    const Chroma12 stopped = bass.analyse(audio.data(), static_cast<int>(audio.size()), rate, &stop);
    EXPECT_TRUE(std::all_of(stopped.begin(), stopped.end(), [](float v) { return v == 0.0f; }));
}

TEST(BassChromaTest, TheBassLineDecidesBetweenAKeyAndItsDominantOnlyWhereTheChordsLeaveThemTied)
{
    // The C and G chords alone fit C major and G major alike: the class the line dwells on
    // decides. The chroma of I-IV-V-I in C holds the IV's F, which G major has no place for: a
    // line that dwells on the V (a capture cut from the IV V part of the loop) still names C.
    auto chromaOf = [](std::initializer_list<int> classes)
    {
        Chroma12 chroma{};
        for (const int pc : classes)
            chroma[static_cast<size_t>(pc)] += 1.0f;
        return chroma;
    };
    const Chroma12 cAndG = chromaOf({0, 4, 7, 7, 11, 2});
    const Chroma12 cadence = chromaOf({0, 4, 7, 0, 4, 7, 5, 9, 0, 7, 11, 2});
    const Chroma12 onC{0.6f, 0, 0, 0, 0, 0, 0, 0.4f, 0, 0, 0, 0};
    const Chroma12 onG{0.25f, 0, 0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0};
    struct Case
    {
        const char* what;
        Chroma12 chroma, line;
        int root;
    };
    for (const Case& c : {Case{"C and G chords, line on C", cAndG, onC, 0},
                          Case{"C and G chords, line on G and D", cAndG, onG, 7},
                          Case{"I-IV-V-I in C, line on C", cadence, {0.5f, 0, 0, 0, 0, 0.25f, 0, 0.25f, 0, 0, 0, 0}, 0},
                          Case{"I-IV-V-I in C, line on G and D", cadence, onG, 0}})
    {
        const KeyEstimate key = KeyEstimator::bassWeightedKey(c.chroma, c.line);
        ASSERT_TRUE(key.valid) << c.what;
        EXPECT_EQ(key.root, c.root) << c.what;
        EXPECT_FALSE(key.minor) << c.what;
    }
    EXPECT_FALSE(KeyEstimator::bassWeightedKey(cadence, Chroma12{}).valid) << "no bass line, no answer";
}

// The register of each bass note, not only its class: the octave below a bass note gathers
// enough from the note's harmonics to pass as the lowest note, but its own fundamental is silent.
// (Notes up to D3: higher ones share their octave with the chord above.)
TEST(BassChromaTest, NamesTheOctaveWhoseFundamentalSounds)
{
    BassChroma bass;
    for (const int note : {36, 40, 43, 45, 47, 50})
    {
        const auto audio = bassUnderChord(note, 0.0, true);
        bass.analyse(audio.data(), static_cast<int>(audio.size()), rate, nullptr);
        int voiced = 0, right = 0;
        for (const int n : bass.frameNotes())
            if (n >= 0)
            {
                ++voiced;
                right += n == note ? 1 : 0;
            }
        ASSERT_GT(voiced, 0) << "bass " << note;
        EXPECT_EQ(right, voiced) << "bass " << note;
        ASSERT_EQ(bass.frameNotes().size(), bass.frameClasses().size());
    }
}
