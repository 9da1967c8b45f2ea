/*
 * Generates a corpus of labelled MIDI clips for accuracy tests: key clips from chord progressions,
 * single-note clips with optional vibrato, and tempo clips from drum loops, grooves and band
 * arrangements. Each builder fills a CorpusItem with its labels and writes programs, notes, pitch
 * bends and controllers into the item's MidiFile, sharing the drum, bass and voicing helpers.
 * Instruments, bass lines, tunings and tempi are picked by modular arithmetic on the loop indices,
 * so the same corpus comes out on every run. keyItems, noteItems and tempoItems each mark a fixed
 * test subset, and build joins them, optionally keeping only that subset.
 */
#include "AccuracyCorpus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tarvix::accuracy
{

namespace
{
// Indexed by pitch class with C at 0; used only in item ids.
const std::array<const char*, 12> pitchNames{"C", "Cs", "D", "Ds", "E", "F", "Fs", "G", "Gs", "A", "As", "B"};

enum class Quality
{
    Major,
    Minor,
    Dominant7,
    Minor7,
    Major7
};

// Semitones above the chord root; Major is the default branch.
std::vector<int> intervals(Quality q)
{
    switch (q)
    {
    case Quality::Minor:
        return {0, 3, 7};
    case Quality::Dominant7:
        return {0, 4, 7, 10};
    case Quality::Minor7:
        return {0, 3, 7, 10};
    case Quality::Major7:
        return {0, 4, 7, 11};
    default:
        return {0, 4, 7};
    }
}

struct Chord
{
    int degree; // semitones above the tonic
    Quality quality;
};

struct Style
{
    const char* name;
    bool minorKey;
    std::vector<Chord> bars; // one chord per 4/4 bar
    int repeats;
    int modulation = 0;      // semitones the key moves by after the first repeat
};

const std::vector<Style>& styles()
{
    using Q = Quality;
    // The number after the bars is the repeat count. "key change" also has modulation 2, so from C
    // its three passes are in C, D and D.
    static const std::vector<Style> all{
        {"I-IV-V-I", false, {{0, Q::Major}, {5, Q::Major}, {7, Q::Major}, {0, Q::Major}}, 2},
        {"I-V-vi-IV", false, {{0, Q::Major}, {7, Q::Major}, {9, Q::Minor}, {5, Q::Major}}, 2},
        {"ii-V-I", false, {{2, Q::Minor7}, {7, Q::Dominant7}, {0, Q::Major7}, {0, Q::Major7}}, 2},
        {"i-iv-v", true, {{0, Q::Minor}, {5, Q::Minor}, {7, Q::Minor}, {0, Q::Minor}}, 2},
        {"i-VI-III-VII", true, {{0, Q::Minor}, {8, Q::Major}, {3, Q::Major}, {10, Q::Major}}, 2},
        {"blues",
         false,
         {{0, Q::Dominant7},
          {0, Q::Dominant7},
          {0, Q::Dominant7},
          {0, Q::Dominant7},
          {5, Q::Dominant7},
          {5, Q::Dominant7},
          {0, Q::Dominant7},
          {0, Q::Dominant7},
          {7, Q::Dominant7},
          {5, Q::Dominant7},
          {0, Q::Dominant7},
          {7, Q::Dominant7}},
         1},
        // Progressions that neither open nor close on the tonic, vamps whose tonic chord is only
        // every other bar, and a key change.
        {"IV-I-ii-V", false, {{5, Q::Major}, {0, Q::Major}, {2, Q::Minor}, {7, Q::Major}}, 2},
        {"ii-V cut at V",
         false,
         {{2, Q::Minor7},
          {7, Q::Dominant7},
          {0, Q::Major7},
          {0, Q::Major7},
          {2, Q::Minor7},
          {7, Q::Dominant7},
          {0, Q::Major7},
          {0, Q::Major7},
          {2, Q::Minor7},
          {7, Q::Dominant7}},
         1},
        {"dorian vamp", true, {{0, Q::Minor7}, {5, Q::Dominant7}}, 4},
        {"mixolydian vamp", false, {{0, Q::Major}, {10, Q::Major}}, 4},
        {"key change", false, {{0, Q::Major}, {7, Q::Major}, {9, Q::Minor}, {5, Q::Major}}, 3, 2},
    };
    return all;
}

// General MIDI programs.
struct InstrumentSet
{
    const char* name;
    int chordProgram;    // rhythm chords
    int padProgram;      // held chords or arpeggios
    bool padArpeggiates; // the second instrument plays broken chords instead of holding them
    int bassProgram;
    bool drums;
};

// keyItem picks a set by (tonic + variant) % 4.
const std::array<InstrumentSet, 4> instrumentSets{{
    {"piano band", 0, 48, false, 33, true},
    {"strings & guitar", 48, 24, true, 32, false},
    {"keys & pad", 4, 89, false, 38, true},
    {"organ & guitar", 16, 27, true, 34, true},
}};

enum class BassLine
{
    TonicPedal,
    Walking,
    RootsInOneOctave,
    TonicLowest
};

// Indexed by the BassLine value, so its order must match the enum.
const std::array<const char*, 4> bassLineNames{"tonic pedal", "walking", "roots in one octave", "tonic lowest"};

// Channels for the tonal parts; drums go to MidiFile::drumChannel.
constexpr int chordChannel = 0;
constexpr int padChannel = 1;
constexpr int bassChannel = 2;
constexpr int leadChannel = 3;

// Chord tones placed between G3 and F#4, the usual register of a comping hand.
std::vector<int> voicing(int root, Quality q)
{
    std::vector<int> notes;
    for (int i : intervals(q))
    {
        const int pc = (root + i) % 12;
        // Offset of the pitch class above G3 (55 % 12 is 7), so every tone lands in 55..66. For a
        // C major triad, the pitch classes 0, 4 and 7 give 60, 64 and 55.
        notes.push_back(55 + ((pc - 55 % 12 + 12) % 12));
    }
    // Sorted so the first tone is the lowest, which the arpeggio order relies on; C major becomes
    // 55, 60, 64.
    std::sort(notes.begin(), notes.end());
    return notes;
}

void addDrumBar(MidiFile& m, const std::string& pattern, double bar)
{
    constexpr int kick = 36, snare = 38, clap = 39, hat = 42, openHat = 46, ride = 51;
    // Beat where the bar starts, at four beats per bar.
    const double b = bar * 4.0;
    auto hit = [&](int note, double beat, int velocity)
    { m.note(MidiFile::drumChannel, b + beat, 0.2, note, velocity); };

    if (pattern == "rock")
    {
        for (double t : {0.0, 2.0, 2.5})
            hit(kick, t, 110);
        for (double t : {1.0, 3.0})
            hit(snare, t, 105);
        for (int i = 0; i < 8; ++i)
            hit(hat, 0.5 * i, i % 2 == 0 ? 80 : 60);
    }
    else if (pattern == "funk")
    {
        for (double t : {0.0, 0.75, 2.25, 2.5})
            hit(kick, t, 110);
        for (double t : {1.0, 3.0})
            hit(snare, t, 105);
        for (double t : {1.75, 3.25})
            hit(snare, t, 45); // ghost notes
        for (int i = 0; i < 16; ++i)
            hit(hat, 0.25 * i, i % 4 == 0 ? 85 : 55);
    }
    else if (pattern == "house")
    {
        // A kick on every beat.
        for (int i = 0; i < 4; ++i)
            hit(kick, i, 115);
        for (double t : {1.0, 3.0})
            hit(clap, t, 95);
        for (int i = 0; i < 4; ++i)
            hit(openHat, i + 0.5, 70);
    }
    else if (pattern == "hip-hop")
    {
        for (double t : {0.0, 1.75, 2.5})
            hit(kick, t, 110);
        for (double t : {1.0, 3.0})
            hit(snare, t, 110);
        for (int i = 0; i < 8; ++i)
            hit(hat, 0.5 * i + (i % 2 == 1 ? 0.16 : 0.0), i % 2 == 0 ? 75 : 55); // swung
    }
    else if (pattern == "breakbeat")
    {
        for (double t : {0.0, 1.5, 2.5})
            hit(kick, t, 110);
        // The pickup snare at 3.75 is played softer, at 60.
        for (double t : {1.0, 3.0, 3.75})
            hit(snare, t, t == 3.75 ? 60 : 105);
        for (int i = 0; i < 8; ++i)
            hit(ride, 0.5 * i, 70);
    }
    else // shuffle: triplet feel
    {
        // 0.667 and 2.667 approximate the third triplet of a beat; the hats play on each beat and
        // on its last triplet.
        for (double t : {0.0, 2.0, 2.667})
            hit(kick, t, 105);
        for (double t : {1.0, 3.0})
            hit(snare, t, 100);
        for (int i = 0; i < 4; ++i)
        {
            hit(hat, i, 80);
            hit(hat, i + 0.667, 55);
        }
    }
}

void addBassBar(MidiFile& m, BassLine line, int tonic, const Chord& chord, const Chord& next, double bar)
{
    const double b = bar * 4.0;
    const int rootPc = (tonic + chord.degree) % 12;
    const int inOctave = 36 + rootPc; // C2..B2
    const int velocity = 95;
    switch (line)
    {
    case BassLine::TonicPedal:
        for (int i = 0; i < 8; ++i)
            m.note(bassChannel, b + 0.5 * i, 0.45, 36 + tonic, i % 2 == 0 ? velocity : velocity - 20);
        break;
    case BassLine::Walking:
    {
        const auto iv = intervals(chord.quality);
        const int nextRoot = 36 + (tonic + next.degree) % 12;
        const int approach = nextRoot > inOctave ? nextRoot - 1 : nextRoot + 1;
        // Root, third, fifth and approach as quarter notes; every quality has at least three
        // intervals, so iv[1] and iv[2] exist.
        const int steps[4] = {inOctave, inOctave + iv[1], inOctave + iv[2], approach};
        for (int i = 0; i < 4; ++i)
            m.note(bassChannel, b + i, 0.9, steps[i], velocity - (i == 0 ? 0 : 10));
        break;
    }
    case BassLine::RootsInOneOctave:
        // Root on beats 1, 3 and 4, with a short push on the "and" of 2.
        for (double t : {0.0, 1.5, 2.0, 3.0})
            m.note(bassChannel, b + t, t == 1.5 ? 0.4 : 0.9, inOctave, velocity);
        break;
    case BassLine::TonicLowest:
        for (double t : {0.0, 2.0})
            m.note(bassChannel, b + t, 1.9, 36 + tonic + chord.degree, velocity);
        break;
    }
}

CorpusItem keyItem(const Style& style, int tonic, int variant)
{
    const auto& set = instrumentSets[static_cast<size_t>((tonic + variant) % 4)];
    const auto line = static_cast<BassLine>((tonic + 2 * variant + tonic / 4) % 4);
    // For tonic 5 and variant 2, the set index is 7 % 4 = 3 (organ & guitar), the bass line is (5
    // + 4 + 1) % 4 = 2 (roots in one octave), the tuning index is (2 + 2) % 3 = 1 (+30 cents), and
    // the tempo index is 3 (120 BPM).
    const double tuning = std::array<double, 3>{0.0, 30.0, -30.0}[static_cast<size_t>((tonic / 2 + variant) % 3)];
    // Variant 1 never has drums, even with a drum set.
    const bool drums = set.drums && variant != 1;
    const double bpm = std::array<double, 4>{84.0, 96.0, 108.0, 120.0}[static_cast<size_t>((tonic + variant) % 4)];

    CorpusItem item;
    item.kind = CorpusItem::Kind::Key;
    item.style = style.name;
    item.group = std::string(set.name) + ", " + bassLineNames[static_cast<size_t>(line)] +
                 (drums ? ", drums" : "");
    // A clip that changes key is labelled with the key it ends in, which holds most of it.
    item.tonic = (tonic + style.modulation) % 12;
    item.minor = style.minorKey;
    item.bpm = bpm;
    item.variant = variant;
    item.tuningCents = tuning;
    item.midi = MidiFile(bpm);
    char id[96];
    // For example "key-I-IV-V-I-C-v0", or "key-i-iv-v-Cm-v0" for a minor style.
    std::snprintf(id, sizeof id, "key-%s-%s%s-v%d", style.name, pitchNames[static_cast<size_t>(tonic)],
                  style.minorKey ? "m" : "", variant);
    item.id = id;
    std::replace(item.id.begin(), item.id.end(), '#', 's');

    auto& m = item.midi;
    m.program(chordChannel, set.chordProgram);
    m.program(padChannel, set.padProgram);
    m.program(bassChannel, set.bassProgram);
    // One bend at beat 0 detunes every tonal channel by the clip's tuning for its whole length;
    // the drums are not bent.
    for (int ch : {chordChannel, padChannel, bassChannel})
        m.bendCents(ch, 0.0, tuning);

    const int numBars = static_cast<int>(style.bars.size());
    if (style.modulation != 0)
    {
        // The change falls after the first pass: beat 16 for the four-bar "key change" style.
        item.keyChangeBeat = 4.0 * numBars;
        item.tonicBeforeChange = tonic;
    }
    const int firstTonic = tonic;
    for (int rep = 0; rep < style.repeats; ++rep)
    {
        // The first pass keeps the starting tonic, and every later pass is shifted by the
        // modulation.
        tonic = (firstTonic + (rep > 0 ? style.modulation : 0)) % 12;
        for (int i = 0; i < numBars; ++i)
        {
            const double bar = rep * numBars + i;
            const Chord& chord = style.bars[static_cast<size_t>(i)];
            // Wraps to the first bar at the end, for the walking bass's approach note.
            const Chord& next = style.bars[static_cast<size_t>((i + 1) % numBars)];
            const int root = (tonic + chord.degree) % 12;
            const auto notes = voicing(root, chord.quality);
            // Rhythm chords on beats 1 and 3, a little pushed on the "and" of 2 in the second half.
            for (double t : {0.0, 1.5, 2.0})
                for (int n : notes)
                    m.note(chordChannel, bar * 4 + t, t == 1.5 ? 0.4 : 1.4, n, t == 1.5 ? 60 : 80);
            if (set.padArpeggiates)
            {
                for (int k = 0; k < 8; ++k)
                {
                    const int n = notes[static_cast<size_t>(k % static_cast<int>(notes.size()))] +
                                  (k >= static_cast<int>(notes.size()) ? 12 : 0);
                    m.note(padChannel, bar * 4 + 0.5 * k, 0.5, n, 70);
                }
            }
            else
            {
                for (int n : notes)
                    m.note(padChannel, bar * 4, 3.9, n + 12, 55);
            }
            addBassBar(m, line, tonic, chord, next, bar);
            if (drums)
                addDrumBar(m, variant == 2 ? "funk" : "rock", bar);
        }
    }
    return item;
}

struct Instrument
{
    const char* name;
    int program;
    int lowest, highest; // MIDI notes it plays, within C1..C7
    bool vibrato;
};

const std::array<Instrument, 12> instruments{{
    {"piano", 0, 24, 96, false},
    {"nylon guitar", 24, 40, 84, false},
    {"finger bass", 33, 24, 55, false},
    {"synth bass", 38, 24, 60, false},
    {"cello", 42, 36, 76, true},
    {"violin", 40, 55, 96, true},
    {"flute", 73, 60, 96, true},
    {"trumpet", 56, 52, 84, true},
    {"clarinet", 71, 50, 91, true},
    {"alto sax", 65, 49, 81, true},
    // The sound font's saw lead goes flat by most of a semitone above C6, so its labels would lie.
    {"saw lead", 81, 24, 84, true},
    {"drawbar organ", 16, 24, 96, false},
}};

CorpusItem noteItem(const Instrument& inst, int note)
{
    CorpusItem item;
    item.kind = CorpusItem::Kind::Note;
    item.style = inst.name;
    item.group = inst.vibrato ? "vibrato" : "plain";
    item.note = note;
    item.midi = MidiFile(120.0);
    char id[96];
    std::snprintf(id, sizeof id, "note-%s-%d", inst.name, note);
    item.id = id;
    std::replace(item.id.begin(), item.id.end(), ' ', '_');

    auto& m = item.midi;
    m.program(0, inst.program);
    // Starts the clip with no bend, so only the vibrato bends it.
    m.bendCents(0, 0.0, 0.0);
    m.note(0, 0.0, 3.0, note, 96); // 1.5 s
    if (inst.vibrato)
    {
        // +-15 cents at 5.5 Hz, fading in after a quarter of a second, as players do.
        for (double beat = 0.5; beat < 3.0; beat += 0.03)
        {
            const double seconds = beat * 0.5;
            // Depth ramps from 0 at 0.25 s (beat 0.5) to the full 15 cents at 0.65 s. The bend is
            // updated every 0.03 beats, 15 ms at 120 BPM.
            const double depth = 15.0 * std::min(1.0, (seconds - 0.25) / 0.4);
            m.bendCents(0, beat, depth * std::sin(2.0 * 3.141592653589793 * 5.5 * (seconds - 0.25)));
        }
    }
    return item;
}

const std::array<const char*, 6> drumStyles{"rock", "funk", "house", "hip-hop", "breakbeat", "shuffle"};
const std::array<double, 17> tempi{60, 68, 75, 82, 90, 96, 100, 108, 116, 122, 128, 135, 142, 150, 160, 170, 180};

CorpusItem tempoItem(const char* pattern, double bpm, bool groove)
{
    CorpusItem item;
    item.kind = CorpusItem::Kind::Tempo;
    item.style = pattern;
    item.group = groove ? "groove" : "drum loop";
    item.bpm = bpm;
    item.midi = MidiFile(bpm);
    char id[96];
    std::snprintf(id, sizeof id, "tempo-%s-%s-%d", groove ? "groove" : "drums", pattern, static_cast<int>(bpm));
    item.id = id;

    auto& m = item.midi;
    // Enough whole bars for at least 20 seconds, never fewer than two: 60 BPM gives 4 s bars and 5
    // bars, and 90 BPM gives 7.5, rounded up to 8.
    const int bars = std::max(2, static_cast<int>(std::ceil(20.0 / (4.0 * 60.0 / bpm))));
    // The key follows the tempo, for example 90 BPM is in pitch class 6.
    const int tonic = static_cast<int>(bpm) % 12;
    if (groove)
    {
        // Only grooves get instruments; a drum loop has only drums.
        m.program(chordChannel, 4);
        m.program(bassChannel, 33);
        m.program(leadChannel, 89);
    }
    // A I-V-vi-IV progression whose vi is minor.
    const std::array<int, 4> degrees{0, 7, 9, 5};
    for (int bar = 0; bar < bars; ++bar)
    {
        addDrumBar(m, pattern, bar);
        if (!groove)
            continue;
        const int degree = degrees[static_cast<size_t>(bar % 4)];
        const Chord chord{degree, degree == 9 ? Quality::Minor : Quality::Major};
        // The roots-in-one-octave bass does not read the next chord.
        const Chord next{degrees[static_cast<size_t>((bar + 1) % 4)], Quality::Major};
        addBassBar(m, BassLine::RootsInOneOctave, tonic, chord, next, bar);
        for (int n : voicing((tonic + degree) % 12, chord.quality))
        {
            m.note(chordChannel, bar * 4 + 0.5, 0.4, n, 65);
            m.note(chordChannel, bar * 4 + 2.5, 0.4, n, 65);
            // Chords stab on the "and" of beats 1 and 3, while the lead channel holds them an
            // octave up for the whole bar.
            m.note(leadChannel, bar * 4, 4.0, n + 12, 45);
        }
    }
    return item;
}
// Band arrangements: a drum pattern under comping chords, a held pad and a bass line that push
// and syncopate as players do, the drums a little back in the mix. They are played by the
// held-out sound fonts, which the tracker was not tuned on.
struct BandStyle
{
    const char* name;
    const char* drums;
    int compProgram, padProgram, bassProgram;
    std::vector<double> compBeats; // where the comping chords fall in each bar
    std::vector<double> bassBeats; // where the bass plays the chord's root
};

const std::array<BandStyle, 4> bandStyles{{
    {"pop", "rock", 0, 48, 33, {0.0, 1.5, 2.5, 3.5}, {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5}},
    {"soul", "hip-hop", 4, 16, 33, {0.5, 1.5, 2.5, 3.5}, {0.0, 0.75, 2.0, 2.5, 3.5}},
    {"shuffle", "shuffle", 27, 61, 34, {0.667, 1.667, 2.667, 3.667}, {0.0, 1.0, 2.0, 3.0}},
    {"breakbeat", "breakbeat", 24, 89, 38, {0.0, 0.75, 1.5, 2.25, 3.0}, {0.0, 0.75, 1.5, 2.5, 3.25}},
}};

// The tempi of the band clips the tracker is tuned on: between the judged ones, so no tuned
// clip is a judged clip in another font.
const std::array<double, 16> bandTuningTempi{64, 72, 79, 86, 93, 98, 104, 112, 119, 125, 131, 138, 146, 155, 165, 175};

// font: which held-out font plays the clip, or -1 for the tuning font.
CorpusItem bandItem(const BandStyle& style, double bpm, int font)
{
    CorpusItem item;
    item.kind = CorpusItem::Kind::Tempo;
    item.style = style.name;
    item.group = font < 0 ? "band, tuning font" : "band";
    item.bpm = bpm;
    // -1 marks the tuning font; 0 and 1 name a held-out font.
    item.heldOutFont = font;
    item.midi = MidiFile(bpm);
    char id[96];
    std::snprintf(id, sizeof id, "tempo-band-%s%s-%d", font < 0 ? "tuning-" : "", style.name, static_cast<int>(bpm));
    item.id = id;

    auto& m = item.midi;
    m.program(chordChannel, style.compProgram);
    m.program(padChannel, style.padProgram);
    m.program(bassChannel, style.bassProgram);
    m.controller(MidiFile::drumChannel, 0.0, 7, 80);
    const int bars = std::max(2, static_cast<int>(std::ceil(20.0 / (4.0 * 60.0 / bpm))));
    // Times 7 modulo 12, so 90 BPM is in pitch class 6 and 120 BPM in C.
    const int tonic = (static_cast<int>(bpm) * 7) % 12;
    const std::array<Chord, 4> progression{{{0, Quality::Major}, {7, Quality::Major}, {9, Quality::Minor},
                                           {5, Quality::Major}}};
    for (int bar = 0; bar < bars; ++bar)
    {
        addDrumBar(m, style.drums, bar);
        const Chord& chord = progression[static_cast<size_t>(bar % 4)];
        const int root = (tonic + chord.degree) % 12;
        const auto notes = voicing(root, chord.quality);
        for (size_t k = 0; k < style.compBeats.size(); ++k)
            for (int n : notes)
                m.note(chordChannel, bar * 4 + style.compBeats[k], 0.35, n, k == 0 ? 78 : 66);
        for (int n : notes)
            m.note(padChannel, bar * 4, 4.0, n + 12, 50);
        for (size_t k = 0; k < style.bassBeats.size(); ++k)
            m.note(bassChannel, bar * 4 + style.bassBeats[k], 0.4, 36 + root + (k % 3 == 2 ? 12 : 0), k == 0 ? 100 : 85);
    }
    return item;
}
} // namespace

std::vector<CorpusItem> AccuracyCorpus::keyItems()
{
    std::vector<CorpusItem> items;
    int styleIndex = 0;
    for (const auto& style : styles())
    {
        for (int tonic = 0; tonic < 12; ++tonic)
        {
            for (int variant = 0; variant < 3; ++variant)
            {
                auto item = keyItem(style, tonic, variant);
                // Two clips per style in the test subset, in different keys and variants.
                item.inTestSubset = (tonic == (styleIndex * 5 + 2) % 12 && variant == 0) ||
                                    (tonic == (styleIndex * 5 + 9) % 12 && variant == 2);
                items.push_back(std::move(item));
            }
        }
        ++styleIndex;
    }
    return items;
}

std::vector<CorpusItem> AccuracyCorpus::noteItems()
{
    std::vector<CorpusItem> items;
    int index = 0;
    for (size_t i = 0; i < instruments.size(); ++i)
    {
        const auto& inst = instruments[i];
        // Every third note, starting one note further on for each instrument: every note C1..C7
        // is played by several instruments, and each instrument covers every pitch class.
        for (int note = inst.lowest + static_cast<int>(i % 3); note <= inst.highest; note += 3)
        {
            auto item = noteItem(inst, note);
            // Two notes per instrument, spread over the registers.
            item.inTestSubset = (index++ % 8) == 0;
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::vector<CorpusItem> AccuracyCorpus::tempoItems()
{
    std::vector<CorpusItem> items;
    int index = 0;
    // 17 tempi with six loops and three grooves each make 153 items, and every thirteenth one, 12
    // in all, is tested.
    for (double bpm : tempi)
    {
        for (const char* pattern : drumStyles)
        {
            auto item = tempoItem(pattern, bpm, false);
            item.inTestSubset = (index++ % 13) == 0;
            items.push_back(std::move(item));
        }
        for (const char* pattern : {"rock", "funk", "house"})
        {
            auto item = tempoItem(pattern, bpm, true);
            item.inTestSubset = (index++ % 13) == 0;
            items.push_back(std::move(item));
        }
    }
    // The band material comes after, so the test subset above stays as it was measured.
    int band = 0;
    for (double bpm : tempi)
        for (const auto& style : bandStyles)
        {
            // With four styles per tempo, band % 2 gives the first and third styles font 0 and the
            // others font 1. Indices 4, 13, ... 67, eight clips, are tested.
            auto item = bandItem(style, bpm, band % 2);
            item.inTestSubset = (band++ % 9) == 4;
            items.push_back(std::move(item));
        }
    for (double bpm : bandTuningTempi)
        for (const auto& style : bandStyles)
            items.push_back(bandItem(style, bpm, -1));
    return items;
}

std::vector<CorpusItem> AccuracyCorpus::build(bool testSubsetOnly)
{
    std::vector<CorpusItem> all;
    // Keys first, then notes, then tempo clips; each selected item is copied into the result.
    for (auto&& list : {keyItems(), noteItems(), tempoItems()})
        for (const auto& item : list)
            if (!testSubsetOnly || item.inTestSubset)
                all.push_back(item);
    return all;
}

} // namespace tarvix::accuracy
