#pragma once

#include "AccuracyTally.h"
#include "CorpusRenderer.h"

#include <ostream>
#include <vector>

namespace tarvix::accuracy
{

// Renders each corpus item (or finds it in the cache) and measures it with the detection
// settings that matter for its kind; the answers go into one tally.
class AccuracyRun
{
public:
    // Key settings, named as the settings panel names material and band.
    static constexpr const char* mixLoopFull = "Mix / loop, Full";
    static constexpr const char* autoFull = "Auto, Full";
    static constexpr const char* mixLoopOctaves34 = "Mix / loop, Octaves 3 & 4";
    // The same as mixLoopFull on a capture that begins inside the first chord instead of before
    // the music: what a press of Detect while the loop plays gets.
    static constexpr const char* mixLoopFullCutIn = "Mix / loop, Full, capture cut in";
    static constexpr const char* singleOctaves34 = "Octaves 3 & 4";
    static constexpr const char* singleFull = "Full";
    static constexpr const char* drumLoops = "drum loop";
    static constexpr const char* grooves = "groove";

    // Progress lines go to `progress` when given. Items that fail to render are reported there
    // and counted in `failures`.
    static AccuracyTally run(const std::vector<CorpusItem>& items, CorpusRenderer& renderer,
                             std::ostream* progress, int& failures);
};

} // namespace tarvix::accuracy
