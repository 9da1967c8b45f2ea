// Tarvix in a real DAW: Ardour, driven headless through its Lua session tool with the dummy
// backend, DISPLAY unset. For each format: a mono track (1 in, 2 out, strict I/O, so the insert
// runs 1 in / 1 out) and a stereo track, both fed a 1 kHz sine, "Freq Shift" set to +250 Hz,
// recorded live; the session saved, opened again in a new process and recorded once more. Every
// output channel must carry the shifted tone at the input's level, and no process may try to reach
// an X server.
#include "daw/ArdourRun.h"
#include "model/FreqShiftNormMap.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace tarvix::daw;
using namespace tarvix::test;

namespace
{
constexpr double inputHz = 1000.0;
constexpr double shiftHz = 250.0;
constexpr double takeSeconds = 3.0;
// max(1, round(48000 / 1260)) samples: the shifter's analytic filter delay at 48 kHz.
constexpr int expectedLatency = 38;

ArdourSetup setupFromBuild()
{
    ArdourSetup s;
    s.script = juce::File(TARVIX_DAW_SCRIPT);
    s.vst3Bundle = juce::File(TARVIX_VST3_BUNDLE);
    s.lv2Bundle = juce::File(TARVIX_LV2_BUNDLE);
    s.lv2Uri = TARVIX_LV2_URI;
    s.x11Probe = juce::File(TARVIX_X11_PROBE);
    // Bundles from elsewhere (an older build, to compare) can be named in the environment.
    if (const char* v = std::getenv("TARVIX_DAW_VST3_BUNDLE"))
        s.vst3Bundle = juce::File(v);
    if (const char* v = std::getenv("TARVIX_DAW_LV2_BUNDLE"))
        s.lv2Bundle = juce::File(v);
    return s;
}

struct ChannelMeasure
{
    double peakHz = 0.0;
    double toneDb = -200.0;     // level of the shifted tone
    double leftoverDb = -200.0; // strongest other component, the input's 1 kHz included
    double rmsDb = -200.0;
    bool read = false;
};

ChannelMeasure measure(const juce::File& file)
{
    ChannelMeasure m;
    double rate = 0.0;
    const auto x = readMonoWav(file, rate);
    // The first half second holds the start of the take (the shift's glide, the pipeline filling).
    const int skip = static_cast<int>(0.5 * rate);
    if (x.size() < static_cast<size_t>(skip) + 8192 || rate <= 0.0)
        return m;
    const float* p = x.data() + skip;
    const int n = static_cast<int>(x.size()) - skip;
    m.read = true;
    m.rmsDb = rmsDb(p, n);
    if (m.rmsDb < -120.0)
        return m; // digital silence: no peak to look for
    m.peakHz = peakFrequencyHz(p, n, rate, 100.0, 20000.0);
    m.toneDb = toneLevelDb(p, n, rate, inputHz + shiftHz);
    m.leftoverDb = strongestComponentDb(p, n, rate, 100.0, 20000.0, {inputHz + shiftHz}, 30.0);
    return m;
}

// One line of the table the note is made from.
void printRow(Format f, const char* track, const char* phase, const RunResult& r,
              const std::vector<ChannelMeasure>& ch)
{
    std::string t = std::string(track);
    std::printf("[daw] %-4s %-6s %-6s found=%s inst=%s io=%s/%s latency=%s shift=%s", formatName(f), track,
                phase, r.get(t + ".found").c_str(), r.get(t + ".instantiated").c_str(),
                r.get(t + ".in").c_str(), r.get(t + ".out").c_str(), r.get(t + ".latency").c_str(),
                r.get(t + ".shift").c_str());
    for (size_t i = 0; i < ch.size(); ++i)
        std::printf(" | ch%zu %.2f Hz %.1f dB (rest %.1f dB)", i, ch[i].peakHz, ch[i].toneDb,
                    ch[i].leftoverDb);
    std::printf("\n");
    std::fflush(stdout);
}

class ArdourSessionTest : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        setup = setupFromBuild();
        if (!setup.luaTool.existsAsFile() || !setup.vst3Scanner.existsAsFile())
            GTEST_SKIP() << "Ardour is not installed (scripts/setup installs the ardour package)";
    }

    // The value "Freq Shift" takes in the host: hertz for the LV2 property, the normalised
    // position through the default knob mapping for the VST3 parameter.
    double shiftControlValue() const
    {
        return GetParam() == Format::Lv2 ? shiftHz
                                         : tarvix::mapToKnob(tarvix::KnobMapSettings{}, (float)shiftHz);
    }

    void checkRun(ArdourSession& session, const RunResult& r, const char* phase, juce::Time started)
    {
        SCOPED_TRACE(std::string(formatName(GetParam())) + " " + phase);
        ASSERT_FALSE(r.timedOut) << r.log;
        ASSERT_EQ(r.get("saved"), "1") << "the script did not finish (exit " << r.exitCode << ")\n" << r.log;
        EXPECT_EQ(r.number("rate"), 48000.0);

        double rate = 0.0;
        const auto dryFiles = session.newestTake("dry", started);
        ASSERT_EQ(dryFiles.size(), 1u);
        const auto dry = readMonoWav(dryFiles[0], rate);
        ASSERT_GT(dry.size(), 48000u);
        const double dryDb =
            toneLevelDb(dry.data() + 24000, static_cast<int>(dry.size()) - 24000, rate, inputHz);

        for (const char* track : {"mono", "stereo"})
        {
            SCOPED_TRACE(track);
            const std::string t(track);
            const bool mono = t == "mono";
            EXPECT_EQ(r.get(t + ".found"), "1");
            ASSERT_EQ(r.get(t + ".instantiated"), "1");
            EXPECT_EQ(r.get(t + ".plugin"), "Tarvix");
            EXPECT_EQ(r.get(t + ".strictio"), "1");
            EXPECT_EQ(r.number(t + ".in"), mono ? 1.0 : 2.0);
            EXPECT_EQ(r.number(t + ".out"), mono ? 1.0 : 2.0);
            EXPECT_EQ(r.number(t + ".latency"), expectedLatency);
            ASSERT_EQ(r.get(t + ".control"), "1") << "no \"Freq Shift\" control";
            // Ardour 7.3 does not read an LV2 property back from the plug-in's restored state: its
            // control shows the default after a reload while the sound (checked below) keeps the
            // shift. A VST3 parameter comes back with the state.
            if (GetParam() == Format::Vst3 || std::string(phase) == "create")
                EXPECT_NEAR(r.number(t + ".shift"), shiftControlValue(),
                            GetParam() == Format::Lv2 ? 0.001 : 1e-5);

            const auto files = session.newestTake(track, started);
            ASSERT_EQ(files.size(), 2u) << "the recorder's take";
            std::vector<ChannelMeasure> channels;
            for (const auto& f : files)
                channels.push_back(measure(f));
            printRow(GetParam(), track, phase, r, channels);
            for (size_t ch = 0; ch < channels.size(); ++ch)
            {
                const auto& m = channels[ch];
                ASSERT_TRUE(m.read) << files[ch].getFullPathName();
                EXPECT_GT(m.rmsDb, -60.0) << "channel " << ch << " is silent";
                EXPECT_NEAR(m.peakHz, inputHz + shiftHz, 1.0) << "channel " << ch;
                // A mono track's panner puts its one channel on both outputs 3 dB down.
                EXPECT_NEAR(m.toneDb, dryDb - (mono ? 3.0 : 0.0), 1.0)
                    << "channel " << ch << ", input " << dryDb << " dB";
                EXPECT_LT(m.leftoverDb, m.toneDb - 40.0) << "channel " << ch;
            }
        }
    }

    ArdourSetup setup;
};
} // namespace

