/*
 * Renders chord events into one mono float buffer. Each event gets a slot whose length is its
 * rounded sample count, at the running offset. Every note adds its harmonic partials through a
 * rotating phasor with an attack ramp and per-sample decay. The whole mix is then scaled to peak
 * at 0.8, and seeded noise is added.
 */
#include "ChordSynth.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace tarvix::test
{

double noteHz(int midiNote, double referenceHz)
{
    // MIDI 69 maps to referenceHz; for example, note 57 at 440 gives 220 Hz.
    return referenceHz * std::pow(2.0, (midiNote - 69) / 12.0);
}

std::vector<float> renderChords(const std::vector<ChordEvent>& events, const SynthOptions& options)
{
    const double sr = options.sampleRate;
    size_t total = 0;
    for (const auto& e : events)
        total += static_cast<size_t>(std::lround(e.seconds * sr));
    std::vector<double> mix(total, 0.0);

    size_t offset = 0;
    for (const auto& e : events)
    {
        const auto length = static_cast<size_t>(std::lround(e.seconds * sr));
        const double attack = 0.005 * sr;
        // At 1.5 per second the envelope falls to about 0.22 after one second.
        const double decay = std::exp(-options.decayPerSecond / sr);
        for (int note : e.notes)
        {
            const double f0 = noteHz(note, options.referenceHz);
            for (int k = 1; k <= options.numHarmonics; ++k)
            {
                const double f = f0 * k;
                // Higher k only raises f, so the first partial near Nyquist ends the note's
                // partials.
                if (f >= 0.45 * sr)
                    break;
                // A rotating phasor renders the partial without a sine call per sample (written
                // out: std::complex multiplication goes through a slow NaN-safe library call).
                const double stepRe = std::cos(2.0 * 3.14159265358979 * f / sr);
                const double stepIm = std::sin(2.0 * 3.14159265358979 * f / sr);
                double re = std::cos(0.37 * k + 0.11 * note), im = std::sin(0.37 * k + 0.11 * note);
                // Restarts for each event, so every chord decays from its own onset.
                double envelope = options.level / k;
                for (size_t i = 0; i < length; ++i)
                {
                    // A linear ramp over 240 samples at 48 kHz.
                    const double a = i < attack ? i / attack : 1.0;
                    mix[offset + i] += envelope * a * im;
                    const double nextRe = re * stepRe - im * stepIm;
                    im = re * stepIm + im * stepRe;
                    re = nextRe;
                    envelope *= decay;
                }
            }
        }
        offset += length;
    }

    // The small floor keeps the division finite for a silent or empty mix.
    double peak = 1e-12;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    std::vector<float> out(total);
    std::mt19937 rng(options.seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (size_t i = 0; i < total; ++i)
        out[i] = static_cast<float>(mix[i] * 0.8 / peak) + options.noiseLevel * noise(rng);
    return out;
}

} // namespace tarvix::test
