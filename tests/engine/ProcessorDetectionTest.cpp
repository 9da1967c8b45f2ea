// Detection as the processor wires it: the host's tempo reaches the job's lengths, a finished job
// reaches the key model, the confidence preview runs on its worker beside the job, and the job's
// thread ends with the processor's resources.
#include "engine/TarvixAudioProcessor.h"
#include "support/ProcessorHarness.h"

#include "detect/DetectSignals.h"
#include "model/NoteMath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

using namespace tarvix;
using namespace tarvix::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 480;

double nowSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

class ProcessorDetection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<TarvixAudioProcessor>();
        processor->prepareToPlay(rate, block);
    }

    void writeDirect(const std::vector<float>& audio)
    {
        for (size_t i = 0; i < audio.size(); i += block)
            processor->getKeyDetector().writeCapture(audio.data() + i,
                                                     static_cast<int>(std::min<size_t>(block, audio.size() - i)));
    }

    std::unique_ptr<TarvixAudioProcessor> processor;
};

// One preview as the editor's hold asks for it, taken once the worker is done.
std::optional<DetectedKey> previewNow(TarvixAudioProcessor& p, double seconds)
{
    p.requestConfidencePreview(seconds);
    EXPECT_TRUE(p.waitForConfidencePreview(10000));
    return p.takeConfidencePreview();
}
} // namespace

TEST_F(ProcessorDetection, LengthsFollowTheHostTempo)
{
    auto& p = *processor;
    auto& job = p.getDetectionJob();
    job.setDetectLengthBars(2);
    EXPECT_DOUBLE_EQ(job.getDetectionLengthSeconds(), 4.0) << "no host tempo in a plug-in: 120 BPM";
    for (const double bpm : {60.0, 300.0, 240.0})
    {
        // The host's tempo is read during a block, as a host reports it only then.
        TestPlayHead head;
        head.bpm = bpm;
        p.setPlayHead(&head);
        juce::AudioBuffer<float> buffer(2, block);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock(buffer, midi);
        EXPECT_NEAR(job.getDetectionLengthSeconds(), 2.0 * 4.0 * 60.0 / bpm, 1e-9) << bpm << " BPM";
        p.setPlayHead(nullptr);
    }
}

TEST_F(ProcessorDetection, FinishedJobMovesTheKeyModel)
{
    auto& p = *processor;
    p.getKeyDetector().prepareCapture(120.0);
    writeDirect(makeHarmonicTone(midiToHz(50.2), rate, static_cast<int>(2.0 * rate))); // D3 +20 cents
    ASSERT_TRUE(p.getDetectionJob().startKeyDetection(1.5, true));
    ASSERT_TRUE(p.getDetectionJob().waitForJobToEnd(5000));
    ASSERT_TRUE(p.applyDetectionResult());
    EXPECT_EQ(p.getKeyModel().state().key.detectedMidi, 50);
    EXPECT_EQ(p.getKeyModel().state().key.targetMidi, 50);
    EXPECT_NEAR(p.getKeyModel().state().key.detectedCents, 20.0f, 2.0f);
    EXPECT_FALSE(p.applyDetectionResult()) << "a result is taken once";
}

TEST_F(ProcessorDetection, PreviewGivesOnlyTheCandidatesOfTheRecentInput)
{
    auto& p = *processor;
    p.beginConfidencePreview();
    ASSERT_TRUE(p.waitForConfidencePreview(10000));
    EXPECT_GE(p.getKeyDetector().getCaptureCapacity(), static_cast<int>(120 * rate)) << "room for a two-minute hold";
    EXPECT_FALSE(previewNow(p, 1.5).has_value()) << "nothing heard, nothing to show";

    writeDirect(makeHarmonicTone(midiToHz(47), rate, static_cast<int>(2.0 * rate))); // B2
    const int keyBefore = p.getKeyModel().state().key.detectedMidi;
    const auto keys = previewNow(p, 1.5);
    ASSERT_TRUE(keys.has_value());
    ASSERT_GE(keys->count, 1);
    EXPECT_EQ(keys->pitchClass[0], 11);
    for (int k = keys->count; k < DetectedKey::maxCandidates; ++k)
        EXPECT_EQ(keys->pitchClass[static_cast<size_t>(k)], -1);
    EXPECT_FALSE(p.takeConfidencePreview().has_value()) << "a preview is taken once";
    EXPECT_FALSE(p.getDetectionJob().status().resultReady) << "a preview publishes nothing";
    EXPECT_EQ(p.getKeyModel().state().key.detectedMidi, keyBefore);
    EXPECT_EQ(p.getKeyModel().state().key.confidenceKeys.count, 0) << "the editor decides whether to show it";
}

