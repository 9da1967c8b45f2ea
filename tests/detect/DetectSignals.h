#pragma once

#include <cmath>
#include <vector>

// Synthetic material for the detection tests: band-limited harmonic tones and note sequences.
namespace tarvix::test
{

// Sum of harmonics k = 1, 2, ... below maxHz with amplitude gains[k - 1] (1/k, a sawtooth, when
// gains is empty), normalised so the loudest sample is `peak`.
inline std::vector<float> makeHarmonicTone(double f0, double sampleRate, int numSamples, float peak = 0.5f,
                                           const std::vector<double>& gains = {}, double maxHz = 5000.0)
{
    std::vector<double> mix(static_cast<size_t>(numSamples), 0.0);
    const double twoPi = 6.283185307179586;
    for (int k = 1; k * f0 < maxHz && k * f0 < sampleRate / 2; ++k)
    {
        double gain = 1.0 / k;
        if (!gains.empty())
        {
            if (static_cast<size_t>(k) > gains.size())
                break;
            gain = gains[static_cast<size_t>(k - 1)];
        }
        if (gain == 0.0)
            continue;
        const double w = twoPi * k * f0 / sampleRate;
        const double phase = 0.37 * k; // fixed but not aligned, so the waveform has no extreme spikes
        for (int i = 0; i < numSamples; ++i)
            mix[static_cast<size_t>(i)] += gain * std::sin(w * i + phase);
    }
    double largest = 1.0e-12;
    for (double x : mix)
        largest = std::max(largest, std::abs(x));
    std::vector<float> out(static_cast<size_t>(numSamples));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(mix[i] * peak / largest);
    return out;
}

inline double midiToHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

inline void append(std::vector<float>& to, const std::vector<float>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace tarvix::test
