// Key estimation speed for mixes and loops. The confidence preview runs analyseRecentAudio on the
// message thread up to every 0.28 s while the Detect button is held, on up to two minutes of
// audio, so the chroma route has to stay far faster than real time (target: 1000x, that is
// 120 s analysed in under 120 ms).
#include "detect/KeyEstimator.h"
#include "detect/PitchEstimator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <complex>
#include <vector>

namespace
{
// A I-vi-IV-V loop in G major, two chords a second: harmonic tones over a bass line, with a
// little noise.
std::vector<float> chordLoop(double seconds, double rate)
{
    const int chords[4][4] = {{43, 67, 71, 74}, {40, 64, 67, 71}, {36, 60, 64, 67}, {38, 62, 66, 69}};
    const auto chordLength = static_cast<int>(0.5 * rate);
    const int total = static_cast<int>(seconds * rate);
    std::vector<float> out;
    out.reserve(static_cast<size_t>(total) + 512);
    std::vector<float> block(512);
    std::vector<std::complex<double>> phasors, steps;
    std::vector<double> gains;
    unsigned noise = 12345u;
    double envelope = 1.0;
    const double decay = std::exp(-1.5 / rate);

    for (int done = 0; done < total; done += static_cast<int>(block.size()))
    {
        for (size_t i = 0; i < block.size(); ++i)
        {
            const int n = done + static_cast<int>(i);
            if (n % chordLength == 0)
            {
                phasors.clear();
                steps.clear();
                gains.clear();
                for (int note : chords[(n / chordLength) % 4])
                {
                    const double f0 = 440.0 * std::pow(2.0, (note - 69) / 12.0);
                    for (int k = 1; k <= 8 && f0 * k < 0.45 * rate; ++k)
                    {
                        phasors.push_back(std::polar(1.0, 0.3 * k));
                        steps.push_back(std::polar(1.0, 6.283185307179586 * f0 * k / rate));
                        gains.push_back(0.05 / k);
                    }
                }
                envelope = 1.0;
            }
            double x = 0.0;
            for (size_t p = 0; p < phasors.size(); ++p)
            {
                x += gains[p] * phasors[p].imag();
                phasors[p] *= steps[p];
            }
            envelope *= decay;
            noise = noise * 1664525u + 1013904223u;
            block[i] =
                static_cast<float>(envelope * x + 0.002 * (static_cast<int>(noise >> 9) / 8388608.0 - 0.5));
        }
        out.insert(out.end(), block.begin(), block.end());
    }
    out.resize(static_cast<size_t>(total));
    return out;
}

// Arguments: seconds, material (0 "Auto", 2 "Mix / loop"), Key from Bass (0/1), band (0 "Full",
// 2 "Octaves 3 & 4", which adds the single-note estimator).
void BM_AnalyseMixOrLoop(benchmark::State& state)
{
    const double rate = 48000.0;
    const auto seconds = static_cast<double>(state.range(0));
    const auto material = static_cast<int>(state.range(1));
    const bool keyFromBass = state.range(2) != 0;
    const auto band = static_cast<int>(state.range(3));

    // The analysis the detector runs on its copy of the captured audio for these materials. The
    // capture opens on a quarter second of silence, as when Detect is pressed before playback,
    // so the opening of the music is looked at too.
    auto audio = chordLoop(seconds, rate);
    std::fill(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(0.25 * rate), 0.0f);
    tarvix::KeyEstimator estimator;
    tarvix::PitchEstimator pitch;
    pitch.setSampleRate(rate);

    int validResults = 0;
    for (auto _ : state)
    {
        const auto result = estimator.analyseMixOrLoop(audio.data(), static_cast<int>(audio.size()), rate,
                                                       keyFromBass, material, band, pitch);
        validResults += result.valid ? 1 : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["valid"] = validResults > 0 ? 1.0 : 0.0;
    // Real-time factor: seconds of audio analysed per second of computing.
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_AnalyseMixOrLoop)
    ->ArgNames({"seconds", "material", "keyFromBass", "band"})
    ->ArgsProduct({{30, 120}, {0, 2}, {0, 1}, {0, 2}})
    ->Unit(benchmark::kMillisecond);
