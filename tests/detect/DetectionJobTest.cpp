#include "engine/TarvixAudioProcessor.h"

#include "DetectSignals.h"
#include "detect/KeyDetectThread.h"
#include "model/NoteMath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace tarvix::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;

enum LengthKind
{
    Bars = 0,
    Beats = 1,
    Custom = 2,
    Auto = 3
};

double nowSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

class FixedTempo : public juce::AudioPlayHead
{
public:
    explicit FixedTempo(double bpmToUse) : bpm(bpmToUse) {}
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        return info;
    }

private:
    double bpm;
};

// A prepared processor, optionally fed in real time by a stand-in audio thread that plays a
// steady A2 through processBlock.
class DetectionJobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<TarvixAudioProcessor>();
        processor->prepareToPlay(rate, block);
    }

    void TearDown() override
    {
        stopFeeding();
        processor.reset();
    }

    void startFeeding(double hz = 110.0)
    {
        tone = makeHarmonicTone(hz, rate, static_cast<int>(rate), 0.4f);
        feeding.store(true);
        feeder = std::thread(
            [this]
            {
                juce::AudioBuffer<float> buffer(2, block);
                juce::MidiBuffer midi;
                size_t pos = 0;
                const double start = nowSeconds();
                long long blocks = 0;
                while (feeding.load())
                {
                    for (int i = 0; i < block; ++i)
                    {
                        buffer.setSample(0, i, tone[pos]);
                        buffer.setSample(1, i, tone[pos]);
                        pos = (pos + 1) % tone.size();
                    }
                    processor->processBlock(buffer, midi);
                    ++blocks;
                    // Keep pace with the wall clock, as an audio device would.
                    const double due = start + static_cast<double>(blocks * block) / rate;
                    const double wait = due - nowSeconds();
                    if (wait > 0)
                        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
                }
            });
    }

    void stopFeeding()
    {
        feeding.store(false);
        if (feeder.joinable())
            feeder.join();
    }

    // Polls as the editor's timer does; returns the seconds until the result was published.
    double waitForResult(double timeoutSeconds)
    {
        const double start = nowSeconds();
        while (!processor->detectResultReady.load() && nowSeconds() - start < timeoutSeconds)
        {
            const float progress = processor->getDetectProgress();
            EXPECT_GE(progress, 0.0f);
            EXPECT_LE(progress, 1.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return nowSeconds() - start;
    }

    void writeDirect(const std::vector<float>& audio)
    {
        for (size_t i = 0; i < audio.size(); i += block)
            processor->keyDetector.writeCapture(audio.data() + i,
                                                static_cast<int>(std::min<size_t>(block, audio.size() - i)));
    }

    std::unique_ptr<TarvixAudioProcessor> processor;
    std::vector<float> tone;
    std::atomic<bool> feeding{false};
    std::thread feeder;
};
} // namespace

TEST_F(DetectionJobTest, LengthsFollowTheTempo)
{
    auto& p = *processor;
    // No host tempo in a plug-in: 120 BPM.
    p.setDetectLengthBars(2);
    EXPECT_DOUBLE_EQ(p.getDetectionLengthSeconds(), 4.0);
    p.setDetectLengthBeats(4);
    EXPECT_DOUBLE_EQ(p.getDetectionLengthSeconds(), 2.0);
    p.setDetectLengthCustom(1, 0, 0);
    EXPECT_DOUBLE_EQ(p.getDetectionLengthSeconds(), 120.0) << "listening is capped at two minutes";
    p.setDetectLengthCustom(0, 0, 0);
    EXPECT_DOUBLE_EQ(p.getDetectionLengthSeconds(), 0.2);
    p.setDetectLengthAuto();
    EXPECT_DOUBLE_EQ(p.getDetectionLengthSeconds(), 30.0) << "16 bars would be 32 s";
    p.detectLengthKind.store(7);
    EXPECT_DOUBLE_EQ(p.getDetectionLengthSeconds(), 2.5);

    struct MinCase
    {
        int material;
        double seconds;
    };
    for (const auto& c : {MinCase{1, 0.5}, MinCase{0, 2.0}, MinCase{2, 4.0}})
    {
        p.detectMaterialMode.store(c.material);
        EXPECT_DOUBLE_EQ(p.getAutoMinLengthSeconds(), c.seconds) << "material " << c.material;
    }

    struct TempoCase
    {
        double bpm, autoMax, twoBars;
    };
    for (const auto& c :
         {TempoCase{60.0, 30.0, 8.0}, TempoCase{300.0, 12.8, 1.6}, TempoCase{240.0, 16.0, 2.0}})
    {
        // The host's tempo is read during a block, as a host reports it only then.
        FixedTempo head(c.bpm);
        p.setPlayHead(&head);
        juce::AudioBuffer<float> buffer(2, block);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock(buffer, midi);
        EXPECT_NEAR(p.getAutoMaxLengthSeconds(), c.autoMax, 1e-9) << c.bpm << " BPM";
        p.setDetectLengthBars(2);
        EXPECT_NEAR(p.getDetectionLengthSeconds(), c.twoBars, 1e-9) << c.bpm << " BPM";
        p.detectMaterialMode.store(2);
        EXPECT_LE(p.getAutoMinLengthSeconds(), p.getAutoMaxLengthSeconds());
        p.setPlayHead(nullptr);
    }
}

