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

TEST(BassChromaTest, TheBassLineDecidesBetweenAKeyAndItsDominant)
{
    // The chroma of I-IV-V-I in C with the V as long as the I fits C major and G major almost
    // alike; a line dwelling on C names C, one dwelling on G names G.
    Chroma12 chroma{};
    for (const int pc : {0, 4, 7, 0, 4, 7, 5, 9, 0, 7, 11, 2})
        chroma[static_cast<size_t>(pc)] += 1.0f;
    struct Case
    {
        Chroma12 line;
        int root;
    };
    for (const Case& c : {Case{{0.5f, 0, 0, 0, 0, 0.25f, 0, 0.25f, 0, 0, 0, 0}, 0},
                          Case{{0.25f, 0, 0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0}, 7}})
    {
        const KeyEstimate key = KeyEstimator::bassWeightedKey(chroma, c.line);
        ASSERT_TRUE(key.valid);
        EXPECT_EQ(key.root, c.root);
        EXPECT_FALSE(key.minor);
    }
    EXPECT_FALSE(KeyEstimator::bassWeightedKey(chroma, Chroma12{}).valid) << "no bass line, no answer";
}
