#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace tarvix::cli
{

// The channel messages of a standard MIDI file, all tracks merged, placed at sample positions
// of a given sample rate, handed out block by block as a host would.
class MidiFileSchedule
{
public:
    // Throws CliError when the file cannot be read or is not a standard MIDI file.
    static MidiFileSchedule load(const juce::File& file, double sampleRate);

    MidiFileSchedule() = default;

    // Replaces `midi` with the events in [blockStart, blockStart + numSamples), with positions
    // relative to the block.
    void fillBlock(std::int64_t blockStart, int numSamples, juce::MidiBuffer& midi);

    size_t size() const noexcept { return events.size(); }

private:
    struct Event
    {
        std::int64_t samplePosition;
        juce::MidiMessage message;
    };
    std::vector<Event> events;
    size_t next = 0;
};

} // namespace tarvix::cli
