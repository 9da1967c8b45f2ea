/*
 * Tallies the key roots named on capture windows and whole clips and prints them as markdown
 * tables. add judges each outcome against the given tonic and mode through
 * AccuracyTally::judgeKey, stores one entry labelled by font set, length, place, style and mode,
 * records each label it has not seen before, and keeps a tab-separated detail line. count filters
 * the entries, with empty strings matching anything; lowestRate and print are built on it. The
 * first-seen label lists fix the order of the tables' rows and columns.
 */
#include "KeyWindowTally.h"

#include <algorithm>
#include <cstdio>

namespace tarvix::accuracy
{

namespace
{
// Indexed by pitch class 0 to 11, as in KeyOutcome::root.
const char* pitchNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Indexed by a verdict's integer value, the same order as Counts::verdicts.
const char* verdictNames[6] = {"right", "relative", "fifth", "fourth", "other", "none"};

// A linear search keeps each value once and in the order it first came.
void remember(std::vector<std::string>& list, const std::string& value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

// An empty cell shows "-" so it reads apart from 0 %; 7 right of 9 prints "77.8 % (7/9)".
std::string cell(const KeyWindowTally::Counts& c)
{
    if (c.total() == 0)
        return "-";
    // The buffer is ample for a percentage and two counts.
    char text[48];
    std::snprintf(text, sizeof text, "%.1f %% (%d/%d)", 100.0 * c.rate(), c.right(), c.total());
    return text;
}
} // namespace

// Every verdict counts, "none" included, so an undetected key lowers the rate.
int KeyWindowTally::Counts::total() const noexcept
{
    int n = 0;
    for (int v : verdicts)
        n += v;
    return n;
}

double KeyWindowTally::Counts::rate() const noexcept
{
    // No entries gives 0 rather than a division by zero.
    return total() > 0 ? static_cast<double>(right()) / total() : 0.0;
}

void KeyWindowTally::add(const std::string& fontSet, const std::string& fontName, const std::string& length, const std::string& place,
                         const CorpusItem& item, int tonic, bool minor, const KeyOutcome& outcome)
{
    // A copy of the item carrying this window's tonic and mode, so the verdict is judged against
    // those rather than the item's own.
    CorpusItem truth = item;
    truth.tonic = tonic;
    truth.minor = minor;
    const auto verdict = AccuracyTally::judgeKey(truth, outcome);
    // The style comes from the item, the mode from the minor flag.
    entries.push_back({fontSet, length, place, item.style, minor ? "minor" : "major", verdict});
    remember(fontSets, fontSet);
    remember(lengths, length);
    remember(places, place);
    remember(styles, item.style);
    // The detected root is written as "-" when the outcome is invalid.
    details.push_back("window\t" + fontName + "\t" + length + "\t" + place + "\t" + item.id + "\t" + item.group +
                      "\t" + verdictNames[static_cast<int>(verdict)] + "\t" +
                      (outcome.valid ? pitchNames[outcome.root] : "-"));
}

KeyWindowTally::Counts KeyWindowTally::count(const std::string& fontSet, const std::string& length,
                                             const std::string& place, const std::string& style,
                                             const std::string& mode) const
{
    Counts c;
    // Each call scans every entry; a field passed as an empty string matches any value.
    for (const auto& e : entries)
        if ((fontSet.empty() || e.fontSet == fontSet) && (length.empty() || e.length == length) &&
            (place.empty() || e.place == place) && (style.empty() || e.style == style) &&
            (mode.empty() || e.mode == mode))
            ++c.verdicts[static_cast<int>(e.verdict)];
    return c;
}

double KeyWindowTally::lowestRate(const std::string& fontSet, const std::string& length, const std::string& place,
                                  bool byMode) const
{
    // Starting at 1.0 means that when no group has entries the result is 1.0.
    double lowest = 1.0;
    const std::vector<std::string> modes{"major", "minor"};
    for (const auto& group : byMode ? modes : styles)
    {
        // For modes the group is passed as the mode with the style left empty, so every style is
        // counted.
        const auto c = byMode ? count(fontSet, length, place, {}, group) : count(fontSet, length, place, group);
        // Groups without entries are skipped, so they cannot pull the lowest rate to zero.
        if (c.total() > 0)
            lowest = std::min(lowest, c.rate());
    }
    return lowest;
}

void KeyWindowTally::print(std::ostream& out) const
{
    for (const auto& font : fontSets)
    {
        // One pair of tables for each font set, in first-seen order.
        out << "\nKey root on captures, " << font << "\n\n| Length | place | right | relative | fifth | fourth | other "
            << "| none |\n|---|---|---|---|---|---|---|---|\n";
        for (const auto& length : lengths)
            for (const auto& place : places)
            {
                // Style and mode are left empty, so each row counts both modes and every style.
                const auto c = count(font, length, place);
                // Length and place pairs that never occurred are left out of the table.
                if (c.total() == 0)
                    continue;
                out << "| " << length << " | " << place << " | " << cell(c);
                // Verdict 0 is already shown as the rate cell; the other five are printed as raw
                // counts.
                for (int v = 1; v < 6; ++v)
                    out << " | " << c.verdicts[v];
                out << " |\n";
            }

        out << "\nKey root on mid-progression captures by style and mode, " << font << "\n\n| Style |";
        for (const auto& length : lengths)
            out << " " << length << " |";
        out << "\n|---|";
        for (size_t i = 0; i < lengths.size(); ++i)
            out << "---|";
        out << "\n";
        const std::string mid = CaptureWindow::placeName(CaptureWindow::Place::MidProgression);
        auto row = [&](const std::string& name, const std::string& style, const std::string& mode)
        {
            out << "| " << name << " |";
            for (const auto& length : lengths)
                out << " " << cell(count(font, length, length == wholeClip ? fromItsStart : mid, style, mode)) << " |";
            out << "\n";
        };
        for (const auto& style : styles)
            row(style, style, {});
        // Rows across all styles, first for each mode and then for both together.
        row("major keys", {}, "major");
        row("minor keys", {}, "minor");
        row("all", {}, {});
    }
}

void KeyWindowTally::writeDetails(std::ostream& out) const
{
    for (const auto& line : details)
        out << line << "\n";
}

} // namespace tarvix::accuracy
