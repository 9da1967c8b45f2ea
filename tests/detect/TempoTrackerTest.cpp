// The standalone app estimates the tempo of its input. These tests feed synthetic click tracks and
// drum patterns through the processor's processBlock, as the audio device would, and read the
// estimate back through getTempoBpm.
#include "detect/TempoTracker.h"
#include "engine/TarvixAudioProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double pi = 3.14159265358979323846;

// A 4 ms tick of a decaying 2 kHz tone, loud enough to stand well out of silence.
void addClick(std::vector<float>& out, size_t at, double sr)
{
    const auto length = static_cast<size_t>(0.004 * sr);
    for (size_t i = 0; i < length && at + i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / sr;
        out[at + i] += static_cast<float>(0.8 * std::exp(-t / 0.0015) * std::sin(2.0 * pi * 2000.0 * t));
    }
}

std::vector<float> clickTrack(double intervalSeconds, double seconds, double sr = sampleRate,
                              double firstAt = 0.05)
{
    std::vector<float> out(static_cast<size_t>(seconds * sr), 0.0f);
    for (double t = firstAt; t < seconds; t += intervalSeconds)
        addClick(out, static_cast<size_t>(t * sr), sr);
    return out;
}

// Kick on beats 1 and 3, snare on 2 and 4, closed hat on every eighth note.
std::vector<float> drumPattern(double bpm, double seconds, double sr = sampleRate)
{
    std::vector<float> out(static_cast<size_t>(seconds * sr), 0.0f);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const double beat = 60.0 / bpm;

    const auto kick = [&](size_t at)
    {
        double phase = 0.0;
        for (size_t i = 0; i < static_cast<size_t>(0.25 * sr) && at + i < out.size(); ++i)
        {
            const double t = static_cast<double>(i) / sr;
            phase += 2.0 * pi * (50.0 + 100.0 * std::exp(-t / 0.03)) / sr;
            out[at + i] += static_cast<float>(0.9 * std::exp(-t / 0.12) * std::sin(phase));
        }
    };
    const auto snare = [&](size_t at)
    {
        for (size_t i = 0; i < static_cast<size_t>(0.2 * sr) && at + i < out.size(); ++i)
        {
            const double t = static_cast<double>(i) / sr;
            const double body = std::sin(2.0 * pi * 190.0 * t) * std::exp(-t / 0.05);
            out[at + i] += static_cast<float>(0.6 * (0.5 * body + 0.6 * noise(rng) * std::exp(-t / 0.07)));
        }
    };
    const auto hat = [&](size_t at)
    {
        float previous = 0.0f;
        for (size_t i = 0; i < static_cast<size_t>(0.04 * sr) && at + i < out.size(); ++i)
        {
            const double t = static_cast<double>(i) / sr;
            const float white = noise(rng);
            const float bright = white - previous; // first difference: a crude high-pass
            previous = white;
            out[at + i] += static_cast<float>(0.15 * bright * std::exp(-t / 0.012));
        }
    };

    int beatIndex = 0;
    for (double t = 0.05; t < seconds; t += beat, ++beatIndex)
    {
        const auto at = static_cast<size_t>(t * sr);
        if (beatIndex % 2 == 0)
            kick(at);
        else
            snare(at);
        hat(at);
        hat(static_cast<size_t>((t + beat * 0.5) * sr));
    }
    return out;
}

// A harmonic tone (partials 1..4 at 1/k) added from `at` for `seconds`, with a 5 ms attack and
// an exponential decay of time constant `decay`.
void addTone(std::vector<float>& out, double at, double seconds, double hz, double level, double decay,
             double sr)
{
    const auto start = static_cast<size_t>(at * sr);
    const auto length = static_cast<size_t>(seconds * sr);
    for (size_t i = 0; i < length && start + i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / sr;
        const double envelope = std::min(1.0, t / 0.005) * std::exp(-t / decay);
        double sample = 0.0;
        for (int k = 1; k <= 4; ++k)
            sample += std::sin(2.0 * pi * k * hz * t) / k;
        out[start + i] += static_cast<float>(level * envelope * sample);
    }
}

double midiHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A band: the drum pattern at `drumLevel`, a bass playing the chord's root on every eighth note
// and comping on the off-beats of 2, 3 and 4, under a pad holding each chord, through I-V-vi-IV
// in C, a chord every `barsPerChord` bars. With the drums back in the mix the bass and the
// comping fill the eighths, so neither the pulse nor the backbeat tells the beat from its half.
std::vector<float> bandArrangement(double bpm, double seconds, double sr, int barsPerChord, float drumLevel)
{
    auto out = drumPattern(bpm, seconds, sr);
    for (auto& sample : out)
        sample *= drumLevel;
    const double beat = 60.0 / bpm;
    const std::array<std::array<int, 3>, 4> chords{{{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}}};
    const std::array<int, 4> roots{36, 43, 45, 41};
    int bar = 0;
    for (double t = 0.05; t < seconds; t += 4.0 * beat, ++bar)
    {
        const auto chord = static_cast<size_t>((bar / barsPerChord) % 4);
        for (int eighth = 0; eighth < 8; ++eighth)
            addTone(out, t + eighth * 0.5 * beat, 0.45 * beat,
                    midiHz(roots[chord] + (eighth % 3 == 2 ? 12 : 0)), 0.4, 0.3, sr);
        for (const double offBeat : {1.5, 2.5, 3.5})
            for (const int note : chords[chord])
                addTone(out, t + offBeat * beat, 0.4 * beat, midiHz(note), 0.06, 0.1, sr);
        for (const int note : chords[chord])
            addTone(out, t, 4.0 * beat, midiHz(note + 12), 0.05, 8.0, sr);
    }
    return out;
}

// A shuffle band: kick on 1, 3 and the swung eighth before 4, snare on 2 and 4, hats on the beats
// and (softer) two thirds into each beat, the bass on the beats and the comping chords only on
// the swung eighths, under a pad, through I-V-vi-IV in C, a chord a bar. The comping and the
// swung hats fall a third of a beat before each beat and two thirds after the one before.
std::vector<float> shuffleArrangement(double bpm, double seconds, double sr)
{
    std::vector<float> out(static_cast<size_t>(seconds * sr), 0.0f);
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const double beat = 60.0 / bpm;
    const auto burst = [&](double at, double level, double decay, bool bright)
    {
        float previous = 0.0f;
        const auto start = static_cast<size_t>(at * sr);
        for (size_t i = 0; i < static_cast<size_t>(6.0 * decay * sr) && start + i < out.size(); ++i)
        {
            const float white = noise(rng);
            const float sample = bright ? white - previous : white;
            previous = white;
            out[start + i] +=
                static_cast<float>(level * sample * std::exp(-static_cast<double>(i) / sr / decay));
        }
    };
    const std::array<std::array<int, 3>, 4> chords{{{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}}};
    const std::array<int, 4> roots{36, 43, 45, 41};
    int bar = 0;
    for (double t = 0.05; t < seconds; t += 4.0 * beat, ++bar)
    {
        const auto chord = static_cast<size_t>(bar % 4);
        for (const double kick : {0.0, 2.0, 2.0 + 2.0 / 3.0})
            addTone(out, t + kick * beat, 0.2, 55.0, 0.5, 0.08, sr);
        for (const double snare : {1.0, 3.0})
            burst(t + snare * beat, 0.25, 0.06, false);
        for (int b = 0; b < 4; ++b)
        {
            burst(t + b * beat, 0.08, 0.012, true);
            burst(t + (b + 2.0 / 3.0) * beat, 0.05, 0.012, true);
            addTone(out, t + b * beat, 0.45 * beat, midiHz(roots[chord]), 0.4, 0.3, sr);
            for (const int note : chords[chord])
                addTone(out, t + (b + 2.0 / 3.0) * beat, 0.3 * beat, midiHz(note), 0.2, 0.1, sr);
        }
        for (const int note : chords[chord])
            addTone(out, t, 4.0 * beat, midiHz(note + 12), 0.05, 8.0, sr);
    }
    return out;
}

