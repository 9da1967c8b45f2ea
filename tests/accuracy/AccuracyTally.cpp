/*
 * Implements the tally that AccuracyRun fills. Each add call judges one clip's outcome, bumps
 * counters in nested maps keyed by setting, band or group and then by style or octave, and appends
 * one tab-separated detail line. The count queries sum those counters over styles or octaves.
 * print renders them as Markdown tables, and writeDetails dumps the lines in the order they were
 * added. Settings and bands print in first-seen order; styles within tempo groups, octaves and
 * groups print in sorted map-key order.
 */
#include "AccuracyTally.h"

#include "detect/TempoTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <sstream>

namespace tarvix::accuracy
{

namespace
{
// Indexed by static_cast<int>(KeyVerdict), so the order must match the enum's.
const char* verdictNames[6] = {"right", "relative", "fifth", "fourth", "other", "none"};
const char* pitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Takes the vector by value so sorting leaves the caller's list alone. An empty list gives 0.0,
// which print shows as "0.0" rather than the NaN of medianCentsError.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// A zero whole prints "0.0 %" instead of dividing by zero.
std::string percent(int part, int whole)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", whole > 0 ? 100.0 * part / whole : 0.0);
    return text;
}

// The tolerance is relative to the target: for a 120 BPM target, 115.2 to 124.8 passes.
bool within(double bpm, double target)
{
    return std::abs(bpm - target) <= AccuracyTally::tempoTolerance * target;
}

// A linear search keeps the first occurrence, so the list stays in first-seen order without
// duplicates.
template <typename T>
void remember(std::vector<T>& list, const T& value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}
} // namespace

// Sums all six verdict slots, including None.
int AccuracyTally::KeyCounts::total() const noexcept
{
    return std::accumulate(std::begin(counts), std::end(counts), 0);
}

// Only the root is judged; the outcome's mode is not compared.
AccuracyTally::KeyVerdict AccuracyTally::judgeKey(const CorpusItem& item, const KeyOutcome& outcome) noexcept
{
    if (!outcome.valid || outcome.root < 0)
        return KeyVerdict::None;
    // Interval from the true tonic up to the answered root, folded into 0..11. For example, tonic
    // A (9) minor and answer C (0) gives ((0 - 9) % 12 + 12) % 12 = 3, the relative major.
    const int d = ((outcome.root - item.tonic) % 12 + 12) % 12;
    if (d == 0)
        return KeyVerdict::Right;
    // A minor key's relative major lies 3 semitones up; a major key's relative minor lies 9 up.
    if (d == (item.minor ? 3 : 9))
        return KeyVerdict::Relative;
    if (d == 7)
        return KeyVerdict::Fifth;
    if (d == 5)
        return KeyVerdict::Fourth;
    return KeyVerdict::Other;
}

void AccuracyTally::addKey(const std::string& setting, const CorpusItem& item, const KeyOutcome& outcome)
{
    // Registers the setting and style in first-seen order so print can walk them; print later
    // relies on both being present in keys.
    remember(settings, setting);
    remember(stylesBySetting[setting], item.style);
    const auto verdict = judgeKey(item, outcome);
    ++keys[setting][item.style].counts[static_cast<int>(verdict)];
    details.push_back(setting + "\t" + item.id + "\t" + item.group + "\t" + verdictNames[static_cast<int>(verdict)] +
                      "\t" + (outcome.valid ? pitchNames[outcome.root] : "-"));
}

void AccuracyTally::addNote(const std::string& band, const CorpusItem& item, const KeyOutcome& outcome)
{
    remember(bands, band);
    // Octave index from the MIDI note: note 60 gives 60 / 12 - 1 = 4.
    auto& c = notes[band][item.note / 12 - 1];
    std::string verdict = "none";
    if (outcome.valid && outcome.root >= 0)
    {
        if (outcome.root == item.note % 12)
        {
            ++c.right;
            verdict = "right";
            // Only right answers contribute cents errors, and only when the outcome carried cents;
            // the sign is dropped.
            if (outcome.centsValid)
                c.centsErrors.push_back(std::abs(outcome.cents));
        }
        else
        {
            ++c.wrong;
            verdict = "wrong";
        }
    }
    else
    {
        ++c.none;
    }
    char cents[32];
    std::snprintf(cents, sizeof cents, "%+.1f", outcome.cents);
    details.push_back(band + "\t" + item.id + "\t" + item.group + "\t" + verdict + "\t" +
                      (outcome.valid ? pitchNames[outcome.root] : "-") + "\t" + cents);
}

