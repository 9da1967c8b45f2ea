#pragma once

#include "AccuracyTally.h"
#include "CaptureWindows.h"

#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace tarvix::accuracy
{

// Key roots named on live-capture windows and whole clips, kept apart by sound font set (the one
// the estimator is tuned on and the held-out ones), Length, place, style and mode.
class KeyWindowTally
{
public:
    // The whole clip from the silence before it, as length and place.
    static constexpr const char* wholeClip = "whole clip";
    static constexpr const char* fromItsStart = "from its start";

    // length: a CaptureWindow length name or wholeClip; place: a CaptureWindow place name or
    // fromItsStart.
    void add(const std::string& fontSet, const std::string& fontName, const std::string& length, const std::string& place,
             const CorpusItem& item, int tonic, bool minor, const KeyOutcome& outcome);

    struct Counts
    {
        int verdicts[6] = {0, 0, 0, 0, 0, 0}; // as AccuracyTally::KeyVerdict
        int total() const noexcept;
        int right() const noexcept { return verdicts[0]; }
        double rate() const noexcept;
    };

    // Empty strings select everything; mode is "major", "minor" or "".
    Counts count(const std::string& fontSet, const std::string& length, const std::string& place,
                 const std::string& style = {}, const std::string& mode = {}) const;
    // The lowest rate among the styles (or both modes when byMode) for one length and place.
    double lowestRate(const std::string& fontSet, const std::string& length, const std::string& place,
                      bool byMode) const;

    void print(std::ostream& out) const;
    void writeDetails(std::ostream& out) const;

private:
    struct Entry
    {
        std::string fontSet, length, place, style, mode;
        AccuracyTally::KeyVerdict verdict;
    };
    std::vector<Entry> entries;
    std::vector<std::string> fontSets, lengths, places, styles; // first-seen order
    std::vector<std::string> details;
};

} // namespace tarvix::accuracy