// A device: its sample rate and block size.
struct Device
{
    double sr;
    int blockSize;
};

// Blocks of 4096 samples at 48 kHz: 160 blocks take 13.6 s, so for the first 13 s of material
// the onset path is the only one that can move the estimate.
constexpr int onsetOnlyBlock = 4096;
constexpr double onsetOnlySeconds = 13.0;

// A standalone-wrapper processor fed mono material on both channels, block by block.
class TempoFixture : public ::testing::Test
{
protected:
    void makeProcessor(int blockSize, double sr = sampleRate)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<TarvixAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        ASSERT_EQ(processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
        processor->setRateAndBufferSizeDetails(sr, blockSize);
        processor->prepareToPlay(sr, blockSize);
        block = blockSize;
        rate = sr;
        blocksFed = 0;
    }

    // Feeds the signal; calls onBlock (if set) after every block with the blocks done so far.
    void feed(const std::vector<float>& signal, const std::function<void(int)>& onBlock = {})
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        for (size_t start = 0; start + static_cast<size_t>(block) <= signal.size();
             start += static_cast<size_t>(block))
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom(ch, 0, signal.data() + start, block);
            processor->processBlock(buffer, midi);
            ++blocksFed;
            if (onBlock)
                onBlock(blocksFed);
        }
    }

    // Drives the estimate to a starting value with a click track at that tempo, through the onset
    // path alone (large blocks, each round shorter than the autocorrelation path's wait), then
    // prepares the tracker again at the test's block size so the next material starts with a
    // fresh history and onset timing, as after a device restart.
    void startAt(double intervalSeconds, double expectedBpm)
    {
        const int testBlock = block;
        for (int round = 0; round < 2; ++round)
        {
            processor->prepareToPlay(rate, onsetOnlyBlock);
            block = onsetOnlyBlock;
            feed(clickTrack(intervalSeconds, onsetOnlySeconds, rate));
        }
        ASSERT_NEAR(bpm(), expectedBpm, 0.1) << "could not set up the starting tempo";
        block = testBlock;
        processor->prepareToPlay(rate, block);
        blocksFed = 0;
    }

    double bpm() const { return processor->getTempoBpm(); }

    std::unique_ptr<TarvixAudioProcessor> processor;
    int block = 512;
    int blocksFed = 0;
    double rate = sampleRate;
};

} // namespace

TEST(TempoFold, BringsRatesIntoTheTrackedRangeByOctaves)
{
    struct Case
    {
        double in, out;
    };
    for (const Case c :
         {Case{40.0, 80.0}, Case{250.0, 125.0}, Case{120.0, 120.0}, Case{30.0, 120.0}, Case{66.0, 132.0},
          Case{70.0, 140.0}, Case{72.0, 72.0}, Case{186.0, 179.0}, Case{380.0, 179.0}, Case{400.0, 100.0},
          Case{0.0, 72.0}, Case{std::numeric_limits<double>::infinity(), 72.0}, Case{std::nan(""), 72.0}})
        EXPECT_DOUBLE_EQ(tarvix::TempoTracker::foldBpm(c.in), c.out) << "folding " << c.in;
}

TEST_F(TempoFixture, PluginWrappersNeverRunTheTracker)
{
    auto plugin = std::make_unique<TarvixAudioProcessor>();
    ASSERT_NE(plugin->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    plugin->prepareToPlay(sampleRate, 512);
    const auto clicks = clickTrack(0.4, 15.0);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    for (size_t start = 0; start + 512 <= clicks.size(); start += 512)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, clicks.data() + start, 512);
        plugin->processBlock(buffer, midi);
    }
    EXPECT_EQ(plugin->getDisplayBpm(), 120.0) << "a plug-in instance must not estimate the tempo";
    EXPECT_EQ(plugin->getTempoTracker().getSampleCounter(), 0);
}

