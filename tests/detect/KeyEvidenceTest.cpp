#include "ChordSynth.h"

#include "detect/KeyEstimator.h"
#include "detect/KeyEvidence.h"
#include "detect/PitchEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace tarvix;
using namespace tarvix::test;

namespace
{
KeyEvidence::Frame frame(std::initializer_list<int> classes, int bass, int bassNote = -1)
{
    KeyEvidence::Frame f;
    for (int pc : classes)
        f.chroma[static_cast<size_t>(pc)] = 1.0f;
    f.bass = bass;
    f.bassNote = bassNote;
    return f;
}

// The evidence of frames whose summed chroma is the capture's and whose bass classes make its
// bass line.
KeyEvidence gatherFrames(const std::vector<KeyEvidence::Frame>& frames)
{
    Chroma12 chroma{}, line{};
    for (const auto& f : frames)
    {
        for (size_t i = 0; i < 12; ++i)
            chroma[i] += f.chroma[i];
        if (f.bass >= 0)
            line[static_cast<size_t>(f.bass)] += 1.0f / static_cast<float>(frames.size());
    }
    return KeyEvidence::gather(chroma, line, frames);
}

void append(std::vector<KeyEvidence::Frame>& frames, const KeyEvidence::Frame& f, int count)
{
    frames.insert(frames.end(), static_cast<size_t>(count), f);
}

// Feature offsets in KeyEvidence::Features.
constexpr size_t chromaAt = 0, bassAt = 12, bassRootAt = 24, majorTriadAt = 36, minorTriadAt = 48,
                 majorChordAt = 60, minorChordAt = 72, seventhAt = 84, lowestAt = 96, bluesAt = 108;
} // namespace

TEST(KeyEvidence, ChordsHeldForAThirdOfASecondCountAndPassingOnesDoNot)
{
    // G major for 4 frames, a 2-frame D minor passing through, then C major for 4 frames.
    std::vector<KeyEvidence::Frame> frames;
    append(frames, frame({7, 11, 2}, 7), 4);
    append(frames, frame({2, 5, 9}, 2), 2);
    append(frames, frame({0, 4, 7}, 0), 4);
    const auto evidence = gatherFrames(frames);
    ASSERT_TRUE(evidence.hasChroma());
    ASSERT_TRUE(evidence.hasBassLine());

    const auto fromC = evidence.from(0);
    EXPECT_FLOAT_EQ(fromC[majorChordAt + 0], 0.5f) << "C held: the I";
    EXPECT_FLOAT_EQ(fromC[majorChordAt + 7], 0.5f) << "G held: the V";
    EXPECT_FLOAT_EQ(fromC[minorChordAt + 2], 0.0f) << "the passing D minor is no chord heard";
    EXPECT_FLOAT_EQ(fromC[bassAt + 7], 0.4f);
    EXPECT_FLOAT_EQ(fromC[bassRootAt + 2], std::sqrt(0.2f));
    EXPECT_NEAR(fromC[majorTriadAt + 0], 0.4f, 1e-6f) << "C major sounds fully in 4 of 10 frames";
    EXPECT_NEAR(fromC[minorTriadAt + 2], 0.2f, 1e-6f) << "D minor in 2 of 10";

    // Read from G, the same chords sit a fifth lower: C is G's IV.
    const auto fromG = evidence.from(7);
    EXPECT_FLOAT_EQ(fromG[majorChordAt + 0], 0.5f);
    EXPECT_FLOAT_EQ(fromG[majorChordAt + 5], 0.5f);
    EXPECT_FLOAT_EQ(fromG[chromaAt + 0], fromC[chromaAt + 7]);
}

TEST(KeyEvidence, WithoutFramesTheCaptureChromaStandsInAndNothingIsNoEvidence)
{
    Chroma12 cMajor{}, line{};
    for (int pc : {0, 4, 7})
        cMajor[static_cast<size_t>(pc)] = 1.0f;
    line[0] = 1.0f;
    const auto evidence = KeyEvidence::gather(cMajor, line, {});
    const auto fromC = evidence.from(0);
    EXPECT_FLOAT_EQ(fromC[majorChordAt + 0], 1.0f) << "one frame, its chord over the bass it dwells on";
    EXPECT_FLOAT_EQ(fromC[majorTriadAt + 0], 1.0f);
    EXPECT_FLOAT_EQ(fromC[chromaAt + 4], 1.0f / 3.0f);

    EXPECT_FALSE(KeyEvidence::gather(Chroma12{}, line, {}).hasChroma());
    EXPECT_FALSE(KeyEvidence::gather(cMajor, Chroma12{}, {}).hasBassLine());
    Chroma12 broken = cMajor;
    broken[1] = std::nanf("");
    broken[2] = -1.0f;
    const auto cleaned = KeyEvidence::gather(broken, line, {}).from(0);
    EXPECT_FLOAT_EQ(cleaned[chromaAt + 1], 0.0f) << "a NaN counts as nothing";
    EXPECT_FLOAT_EQ(cleaned[chromaAt + 2], 0.0f) << "nor does a negative share";
    EXPECT_FALSE(KeyEstimator::evidenceScores(KeyEvidence::gather(cMajor, Chroma12{}, {})).has_value())
        << "no bass line, no scores";
}

