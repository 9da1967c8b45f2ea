// The Detect button as a user works it: a click, a hold, a latched hold, presses while a job is
// busy, and the confidence preview that runs while the button is held. Time comes from the
// editor's injected clock; the timer step is called directly.
#include "EditorTestSupport.h"

#include "ui/bench/UiEvents.h"

#include <cmath>

class EditorDetectTest : public EditorTest
{
protected:
    void TearDown() override
    {
        juce::ModifierKeys::currentModifiers = {};
        EditorTest::TearDown();
    }

    // Holds the button for `seconds` of the injected clock, ticking the timer as it goes.
    void hold(double seconds)
    {
        const double end = clockMs + seconds * 1000.0;
        while (clockMs + 41.0 < end)
        {
            clockMs += 41.0;
            ui().tick();
        }
        clockMs = end;
        ui().tick();
    }

    tarvix::uitest::MouseDriver& mouse()
    {
        if (driver == nullptr)
            driver = std::make_unique<tarvix::uitest::MouseDriver>(ui().detectButton());
        return *driver;
    }

    // `seconds` of a sine reach the capture ring through the audio path.
    void feedTone(double hz, double seconds)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < static_cast<int>(seconds * sampleRate) / blockSize; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const float s = 0.5f * static_cast<float>(std::sin(tonePhase));
                tonePhase += 2.0 * juce::MathConstants<double>::pi * hz / sampleRate;
                buffer.setSample(0, i, s);
                buffer.setSample(1, i, s);
            }
            processor.processBlock(buffer, midi);
        }
    }

    static int pitchClassOf(int midi) { return ((midi % 12) + 12) % 12; }

    const juce::Point<float> onButton{20.0f, 10.0f};
    double tonePhase = 0.0;
    std::unique_ptr<tarvix::uitest::MouseDriver> driver;
};

TEST_F(EditorDetectTest, AClickStartsAJobOfTheConfiguredLength)
{
    job().setDetectLengthBars(2);
    mouse().press(onButton);
    hold(0.2);
    EXPECT_EQ(ui().detectButton().getButtonText(), "DETECT KEY") << "a short press never shows the hold";
    mouse().release();

    ASSERT_TRUE(job().isRunning());
    EXPECT_FALSE(job().isFromHold());
    EXPECT_DOUBLE_EQ(job().jobLengthSeconds(), job().getDetectionLengthSeconds());
    EXPECT_TRUE(ui().awaitingDetection());
    EXPECT_TRUE(ui().detectButton().isDetecting());
    EXPECT_EQ(ui().systemKeyBox().getText(), "...");

}

TEST_F(EditorDetectTest, AHoldBecomesTheNewLengthAndListensFromTheHold)
{
    mouse().press(onButton);
    hold(3.4);
    EXPECT_EQ(ui().detectButton().getButtonText(), "Detecting 3s");
    mouse().release();

    EXPECT_DOUBLE_EQ(job().jobLengthSeconds(), 3.4);
    EXPECT_EQ(job().settings().lengthKind, tarvix::DetectLengthKind::Custom);
    EXPECT_EQ(job().settings().customHours, 0);
    EXPECT_EQ(job().settings().customMinutes, 0);
    EXPECT_EQ(job().settings().customSeconds, 3);
    EXPECT_TRUE(ui().awaitingDetection());
}

TEST_F(EditorDetectTest, ALatchedHoldOutlivesTheLeftButtonUntilTheNextPress)
{
    mouse().press(onButton);
    hold(0.5);
    // The right button while the left is down: JUCE drops that press, so the timer polls for it.
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier);
    ui().tick();
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_TRUE(ui().detectLatched());
    EXPECT_TRUE(ui().detectButton().isLatched());

    mouse().release();
    EXPECT_TRUE(ui().detectPressed()) << "the release of the left button does not end a latched hold";
    EXPECT_FALSE(job().isRunning());
    hold(2.0);
    EXPECT_EQ(ui().detectButton().getButtonText(), juce::String::fromUTF8("Detecting 2s \xc2\xb7"));

    mouse().press(onButton); // the next press ends the hold with the whole time held
    EXPECT_FALSE(ui().detectPressed());
    EXPECT_DOUBLE_EQ(job().jobLengthSeconds(), 2.5);
    EXPECT_TRUE(ui().awaitingDetection());
    mouse().release();
    EXPECT_TRUE(ui().awaitingDetection());
}

TEST_F(EditorDetectTest, TheButtonsRightClickLatchesToo)
{
    mouse().press(onButton);
    hold(0.3);
    ui().detectButton().onRightClick();
    EXPECT_TRUE(ui().detectLatched());
    mouse().release();
    EXPECT_TRUE(ui().detectPressed());
}