TEST_F(TempoFixture, ClicksHalfASecondApartConvergeTo120FromEitherEnd)
{
    // 0.8 s clicks pull the estimate down to 75; 0.33 s clicks (182 BPM) to the upper limit 178.
    // From there, 120 BPM clicks must bring it back.
    struct Start
    {
        double interval, bpm;
    };
    for (const Start start : {Start{0.8, 75.0}, Start{0.33, 178.0}})
    {
        for (const int blockSize : {onsetOnlyBlock, 512})
        {
            SCOPED_TRACE("starting at " + std::to_string(start.bpm) + " BPM, blocks of " +
                         std::to_string(blockSize));
            makeProcessor(blockSize);
            ASSERT_NO_FATAL_FAILURE(startAt(start.interval, start.bpm));
            feed(clickTrack(0.5, onsetOnlySeconds));
            EXPECT_NEAR(bpm(), 120.0, 1.0) << "estimate after 13 s of 120 BPM clicks: " << bpm();
            EXPECT_NEAR(processor->getDisplayBpm(), bpm(), 1e-9) << "the readout shows the same estimate";
        }
    }
}

TEST_F(TempoFixture, OnsetPathTimesEverySecondClickWhenClicksComeTooFast)
{
    // Clicks 0.2 s apart: the second of each pair falls inside the 0.25 s dead time, so the
    // intervals measured are 0.4 s, i.e. 150 BPM.
    makeProcessor(onsetOnlyBlock);
    double lowest = 1e9, highest = 0.0;
    feed(clickTrack(0.2, onsetOnlySeconds),
         [&](int)
         {
             lowest = std::min(lowest, bpm());
             highest = std::max(highest, bpm());
         });
    EXPECT_NEAR(bpm(), 150.0, 1.0) << "estimate after 13 s of clicks 0.2 s apart: " << bpm();
    EXPECT_GE(lowest, 120.0 - 1e-9) << "the estimate only moved up towards 150";
    EXPECT_LE(highest, 150.0 + 1e-9) << "the estimate overshot 150: " << highest;
}

TEST_F(TempoFixture, ClicksFurtherApartThanTheLongestBeatNeverUpdate)
{
    makeProcessor(onsetOnlyBlock);
    ASSERT_NO_FATAL_FAILURE(startAt(60.0 / 90.0, 90.0));
    const double start = bpm();
    feed(clickTrack(3.0, onsetOnlySeconds), [&](int) { ASSERT_EQ(bpm(), start) << "moved at " << bpm(); });
}

TEST_F(TempoFixture, SlowClicksAreFoldedUpAnOctave)
{
    // Clicks 1.5 s apart are 40 BPM, below the tracked range: the onset path proposes 80.
    makeProcessor(onsetOnlyBlock);
    double previous = bpm();
    feed(clickTrack(1.5, onsetOnlySeconds),
         [&](int)
         {
             ASSERT_LE(bpm(), previous) << "the estimate moved away from 80";
             ASSERT_GE(bpm(), 80.0) << "the estimate passed 80";
             previous = bpm();
         });
    EXPECT_LT(bpm(), 90.0) << "after 8 intervals of 1.5 s the estimate is only at " << bpm();
}

TEST_F(TempoFixture, SilenceLeavesTheEstimateAlone)
{
    for (const int blockSize : {512, onsetOnlyBlock})
    {
        SCOPED_TRACE("blocks of " + std::to_string(blockSize));
        makeProcessor(blockSize);
        ASSERT_NO_FATAL_FAILURE(startAt(60.0 / 90.0, 90.0));
        const double start = bpm();
        // Long enough for the autocorrelation path to run on a full history of silence.
        feed(std::vector<float>(static_cast<size_t>(sampleRate * 20.0), 0.0f),
             [&](int) { ASSERT_EQ(bpm(), start) << "silence moved the estimate to " << bpm(); });
        EXPECT_GT(processor->getTempoTracker().getHistoryCount(),
                  tarvix::TempoTracker::minHistoryForAutocorrelation)
            << "the autocorrelation path had enough history to run";
    }
}

