#pragma once

#include <cstdint>
#include <vector>

// Renders labelled musical material for the key tests: chords of harmonic tones over a bass line.
namespace tarvix::test
{

struct ChordEvent
{
    std::vector<int> notes; // MIDI notes, bass included
    double seconds = 0.5;
};

struct SynthOptions
{
    double sampleRate = 48000.0;
    double referenceHz = 440.0; // tuning of A4; detuned material moves everything with it
    int numHarmonics = 8;
    float level = 0.25f;         // peak level of one note before the mix is scaled
    double decayPerSecond = 1.5; // exponential decay of each chord, like a struck or plucked note
    float noiseLevel = 0.0f;     // white noise floor (amplitude)
    std::uint32_t seed = 1;
};

// Each note is a harmonic tone (partials 1..numHarmonics at 1/k) with a 5 ms attack and an
// exponential decay; the mix is scaled to peak at 0.8.
std::vector<float> renderChords(const std::vector<ChordEvent>& events, const SynthOptions& options);

// The note's frequency under the given tuning.
double noteHz(int midiNote, double referenceHz);

} // namespace tarvix::test