TEST(KeyEvidence, DominantSeventhsOnTheTonicAndItsFourthAndTheLowestHeldBassNote)
{
    // A blues in A: A7 over A2 for 4 frames, D7 over D3 for 4, a stray E2 for 2 frames between.
    std::vector<KeyEvidence::Frame> frames;
    append(frames, frame({9, 1, 4, 7}, 9, 45), 4);
    append(frames, frame({9, 1, 4, 7}, 4, 40), 2);
    append(frames, frame({2, 6, 9, 0}, 2, 50), 4);
    const auto evidence = gatherFrames(frames);

    const auto fromA = evidence.from(9);
    EXPECT_NEAR(fromA[seventhAt + 0], 0.6f, 1e-6f) << "A7 sounds fully in 6 of 10 frames";
    EXPECT_NEAR(fromA[seventhAt + 5], 0.4f, 1e-6f) << "D7, the IV7, in 4";
    EXPECT_NEAR(fromA[bluesAt], 0.4f, 1e-6f) << "I7 and IV7 both sound";
    EXPECT_FLOAT_EQ(fromA[lowestAt + 0], 1.0f) << "A2 is the lowest note held; E2 only passes";
    EXPECT_FLOAT_EQ(fromA[lowestAt + 7], 0.0f);

    // From D the A7 is a V7, and there is no G7 for a IV7: no blues.
    const auto fromD = evidence.from(2);
    EXPECT_NEAR(fromD[seventhAt + 7], 0.6f, 1e-6f);
    EXPECT_FLOAT_EQ(fromD[bluesAt], 0.0f);
    EXPECT_FLOAT_EQ(fromD[lowestAt + 7], 1.0f);

    // Without bass notes (frames read from classes only) no lowest note is claimed.
    for (auto& f : frames)
        f.bassNote = -1;
    EXPECT_FLOAT_EQ(gatherFrames(frames).from(9)[lowestAt + 0], 0.0f);
}

namespace
{
struct WindowChord
{
    int degree;
    int quality; // 0 major, 1 minor, 2 dominant seventh, 3 minor seventh
};

// A chord over its root in octave 2, the upper voices in octave 4 (or, with `lowVoicing`, roots
// from F# down an octave, so the chords move by nearest steps as a pianist plays them).
std::vector<int> chordNotes(int tonic, const WindowChord& c, bool lowVoicing)
{
    const int root = (tonic + c.degree) % 12;
    static const std::vector<int> shapes[] = {{0, 4, 7}, {0, 3, 7}, {0, 4, 7, 10}, {0, 3, 7, 10}};
    std::vector<int> notes{36 + root};
    for (int i : shapes[c.quality])
        notes.push_back(60 + root + i - (lowVoicing && root > 6 ? 12 : 0));
    return notes;
}

// A capture of `bars` bars of a four-bar loop at 120 BPM, starting `startBar` bars in: it cuts
// into a sounding chord, with no silence before it.
std::vector<float> capture(int tonic, const std::vector<WindowChord>& loop, double startBar, double bars,
                           bool lowVoicing)
{
    constexpr double secondsPerBar = 2.0;
    std::vector<ChordEvent> events;
    for (double t = startBar; t < startBar + bars - 1e-9;)
    {
        const int bar = static_cast<int>(std::floor(t + 1e-9));
        const double next = std::min(bar + 1.0, startBar + bars);
        events.push_back({chordNotes(tonic, loop[static_cast<size_t>(bar) % loop.size()], lowVoicing),
                          (next - t) * secondsPerBar});
        t = next;
    }
    SynthOptions options;
    options.sampleRate = 48000.0;
    options.decayPerSecond = 0.5; // held chords, as a pad or organ plays them
    return renderChords(events, options);
}
} // namespace

// Two bars cut from the middle of a progression, as a press of Detect takes them while the song
// plays: the tonic chord is short or missing, and the window holds mostly the chords around it.
// The pitch content alone leaves such a window close to the key of its IV or V; the chords held
// and their qualities name the key. (On the bass-line and chroma profiles alone every case here
// named the IV or V.)
TEST(KeyWindows, TwoBarsCutMidProgressionAreNamedByTheirTonic)
{
    struct Case
    {
        const char* what;
        int tonic;
        std::vector<WindowChord> loop;
        double startBar;
    };
    const Case cases[] = {
        {"C major I-IV-V-I from the end of the IV: F G C", 0, {{0, 0}, {5, 0}, {7, 0}, {0, 0}}, 1.62},
        {"C major ii-V-I from inside the ii: Dm7 G7 C", 0, {{2, 3}, {7, 2}, {0, 0}, {0, 0}}, 0.37},
        {"A minor i-VI-iv-V from inside the i: Am F Dm", 9, {{0, 1}, {8, 0}, {5, 1}, {7, 2}}, 0.37},
        {"E minor i-iv-V-i from inside the i: Em Am B7", 4, {{0, 1}, {5, 1}, {7, 2}, {0, 1}}, 0.37},
        {"D minor i-iv-v-i from inside the i: Dm Gm Am", 2, {{0, 1}, {5, 1}, {7, 1}, {0, 1}}, 0.37},
    };
    KeyEstimator estimator;
    PitchEstimator pitch;
    pitch.setSampleRate(48000.0);
    for (const auto& c : cases)
        for (const bool lowVoicing : {false, true})
        {
            const auto audio = capture(c.tonic, c.loop, c.startBar, 2.0, lowVoicing);
            const auto r = estimator.analyseMixOrLoop(audio.data(), static_cast<int>(audio.size()), 48000.0,
                                                      true, KeyEstimator::MixLoop, KeyEstimator::Full, pitch);
            ASSERT_TRUE(r.valid) << c.what;
            EXPECT_EQ(r.root, c.tonic) << c.what << (lowVoicing ? ", voiced low" : "");
        }
}