TEST_F(TempoFixture, AutocorrelationPathWaitsFor160BlocksOfHistory)
{
    // A tone swelling and fading at 1.5 Hz (90 BPM) without sharp attacks, too quiet for the
    // onset floor: only the autocorrelation path can hear its period, and only once it has 160
    // blocks of history and two whole seconds in which the level rose (a held tone's attack
    // rises in one).
    makeProcessor(512);
    std::vector<float> swell(static_cast<size_t>(sampleRate * 4.0));
    for (size_t i = 0; i < swell.size(); ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        const double envelope = 0.5 - 0.5 * std::cos(2.0 * pi * 1.5 * t);
        swell[i] = static_cast<float>(0.0015 * envelope * std::sin(2.0 * pi * 220.0 * t));
    }
    int firstMove = -1;
    feed(swell,
         [&](int blocks)
         {
             if (firstMove < 0 && bpm() != 120.0)
                 firstMove = blocks;
         });
    const int twoSeconds = static_cast<int>(std::ceil(2.0 * sampleRate / 512));
    EXPECT_GE(firstMove, std::max(tarvix::TempoTracker::minHistoryForAutocorrelation, twoSeconds))
        << "the estimate first moved after " << firstMove << " blocks";
    EXPECT_LE(firstMove, twoSeconds + 4) << "the estimate first moved after " << firstMove << " blocks";
    EXPECT_NEAR(bpm(), 90.0, 2.0) << "the autocorrelation path heard " << bpm() << " BPM";
}

TEST_F(TempoFixture, AccuracyOnClickTracksAndDrumPatterns)
{
    // Prints the estimate after 20 s of material, starting from the constructed 120 BPM, and the
    // worst error over the last 5 s. Like any beat tracker without a notion of metre it may settle
    // on half or double the tempo; each case lists the readings that count as right, and the
    // printout shows which one it found.
    struct Case
    {
        double tempo;
        std::vector<double> rightReadings;
    };
    const Case cases[] = {
        {70.0, {140.0}}, // 70 lies under the tracked 72..180: only its double can be read
        {90.0, {90.0, 180.0}}, {120.0, {120.0}}, {140.0, {140.0}}, {174.0, {174.0, 87.0}},
    };
    for (const Device setup : {Device{48000.0, 512}, Device{44100.0, 256}})
    {
        for (const auto& c : cases)
        {
            for (const bool drums : {false, true})
            {
                makeProcessor(setup.blockSize, setup.sr);
                const auto material =
                    drums ? drumPattern(c.tempo, 20.0, setup.sr) : clickTrack(60.0 / c.tempo, 20.0, setup.sr);

                // The right reading nearest the estimate.
                const auto reference = [&c](double estimate)
                {
                    double best = c.rightReadings.front();
                    for (const double reading : c.rightReadings)
                        if (std::abs(estimate - reading) < std::abs(estimate - best))
                            best = reading;
                    return best;
                };

                double worstLast5s = 0.0;
                const int lastBlocks = static_cast<int>(5.0 * setup.sr / setup.blockSize);
                const int totalBlocks = static_cast<int>(material.size()) / setup.blockSize;
                feed(material,
                     [&](int blocks)
                     {
                         if (blocks > totalBlocks - lastBlocks)
                             worstLast5s = std::max(worstLast5s, std::abs(bpm() - reference(bpm())));
                     });
                std::printf("[tempo] %5.0f Hz/%4d %-6s %5.1f BPM -> %7.2f BPM (error %+6.2f BPM; against "
                            "%5.1f: %+5.2f, worst in last 5 s %.2f)\n",
                            setup.sr, setup.blockSize, drums ? "drums" : "clicks", c.tempo, bpm(),
                            bpm() - c.tempo, reference(bpm()), bpm() - reference(bpm()), worstLast5s);
                EXPECT_LT(std::abs(bpm() - reference(bpm())), 1.0)
                    << (drums ? "drums" : "clicks") << " at " << c.tempo << " BPM gave " << bpm();
                EXPECT_TRUE(processor->getTempoTracker().hasBeat())
                    << (drums ? "drums" : "clicks") << " at " << c.tempo << " BPM heard as no beat";
                // Where the estimate is the tempo itself the two paths agree and it also holds
                // still. Where the autocorrelation path hears the bar-level period (half tempo) the
                // onset path keeps pulling towards the beat between blocks, so only the final
                // value is checked.
                if (reference(bpm()) == c.tempo)
                {
                    EXPECT_LT(worstLast5s, 1.0) << (drums ? "drums" : "clicks") << " at " << c.tempo
                                                << " BPM wandered by " << worstLast5s;
                }
            }
        }
    }
}

