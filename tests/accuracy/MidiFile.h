#pragma once

#include <cstdint>
#include <vector>

namespace tarvix::accuracy
{

// A standard MIDI file (format 0, one track) built in memory: the accuracy corpus writes its
// material as MIDI and lets a General MIDI synthesiser play it, so the labels are exact by
// construction and the audio comes from sampled instruments rather than our own test tones.
class MidiFile
{
public:
    static constexpr int ticksPerQuarter = 480;
    static constexpr int drumChannel = 9;

    explicit MidiFile(double bpm = 120.0);

    double getBpm() const noexcept { return bpm; }
    int ticksFromBeats(double beats) const noexcept;

    void program(int channel, int programNumber);
    // A note from `startBeat` lasting `beats` quarter notes.
    void note(int channel, double startBeat, double beats, int noteNumber, int velocity);
    // Pitch bend in cents, with the synthesiser's default range of two semitones either way.
    void bendCents(int channel, double atBeat, double cents);
    void controller(int channel, double atBeat, int number, int value);

    // The length in beats up to the last event.
    double lengthInBeats() const noexcept;

    std::vector<std::uint8_t> toBytes() const;

private:
    struct Event
    {
        int tick;
        int order; // note-offs before everything else at the same tick, so retriggers sound
        std::vector<std::uint8_t> data;
    };

    void add(int tick, int order, std::vector<std::uint8_t> data);

    double bpm;
    std::vector<Event> events;
};

} // namespace tarvix::accuracy
