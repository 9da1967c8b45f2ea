// The glass background under the controls: a few pixels where the design puts a colour.
#include "EditorTestSupport.h"

#include "ui/bench/Snapshot.h"

#include <functional>

using namespace tarvix::uitest;
using EditorPaintTest = EditorTest;

TEST_F(EditorPaintTest, BackgroundFrameAccentAndProgressBar)
{
    editor->setSize(520, 372);
    auto image = snapshot(*editor);

    // Outside the panel the dark gradient shows; the accent line runs along the panel's top.
    const auto corner = pixel(image, 2, 2);
    EXPECT_LT(corner.getBrightness(), 0.3f);
    EXPECT_GT(corner.getAlpha(), 250);
    const auto accent = pixel(image, 260, 22);
    EXPECT_GT(accent.getGreen(), 120) << accent.toDisplayString(true);
    EXPECT_GT(accent.getBlue(), 100) << accent.toDisplayString(true);
    EXPECT_LT(accent.getRed(), 80) << accent.toDisplayString(true);

    // The progress bar under Detect is drawn only while a detection is under way, filled to the
    // job's progress.
    const auto bar = editor->getProgressBarBounds();
    EXPECT_FALSE(isNear(pixel(image, bar.getX() + 2, bar.getCentreY()), juce::Colour(0xff40e8d0), 30));
    // The job runs on this thread with a clock that jumps 5 s a wait: at its second wait it is
    // half-way through its 10 s, and the picture is taken there; then it is told to exit.
    struct HalfWayRunner : tarvix::DetectionJob::Runner
    {
        bool shouldExit() const override { return done; }
        void waitMs(int) override
        {
            if (jobMs > 0.0)
            {
                atHalf();
                done = true;
            }
            jobMs += 5000.0;
        }
        double jobMs = 0.0;
        bool done = false;
        std::function<void()> atHalf;
    } runner;
    runner.atHalf = [&] { image = snapshot(*editor); };
    job().setClock([&runner] { return runner.jobMs; });
    ASSERT_TRUE(job().beginJob(10.0, false));
    job().runJob(runner);
    ASSERT_TRUE(runner.done);
    EXPECT_TRUE(isNear(pixel(image, bar.getX() + 10, bar.getY() + 1), juce::Colour(0xff40e8d0), 12));
    EXPECT_TRUE(isNear(pixel(image, bar.getRight() - 10, bar.getY() + 1), juce::Colour(0xff1a3030), 12));
}

TEST_F(EditorPaintTest, AccentLineStopsShortOfTheTempoReadout)
{
    const auto standalone = makeStandaloneProcessor();
    TarvixAudioProcessorEditor standaloneEditor(*standalone);
    TarvixEditorTestAccess access(standaloneEditor);
    const auto tempo = access.boundsInEditor(access.bpmLabel());
    ASSERT_FALSE(tempo.isEmpty());
    auto image = snapshot(standaloneEditor);

    // The line's cyan: much green, little red (the readout's grey text has both).
    const auto isAccent = [](juce::Colour c) { return c.getGreen() > 120 && c.getRed() < 80; };
    EXPECT_TRUE(isAccent(pixel(image, tempo.getX() - 20, 22)));
    for (int x = tempo.getX(); x < tempo.getRight(); ++x)
        ASSERT_FALSE(isAccent(pixel(image, x, 22))) << "x " << x;
}