TEST_F(TempoFixture, TheBackbeatTellsASlowGrooveFromItsDouble)
{
    // Kick on 1 and 3, snare on 2 and 4, hats on the eighths: at a slow tempo the eighths form a
    // pulse near the livelier rate the comb leans to, and the half bar differs from the bar by
    // nothing, so only the kick answered by the snare one beat later shows where the beat is.
    // At a fast tempo the same pattern must keep its own beat.
    for (const Device setup : {Device{48000.0, 512}, Device{44100.0, 256}})
    {
        for (const double tempo : {75.0, 82.0, 150.0, 165.0})
        {
            makeProcessor(setup.blockSize, setup.sr);
            const int totalBlocks = static_cast<int>(20.0 * setup.sr) / setup.blockSize;
            const int lastBlocks = static_cast<int>(5.0 * setup.sr / setup.blockSize);
            double worstLast5s = 0.0;
            feed(drumPattern(tempo, 20.0, setup.sr),
                 [&](int blocks)
                 {
                     if (blocks > totalBlocks - lastBlocks)
                         worstLast5s = std::max(worstLast5s, std::abs(bpm() - tempo) / tempo);
                 });
            EXPECT_LT(worstLast5s, 0.04)
                << "drums at " << tempo << " BPM (" << setup.sr << " Hz, blocks of " << setup.blockSize
                << ") read " << bpm() << " (furthest in the last 5 s: " << worstLast5s * 100.0 << " %)";
        }
    }
}

TEST_F(TempoFixture, TheChordChangesTellABandFromItsDouble)
{
    // In a band whose bass and comping fill every eighth note and bury the drums, the chords
    // changing once a bar show where the beat is: eight eighths to a bar, not eight beats. A fast
    // band with the same parts keeps its own beat, and so does one whose chords change every
    // other bar over drums that can be heard (kick and kick two beats apart).
    struct Case
    {
        double tempo;
        int barsPerChord;
        float drumLevel;
    };
    for (const Device setup : {Device{48000.0, 512}, Device{44100.0, 256}})
    {
        for (const Case c : {Case{75.0, 1, 0.2f}, Case{82.0, 1, 0.2f}, Case{150.0, 1, 0.2f},
                             Case{165.0, 1, 0.2f}, Case{150.0, 2, 0.5f}, Case{165.0, 2, 0.5f}})
        {
            makeProcessor(setup.blockSize, setup.sr);
            const int totalBlocks = static_cast<int>(24.0 * setup.sr) / setup.blockSize;
            const int lastBlocks = static_cast<int>(5.0 * setup.sr / setup.blockSize);
            double worstLast5s = 0.0;
            feed(bandArrangement(c.tempo, 24.0, setup.sr, c.barsPerChord, c.drumLevel),
                 [&](int blocks)
                 {
                     if (blocks > totalBlocks - lastBlocks)
                         worstLast5s = std::max(worstLast5s, std::abs(bpm() - c.tempo) / c.tempo);
                 });
            EXPECT_LT(worstLast5s, 0.04)
                << "a band at " << c.tempo << " BPM, chords every " << c.barsPerChord << " bars (" << setup.sr
                << " Hz, blocks of " << setup.blockSize << ") read " << bpm();
        }
    }
}

