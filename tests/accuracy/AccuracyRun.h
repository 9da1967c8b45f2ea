#pragma once

#include "AccuracyTally.h"
#include "CorpusRenderer.h"
#include "KeyWindowTally.h"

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
    static constexpr const char* bands = "band";

    // Progress lines go to `progress` when given. Items that fail to render are reported there
    // and counted in `failures`.
    static AccuracyTally run(const std::vector<CorpusItem>& items, CorpusRenderer& renderer,
                             std::ostream* progress, int& failures);

    // The sound font the key estimation is tuned on; the others are held out for judging it.
    static constexpr const char* tuningFonts = "tuning font";
    static constexpr const char* heldOutFonts = "held-out fonts";

    // The key clips among `items` measured as whole clips and as live captures
    // (CaptureWindows), added to `tally` under the font set's name.
    static void runKeyWindows(const std::vector<CorpusItem>& items, CorpusRenderer& renderer,
                              const std::string& fontSet, KeyWindowTally& tally, std::ostream* progress,
                              int& failures);

    // The chroma, bass line and frames (KeyEvidence::Frame) of every whole clip and fixed-length
    // capture of the key clips among `items`, one line each with its key, for fitting the key
    // scan's weights.
    static void writeKeyFeatures(const std::vector<CorpusItem>& items, CorpusRenderer& renderer,
                                 std::ostream& features, std::ostream* progress, int& failures);

    // The key clips the captures are measured on: every style in four keys a minor third apart,
    // one variant each. The key profiles are fitted on the other key clips.
    static bool inCaptureSet(const CorpusItem& item) noexcept;
};

} // namespace tarvix::accuracy
