#pragma once

#include "CorpusItem.h"
#include "DetectionRunner.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tarvix::accuracy
{

// Counts what the detectors answered on the corpus and prints the tables: key roots by setting
// and style (right, relative, fifth, fourth, other, no answer), notes by band and octave (pitch
// class right, wrong, no answer, cents error) and tempo by material and style (within 4 %, within
// 4 % of the tempo the readout can show, within 4 % allowing double and half, settled within 8 s).
class AccuracyTally
{
public:
    enum class KeyVerdict
    {
        Right,
        Relative,
        Fifth,
        Fourth,
        Other,
        None
    };
    static KeyVerdict judgeKey(const CorpusItem& item, const KeyOutcome& outcome) noexcept;

    void addKey(const std::string& setting, const CorpusItem& item, const KeyOutcome& outcome);
    void addNote(const std::string& band, const CorpusItem& item, const KeyOutcome& outcome);
    void addTempo(const CorpusItem& item, const TempoOutcome& outcome);

    // Counts of clips: `part` of `total` met the condition.
    struct Count
    {
        int part = 0;
        int total = 0;
    };
    // Roots named right; an empty style means all styles.
    Count keyRootCount(const std::string& setting, const std::string& style = {}) const;
    struct NoteCount
    {
        int right = 0, wrong = 0, none = 0;
        int withCents = 0; // of the right ones, those that came with their cents
        int total() const noexcept { return right + wrong + none; }
    };
    NoteCount noteCount(const std::string& band) const;
    // The median cents error of the right notes that came with cents; NaN when none did.
    double medianCentsError(const std::string& band) const;
    // Within the tolerance of the true tempo (or of its double or half with allowOctaves).
    Count tempoCount(const std::string& group, bool allowOctaves) const;
    // Within the tolerance of the tempo the readout can show: the truth itself inside the readout's
    // range, its double or half outside it (a 60 BPM song reads 120).
    Count tempoShowableCount(const std::string& group) const;
    // Clips whose readout settled by settleSeconds and stayed.
    Count tempoSettledCount(const std::string& group) const;

    void print(std::ostream& out) const;
    // One line per clip and setting, for finding out which clips a change moved.
    void writeDetails(std::ostream& out) const;

    static constexpr double tempoTolerance = 0.04;
    static constexpr double settleSeconds = 8.0;
    // The second from which the readout stayed within the tolerance of the truth (or of the
    // double or half the truth that it ended on); a negative value when it never settled.
    static double settleTime(double trueBpm, const TempoOutcome& outcome);

private:
    struct KeyCounts
    {
        int counts[6] = {0, 0, 0, 0, 0, 0};
        int total() const noexcept;
    };
    struct NoteCounts
    {
        int right = 0, wrong = 0, none = 0;
        std::vector<double> centsErrors;
    };
    struct TempoCounts
    {
        int total = 0, exact = 0, showable = 0, withOctaves = 0, settled = 0;
        std::vector<double> settleTimes;
    };

    Count tempoCountOf(const std::string& group, int TempoCounts::*field) const;

    std::vector<std::string> settings;                               // in first-seen order
    std::map<std::string, std::vector<std::string>> stylesBySetting; // in first-seen order
    std::map<std::string, std::map<std::string, KeyCounts>> keys;    // setting -> style
    std::vector<std::string> bands;
    std::map<std::string, std::map<int, NoteCounts>> notes;          // band -> octave
    std::map<std::string, std::map<std::string, TempoCounts>> tempo; // group -> style
    std::vector<std::string> details;
};

} // namespace tarvix::accuracy
