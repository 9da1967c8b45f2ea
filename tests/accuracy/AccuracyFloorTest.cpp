// Detection accuracy on a small fixed part of the rendered corpus (sampled instruments through
// fluidsynth), with floors a little under the figures measured on it. `make accuracy` prints the
// whole corpus.
#include "AccuracyCorpus.h"
#include "AccuracyRun.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tarvix::accuracy;

namespace
{
class AccuracyFloorTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        CorpusRenderer renderer(juce::File(TARVIX_ACCURACY_CACHE));
        problem = renderer.problem().toStdString();
        if (!problem.empty())
            return;
        int failures = 0;
        tally = std::make_unique<AccuracyTally>(
            AccuracyRun::run(AccuracyCorpus::build(true), renderer, nullptr, failures));
        if (failures > 0)
            problem = std::to_string(failures) + " clips could not be rendered";
        std::ostringstream tables;
        tally->print(tables);
        report = tables.str();
    }

    void SetUp() override
    {
        ASSERT_TRUE(problem.empty()) << problem;
    }

    static inline std::string problem;
    static inline std::string report;
    static inline std::unique_ptr<AccuracyTally> tally;
};
} // namespace

TEST_F(AccuracyFloorTest, KeyRootOfProgressionsOnSampledInstruments)
{
    struct Floor
    {
        const char* setting;
        double overall;
    };
    // Measured on this subset: 20 of 22 in both settings (the two misses: ii-V cut at the V, named
    // by its V); the floor allows two misses.
    for (const auto& f : {Floor{AccuracyRun::mixLoopFull, 0.9}, Floor{AccuracyRun::autoFull, 0.9}})
        EXPECT_GE(tally->keyRootRate(f.setting), f.overall) << f.setting << "\n" << report;
}

TEST_F(AccuracyFloorTest, KeyRootOfLiveCapturesCutFromProgressions)
{
    // Captures that start and end mid-progression, on the tuning sound font (the held-out fonts
    // take minutes to load; `make accuracy` reports them). Measured on this subset: 2 bars 62 of
    // 86, 4 bars 75 of 86, 8 s 68 of 86.
    KeyWindowTally windows;
    CorpusRenderer renderer(juce::File(TARVIX_ACCURACY_CACHE));
    int failures = 0;
    AccuracyRun::runKeyWindows(AccuracyCorpus::build(true), renderer, AccuracyRun::tuningFonts, windows, nullptr,
                               failures);
    ASSERT_EQ(failures, 0);
    std::ostringstream tables;
    windows.print(tables);
    const std::string mid = CaptureWindow::placeName(CaptureWindow::Place::MidProgression);
    struct Floor
    {
        CaptureWindow::Length length;
        double rate;
    };
    for (const auto& f : {Floor{CaptureWindow::Length::TwoBars, 0.68}, Floor{CaptureWindow::Length::FourBars, 0.83},
                          Floor{CaptureWindow::Length::EightSeconds, 0.75}})
    {
        const char* length = CaptureWindow::lengthName(f.length);
        EXPECT_GE(windows.count(AccuracyRun::tuningFonts, length, mid).rate(), f.rate) << length << "\n"
                                                                                        << tables.str();
    }
}

TEST_F(AccuracyFloorTest, SingleNotesAreNamedRightOrNotAtAll)
{
    // Measured on this subset: 23 of 23 in both bands, median cents error about 3.
    for (const char* band : {AccuracyRun::singleOctaves34, AccuracyRun::singleFull})
    {
        EXPECT_GE(tally->noteClassRate(band), 0.9) << band << "\n" << report;
        EXPECT_LE(tally->noteWrongClassRate(band), 0.05) << band << "\n" << report;
        EXPECT_LT(tally->medianCentsError(band), 5.0) << band << "\n" << report;
    }
}

TEST_F(AccuracyFloorTest, TempoOfDrumLoopsAndGrooves)
{
    // Measured on this subset: 6 of 8 drum loops within 4 %, 8 of 8 allowing double and half. The
    // two misses are the 60 and 68 BPM loops, below the tracked range, which read as their double.
    EXPECT_GE(tally->tempoRate(AccuracyRun::drumLoops, false), 0.6) << report;
    EXPECT_GE(tally->tempoRate(AccuracyRun::drumLoops, true), 0.85) << report;
}