double AccuracyTally::settleTime(double trueBpm, const TempoOutcome& outcome)
{
    double target = 0.0;
    // Tried in the order true, double, half; the first candidate the final reading fits becomes
    // the target.
    for (double candidate : {trueBpm, 2.0 * trueBpm, 0.5 * trueBpm})
        if (target == 0.0 && within(outcome.finalBpm, candidate))
            target = candidate;
    if (target == 0.0)
        return -1.0;
    const auto& shown = outcome.displayPerSecond;
    size_t firstGood = shown.size();
    // Walks back from the last per-second reading while each stays within tolerance, finding where
    // the final unbroken in-tolerance run begins.
    while (firstGood > 0 && within(shown[firstGood - 1], target))
        --firstGood;
    // Returns the run's start index plus one. For readings 100, 118, 121, 120 against 120, the run
    // starts at index 1, giving 2. A last reading outside tolerance, or no readings, gives -1.
    return firstGood == shown.size() ? -1.0 : static_cast<double>(firstGood + 1);
}

void AccuracyTally::addTempo(const CorpusItem& item, const TempoOutcome& outcome)
{
    auto& c = tempo[item.group][item.style];
    ++c.total;
    const bool exact = within(outcome.finalBpm, item.bpm);
    const bool octave = exact || within(outcome.finalBpm, 2.0 * item.bpm) || within(outcome.finalBpm, 0.5 * item.bpm);
    // Judged against TempoTracker::foldBpm of the true tempo rather than the true tempo itself.
    const bool showable = within(outcome.finalBpm, TempoTracker::foldBpm(item.bpm));
    c.exact += exact ? 1 : 0;
    c.showable += showable ? 1 : 0;
    c.withOctaves += octave ? 1 : 0;
    const double settle = settleTime(item.bpm, outcome);
    if (settle >= 0.0)
        c.settleTimes.push_back(settle);
    // A clip counts as settled only when it settled at all and did so by settleSeconds; an
    // unsettled clip prints "settle -1" in its detail line.
    c.settled += (settle >= 0.0 && settle <= settleSeconds) ? 1 : 0;
    char line[160];
    std::snprintf(line, sizeof line, "tempo\t%s\t%s\t%s\t%.1f\tsettle %.0f", item.id.c_str(), item.group.c_str(),
                  exact ? "right" : (octave ? "octave" : "wrong"), outcome.finalBpm, settle);
    details.push_back(line);
}

AccuracyTally::Count AccuracyTally::keyRootCount(const std::string& setting, const std::string& style) const
{
    Count count;
    if (const auto s = keys.find(setting); s != keys.end())
        for (const auto& [name, counts] : s->second)
        {
            // An empty style matches every style of the setting.
            if (!style.empty() && name != style)
                continue;
            // Slot 0 is KeyVerdict::Right.
            count.part += counts.counts[0];
            count.total += counts.total();
        }
    return count;
}

AccuracyTally::NoteCount AccuracyTally::noteCount(const std::string& band) const
{
    NoteCount count;
    if (const auto b = notes.find(band); b != notes.end())
        for (const auto& [octave, c] : b->second)
        {
            count.right += c.right;
            count.wrong += c.wrong;
            count.none += c.none;
            count.withCents += static_cast<int>(c.centsErrors.size());
        }
    return count;
}

double AccuracyTally::medianCentsError(const std::string& band) const
{
    std::vector<double> all;
    if (const auto b = notes.find(band); b != notes.end())
        for (const auto& [octave, c] : b->second)
            all.insert(all.end(), c.centsErrors.begin(), c.centsErrors.end());
    return all.empty() ? std::nan("") : median(all);
}

AccuracyTally::Count AccuracyTally::tempoCount(const std::string& group, bool allowOctaves) const
{
    // The pointer to member picks which counter is summed; the shared total is always
    // TempoCounts::total.
    return tempoCountOf(group, allowOctaves ? &TempoCounts::withOctaves : &TempoCounts::exact);
}

