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

    int variant = 0;    // key: which of the three instrument, bass line and tuning variants
    int tonic = -1;     // key: pitch class of the tonic
    bool minor = false; // key: mode
    int note = -1;      // note: MIDI note number
    double bpm = 0.0;   // tempo and key: beats per minute
    // key: a clip that changes key ends in (tonic, minor) from this beat on, after
    // tonicBeforeChange in the same mode; 0 when the key stays.
    double keyChangeBeat = 0.0;
    int tonicBeforeChange = -1;
    double tuningCents = 0.0;
    // Which of the held-out sound fonts plays the item (CorpusRenderer::heldOutSoundFonts), or
    // -1 for the renderer's own font.
    int heldOutFont = -1;

    MidiFile midi;
};

} // namespace tarvix::accuracy
