// The detection job on its own: lengths, the listening loop driven step by step on a hand-held
// clock (no thread, no waiting), the hand-over, and the few paths that need the job's thread.
#include "detect/DetectionJob.h"
#include "detect/KeyDetector.h"
#include "model/KeyShiftModel.h"
#include "model/NoteMath.h"
#include "model/PlainKeyModelParameters.h"

#include "DetectSignals.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <functional>
#include <thread>
#include <vector>

using namespace tarvix;
using namespace tarvix::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int threadTimeoutMs = 5000;

class DetectionJobTest : public ::testing::Test
{
protected:
    // Stands in for the job's thread: every wait moves the clock on and lets the audio thread
    // deliver what it would have played in that time.
    class SteppedRunner : public DetectionJob::Runner
    {
    public:
        explicit SteppedRunner(DetectionJobTest& t) : test(t) {}
        bool shouldExit() const override { return exitRequested; }
        void waitMs(int ms) override
        {
            test.advance(ms);
            if (onWait)
                onWait(test.nowMs);
        }

        bool exitRequested = false;
        std::function<void(double)> onWait;

    private:
        DetectionJobTest& test;
    };

    DetectionJobTest()
    {
        detector.setSampleRate(rate);
        detector.prepareCapture(3.0);
    }

    // Moves the clock on by ms, feeding the ring with as much of the tone as plays meanwhile.
    void advance(double ms)
    {
        nowMs += ms;
        if (tone.empty())
            return;
        const auto due = static_cast<size_t>(nowMs * rate / 1000.0);
        while (played < due)
        {
            const size_t n = std::min<size_t>(due - played, tone.size() - toneRead);
            detector.writeCapture(tone.data() + toneRead, static_cast<int>(n));
            played += n;
            toneRead = (toneRead + n) % tone.size();
        }
    }

    void play(double hz) { tone = makeHarmonicTone(hz, rate, static_cast<int>(rate), 0.4f); }

    void writeDirect(const std::vector<float>& audio)
    {
        for (size_t i = 0; i < audio.size(); i += 480)
            detector.writeCapture(audio.data() + i, static_cast<int>(std::min<size_t>(480, audio.size() - i)));
    }

    double nowMs = 1000.0;
    std::vector<float> tone;
    size_t played = static_cast<size_t>(nowMs * rate / 1000.0);
    size_t toneRead = 0;
    KeyDetector detector;
    DetectionJob job{detector, [this] { return nowMs; }};
    PlainKeyModelParameters shift;
    KeyShiftModel model{shift};
};
} // namespace

TEST_F(DetectionJobTest, LengthsFollowTheTempo)
{
    // No tempo source: 120 BPM.
    job.setDetectLengthBars(2);
    EXPECT_DOUBLE_EQ(job.getDetectionLengthSeconds(), 4.0);
    job.setDetectLengthBeats(4);
    EXPECT_DOUBLE_EQ(job.getDetectionLengthSeconds(), 2.0);
    job.setDetectLengthCustom(1, 0, 0);
    EXPECT_DOUBLE_EQ(job.getDetectionLengthSeconds(), 120.0) << "listening is capped at two minutes";
    job.setDetectLengthCustom(0, 0, 0);
    EXPECT_DOUBLE_EQ(job.getDetectionLengthSeconds(), 0.2);
    job.setDetectLengthAuto();
    EXPECT_DOUBLE_EQ(job.getDetectionLengthSeconds(), 30.0) << "16 bars would be 32 s";
    job.changeSettings([](DetectionSettings& s) { s.lengthKind = static_cast<DetectLengthKind>(7); });
    EXPECT_DOUBLE_EQ(job.getDetectionLengthSeconds(), 2.5);

    struct MinCase
    {
        DetectMaterial material;
        double seconds;
    };
    for (const auto& c : {MinCase{DetectMaterial::SingleNote, 0.5}, MinCase{DetectMaterial::Auto, 2.0},
                          MinCase{DetectMaterial::MixLoop, 4.0}})
    {
        job.changeSettings([&c](DetectionSettings& s) { s.material = c.material; });
        EXPECT_DOUBLE_EQ(job.getAutoMinLengthSeconds(), c.seconds) << "material " << static_cast<int>(c.material);
    }

    struct TempoCase
    {
        double bpm, autoMax, twoBars;
    };
    for (const auto& c :
         {TempoCase{60.0, 30.0, 8.0}, TempoCase{300.0, 12.8, 1.6}, TempoCase{240.0, 16.0, 2.0}, TempoCase{5.0, 30.0, 24.0}})
    {
        job.setTempoSource([bpm = c.bpm] { return bpm; });
        EXPECT_NEAR(job.getAutoMaxLengthSeconds(), c.autoMax, 1e-9) << c.bpm << " BPM";
        job.setDetectLengthBars(2);
        EXPECT_NEAR(job.getDetectionLengthSeconds(), c.twoBars, 1e-9) << c.bpm << " BPM";
        job.changeSettings([](DetectionSettings& s) { s.material = DetectMaterial::MixLoop; });
        EXPECT_LE(job.getAutoMinLengthSeconds(), job.getAutoMaxLengthSeconds());
    }
}

