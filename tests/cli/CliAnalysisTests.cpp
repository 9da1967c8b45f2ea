// tarvix-cli detect and tempo on synthetic files with known answers.
#include "CliTestSupport.h"

#include "support/SignalAnalysis.h"

#include <nlohmann/json.hpp>

#include <cmath>

using namespace tarvix::test;

// Adds nothing to CliFixture; the tests use its file, path and run helpers, and run returns the
// exit code with the captured stdout and stderr.
class CliAnalysis : public CliFixture
{
};

TEST_F(CliAnalysis, DetectFindsTheKeyOfASingleTone)
{
    AudioData tone;
    tone.sampleRate = 44100.0;
    // 3 s of a 110 Hz sine at half amplitude, which is 132300 samples; 110 Hz is 440 / 4, so its
    // pitch class is A, which is 9 counting from C = 0.
    tone.channels = {makeSine(110.0, 44100.0, 44100 * 3, 0.5f)};
    writeAudio(file("a2.wav"), tone);

    const auto r = run({"detect", path("a2.wav"), "--material", "single", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    // Each field is checked for presence first, so a missing key fails with its own name instead
    // of as a JSON exception further down.
    for (const auto* key : {"valid", "root", "pitchClass", "hz", "cents", "centsValid", "candidates"})
        EXPECT_TRUE(j.contains(key)) << key << " missing in " << r.out;
    ASSERT_TRUE(j["valid"].get<bool>()) << r.out;
    EXPECT_EQ(j["pitchClass"].get<int>(), 9) << r.out;
    // The root is named in the octave C3..B3 whatever octave the tone is in, so this 110 Hz tone
    // is reported as A3.
    EXPECT_EQ(j["root"].get<std::string>(), "A3") << "shown in the octave C3..B3: " << r.out;
    ASSERT_TRUE(j["candidates"].is_array());
    ASSERT_GE(j["candidates"].size(), 1u);
    EXPECT_EQ(j["candidates"][0]["pitchClass"].get<int>(), 9) << r.out;
    // A single tone is measured, not just named: its cents come with it.
    ASSERT_TRUE(j["centsValid"].get<bool>()) << r.out;
    EXPECT_LE(std::abs(j["cents"].get<double>()), 5.0) << "an in-tune A: " << r.out;

    // Without --json the plain-text output still names the root.
    const auto text = run({"detect", path("a2.wav")});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("A3"), std::string::npos) << text.out;
}

TEST_F(CliAnalysis, DetectReportsSilenceAsNoKey)
{
    AudioData silence;
    silence.sampleRate = 48000.0;
    // Two seconds of mono digital silence at 48 kHz.
    silence.channels = {std::vector<float>(48000 * 2, 0.0f)};
    writeAudio(file("silence.wav"), silence);
    const auto r = run({"detect", path("silence.wav"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_FALSE(j["valid"].get<bool>()) << r.out;
    // Silence is not an error: the exit code is 0, but the result is marked invalid and lists no
    // candidates.
    EXPECT_TRUE(j["candidates"].empty()) << r.out;
}

TEST_F(CliAnalysis, TempoOfAClickTrack)
{
    // Short decaying clicks at 100 BPM for 20 s.
    const double sr = 44100.0;
    const double bpm = 100.0;
    std::vector<float> x(static_cast<size_t>(sr * 20), 0.0f);
    // 44100 * 60 / 100 = 26460 samples per beat; over 882000 samples that gives 34 clicks, the
    // last one starting at sample 873180.
    const auto period = static_cast<size_t>(sr * 60.0 / bpm);
    // Each click is 2000 samples of a 1500 Hz sine whose envelope decays with a time constant of
    // 300 samples; the bounds check keeps a click from running past the end of the buffer.
    for (size_t start = 0; start < x.size(); start += period)
        for (size_t i = 0; i < 2000 && start + i < x.size(); ++i)
            x[start + i] =
                0.8f * std::exp(-static_cast<float>(i) / 300.0f) *
                std::sin(2.0f * 3.14159265f * 1500.0f * static_cast<float>(i) / static_cast<float>(sr));
    AudioData clicks;
    clicks.sampleRate = sr;
    // The same clicks go on both channels, so the tempo is measured on a stereo file.
    clicks.channels = {x, x};
    writeAudio(file("clicks.wav"), clicks);

    const auto r = run({"tempo", path("clicks.wav"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_TRUE(j.contains("bpm")) << r.out;
    EXPECT_NEAR(j["bpm"].get<double>(), bpm, 1.0) << r.out;

    const auto text = run({"tempo", path("clicks.wav")});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_NE(text.out.find("BPM"), std::string::npos) << text.out;
}