TEST_F(TempoFixture, AShuffleIsHeardOnItsBeatNotOnItsTriplets)
{
    // A shuffle's hits fall two and one triplets apart, so a period of two triplets (3/2 of the
    // tempo) repeats nearly as well as the beat. Its bar does not: six such periods make the bar,
    // four do not. A slow shuffle below the readout's range reads its double.
    struct Case
    {
        double tempo;
        double expected;
    };
    for (const Device setup : {Device{48000.0, 512}, Device{44100.0, 256}})
    {
        for (const Case c : {Case{60.0, 120.0}, Case{64.0, 128.0}, Case{68.0, 136.0}, Case{82.0, 82.0},
                             Case{110.0, 110.0}, Case{150.0, 150.0}})
        {
            makeProcessor(setup.blockSize, setup.sr);
            const int totalBlocks = static_cast<int>(24.0 * setup.sr) / setup.blockSize;
            const int lastBlocks = static_cast<int>(5.0 * setup.sr / setup.blockSize);
            double worstLast5s = 0.0;
            feed(shuffleArrangement(c.tempo, 24.0, setup.sr),
                 [&](int blocks)
                 {
                     if (blocks > totalBlocks - lastBlocks)
                         worstLast5s = std::max(worstLast5s, std::abs(bpm() - c.expected) / c.expected);
                 });
            EXPECT_LT(worstLast5s, 0.04)
                << "a shuffle at " << c.tempo << " BPM (" << setup.sr << " Hz, blocks of " << setup.blockSize
                << ") read " << bpm() << " (furthest in the last 5 s: " << worstLast5s * 100.0 << " %)";
        }
    }
}

TEST(TempoTracker, ProcessingAllocatesNothing)
{
    tarvix::TempoTracker tracker;
    tracker.reset();
    const auto clicks = clickTrack(0.5, 4.0);
    juce::AudioBuffer<float> buffer(2, 256);
    tarvix::test::AllocationCounter counter;
    for (size_t start = 0; start + 256 <= clicks.size(); start += 256)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, clicks.data() + start, 256);
        tracker.process(buffer, 256, sampleRate);
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_GT(tracker.getHistoryCount(), tarvix::TempoTracker::minHistoryForAutocorrelation);
}