TEST_F(DetectionJobTest, LengthSettersClampAndSelectTheirKind)
{
    job.setDetectLengthBars(3);
    EXPECT_EQ(job.settings().bars, 2);
    EXPECT_EQ(job.settings().lengthKind, DetectLengthKind::Bars);
    job.setDetectLengthBars(16);
    EXPECT_EQ(job.settings().bars, 16);
    job.setDetectLengthBeats(0);
    EXPECT_EQ(job.settings().beats, 1);
    EXPECT_EQ(job.settings().lengthKind, DetectLengthKind::Beats);
    job.setDetectLengthBeats(9);
    EXPECT_EQ(job.settings().beats, 4);
    job.setDetectLengthCustom(12, 75, -3);
    EXPECT_EQ(job.settings().customHours, 10);
    EXPECT_EQ(job.settings().customMinutes, 59);
    EXPECT_EQ(job.settings().customSeconds, 0);
    EXPECT_EQ(job.settings().lengthKind, DetectLengthKind::Custom);
    job.setDetectLengthAuto();
    EXPECT_EQ(job.settings().lengthKind, DetectLengthKind::Auto);
}

TEST_F(DetectionJobTest, AutoStopsOnceTwoChecksAgree)
{
    // First check at 0.5 s, the next a second later.
    job.changeSettings([](DetectionSettings& s) { s.material = DetectMaterial::SingleNote; });
    job.setDetectLengthAuto();
    play(110.0);
    const double start = nowMs;
    ASSERT_TRUE(job.beginJob(job.getDetectionLengthSeconds(), false));
    EXPECT_TRUE(job.status().listening);
    std::vector<float> progress;
    SteppedRunner runner(*this);
    runner.onWait = [&](double) { progress.push_back(job.getDetectProgress()); };
    job.runJob(runner);

    ASSERT_TRUE(job.status().resultReady);
    const double took = (nowMs - start) / 1000.0;
    EXPECT_GT(took, 1.4);
    EXPECT_LT(took, 1.7) << "Auto should not listen its full 30 s on a steady note";
    EXPECT_NEAR(job.analysedSeconds(), 1.5, 0.06);
    EXPECT_FALSE(job.isRunning());
    EXPECT_FALSE(job.status().listening);
    EXPECT_FLOAT_EQ(job.getDetectProgress(), 1.0f);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LE(progress.back(), 0.06f) << "progress counts against the 30 s Auto may listen";

    const auto key = job.takeResult();
    ASSERT_TRUE(key.has_value());
    ASSERT_TRUE(model.applyDetectionResult(*key));
    EXPECT_EQ(model.state().key.detectedMidi, 57) << "A, placed in the octave C3..B3";
    EXPECT_EQ(model.state().key.confidenceKeys.pitchClass[0], 9);
    EXPECT_NEAR(model.state().key.detectedCents, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(job.getDetectProgress(), 0.0f) << "idle once the result is taken";
    EXPECT_FALSE(job.takeResult().has_value());
}

TEST_F(DetectionJobTest, StopRequestEndsListeningAtOnce)
{
    job.setDetectLengthBars(2); // 4 s
    play(110.0);
    advance(300.0); // audio before the job, in the ring
    const double start = nowMs;
    ASSERT_TRUE(job.beginJob(job.getDetectionLengthSeconds(), false));
    float progressAtStop = -1.0f;
    SteppedRunner runner(*this);
    runner.onWait = [&](double now)
    {
        if (now - start >= 100.0 && progressAtStop < 0.0f)
        {
            progressAtStop = job.getDetectProgress();
            EXPECT_TRUE(job.requestDetectStop());
        }
    };
    job.runJob(runner);
    ASSERT_TRUE(job.status().resultReady);
    EXPECT_GT(progressAtStop, 0.0f);
    EXPECT_LT(progressAtStop, 0.2f);
    EXPECT_LE(nowMs - start, 100.0) << "listening ends with the wait the stop woke";
    EXPECT_NEAR(job.analysedSeconds(), 0.15, 1e-9) << "a stop after 0.1 s analyses the last 0.15 s";
    EXPECT_FALSE(job.requestDetectStop()) << "nothing is listening any more";
}

TEST_F(DetectionJobTest, HoldAnalysesTheHeldAudioWithoutListening)
{
    detector.prepareCapture(4.0); // room for the held audio, as the Detect button's press makes
    writeDirect(makeHarmonicTone(midiToHz(53.3), rate, static_cast<int>(2.8 * rate))); // F3 +30 cents
    ASSERT_TRUE(job.beginJob(2.6, true));
    EXPECT_FALSE(job.status().listening);
    SteppedRunner runner(*this);
    runner.onWait = [](double) { ADD_FAILURE() << "a held job does not listen"; };
    job.runJob(runner);
    ASSERT_TRUE(job.status().resultReady);
    EXPECT_DOUBLE_EQ(job.analysedSeconds(), 2.6);
    const auto key = job.takeResult();
    ASSERT_TRUE(key.has_value());
    EXPECT_NEAR(key->hz, noteToHz(53), 0.01f);
    EXPECT_TRUE(key->centsValid);
    EXPECT_NEAR(key->cents, 30.0f, 2.0f);
}

TEST_F(DetectionJobTest, ToldToExitEndsWithoutAnAnswer)
{
    play(110.0);
    ASSERT_TRUE(job.beginJob(4.0, false));
    SteppedRunner runner(*this);
    runner.onWait = [&](double) { runner.exitRequested = true; };
    job.runJob(runner);
    EXPECT_TRUE(job.status().resultReady);
    EXPECT_FALSE(job.isRunning());
    const auto key = job.takeResult();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->hz, 0.0f);
    EXPECT_EQ(key->count, 0);
    EXPECT_DOUBLE_EQ(job.analysedSeconds(), 0.0) << "no analysis ran";
}