TEST_P(ArdourSessionTest, MonoAndStereoTracksShiftEveryChannelAndASavedSessionComesBack)
{
    const auto root = juce::File(TARVIX_DAW_WORK_DIR).getChildFile(formatName(GetParam()));
    ArdourSession session(setup, GetParam(), root);

    juce::String scanLog;
    ASSERT_TRUE(session.scan(scanLog)) << scanLog;

    const auto createStart = juce::Time::getCurrentTime() - juce::RelativeTime::seconds(1.0);
    const auto created = session.run("create", shiftControlValue(), takeSeconds);
    checkRun(session, created, "create", createStart);

    const auto reloadStart = juce::Time::getCurrentTime();
    const auto reloaded = session.run("reload", 0.0, takeSeconds);
    checkRun(session, reloaded, "reload", reloadStart);

    // Scanning, rendering, automation and state all ran without a display: nothing may have tried
    // to reach one (with DISPLAY unset, an X client falls back to ":0", someone else's server).
    EXPECT_EQ(session.x11Attempts().joinIntoString("\n"), "") << "X connection attempts";
}

INSTANTIATE_TEST_SUITE_P(Formats, ArdourSessionTest, ::testing::Values(Format::Vst3, Format::Lv2),
                         [](const auto& info) { return std::string(formatName(info.param)); });