TEST(TempoTrackerBlocks, ShortAndUnevenBlocksKeepTheTempo)
{
    // Each history entry stands for one block, so the lag-to-seconds conversion must not take
    // the length of whichever block happens to be the latest: a file's short last block, or a
    // device that varies its block size, would rescale the whole estimate.
    const double sr = 44100.0;
    const double tempo = 100.0;
    const auto clicks = clickTrack(60.0 / tempo, 20.0, sr);

    struct Pattern
    {
        const char* name;
        std::vector<int> lengths; // cycled through until the material ends
    };
    for (const auto& pattern :
         {Pattern{"even 512, short last block", {512}}, Pattern{"alternating 256 and 768", {256, 768}},
          Pattern{"cycling 480, 512, 544", {480, 512, 544}}})
    {
        tarvix::TempoTracker tracker;
        juce::AudioBuffer<float> buffer(2, 1024);
        size_t start = 0;
        for (size_t k = 0; start < clicks.size(); ++k)
        {
            const int n = static_cast<int>(std::min<size_t>(
                static_cast<size_t>(pattern.lengths[k % pattern.lengths.size()]), clicks.size() - start));
            buffer.setSize(2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom(ch, 0, clicks.data() + start, n);
            tracker.process(buffer, n, sr);
            start += static_cast<size_t>(n);
        }
        EXPECT_NEAR(tracker.getSmoothedBpm(), tempo, 1.5)
            << pattern.name << ": 20 s of clicks at " << tempo << " BPM read as " << tracker.getSmoothedBpm();
    }
}

TEST_F(TempoFixture, AHeldToneShowsNoBeatAndLeavesTheReadoutAlone)
{
    // Sustained material with no beat: short blocks cut a low tone's cycles unevenly and vibrato
    // ripples its level, which the autocorrelation path once took for a beat, and the readout
    // wandered (120, 122, 108). Each is held for 20 s after a short attack; the readout must stay
    // at the tempo it had, and the tracker must not claim a beat.
    struct Tone
    {
        const char* name;
        std::function<double(double)> sample; // at time t in seconds
    };
    const auto attack = [](double t) { return std::min(1.0, t / 0.05); };
    const Tone tones[] = {
        {"sine 220 Hz", [&](double t) { return 0.5 * attack(t) * std::sin(2.0 * pi * 220.0 * t); }},
        {"organ 110 Hz with 5.5 Hz vibrato",
         [&](double t)
         {
             const double phase = 2.0 * pi * 110.0 * t + 0.012 * std::sin(2.0 * pi * 5.5 * t) * 110.0 / 5.5;
             double v = 0.0;
             for (int h = 1; h <= 8; ++h)
                 v += std::sin(h * phase) / h;
             return 0.25 * attack(t) * v;
         }},
        {"held C major triad",
         [&](double t)
         {
             double v = 0.0;
             for (const double f : {261.63, 329.63, 392.0})
                 v += std::sin(2.0 * pi * f * t);
             return 0.2 * attack(t) * v;
         }},
        {"bass note 55 Hz", [&](double t) { return 0.6 * attack(t) * std::sin(2.0 * pi * 55.0 * t); }},
    };
    for (const Device setup : {Device{48000.0, 512}, Device{44100.0, 256}})
    {
        for (const auto& tone : tones)
        {
            SCOPED_TRACE(std::string(tone.name) + " at " + std::to_string(setup.sr) + " Hz, blocks of " +
                         std::to_string(setup.blockSize));
            makeProcessor(setup.blockSize, setup.sr);
            std::vector<float> held(static_cast<size_t>(20.0 * setup.sr));
            for (size_t i = 0; i < held.size(); ++i)
                held[i] = static_cast<float>(tone.sample(static_cast<double>(i) / setup.sr));
            double lowest = bpm(), highest = bpm();
            feed(held,
                 [&](int)
                 {
                     lowest = std::min(lowest, bpm());
                     highest = std::max(highest, bpm());
                 });
            EXPECT_EQ(lowest, 120.0) << "the readout moved down to " << lowest;
            EXPECT_EQ(highest, 120.0) << "the readout moved up to " << highest;
            EXPECT_FALSE(processor->getTempoTracker().hasBeat());
        }
    }
}

TEST_F(TempoFixture, AToneHeldAfterAGrooveKeepsTheGroovesTempo)
{
    // A groove at 96 BPM, then its last chord held for 15 s: the readout keeps 96 while the
    // history still holds the groove's hits, and says no beat once the tone has lasted.
    makeProcessor(512);
    feed(drumPattern(96.0, 12.0));
    ASSERT_NEAR(bpm(), 96.0, 1.0) << "the groove itself read as " << bpm();
    ASSERT_TRUE(processor->getTempoTracker().hasBeat());
    std::vector<float> held(static_cast<size_t>(15.0 * sampleRate));
    for (size_t i = 0; i < held.size(); ++i)
    {
        const double t = static_cast<double>(i) / sampleRate;
        held[i] =
            static_cast<float>(0.2 * (std::sin(2.0 * pi * 261.63 * t) + std::sin(2.0 * pi * 329.63 * t) +
                                      std::sin(2.0 * pi * 65.41 * t)));
    }
    double worst = 0.0;
    feed(held, [&](int) { worst = std::max(worst, std::abs(bpm() - 96.0)); });
    EXPECT_LT(worst, 1.0) << "the readout wandered from 96 by " << worst;
    EXPECT_FALSE(processor->getTempoTracker().hasBeat());
}