TEST_F(DetectionJobTest, PublishedResultWithoutCentsStillHasValidKeys)
{
    KeyDetectResult r;
    r.valid = true;
    r.root = 4;
    r.hz = noteToHz(52);
    r.cents = 12.0f;
    r.centsValid = false;
    r.candidates[0] = {4, 0.7f};
    r.candidates[1] = {11, 0.3f};
    r.count = 2;
    ASSERT_TRUE(job.beginJob(1.0, false));
    job.publish(r);
    EXPECT_FALSE(job.isRunning());
    EXPECT_TRUE(job.status().resultReady);
    auto key = job.takeResult();
    ASSERT_TRUE(key.has_value());
    EXPECT_FALSE(key->centsValid);
    EXPECT_EQ(key->count, 2);
    EXPECT_EQ(key->pitchClass[1], 11);
    EXPECT_EQ(key->pitchClass[2], -1);
    EXPECT_FLOAT_EQ(key->confidence[2], 0.0f);
    ASSERT_TRUE(model.applyDetectionResult(*key));
    EXPECT_EQ(model.state().key.detectedMidi, 52);
    EXPECT_FLOAT_EQ(model.state().key.detectedCents, 0.0f);
    EXPECT_EQ(model.state().key.confidenceKeys.count, 2);

    // An invalid result publishes no keys at all.
    KeyDetectResult invalid;
    invalid.count = 2;
    invalid.candidates[0] = {3, 0.5f};
    job.publish(invalid);
    key = job.takeResult();
    ASSERT_TRUE(key.has_value());
    EXPECT_FLOAT_EQ(key->hz, 0.0f);
    EXPECT_EQ(key->count, 0);
    EXPECT_EQ(key->pitchClass[0], -1);
    EXPECT_FALSE(model.applyDetectionResult(*key)) << "nothing was heard, so the key stays";
}

