#include "ChordSynth.h"
#include "support/MeasuredFloor.h"

#include "detect/KeyEstimator.h"
#include "detect/PitchEstimator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

using namespace tarvix;
using namespace tarvix::test;

namespace
{
const std::array<const char*, 12> names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct Chord
{
    int degree; // semitones above the key's tonic
    bool minor; // triad quality
};

struct Progression
{
    const char* name;
    bool minorKey;
    std::vector<Chord> chords;
};

// Everyday progressions; the minor ones use the raised leading tone where pop and classical
// harmony do, and one stays purely aeolian (the hardest case: it shares every note with the
// relative major).
const std::vector<Progression> progressions{
    {"I-IV-V-I", false, {{0, false}, {5, false}, {7, false}, {0, false}}},
    {"I-vi-IV-V", false, {{0, false}, {9, true}, {5, false}, {7, false}}},
    {"I-V-vi-IV", false, {{0, false}, {7, false}, {9, true}, {5, false}}},
    {"i-iv-V-i", true, {{0, true}, {5, true}, {7, false}, {0, true}}},
    {"i-VI-iv-V", true, {{0, true}, {8, false}, {5, true}, {7, false}}},
    {"i-VI-III-VII", true, {{0, true}, {8, false}, {3, false}, {10, false}}},
};

const std::array<double, 3> tunings{440.0, 446.0, 433.0};

// How the bass follows the chord roots: from the tonic upwards, so the tonic is the lowest note
// (IV and V a fourth and a fifth above it), or every root in the same octave C2..B2, so that in
// keys from F# up the IV or V is the lowest note of the clip.
enum class BassLine
{
    TonicLowest,
    RootsInOneOctave
};

int bassNote(int tonic, int degree, BassLine style)
{
    const int pc = (tonic + degree) % 12;
    return style == BassLine::TonicLowest ? 36 + tonic + degree : 36 + pc;
}

// Upper voices of a triad on `root` (a MIDI note in octave 4) in one of three voicings; the bass
// is added by the caller.
std::vector<int> voice(int root, bool minor, int voicing)
{
    const int third = root + (minor ? 3 : 4);
    const int fifth = root + 7;
    std::vector<int> notes;
    switch (voicing)
    {
    case 0:
        notes = {root, third, fifth};
        break; // close, root position
    case 1:
        notes = {third, fifth, root + 12};
        break; // first inversion
    default:
        notes = {root - 12, fifth - 12, third};
        break; // open: root, fifth, tenth
    }
    return notes;
}

struct Case
{
    int tonic;
    int progression;
    int voicing;
    double referenceHz;
    float noiseLevel;
    BassLine bass;
};

std::vector<Case> labelledSet()
{
    std::vector<Case> cases;
    for (BassLine bass : {BassLine::TonicLowest, BassLine::RootsInOneOctave})
        for (int tonic = 0; tonic < 12; ++tonic)
            for (int p = 0; p < static_cast<int>(progressions.size()); ++p)
                cases.push_back({tonic, p, (tonic + p) % 3, tunings[static_cast<size_t>((tonic + 2 * p) % 3)],
                                 (tonic + p) % 2 == 0 ? 0.0005f : 0.01f, // faint or audible hiss
                                 bass});
    return cases;
}

std::vector<float> render(const Case& c, double sampleRate)
{
    const auto& prog = progressions[static_cast<size_t>(c.progression)];
    std::vector<ChordEvent> events;
    for (const auto& chord : prog.chords)
    {
        const int root = 60 + (c.tonic + chord.degree) % 12;
        auto notes = voice(root, chord.minor, c.voicing);
        notes.push_back(bassNote(c.tonic, chord.degree, c.bass));
        events.push_back({notes, 0.4});
    }
    SynthOptions options;
    options.sampleRate = sampleRate;
    options.referenceHz = c.referenceHz;
    options.noiseLevel = c.noiseLevel;
    options.seed = static_cast<std::uint32_t>(c.tonic * 31 + c.progression);
    return renderChords(events, options);
}

struct RenderedCase
{
    Case label;
    std::vector<float> audio;
};

// Rendered once for all settings.
const std::vector<RenderedCase>& renderedSet(double sampleRate)
{
    static const std::vector<RenderedCase> set = [sampleRate]
    {
        std::vector<RenderedCase> out;
        for (const Case& c : labelledSet())
            out.push_back({c, render(c, sampleRate)});
        return out;
    }();
    return set;
}

struct Tally
{
    int correct = 0, relative = 0, fifth = 0, other = 0, invalid = 0, total = 0;
};

struct Setting
{
    const char* name;
    int material;
    bool keyFromBass;
    // Roots right on each half of the set (bass from the tonic up, roots in one octave): the count
    // measured when the floor was set, less one.
    int floorTonicLowest;
    int floorRootsInOneOctave;
};

class KeyAccuracy : public ::testing::TestWithParam<Setting>
{
};
} // namespace

