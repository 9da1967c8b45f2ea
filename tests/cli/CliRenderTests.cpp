// tarvix-cli render, measured on the files it writes.
#include "CliTestSupport.h"

#include "support/SignalAnalysis.h"

#include "engine/TarvixAudioProcessor.h"

#include <cmath>

using namespace tarvix::test;

namespace
{
constexpr double sr = 48000.0;

AudioData sine(double hz, double seconds, int channels = 2)
{
    AudioData a;
    a.sampleRate = sr;
    const auto s = makeSine(hz, sr, static_cast<int>(seconds * sr), 0.5f);
    a.channels.assign(static_cast<size_t>(channels), s);
    return a;
}

// Peak frequency of a channel between two times, in seconds.
double peakBetween(const AudioData& a, double from, double to, int channel = 0)
{
    const int start = static_cast<int>(from * a.sampleRate);
    const int n = static_cast<int>((to - from) * a.sampleRate);
    return peakFrequencyHz(a.channels[static_cast<size_t>(channel)].data() + start, n, a.sampleRate, 20.0,
                           a.sampleRate / 2 - 100.0);
}

double noteHz(int n)
{
    return 440.0 * std::pow(2.0, (n - 69) / 12.0);
}
} // namespace

class CliRender : public CliFixture
{
};

// Each way of telling the processor what to do, on a 1 kHz stereo tone; both channels are measured.
TEST_F(CliRender, OptionsSetTheShiftThatTheOutputShows)
{
    writeAudio(file("in.wav"), sine(1000.0, 1.0));

    // A state file as the editor's "Save current state..." writes it: getStateInformation's bytes.
    {
        TarvixAudioProcessor p;
        p.getKeyModel().setShiftHz(250.0f);
        juce::MemoryBlock state;
        p.getStateInformation(state);
        ASSERT_TRUE(file("state.bin").replaceWithData(state.getData(), state.getSize()));
    }

    struct Case
    {
        std::vector<std::string> options;
        double expectedHz;
    };
    const std::vector<Case> cases{
        {{"--shift", "100"}, 1100.0},
        {{"--shift", "-250.5"}, 749.5},
        {{"--system-key", "A3", "--target", "A4"}, 1000.0 + noteHz(69) - noteHz(57)},
        {{"--system-key", "A3", "--target", "A3", "--cents", "100"}, 1000.0 + noteHz(58) - noteHz(57)},
        {{"--state", path("state.bin")}, 1250.0},
        {{"--state", path("state.bin"), "--shift", "-100"}, 900.0}, // an explicit shift wins over the state
        {{"--shift", "100", "--bypass"}, 1000.0},
        {{"--shift", "100", "--block", "16"}, 1100.0},
        {{"--shift", "100", "--block", "8192"}, 1100.0},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> args{"render", path("in.wav"), path("out.wav")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto joined = juce::StringArray(
                                [&]
                                {
                                    juce::StringArray s;
                                    for (const auto& o : c.options)
                                        s.add(o);
                                    return s;
                                }())
                                .joinIntoString(" ")
                                .toStdString();
        SCOPED_TRACE(joined);

        const auto r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << "nothing on stderr when it is not a terminal: " << r.err;
        const auto out = readAudio(file("out.wav"));
        ASSERT_EQ(out.channels.size(), 2u);
        EXPECT_EQ(out.sampleRate, sr);
        EXPECT_EQ(out.numSamples(), static_cast<int>(sr)) << "same length as the input";
        for (int ch = 0; ch < 2; ++ch)
        {
            const double peak = peakBetween(out, 0.4, 1.0, ch);
            EXPECT_NEAR(peak, c.expectedHz, 0.5) << "channel " << ch << " peaks at " << peak << " Hz";
        }
    }
}

// The output container follows OUT's extension and keeps rate, channels and the signal.
TEST_F(CliRender, WritesEveryFormatAndBitDepth)
{
    AudioData mono = sine(1000.0, 1.0, 1);
    mono.sampleRate = 44100.0;
    mono.channels[0] = makeSine(1000.0, 44100.0, 44100, 0.5f);
    writeAudio(file("in.wav"), mono, 24);

    struct Case
    {
        std::string name;
        std::string bits;
    };
    for (const Case& c :
         {Case{"a.wav", "16"}, Case{"b.wav", "24"}, Case{"c.wav", "32f"}, Case{"d.aiff", "24"},
          Case{"e.aif", "16"}, Case{"f.flac", "24"}, Case{"g.flac", "16"}, Case{"h.ogg", "24"}})
    {
        SCOPED_TRACE(c.name + " " + c.bits);
        const auto r = run({"render", path("in.wav"), path(c.name), "--shift", "100", "--bits", c.bits});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto out = readAudio(file(c.name));
        ASSERT_EQ(out.channels.size(), 1u);
        EXPECT_EQ(out.sampleRate, 44100.0);
        if (c.name.find(".ogg") == std::string::npos) // a lossy codec may pad the end
        {
            EXPECT_EQ(out.numSamples(), 44100);
        }
        const double peak = peakBetween(out, 0.4, 0.95);
        EXPECT_NEAR(peak, 1100.0, 0.5) << "peak at " << peak << " Hz";
        EXPECT_NEAR(toneLevelDb(out.channels[0].data() + 17640, 22050, 44100.0, 1100.0), -6.02, 0.5);
    }

    // The bit depth really is the one asked for.
    juce::WavAudioFormat wav;
    for (const auto& [name, bits] :
         {std::pair<std::string, unsigned>{"a.wav", 16}, {"b.wav", 24}, {"c.wav", 32}})
    {
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(file(name).createInputStream().release(), true));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->bitsPerSample, bits) << name;
        EXPECT_EQ(reader->usesFloatingPointData, bits == 32) << name;
    }
}

