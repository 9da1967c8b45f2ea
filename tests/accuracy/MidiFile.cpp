/*
 * Builds a single-track standard MIDI file in memory. The event methods turn beats into ticks at
 * 480 per quarter note, clamp data bytes to 0 to 127 and store each event with a tick and an
 * order. toBytes sorts a copy by tick and then order, writes a tempo meta event from bpm, the
 * delta-timed events and an end-of-track one beat later, and wraps the track in the MThd and MTrk
 * headers. Events may therefore be added in any order.
 */
#include "MidiFile.h"

#include <algorithm>
#include <cmath>

namespace tarvix::accuracy
{

namespace
{
// A MIDI variable-length quantity: 7 bits per byte, most significant group first, with the top bit
// set on every byte but the last. For example, 200 becomes 0x81 0x48.
void appendVariableLength(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    std::uint8_t bytes[5];
    int n = 0;
    // The lowest group goes in first and carries no continuation bit, since it is written last.
    bytes[n++] = static_cast<std::uint8_t>(value & 0x7f);
    while ((value >>= 7) != 0)
        bytes[n++] = static_cast<std::uint8_t>((value & 0x7f) | 0x80);
    // The groups are stored from lowest to highest, so they are emitted in reverse.
    while (n > 0)
        out.push_back(bytes[--n]);
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int numBytes)
{
    // The most significant byte comes first.
    for (int i = numBytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xff));
}

std::uint8_t dataByte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 127));
}
} // namespace

MidiFile::MidiFile(double tempo) : bpm(tempo) {}

int MidiFile::ticksFromBeats(double beats) const noexcept
{
    // Rounded to the nearest tick: 1.5 beats is 720 ticks.
    return static_cast<int>(std::lround(beats * ticksPerQuarter));
}

void MidiFile::add(int tick, int order, std::vector<std::uint8_t> data)
{
    // Ticks before zero are clamped to the start.
    events.push_back({std::max(tick, 0), order, std::move(data)});
}

void MidiFile::program(int channel, int programNumber)
{
    // Order 1 puts the program change after note-offs and before note-ons at the same tick.
    add(0, 1, {static_cast<std::uint8_t>(0xc0 | (channel & 15)), dataByte(programNumber)});
}

void MidiFile::note(int channel, double startBeat, double beats, int noteNumber, int velocity)
{
    const int start = ticksFromBeats(startBeat);
    // A note at least one tick long, so its note-off never lands on the note-on's tick, where it
    // would sort first.
    const int end = std::max(start + 1, ticksFromBeats(startBeat + beats));
    const auto ch = static_cast<std::uint8_t>(channel & 15);
    // The velocity is kept at 1 or more, because a note-on with velocity 0 means note-off.
    add(start, 2, {static_cast<std::uint8_t>(0x90 | ch), dataByte(noteNumber), dataByte(std::max(velocity, 1))});
    add(end, 0, {static_cast<std::uint8_t>(0x80 | ch), dataByte(noteNumber), 0});
}

void MidiFile::bendCents(int channel, double atBeat, double cents)
{
    // 8192 is no bend and 200 cents is full scale: 50 cents gives 8192 + 2048 = 10240, and the
    // value is clamped to 14 bits.
    const int value = std::clamp(8192 + static_cast<int>(std::lround(cents / 200.0 * 8192.0)), 0, 16383);
    // The 14-bit value is sent as its low 7 bits and then its high 7 bits.
    add(ticksFromBeats(atBeat), 1,
        {static_cast<std::uint8_t>(0xe0 | (channel & 15)), static_cast<std::uint8_t>(value & 0x7f),
         static_cast<std::uint8_t>(value >> 7)});
}

void MidiFile::controller(int channel, double atBeat, int number, int value)
{
    add(ticksFromBeats(atBeat), 1,
        {static_cast<std::uint8_t>(0xb0 | (channel & 15)), dataByte(number), dataByte(value)});
}

double MidiFile::lengthInBeats() const noexcept
{
    // Note-offs count too, so the length includes each note's end; an empty file gives 0.
    int last = 0;
    for (const auto& e : events)
        last = std::max(last, e.tick);
    return static_cast<double>(last) / ticksPerQuarter;
}

std::vector<std::uint8_t> MidiFile::toBytes() const
{
    std::vector<Event> sorted = events;
    // The stable sort keeps insertion order among events with equal tick and order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Event& a, const Event& b)
                     { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });

    std::vector<std::uint8_t> track;
    // Tempo meta event: microseconds per quarter note.
    const auto microsPerQuarter = static_cast<std::uint32_t>(std::lround(60.0e6 / bpm));
    // Delta 0, then the tempo meta event FF 51 with a 3-byte length.
    track.insert(track.end(), {0x00, 0xff, 0x51, 0x03});
    appendBigEndian(track, microsPerQuarter, 3);

    int previous = 0;
    for (const auto& e : sorted)
    {
        // Each delta is measured from the previous event, with the first measured from tick 0.
        appendVariableLength(track, static_cast<std::uint32_t>(e.tick - previous));
        previous = e.tick;
        track.insert(track.end(), e.data.begin(), e.data.end());
    }
    // A beat of silence before the end, so release tails are part of the rendering.
    appendVariableLength(track, static_cast<std::uint32_t>(ticksPerQuarter));
    track.insert(track.end(), {0xff, 0x2f, 0x00});

    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd'};
    // The header chunk length is always 6.
    appendBigEndian(out, 6, 4);
    appendBigEndian(out, 0, 2); // format 0
    appendBigEndian(out, 1, 2); // one track
    appendBigEndian(out, ticksPerQuarter, 2);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    appendBigEndian(out, static_cast<std::uint32_t>(track.size()), 4);
    out.insert(out.end(), track.begin(), track.end());
    return out;
}

} // namespace tarvix::accuracy