TEST_F(DetectionJobTest, OnlyOneJobAtATimeOnItsThread)
{
    // The clock stands still, so the job listens until it is stopped.
    play(110.0);
    advance(500.0);
    job.setDetectLengthBars(2);
    ASSERT_TRUE(job.startKeyDetectionWithSettings());
    EXPECT_FALSE(job.startKeyDetectionWithSettings());
    EXPECT_FALSE(job.startKeyDetection(1.0, false));
    EXPECT_FALSE(job.startKeyDetection(1.0, true));
    ASSERT_TRUE(job.requestDetectStop()) << "a job listens from the moment it starts";
    ASSERT_TRUE(job.waitForJobToEnd(threadTimeoutMs));
    ASSERT_TRUE(job.status().resultReady);
    EXPECT_FALSE(job.isRunning());

    // The next job may start while the result still waits; a hold job stores its length.
    ASSERT_TRUE(job.startKeyDetectionFromHold(7.6));
    EXPECT_EQ(job.settings().lengthKind, DetectLengthKind::Custom);
    EXPECT_EQ(job.settings().customMinutes, 0);
    EXPECT_EQ(job.settings().customSeconds, 8);
    ASSERT_TRUE(job.waitForJobToEnd(threadTimeoutMs));
    EXPECT_TRUE(job.status().resultReady);

    ASSERT_TRUE(job.startKeyDetectionFromHold(3725.4)); // longer than two minutes: capped
    EXPECT_EQ(job.settings().customHours, 0);
    EXPECT_EQ(job.settings().customMinutes, 2);
    EXPECT_EQ(job.settings().customSeconds, 0);
    ASSERT_TRUE(job.waitForJobToEnd(threadTimeoutMs));
}

TEST_F(DetectionJobTest, StoppingTheThreadWhileListeningFreesTheJob)
{
    job.setDetectLengthBars(16);
    ASSERT_TRUE(job.startKeyDetectionWithSettings());
    job.stopKeyDetectThread();
    EXPECT_FALSE(job.isRunning()) << "a stopped job must not block the next one";
    EXPECT_FALSE(job.status().listening);
    const auto stale = job.takeResult();
    EXPECT_FALSE(stale.has_value() && stale->hz > 0.0f);
    ASSERT_TRUE(job.startKeyDetection(0.2, true));
    ASSERT_TRUE(job.waitForJobToEnd(threadTimeoutMs));
    EXPECT_TRUE(job.status().resultReady);
}

namespace
{
// Keeps what JUCE logs, so a test can tell whether a thread had to be killed.
class LogRecorder : public juce::Logger
{
public:
    LogRecorder() { juce::Logger::setCurrentLogger(this); }
    ~LogRecorder() override { juce::Logger::setCurrentLogger(nullptr); }
    void logMessage(const juce::String& message) override
    {
        const juce::ScopedLock lock(mutex);
        lines.add(message);
    }
    juce::String all() const
    {
        const juce::ScopedLock lock(mutex);
        return lines.joinIntoString("\n");
    }

private:
    juce::CriticalSection mutex;
    juce::StringArray lines;
};

// Once told to stop, each stage of the analysis still on the stack checks once more on its way out.
constexpr int maxChecksAfterAStop = 2;

} // namespace