// With --tail the reported latency is fed as silence and trimmed, so the output has the input's
// length and lines up with it. Bypassed, the output is the input delayed by exactly the reported
// latency, which makes the alignment measurable to the sample; at 0 Hz the wet output is trimmed
// by the same amount.
TEST_F(CliRender, TailAlignsOutputWithInput)
{
    AudioData in;
    in.sampleRate = sr;
    juce::Random rng(7);
    std::vector<float> noise(static_cast<size_t>(sr));
    for (auto& x : noise)
        x = 0.25f * (rng.nextFloat() * 2.0f - 1.0f);
    in.channels = {noise};
    writeAudio(file("in.wav"), in);

    auto render = [&](const std::string& name, std::vector<std::string> options)
    {
        std::vector<std::string> args{"render", path("in.wav"), path(name), "--bits", "32f"};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readAudio(file(name));
    };
    const auto bypassed = render("bypassed.wav", {"--bypass"});
    const auto bypassedTail = render("bypassed-tail.wav", {"--bypass", "--tail"});
    const auto wet = render("wet.wav", {"--shift", "0"});
    const auto wetTail = render("wet-tail.wav", {"--shift", "0", "--tail"});

    const int n = in.numSamples();
    for (const auto* a : {&bypassed, &bypassedTail, &wet, &wetTail})
        ASSERT_EQ(a->numSamples(), n) << "every render keeps the input's length";

    const auto& x = in.channels[0];
    const int latency = delayByCrossCorrelation(x.data(), bypassed.channels[0].data(), n - 200, 200);
    EXPECT_GT(latency, 0) << "without --tail the bypassed output lags by the latency";

    // The bypass crossfade is over after 0.4 s; from then on the output is the input itself.
    const int settled = static_cast<int>(0.4 * sr);
    const int lag = delayByCrossCorrelation(x.data() + settled, bypassedTail.channels[0].data() + settled,
                                            n - settled - 200, 200);
    const int lead = delayByCrossCorrelation(bypassedTail.channels[0].data() + settled, x.data() + settled,
                                             n - settled - 200, 200);
    EXPECT_LE(lag, 1) << "output lags the input by " << lag << " samples";
    EXPECT_LE(lead, 1) << "output leads the input by " << lead << " samples";
    float worst = 0.0f;
    for (int i = settled; i < n; ++i)
        worst = std::max(
            worst, std::abs(bypassedTail.channels[0][static_cast<size_t>(i)] - x[static_cast<size_t>(i)]));
    EXPECT_LT(worst, 1e-6f) << "bypassed with --tail the output is the input, sample for sample";

    // At 0 Hz the wet output is trimmed by the same latency: the same samples, moved forward.
    worst = 0.0f;
    for (int i = 0; i + latency < n; ++i)
        worst = std::max(worst, std::abs(wetTail.channels[0][static_cast<size_t>(i)] -
                                         wet.channels[0][static_cast<size_t>(i + latency)]));
    EXPECT_LT(worst, 1e-6f) << "--tail moves the 0 Hz output forward by exactly " << latency << " samples";
}

// A note-on in a MIDI file reaches processBlock at its time and moves Set to Key: with the
// default keys (C4 to C4) the shift is 0 Hz until E4 arrives at 0.5 s, then f(E4) - f(C4).
TEST_F(CliRender, MidiNoteOnMovesSetToKeyAtItsTime)
{
    writeAudio(file("in.wav"), sine(1000.0, 1.2, 1));

    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0.0); // 120 BPM: a quarter is 0.5 s
    track.addEvent(juce::MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(100)), 960.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 64), 1200.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(960);
    midi.addTrack(track);
    {
        juce::FileOutputStream os(file("notes.mid"));
        ASSERT_TRUE(os.openedOk());
        ASSERT_TRUE(midi.writeTo(os));
    }

    const auto r = run({"render", path("in.wav"), path("out.wav"), "--midi", path("notes.mid")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = readAudio(file("out.wav"));
    const double shifted = 1000.0 + noteHz(64) - noteHz(60);

    const double before = peakBetween(out, 0.30, 0.485);
    const double after = peakBetween(out, 0.58, 0.78);
    const double late = peakBetween(out, 0.9, 1.2);
    EXPECT_NEAR(before, 1000.0, 0.5) << "before the note: " << before << " Hz";
    EXPECT_NEAR(after, shifted, 1.0) << "within 80 ms of the note: " << after << " Hz";
    EXPECT_NEAR(late, shifted, 0.5) << "after the note-off the target stays: " << late << " Hz";
}

// Pitchshifters mode: a shift of +220 Hz at system key A3 (220 Hz) is a ratio of 2, an octave.
TEST_F(CliRender, PitchModeShiftOfTheSystemKeyDoublesThePitch)
{
    writeAudio(file("in.wav"), sine(220.0, 1.5));
    const auto r = run(
        {"render", path("in.wav"), path("out.wav"), "--pitch-mode", "--system-key", "A3", "--shift", "220"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = readAudio(file("out.wav"));
    const double peak = peakBetween(out, 0.7, 1.5);
    EXPECT_NEAR(peak, 440.0, 2.0) << "a 220 Hz tone comes out at " << peak << " Hz";
}