TEST_F(EditorDetectTest, PressesWhileAJobAnalysesOrAResultWaitsDoNothing)
{
    ASSERT_TRUE(job().beginJob(2.0, true)); // a from-hold job goes straight to its analysis
    mouse().click(onButton);
    EXPECT_FALSE(ui().detectPressed());
    EXPECT_FALSE(job().isStopRequested());

    tarvix::KeyDetectResult nothingHeard;
    job().publish(nothingHeard);
    mouse().click(onButton);
    EXPECT_FALSE(ui().detectPressed());
    ui().tick();

    // A press while a job listens ends its listening at once (the job's steps run without a thread
    // here, so nothing else touches the flags).
    ASSERT_TRUE(job().beginJob(10.0, false));
    ASSERT_TRUE(job().status().listening);
    mouse().click(onButton);
    EXPECT_TRUE(job().isStopRequested());
    EXPECT_FALSE(ui().detectPressed());
    job().publish(nothingHeard);

    // The timer takes the empty result: the key stays, the button says no key was found and
    // returns to idle a moment later.
    ui().tick();
    ui().tick();
    EXPECT_FALSE(job().status().resultReady);
    EXPECT_EQ(ui().detectButton().getButtonText(), "NO KEY FOUND");
    EXPECT_FALSE(ui().detectButton().isDetecting());
    EXPECT_EQ(model().state().key.detectedMidi, 60);
    clockMs += 2400.0;
    ui().tick();
    EXPECT_EQ(ui().detectButton().getButtonText(), "NO KEY FOUND");
    clockMs += 200.0;
    ui().tick();
    EXPECT_EQ(ui().detectButton().getButtonText(), "DETECT KEY");
}

TEST_F(EditorDetectTest, APressEndsTheNoKeyNoticeAtOnce)
{
    ASSERT_TRUE(job().beginJob(2.0, true));
    job().publish(tarvix::KeyDetectResult{});
    ui().tick();
    ASSERT_EQ(ui().detectButton().getButtonText(), "NO KEY FOUND");

    mouse().press(onButton);
    hold(0.1);
    EXPECT_EQ(ui().detectButton().getButtonText(), "DETECT KEY");
    hold(1.0);
    EXPECT_EQ(ui().detectButton().getButtonText(), "Detecting 1s");
    mouse().release();
}

TEST_F(EditorDetectTest, AJobWithAKeyShowsNoNotice)
{
    ASSERT_TRUE(job().beginJob(2.0, true));
    tarvix::KeyDetectResult found;
    found.valid = true;
    found.root = 2;
    found.hz = 146.83f;
    found.count = 1;
    found.candidates[0] = {2, 0.8f};
    job().publish(found);
    ui().tick();
    EXPECT_EQ(ui().detectButton().getButtonText(), "DETECT KEY");
}

TEST_F(EditorDetectTest, AHoldShowsThePreviewKeysAndItsReleaseDetectsTheHeldAudio)
{
    mouse().press(onButton);
    ASSERT_TRUE(processor.waitForConfidencePreview(10000)); // the ring made room for the hold
    feedTone(220.0, 2.0); // A3
    hold(0.3);
    EXPECT_FALSE(processor.isConfidencePreviewBusy()) << "no preview before 0.35 s";
    hold(0.1); // the first preview is asked for
    ASSERT_TRUE(processor.waitForConfidencePreview(10000));
    ui().tick();
    ASSERT_GE(model().state().key.confidenceKeys.count, 1);
    EXPECT_TRUE(ui().confidenceStrip().isVisible());
    EXPECT_EQ(ui().confidenceStrip().getKeyName(0), "A3");
    EXPECT_EQ(model().state().key.detectedMidi, 60) << "a preview moves no key";

    // The release hands the held audio to a job; its result, not a preview, moves the key.
    mouse().release();
    EXPECT_TRUE(job().isFromHold());
    EXPECT_DOUBLE_EQ(job().jobLengthSeconds(), 0.4);
    ASSERT_TRUE(job().waitForJobToEnd(10000));
    ui().tick();
    EXPECT_FALSE(processor.isConfidencePreviewBusy()) << "no previews once the hold ended";
    EXPECT_EQ(pitchClassOf(model().state().key.detectedMidi), 9) << "A";
    EXPECT_EQ(ui().confidenceStrip().getKeyName(0), "A3");
    EXPECT_EQ(ui().detectButton().getButtonText(), "DETECT KEY");
}

TEST_F(EditorDetectTest, ConfidencePreviewOfALongHoldRunsOffTheMessageThread)
{
    mouse().press(onButton); // makes room for two minutes of input, on the worker
    ASSERT_TRUE(processor.waitForConfidencePreview(10000));
    EXPECT_GE(processor.getKeyDetector().getCaptureCapacity(), static_cast<int>(120 * sampleRate));
    feedTone(220.0, 120.0); // two minutes of A3

    clockMs += 119000.0;
    ui().tick();
    // The tick returned while the analysis of 119 s is still running on the worker.
    EXPECT_TRUE(processor.isConfidencePreviewBusy());
    EXPECT_EQ(model().state().key.confidenceKeys.count, 0);

    ASSERT_TRUE(processor.waitForConfidencePreview(30000));
    ui().tick();
    ASSERT_GE(model().state().key.confidenceKeys.count, 1);
    EXPECT_TRUE(ui().confidenceStrip().isVisible());
    EXPECT_EQ(ui().confidenceStrip().getKeyName(0), "A3");
    mouse().release();
}
