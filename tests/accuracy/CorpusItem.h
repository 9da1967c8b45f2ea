#pragma once

#include "MidiFile.h"

#include <string>

namespace tarvix::accuracy
{

// One labelled piece of the accuracy corpus: the MIDI that a General MIDI synthesiser renders,
// and what a detector should find in it.
struct CorpusItem
{
    enum class Kind
    {
        Key,   // a chord progression in a known key
        Note,  // one monophonic note
        Tempo  // a drum loop or a full groove at a known tempo
    };

    std::string id;    // unique and usable as a file name
    Kind kind = Kind::Key;
    std::string style; // progression, instrument or drum pattern
    std::string group; // instrument set, bass line, or "drum loop" / "groove"
    bool inTestSubset = false;

    int tonic = -1;     // key: pitch class of the tonic
    bool minor = false; // key: mode
    int note = -1;      // note: MIDI note number
    double bpm = 0.0;   // tempo: true beats per minute
    double tuningCents = 0.0;

    MidiFile midi;
};

} // namespace tarvix::accuracy
