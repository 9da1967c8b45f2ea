/*
 * Loads a standard MIDI file and drops its meta and SysEx events. It turns each remaining
 * message's time in seconds into a sample position at the given rate, then merges all tracks into
 * one list sorted by position. fillBlock then hands that list out through a cursor that only moves
 * forward. Blocks must therefore be requested in increasing order, and an event is delivered once
 * only.
 */
#include "MidiFileSchedule.h"

#include "CliError.h"

#include <algorithm>
#include <cmath>

namespace tarvix::cli
{

MidiFileSchedule MidiFileSchedule::load(const juce::File& file, double sampleRate)
{
    const auto name = "'" + file.getFullPathName().toStdString() + "'";
    if (!file.existsAsFile())
        throw CliError("MIDI file " + name + " does not exist");

    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        throw CliError("cannot open MIDI file " + name + " for reading");

    juce::MidiFile midiFile;
    if (!midiFile.readFrom(stream, true))
        throw CliError("MIDI file " + name + " is not a standard MIDI file");
    // A time format of zero gives no tick rate to convert timestamps with, so such a file is
    // rejected.
    if (midiFile.getTimeFormat() == 0)
        throw CliError("MIDI file " + name + " has no time format");

    // Converts tick times to seconds through the file's tempo map.
    midiFile.convertTimestampTicksToSeconds();

    MidiFileSchedule schedule;
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
    {
        const auto* track = midiFile.getTrack(t);
        for (const auto* holder : *track)
        {
            const auto& m = holder->message;
            if (m.isMetaEvent() || m.isSysEx())
                continue;
            // Negative timestamps are clamped to sample 0. Example: 1.5 s at 48000 Hz becomes
            // sample 72000.
            const auto pos =
                static_cast<std::int64_t>(std::llround(std::max(0.0, m.getTimeStamp()) * sampleRate));
            schedule.events.push_back({pos, m});
        }
    }
    // Stable, so events at the same time keep their order within and across tracks.
    std::stable_sort(schedule.events.begin(), schedule.events.end(),
                     [](const Event& a, const Event& b) { return a.samplePosition < b.samplePosition; });
    return schedule;
}

// Example: with blockStart 4096 and 4096 samples, an event at sample 5000 is added at offset 904.
// An event at 8192 stays for the next block.
void MidiFileSchedule::fillBlock(std::int64_t blockStart, int numSamples, juce::MidiBuffer& midi)
{
    midi.clear();
    const std::int64_t blockEnd = blockStart + numSamples;
    while (next < events.size() && events[next].samplePosition < blockStart)
        ++next; // events before the first block (cannot happen when blocks start at 0)
    while (next < events.size() && events[next].samplePosition < blockEnd)
    {
        midi.addEvent(events[next].message, static_cast<int>(events[next].samplePosition - blockStart));
        ++next;
    }
}

} // namespace tarvix::cli