// The root of a chord progression in each of the 24 keys, as the listener would name the key.
TEST_P(KeyAccuracy, FindsTheTonicOfChordProgressionsInAll24Keys)
{
    const Setting setting = GetParam();
    constexpr double sampleRate = 48000.0;
    KeyEstimator estimator;
    PitchEstimator pitch;
    pitch.setSampleRate(sampleRate);

    std::array<Tally, 2> tallies{};
    std::string misses;
    int cadenceMisses = 0;
    for (const auto& [c, audio] : renderedSet(sampleRate))
    {
        const auto& prog = progressions[static_cast<size_t>(c.progression)];
        const KeyDetectResult r =
            estimator.analyseMixOrLoop(audio.data(), static_cast<int>(audio.size()), sampleRate,
                                       setting.keyFromBass, setting.material, KeyEstimator::Full, pitch);
        Tally& tally = tallies[c.bass == BassLine::TonicLowest ? 0 : 1];
        ++tally.total;
        const int relativePc = (c.tonic + (prog.minorKey ? 3 : 9)) % 12;
        if (!r.valid)
            ++tally.invalid;
        else if (r.root == c.tonic)
            ++tally.correct;
        else if (r.root == relativePc)
            ++tally.relative;
        else if (r.root == (c.tonic + 7) % 12 || r.root == (c.tonic + 5) % 12)
            ++tally.fifth;
        else
            ++tally.other;

        if (!r.valid || r.root != c.tonic)
            misses += std::string("  ") + names[static_cast<size_t>(c.tonic)] +
                      (prog.minorKey ? " minor " : " major ") + prog.name + " voicing " +
                      std::to_string(c.voicing) + " A=" + std::to_string(static_cast<int>(c.referenceHz)) +
                      (c.noiseLevel > 0.001f ? " hiss" : "") +
                      (c.bass == BassLine::TonicLowest ? " bass from tonic" : " bass roots in octave 2") +
                      " -> " + (r.valid ? names[static_cast<size_t>(r.root)] : "invalid") + "\n";

        // A plain cadence in a major key names its tonic beyond doubt, whether the key comes
        // from the chroma alone or also from the bass, and wherever the bass puts the IV and V.
        if (c.progression == 0 && (!r.valid || r.root != c.tonic))
        {
            ++cadenceMisses;
            ADD_FAILURE() << setting.name << ": " << names[static_cast<size_t>(c.tonic)]
                          << " major I-IV-V-I (voicing " << c.voicing << ", A=" << c.referenceHz << ", "
                          << (c.bass == BassLine::TonicLowest ? "bass from the tonic up"
                                                              : "bass roots in one octave")
                          << ") gave " << (r.valid ? names[static_cast<size_t>(r.root)] : "invalid");
        }
    }

    const char* halves[2] = {"bass from the tonic up", "bass roots in one octave"};
    const int floors[2] = {setting.floorTonicLowest, setting.floorRootsInOneOctave};
    for (size_t h = 0; h < 2; ++h)
    {
        const Tally& t = tallies[h];
        std::printf("[ %s, %s ] relative %d, fifth %d, other %d, invalid %d\n", setting.name, halves[h],
                    t.relative, t.fifth, t.other, t.invalid);
        expectCountAtLeast(std::string("key root right, ") + setting.name + ", " + halves[h], t.correct, t.total,
                           floors[h]);
    }
    std::printf("[ %s ] wrong roots on I-IV-V-I in a major key: %d of 24\n", setting.name, cadenceMisses);
    std::printf("%s", misses.c_str());
}

// Measured: 59 of 72 roots on each half with key from bass (the scan's profiles fitted to sampled
// captures), 60 and 59 for Auto without key from bass; the floors are one under.
INSTANTIATE_TEST_SUITE_P(
    Settings, KeyAccuracy,
    ::testing::Values(Setting{"Mix / loop", KeyEstimator::MixLoop, true, 58, 58},
                      Setting{"Auto with key from bass", KeyEstimator::Auto, true, 58, 58},
                      Setting{"Auto without key from bass", KeyEstimator::Auto, false, 59, 58}),
    [](const auto& info)
    {
        return info.param.material == KeyEstimator::MixLoop ? "MixLoop"
               : info.param.keyFromBass                     ? "AutoKeyFromBass"
                                                            : "Auto";
    });
