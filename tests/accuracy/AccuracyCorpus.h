#pragma once

#include "CorpusItem.h"

#include <vector>

namespace tarvix::accuracy
{

// The labelled material the detectors are measured on, written as MIDI:
// - keys: the 12 tonics in the progression styles below (major styles in major keys, minor ones
//   in minor keys), each in three variants that rotate instrument set, bass line, drums and a
//   tuning offset of 0, +30 or -30 cents;
// - notes: every third note of twelve instruments' ranges within C1..C7 (shifted per
//   instrument, so every note is covered), with vibrato on the instruments that play it;
// - tempo: drum loops in six styles, full grooves in three, and band arrangements in four played
//   by the held-out sound fonts, 60..180 BPM; the same band arrangements at tempi in between,
//   played by the tuning font, are what the tracker is tuned on.
// The items marked inTestSubset form the small fixed set the test run checks.
class AccuracyCorpus
{
public:
    static std::vector<CorpusItem> build(bool testSubsetOnly);

    static std::vector<CorpusItem> keyItems();
    static std::vector<CorpusItem> noteItems();
    static std::vector<CorpusItem> tempoItems();
};

} // namespace tarvix::accuracy