TEST_F(ProcessorDetection, APreviewIsStaleOnceAJobRuns)
{
    auto& p = *processor;
    auto& job = p.getDetectionJob();
    p.beginConfidencePreview();
    ASSERT_TRUE(p.waitForConfidencePreview(10000));
    writeDirect(makeHarmonicTone(midiToHz(50), rate, static_cast<int>(2.0 * rate))); // D3
    p.requestConfidencePreview(1.0);
    ASSERT_TRUE(p.waitForConfidencePreview(10000));

    // The job's clock stands still, so it listens until it is stopped.
    job.setClock([] { return 0.0; });
    job.setDetectLengthBars(16);
    ASSERT_TRUE(job.startKeyDetectionWithSettings());
    EXPECT_FALSE(p.takeConfidencePreview().has_value()) << "finished before the job, taken while it runs";
    p.requestConfidencePreview(1.0);
    EXPECT_FALSE(p.isConfidencePreviewBusy()) << "a running job owns detection: nothing is asked";

    ASSERT_TRUE(job.requestDetectStop());
    ASSERT_TRUE(job.waitForJobToEnd(10000));
    const auto keys = previewNow(p, 1.0);
    ASSERT_TRUE(keys.has_value()) << "with the job done, previews run again";
    EXPECT_EQ(keys->pitchClass[0], 2) << "D";
}

// The job's clock stands still in these two, so its listening would never end by itself: only the
// processor ending the job ends its thread, and a processor that waited for the job would hang here.
TEST_F(ProcessorDetection, DestroyingTheProcessorWhileListeningEndsTheJob)
{
    processor->getDetectionJob().setClock([] { return 0.0; });
    processor->getDetectionJob().setDetectLengthBars(16); // 32 s of listening, by a clock that never moves
    ASSERT_TRUE(processor->getDetectionJob().startKeyDetectionWithSettings());
    processor.reset();
}

TEST_F(ProcessorDetection, ReleasingResourcesEndsTheJobWithoutAnAnswer)
{
    auto& p = *processor;
    p.getDetectionJob().setClock([] { return 0.0; });
    p.getDetectionJob().setDetectLengthBars(16);
    ASSERT_TRUE(p.getDetectionJob().startKeyDetectionWithSettings());
    ASSERT_TRUE(p.getDetectionJob().status().listening);
    p.releaseResources();
    EXPECT_FALSE(p.getDetectionJob().isRunning()) << "a stopped job must not block the next one";
    EXPECT_FALSE(p.getDetectionJob().status().listening);
    EXPECT_FALSE(p.applyDetectionResult());
    p.getDetectionJob().setClock({});
    p.prepareToPlay(rate, block);
    EXPECT_TRUE(p.getDetectionJob().startKeyDetection(0.2, false));
    ASSERT_TRUE(p.getDetectionJob().waitForJobToEnd(5000));
    EXPECT_TRUE(p.getDetectionJob().status().resultReady);
}

TEST_F(ProcessorDetection, EditorPollsWhileTheAudioThreadFeedsTheRing)
{
    // Every thread at once, as in use: the audio thread feeding the ring in real time, the job
    // listening and checking, the message thread polling the flags and previews being refused.
    auto& p = *processor;
    p.getDetectionJob().changeSettings([](DetectionSettings& s) { s.material = DetectMaterial::SingleNote; });
    p.getDetectionJob().setDetectLengthAuto();
    const auto tone = makeHarmonicTone(146.8, rate, static_cast<int>(rate), 0.4f);
    std::atomic<bool> feeding{true};
    std::thread feeder(
        [&]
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
                p.processBlock(buffer, midi);
                ++blocks;
                // Keep pace with the wall clock, as an audio device would.
                const double wait = start + static_cast<double>(blocks * block) / rate - nowSeconds();
                if (wait > 0)
                    std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            }
        });
    ASSERT_TRUE(p.getDetectionJob().startKeyDetectionWithSettings());
    const double start = nowSeconds();
    bool applied = false;
    while (!applied && nowSeconds() - start < 10.0)
    {
        const float progress = p.getDetectionJob().getDetectProgress();
        EXPECT_GE(progress, 0.0f);
        EXPECT_LE(progress, 1.0f);
        p.requestConfidencePreview(1.0); // refused while the job runs
        p.takeConfidencePreview();
        applied = p.applyDetectionResult();
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the editor's timer
    }
    feeding.store(false);
    feeder.join();
    ASSERT_TRUE(applied);
    EXPECT_EQ(pitchClass(p.getKeyModel().state().key.detectedMidi), 2) << "D";
    // With the job done, a preview may run against the live ring.
    const auto keys = previewNow(p, 1.0);
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(keys->pitchClass[0], 2);
}
