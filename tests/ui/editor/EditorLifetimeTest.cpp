// Editors come and go while the audio runs (hosts open and close plug-in windows at will); the
// processor outlives every one of them and never notices.
#include "EditorTestSupport.h"

#include <atomic>
#include <thread>

using EditorLifetimeTest = EditorTest;

TEST_F(EditorLifetimeTest, OpenAndCloseWhileTheAudioRuns)
{
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    // Runs blocks back to back until told to stop, adding a note-on every seventh block with notes
    // 48 to 71 (48 + n % 24), so events reach the processor while editors are built and destroyed.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            int n = 0;
            while (running.load())
            {
                midi.clear();
                if (++n % 7 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 48 + n % 24, 0.8f), 0);
                buffer.clear();
                processor.processBlock(buffer, midi);
                blocks.fetch_add(1);
            }
        });

    // Two hundred editors, each destroyed at the end of its pass; widths cycle 400 to 1300 in 150
    // px steps and heights 280 to 1080 in 200 px steps.
    for (int cycle = 0; cycle < 200; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> opened(new TarvixAudioProcessorEditor(processor));
        opened->setSize(400 + cycle % 7 * 150, 280 + cycle % 5 * 200);
        TarvixEditorTestAccess(*static_cast<TarvixAudioProcessorEditor*>(opened.get())).tick();
    }
    // The thread is stopped and joined before blocks is read; a count above zero shows the audio
    // really ran alongside the editors.
    running = false;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

TEST_F(EditorLifetimeTest, ClosingDuringAHeldDetectWaitsForNothingAndLeavesNoJob)
{
    ui().detectButton().onPress();
    clockMs += 5000.0;
    ui().tick();
    editor.reset(); // the window closes with the button held: no job starts, nothing dangles
    EXPECT_FALSE(job().isRunning());
    open();
    ui().tick();
    EXPECT_EQ(ui().detectButton().getButtonText(), "DETECT KEY");
}

TEST_F(EditorLifetimeTest, ANewEditorShowsAJobStartedByAnEarlierOne)
{
    ui().detectButton().onPress();
    clockMs += 100.0;
    ui().detectButton().onRelease();
    ASSERT_TRUE(job().isRunning());
    editor.reset();
    open();
    ui().tick();
    EXPECT_TRUE(ui().detectButton().isDetecting());

    tarvix::KeyDetectResult nothingHeard;
    // The thread is stopped before an empty result is published, ending the job as if nothing was
    // heard.
    job().stopKeyDetectThread();
    job().publish(nothingHeard);
    ui().tick();
    EXPECT_FALSE(ui().detectButton().isDetecting()) << "the busy look ends with the job";
}