TEST_F(DetectionJobTest, LengthSettersClampAndSelectTheirKind)
{
    auto& p = *processor;
    p.setDetectLengthBars(3);
    EXPECT_EQ(p.detectBars.load(), 2);
    EXPECT_EQ(p.detectLengthKind.load(), Bars);
    p.setDetectLengthBars(16);
    EXPECT_EQ(p.detectBars.load(), 16);
    p.setDetectLengthBeats(0);
    EXPECT_EQ(p.detectBeats.load(), 1);
    EXPECT_EQ(p.detectLengthKind.load(), Beats);
    p.setDetectLengthBeats(9);
    EXPECT_EQ(p.detectBeats.load(), 4);
    p.setDetectLengthCustom(12, 75, -3);
    EXPECT_EQ(p.detectCustomHours.load(), 10);
    EXPECT_EQ(p.detectCustomMinutes.load(), 59);
    EXPECT_EQ(p.detectCustomSeconds.load(), 0);
    EXPECT_EQ(p.detectLengthKind.load(), Custom);
    p.setDetectLengthAuto();
    EXPECT_EQ(p.detectLengthKind.load(), Auto);
}

TEST_F(DetectionJobTest, AutoStopsOnceTwoChecksAgree)
{
    auto& p = *processor;
    p.detectMaterialMode.store(1); // single note: first check at 0.5 s, the next a second later
    p.setDetectLengthAuto();
    startFeeding(110.0);
    ASSERT_TRUE(p.startKeyDetectionWithSettings());
    const double took = waitForResult(10.0);
    ASSERT_TRUE(p.detectResultReady.load());
    EXPECT_GT(took, 1.4);
    EXPECT_LT(took, 3.0) << "Auto should not listen its full 30 s on a steady note";
    EXPECT_NEAR(p.detectAnalysedSeconds.load(), 1.5, 0.25);
    EXPECT_FALSE(p.detectRunning.load());
    EXPECT_FLOAT_EQ(p.getDetectProgress(), 1.0f);
    ASSERT_TRUE(p.applyDetectionResult());
    EXPECT_EQ(p.detectedMidi.load(), 57) << "A, placed in the octave C3..B3";
    EXPECT_EQ(p.targetMidi.load(), 57);
    EXPECT_EQ(p.confidenceKeyPitchClass[0].load(), 9);
    EXPECT_NEAR(p.detectedCents.load(), 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(p.getDetectProgress(), 0.0f) << "idle once the result is taken";
}

TEST_F(DetectionJobTest, StopRequestEndsListeningAtOnce)
{
    auto& p = *processor;
    p.setDetectLengthBars(2); // 4 s
    startFeeding(110.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // audio before the job, in the ring
    ASSERT_TRUE(p.startKeyDetectionWithSettings());
    const double start = nowSeconds();
    while (!p.detectListening.load() && nowSeconds() - start < 2.0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const float progress = p.getDetectProgress();
    EXPECT_GT(progress, 0.0f);
    EXPECT_LT(progress, 0.2f);
    ASSERT_TRUE(p.requestDetectStop());
    const double took = waitForResult(2.0);
    ASSERT_TRUE(p.detectResultReady.load());
    EXPECT_LT(took, 0.5) << "the listening wait ends when asked";
    EXPECT_NEAR(p.detectAnalysedSeconds.load(), 0.15, 0.06) << "a stop after 0.1 s analyses the last 0.15 s";
    EXPECT_FALSE(p.requestDetectStop()) << "nothing is listening any more";
}

TEST_F(DetectionJobTest, HoldStoresTheCustomLengthAndAnalysesTheHeldAudio)
{
    auto& p = *processor;
    p.keyDetector.prepareCapture(120.0); // as the Detect button's press does
    writeDirect(makeHarmonicTone(midiToHz(53.3), rate, static_cast<int>(7.8 * rate))); // F3 +30 cents
    ASSERT_TRUE(p.startKeyDetectionFromHold(7.6));
    EXPECT_EQ(p.detectLengthKind.load(), Custom);
    EXPECT_EQ(p.detectCustomHours.load(), 0);
    EXPECT_EQ(p.detectCustomMinutes.load(), 0);
    EXPECT_EQ(p.detectCustomSeconds.load(), 8);
    waitForResult(5.0);
    ASSERT_TRUE(p.detectResultReady.load());
    EXPECT_DOUBLE_EQ(p.detectAnalysedSeconds.load(), 7.6);
    EXPECT_FALSE(p.detectListening.load());
    EXPECT_NEAR(p.detectResultHz.load(), tarvix::noteToHz(53), 0.01f);
    EXPECT_TRUE(p.detectResultCentsValid.load());
    EXPECT_NEAR(p.detectResultCents.load(), 30.0f, 2.0f);

    ASSERT_TRUE(p.startKeyDetectionFromHold(3725.4)); // longer than two minutes: capped
    EXPECT_EQ(p.detectCustomHours.load(), 0);
    EXPECT_EQ(p.detectCustomMinutes.load(), 2);
    EXPECT_EQ(p.detectCustomSeconds.load(), 0);
    waitForResult(5.0);
}

TEST_F(DetectionJobTest, OnlyOneJobAtATime)
{
    auto& p = *processor;
    p.setDetectLengthBars(2);
    ASSERT_TRUE(p.startKeyDetectionWithSettings());
    EXPECT_FALSE(p.startKeyDetectionWithSettings());
    EXPECT_FALSE(p.startKeyDetection(1.0, false));
    EXPECT_FALSE(p.startKeyDetection(1.0, true));
    p.previewConfidenceKeys(2.0); // skipped while the job owns the analysis
    EXPECT_EQ(p.confidenceKeyCount.load(), 0);
    while (!p.detectListening.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(p.requestDetectStop());
    waitForResult(2.0);
    ASSERT_TRUE(p.detectResultReady.load());
    EXPECT_FALSE(p.applyDetectionResult()) << "nothing was heard, so the key stays";
    EXPECT_EQ(p.detectedMidi.load(), 60);

    // A new job may start as soon as the thread has ended, while or after a result waits.
    const double start = nowSeconds();
    bool started = false;
    while (!started && nowSeconds() - start < 1.0)
        started = p.startKeyDetection(0.2, false);
    EXPECT_TRUE(started);
    waitForResult(2.0);
}

TEST_F(DetectionJobTest, ResultWithoutCentsStillHasValidKeys)
{
    auto& p = *processor;
    tarvix::KeyDetectResult r;
    r.valid = true;
    r.root = 4;
    r.hz = tarvix::noteToHz(52);
    r.cents = 12.0f;
    r.centsValid = false;
    r.candidates[0] = {4, 0.7f};
    r.candidates[1] = {11, 0.3f};
    r.count = 2;
    p.detectRunning.store(true);
    p.publishDetectionResult(r);
    EXPECT_FALSE(p.detectRunning.load());
    EXPECT_TRUE(p.detectResultReady.load());
    EXPECT_FALSE(p.detectResultCentsValid.load());
    EXPECT_EQ(p.detectResultCount.load(), 2);
    EXPECT_EQ(p.detectResultKeyPitchClass[1].load(), 11);
    EXPECT_EQ(p.detectResultKeyPitchClass[2].load(), -1);
    EXPECT_FLOAT_EQ(p.detectResultKeyConfidence[2].load(), 0.0f);
    ASSERT_TRUE(p.applyDetectionResult());
    EXPECT_EQ(p.detectedMidi.load(), 52);
    EXPECT_FLOAT_EQ(p.detectedCents.load(), 0.0f);
    EXPECT_EQ(p.confidenceKeyCount.load(), 2);

    // An invalid result publishes no keys at all.
    tarvix::KeyDetectResult invalid;
    invalid.count = 2;
    invalid.candidates[0] = {3, 0.5f};
    p.publishDetectionResult(invalid);
    EXPECT_FLOAT_EQ(p.detectResultHz.load(), 0.0f);
    EXPECT_EQ(p.detectResultCount.load(), 0);
    EXPECT_EQ(p.detectResultKeyPitchClass[0].load(), -1);
}

TEST_F(DetectionJobTest, PreviewRefreshesOnlyTheConfidenceKeys)
{
    auto& p = *processor;
    p.keyDetector.prepareCapture(120.0);
    writeDirect(makeHarmonicTone(midiToHz(47), rate, static_cast<int>(2.0 * rate))); // B2
    const int keyBefore = p.detectedMidi.load();
    p.previewConfidenceKeys(1.5);
    ASSERT_GE(p.confidenceKeyCount.load(), 1);
    EXPECT_EQ(p.confidenceKeyPitchClass[0].load(), 11);
    EXPECT_EQ(p.selectedConfidenceKey.load(), 0);
    EXPECT_EQ(p.detectedMidi.load(), keyBefore);
    for (int k = p.confidenceKeyCount.load(); k < 3; ++k)
        EXPECT_EQ(p.confidenceKeyPitchClass[static_cast<size_t>(k)].load(), -1);
}

TEST_F(DetectionJobTest, DestroyingTheProcessorWhileListeningIsQuick)
{
    processor->setDetectLengthBars(16); // 32 s of listening
    startFeeding();
    ASSERT_TRUE(processor->startKeyDetectionWithSettings());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stopFeeding();
    const double start = nowSeconds();
    processor.reset();
    EXPECT_LT(nowSeconds() - start, 1.0);
}

TEST_F(DetectionJobTest, ReleasingResourcesEndsTheJobWithoutAnAnswer)
{
    auto& p = *processor;
    p.setDetectLengthBars(16);
    ASSERT_TRUE(p.startKeyDetectionWithSettings());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double start = nowSeconds();
    p.releaseResources();
    EXPECT_LT(nowSeconds() - start, 1.0);
    EXPECT_FALSE(p.detectRunning.load()) << "a stopped job must not block the next one";
    EXPECT_FALSE(p.detectListening.load());
    EXPECT_FALSE(p.applyDetectionResult());
    p.prepareToPlay(rate, block);
    EXPECT_TRUE(p.startKeyDetection(0.2, false));
    waitForResult(2.0);
    EXPECT_TRUE(p.detectResultReady.load());
}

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

TEST_F(DetectionJobTest, ReleasingResourcesDuringALongFinalAnalysisEndsTheThreadWithinATenthOfASecond)
{
    // A device change calls releaseResources while the final analysis of a two-minute hold may
    // still be running. The thread must end by itself, quickly: a killed thread leaves its locks
    // and buffers half-way.
    constexpr double highRate = 96000.0;
    auto& p = *processor;
    p.prepareToPlay(highRate, block);
    p.keyDetector.prepareCapture(120.0);
    const auto second = makeHarmonicTone(110.0, highRate, static_cast<int>(highRate), 0.4f);
    for (int s = 0; s < 120; ++s)
        writeDirect(second);
    // The longest analysis there is: a mix in the narrow band, with the bass.
    p.detectMaterialMode.store(2);
    p.detectBandMode.store(2);
    p.keyFromBass.store(true);

    ASSERT_TRUE(p.startKeyDetection(120.0, true));
    const double fullAnalysis = waitForResult(60.0);
    ASSERT_TRUE(p.detectResultReady.load());
    ASSERT_GT(fullAnalysis, 0.2) << "the analysis is too short to be stopped half-way";

    LogRecorder log;
    ASSERT_TRUE(p.startKeyDetection(120.0, true));
    const double begun = nowSeconds();
    while (p.detectProgress.load() < 0.9f && nowSeconds() - begun < 5.0)
        std::this_thread::yield();
    ASSERT_GE(p.detectProgress.load(), 0.9f) << "the final analysis did not begin";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(p.detectResultReady.load()) << "the analysis ended before it could be interrupted";

    const double start = nowSeconds();
    p.releaseResources();
    const double took = nowSeconds() - start;
    EXPECT_LT(took, 0.1) << "the whole analysis takes " << fullAnalysis << " s";
    EXPECT_FALSE(p.keyDetectThread->isThreadRunning());
    EXPECT_FALSE(log.all().contains("killing")) << log.all();
    EXPECT_FALSE(p.detectRunning.load());
    EXPECT_FALSE(p.applyDetectionResult()) << "an interrupted analysis gives no answer";

    // The next analysis runs in full again.
    p.detectMaterialMode.store(1);
    p.previewConfidenceKeys(2.0);
    EXPECT_EQ(p.confidenceKeyPitchClass[0].load(), 9) << "A";
}

TEST_F(DetectionJobTest, EditorPollsWhileTheAudioThreadFeedsTheRing)
{
    // Every thread at once, as in use: the audio thread feeding the ring, the job listening and
    // checking, the message thread polling the flags and previews being refused.
    auto& p = *processor;
    p.detectMaterialMode.store(1);
    p.setDetectLengthAuto();
    startFeeding(146.8);
    ASSERT_TRUE(p.startKeyDetectionWithSettings());
    const double start = nowSeconds();
    bool applied = false;
    while (!applied && nowSeconds() - start < 10.0)
    {
        p.getDetectProgress();
        p.previewConfidenceKeys(1.0);
        applied = p.applyDetectionResult();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(applied);
    EXPECT_EQ(tarvix::pitchClass(p.detectedMidi.load()), 2) << "D";
    // With the job done, a preview may run against the live ring.
    p.previewConfidenceKeys(1.0);
    EXPECT_EQ(p.confidenceKeyPitchClass[0].load(), 2);
}