TEST(DetectionJobStop, AStopDuringALongFinalAnalysisEndsItWithinAFewFrames)
{
    // A device change stops the job while the final analysis of a two-minute hold may still be
    // running. The thread must end by itself: a killed thread leaves its locks and buffers
    // half-way. The analysis checks its stop request at every frame, so what it controls is how
    // many frames it still runs once told; how long that takes is the benchmark's to show.
    KeyDetector detector;
    detector.setSampleRate(rate);
    DetectionJob job{detector, {}};
    detector.prepareCapture(121.0);
    const auto second = makeHarmonicTone(110.0, rate, static_cast<int>(rate), 0.4f);
    for (int s = 0; s < 120; ++s)
        for (size_t i = 0; i < second.size(); i += 480)
            detector.writeCapture(second.data() + i, static_cast<int>(std::min<size_t>(480, second.size() - i)));
    // The longest analysis there is: a mix in the narrow band, with the bass.
    job.changeSettings(
        [](DetectionSettings& s)
        {
            s.material = DetectMaterial::MixLoop;
            s.band = DetectBand::Octaves3And4;
            s.keyFromBass = true;
        });

    // Every check is a frame about to be analysed (or the way out after the last one).
    auto& stop = detector.getAnalysisStop();
    std::atomic<int> checks{0};
    stop.onCheck = [&] { checks.fetch_add(1); };
    ASSERT_TRUE(job.startKeyDetection(120.0, true));
    ASSERT_TRUE(job.waitForJobToEnd(-1));
    const int fullRun = checks.load();
    const auto full = job.takeResult();
    ASSERT_TRUE(full.has_value() && full->count > 0) << "the analysis to be interrupted finds a key";
    ASSERT_GT(fullRun, 1000) << "the analysis is too short to be stopped half-way";

    // Stopped at its first frame, at each quarter of the way (each of its stages), at its last check.
    for (const int stopAt : {1, fullRun / 4, fullRun / 2, 3 * fullRun / 4, fullRun})
    {
        SCOPED_TRACE("stopped at check " + std::to_string(stopAt) + " of " + std::to_string(fullRun));
        // The analysis waits at that check until it is told to stop, so the stop lands there
        // however the two threads happen to run.
        checks.store(0);
        std::atomic<bool> reached{false};
        stop.onCheck = [&]
        {
            if (checks.fetch_add(1) + 1 != stopAt)
                return;
            reached.store(true);
            while (!juce::Thread::currentThreadShouldExit())
                std::this_thread::yield();
        };
        LogRecorder log;
        ASSERT_TRUE(job.startKeyDetection(120.0, true));
        while (!reached.load())
            std::this_thread::yield();
        job.stopKeyDetectThread();

        EXPECT_LE(checks.load() - stopAt, maxChecksAfterAStop) << "frames analysed after the stop";
        EXPECT_TRUE(job.waitForJobToEnd(0));
        EXPECT_FALSE(log.all().contains("killing")) << log.all();
        EXPECT_FALSE(job.isRunning());
        const auto interrupted = job.takeResult();
        EXPECT_TRUE(!interrupted.has_value() || interrupted->count == 0) << "an interrupted analysis gives no answer";
    }
    stop.onCheck = nullptr;

    // The next analysis runs in full again.
    const auto next = detector.analyseRecentAudio(2.0, true, DetectMaterial::SingleNote, DetectBand::Octaves3And4);
    ASSERT_TRUE(next.valid && next.count > 0);
    EXPECT_EQ(next.candidates[0].pitchClass, 9) << "A";
}
