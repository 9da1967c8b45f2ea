// Detection accuracy on a small fixed part of the rendered corpus (sampled instruments through
// fluidsynth), with floors one clip under the counts measured on it. `make accuracy` prints the
// whole corpus.
#include "AccuracyCorpus.h"
#include "AccuracyRun.h"
#include "support/MeasuredFloor.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace tarvix::accuracy;
using namespace tarvix::test;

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

// Floors are the counts measured on this subset when they were set, less one: one clip may flip
// on a harmless change, two mean the detection got worse. Wrong answers where "none" is the right
// one allowed have a ceiling of zero. Every check lists its count beside its floor in the run's
// log (support/MeasuredFloor.h).
TEST_F(AccuracyFloorTest, KeyRootOfProgressionsOnSampledInstruments)
{
    // Measured: 20 of 22 in both settings (the two misses: ii-V cut at the V, named by its V).
    for (const char* setting : {AccuracyRun::mixLoopFull, AccuracyRun::autoFull})
    {
        const auto roots = tally->keyRootCount(setting);
        ASSERT_EQ(roots.total, 24) << setting << ": the subset has changed; measure the floors again";
        expectCountAtLeast(std::string("key root right, ") + setting, roots.part, roots.total, 23);
    }
    if (HasFailure())
        std::cout << report;
}

TEST_F(AccuracyFloorTest, KeyRootOfLiveCapturesCutFromProgressions)
{
    // Captures that start and end mid-progression, on the tuning sound font (the held-out fonts
    // take minutes to load; `make accuracy` reports them). Measured on this subset: 2 bars 74 of
    // 94, 4 bars 84 of 94, 8 s 83 of 94.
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
        int floor;
    };
    for (const auto& f :
         {Floor{CaptureWindow::Length::TwoBars, 73}, Floor{CaptureWindow::Length::FourBars, 83},
          Floor{CaptureWindow::Length::EightSeconds, 82}})
    {
        const char* length = CaptureWindow::lengthName(f.length);
        const auto counts = windows.count(AccuracyRun::tuningFonts, length, mid);
        expectCountAtLeast(std::string("live capture key root right, ") + length + ", mid-progression",
                           counts.right(), counts.total(), f.floor);
    }
    if (HasFailure())
        std::cout << tables.str();
}

TEST_F(AccuracyFloorTest, SingleNotesAreNamedRightOrNotAtAll)
{
    // Measured: 23 of 23 in both bands, each with its cents, median cents error about 3.
    for (const char* band : {AccuracyRun::singleOctaves34, AccuracyRun::singleFull})
    {
        const auto notes = tally->noteCount(band);
        ASSERT_EQ(notes.total(), 23) << band << ": the subset has changed; measure the floors again";
        expectCountAtLeast(std::string("note class right, ") + band, notes.right, notes.total(), 22);
        expectCountAtMost(std::string("note class wrong, ") + band, notes.wrong, notes.total(), 0);
        // The notes are played in tune, so every right answer comes with its cents.
        expectCountAtLeast(std::string("right notes with cents, ") + band, notes.withCents, notes.right,
                           notes.right);
        expectValueAtMost(std::string("median cents error, ") + band, tally->medianCentsError(band), 5.0,
                          "cents");
    }
    if (HasFailure())
        std::cout << report;
}

TEST_F(AccuracyFloorTest, TempoOfDrumLoopsGroovesAndBands)
{
    // Measured on the drum loops: 6 of 8 within 4 %, 8 of 8 allowing double and half. The two
    // misses are the 60 and 68 BPM loops, below the readout's range, which read as their double.
    // On the grooves (drums under bass, chords and a pad): 4 of 4 within 4 %, 4 of 4 allowing
    // double and half. On the band arrangements (held-out sound fonts): 7 of 8 within 4 % (the
    // 68 BPM one reads its double), 8 of 8 allowing double and half. Settled by 8 s and stayed:
    // 8 of 8 drum loops, 3 of 4 grooves (the 75 BPM house groove first follows its double), 8 of
    // 8 bands. Within 4 % of the tempo the readout can show (a beat slower than its range reads
    // as its double): 8 of 8 drum loops, 4 of 4 grooves, 8 of 8 bands.
    struct Floor
    {
        const char* group;
        int clips;
        int exact, showable, withOctaves, settled;
    };
    for (const auto& f : {Floor{AccuracyRun::drumLoops, 8, 5, 7, 7, 7}, Floor{AccuracyRun::grooves, 4, 3, 3, 3, 2},
                          Floor{AccuracyRun::bands, 8, 6, 7, 7, 7}})
    {
        const std::string group = std::string(f.group) + "s";
        const auto exact = tally->tempoCount(f.group, false);
        ASSERT_EQ(exact.total, f.clips) << f.group << ": the subset has changed; measure the floors again";
        expectCountAtLeast("tempo within 4 %, " + group, exact.part, exact.total, f.exact);
        const auto showable = tally->tempoShowableCount(f.group);
        expectCountAtLeast("tempo within 4 % of the showable tempo, " + group, showable.part, showable.total,
                           f.showable);
        const auto octaves = tally->tempoCount(f.group, true);
        expectCountAtLeast("tempo within 4 % or an octave off, " + group, octaves.part, octaves.total,
                           f.withOctaves);
        const auto settled = tally->tempoSettledCount(f.group);
        expectCountAtLeast("tempo settled by 8 s, " + group, settled.part, settled.total, f.settled);
    }
    if (HasFailure())
        std::cout << report;
}