AccuracyTally::Count AccuracyTally::tempoShowableCount(const std::string& group) const
{
    return tempoCountOf(group, &TempoCounts::showable);
}

AccuracyTally::Count AccuracyTally::tempoSettledCount(const std::string& group) const
{
    return tempoCountOf(group, &TempoCounts::settled);
}

AccuracyTally::Count AccuracyTally::tempoCountOf(const std::string& group, int TempoCounts::*field) const
{
    Count count;
    if (const auto g = tempo.find(group); g != tempo.end())
        for (const auto& [style, c] : g->second)
        {
            count.part += c.*field;
            count.total += c.total;
        }
    return count;
}

void AccuracyTally::print(std::ostream& out) const
{
    // at() cannot throw here, because addKey registers the setting and style in the same call that
    // creates their counts.
    for (const auto& setting : settings)
    {
        out << "\nKey root, " << setting << "\n\n| Style | clips | right | relative | fifth | fourth | other | none |\n"
            << "|---|---|---|---|---|---|---|---|\n";
        KeyCounts all;
        auto row = [&out](const std::string& name, const KeyCounts& c)
        {
            out << "| " << name << " | " << c.total() << " | " << percent(c.counts[0], c.total());
            for (int v = 1; v < 6; ++v)
                out << " | " << c.counts[v];
            out << " |\n";
        };
        for (const auto& style : stylesBySetting.at(setting))
        {
            const auto& c = keys.at(setting).at(style);
            row(style, c);
            // Accumulates every verdict slot so the "all" row shows totals over the setting's
            // styles.
            for (int v = 0; v < 6; ++v)
                all.counts[v] += c.counts[v];
        }
        row("all", all);
    }

    for (const auto& band : bands)
    {
        out << "\nSingle note, band " << band
            << "\n\n| Octave | notes | class right | wrong class | none | median cents error |\n"
            << "|---|---|---|---|---|---|\n";
        NoteCounts all;
        auto row = [&out](const std::string& name, const NoteCounts& c)
        {
            char cents[32];
            std::snprintf(cents, sizeof cents, "%.1f", median(c.centsErrors));
            const int total = c.right + c.wrong + c.none;
            out << "| " << name << " | " << total << " | " << percent(c.right, total) << " | " << c.wrong << " | "
                << c.none << " | " << cents << " |\n";
        };
        for (const auto& [octave, c] : notes.at(band))
        {
            row(std::to_string(octave), c);
            all.right += c.right;
            all.wrong += c.wrong;
            all.none += c.none;
            // The "all" row's median is taken over every octave's errors pooled together, not as a
            // median of the per-octave medians.
            all.centsErrors.insert(all.centsErrors.end(), c.centsErrors.begin(), c.centsErrors.end());
        }
        row("all", all);
    }

    if (!tempo.empty())
    {
        out << "\nTempo (standalone tracker)\n\n| Material | Style | clips | within 4 % | within 4 % of the showable "
               "tempo | allowing x2, x1/2 | settled by 8 s | median settle s |\n|---|---|---|---|---|---|---|---|\n";
        // One block of rows per group, each closed by its own "all" row; there is no total across
        // groups.
        for (const auto& [group, styles] : tempo)
        {
            TempoCounts all;
            auto row = [&out, &group](const std::string& name, const TempoCounts& c)
            {
                char settle[32];
                std::snprintf(settle, sizeof settle, "%.0f", median(c.settleTimes));
                out << "| " << group << " | " << name << " | " << c.total << " | " << percent(c.exact, c.total)
                    << " | " << percent(c.showable, c.total) << " | " << percent(c.withOctaves, c.total) << " | " << percent(c.settled, c.total) << " | "
                    << settle << " |\n";
            };
            for (const auto& [style, c] : styles)
            {
                row(style, c);
                all.total += c.total;
                all.exact += c.exact;
                all.showable += c.showable;
                all.withOctaves += c.withOctaves;
                all.settled += c.settled;
                all.settleTimes.insert(all.settleTimes.end(), c.settleTimes.begin(), c.settleTimes.end());
            }
            row("all", all);
        }
    }
}

void AccuracyTally::writeDetails(std::ostream& out) const
{
    // Lines come out in the order the add calls produced them.
    for (const auto& line : details)
        out << line << "\n";
}

} // namespace tarvix::accuracy
