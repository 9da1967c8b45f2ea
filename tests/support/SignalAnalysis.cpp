/*
 * Measures rendered audio for tests. It generates sines and builds a Blackman-Harris windowed,
 * zero padded magnitude spectrum, which peakFrequencyHz and strongestComponentDb search. It also
 * evaluates a single-frequency windowed DFT for a tone's level, computes RMS and peak levels,
 * searches lags by normalised cross-correlation and checks finiteness. Levels are in dB relative
 * to amplitude 1, with a tiny floor added so silence gives about -400 dB instead of negative
 * infinity.
 */
#include "support/SignalAnalysis.h"

#include "dsp/RealFft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace tarvix::test
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// This is the four-term window, symmetric about (n - 1) / 2; it is near 0 at both ends and 1 at
// the centre.
double blackmanHarris(int i, int n)
{
    const double x = twoPi * i / (n - 1);
    return 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
}

int nextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

// Magnitude spectrum of the windowed signal, zero padded to at least 4x for finer peaks,
// scaled so that a full-scale sine gives 1 at its peak.
std::vector<double> magnitudeSpectrum(const float* x, int n, int& fftSize)
{
    // Padding to four times the length and rounding up gives finer bin spacing: 1000 samples give
    // an FFT of 4096.
    fftSize = nextPowerOfTwo(n * 4);
    RealFft fft(fftSize);
    double windowSum = 0.0;
    for (int i = 0; i < fftSize; ++i)
        fft.timeData()[i] = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const double w = blackmanHarris(i, n);
        windowSum += w;
        fft.timeData()[i] = static_cast<float>(x[i] * w);
    }
    fft.forward();
    std::vector<double> mags(static_cast<size_t>(fft.getNumBins()));
    for (int k = 0; k < fft.getNumBins(); ++k)
        mags[static_cast<size_t>(k)] = std::abs(fft.freqData()[k]) * 2.0 / windowSum;
    return mags;
}
} // namespace

std::vector<float> makeSine(double frequencyHz, double sampleRate, int numSamples, float amplitude,
                            double phase)
{
    std::vector<float> out(static_cast<size_t>(std::max(0, numSamples)));
    for (int i = 0; i < numSamples; ++i)
        out[static_cast<size_t>(i)] =
            static_cast<float>(amplitude * std::sin(phase + twoPi * frequencyHz * i / sampleRate));
    return out;
}

double peakFrequencyHz(const float* samples, int numSamples, double sampleRate, double minHz, double maxHz)
{
    int fftSize = 0;
    const auto mags = magnitudeSpectrum(samples, numSamples, fftSize);
    const double binHz = sampleRate / fftSize;
    if (maxHz <= 0)
        maxHz = sampleRate * 0.5;
    // Bin 0 (DC) is skipped, and hi stops one short of the last bin so that best - 1 and best + 1
    // both exist. At 48 kHz with an FFT of 4096, each bin is about 11.72 Hz.
    const int lo = std::max(1, static_cast<int>(minHz / binHz));
    const int hi = std::min(static_cast<int>(mags.size()) - 2, static_cast<int>(maxHz / binHz));
    int best = lo;
    for (int k = lo; k <= hi; ++k)
        if (mags[static_cast<size_t>(k)] > mags[static_cast<size_t>(best)])
            best = k;
    // A parabola is fitted through the log magnitudes of the peak bin and its neighbours, and its
    // vertex lies (a - c) / (2 * denom) bins from best. Equal neighbours give an offset of 0, and
    // a flat triple falls back to 0.
    const double a = std::log(mags[static_cast<size_t>(best - 1)] + 1e-30);
    const double b = std::log(mags[static_cast<size_t>(best)] + 1e-30);
    const double c = std::log(mags[static_cast<size_t>(best + 1)] + 1e-30);
    const double denom = a - 2 * b + c;
    const double offset = std::abs(denom) > 1e-12 ? 0.5 * (a - c) / denom : 0.0;
    return (best + offset) * binHz;
}

double toneLevelDb(const float* samples, int numSamples, double sampleRate, double frequencyHz)
{
    std::complex<double> acc{};
    double windowSum = 0.0;
    // The signal is correlated with a complex exponential at exactly this frequency, so the level
    // does not depend on where the bins fall.
    const double w0 = twoPi * frequencyHz / sampleRate;
    for (int i = 0; i < numSamples; ++i)
    {
        const double w = blackmanHarris(i, numSamples);
        windowSum += w;
        acc += samples[i] * w * std::polar(1.0, -w0 * i);
    }
    const double amplitude = std::abs(acc) * 2.0 / windowSum;
    return 20.0 * std::log10(amplitude + 1e-20);
}

double strongestComponentDb(const float* samples, int numSamples, double sampleRate, double minHz,
                            double maxHz, const std::vector<double>& exclude, double excludeHz)
{
    int fftSize = 0;
    const auto mags = magnitudeSpectrum(samples, numSamples, fftSize);
    const double binHz = sampleRate / fftSize;
    double best = 0.0;
    for (size_t k = 1; k + 1 < mags.size(); ++k)
    {
        const double f = static_cast<double>(k) * binHz;
        if (f < minHz || f > maxHz)
            continue;
        bool excluded = false;
        // Frequencies are compared at bin centres: exclude {1000} with excludeHz 20 ignores bins
        // from 980 Hz to 1020 Hz.
        for (double e : exclude)
            excluded = excluded || std::abs(f - e) <= excludeHz;
        if (!excluded)
            best = std::max(best, mags[k]);
    }
    // If no bin qualifies, best stays 0 and the result is about -400 dB.
    return 20.0 * std::log10(best + 1e-20);
}

double rmsDb(const float* samples, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    const double rms = numSamples > 0 ? std::sqrt(sum / numSamples) : 0.0;
    return 20.0 * std::log10(rms + 1e-20);
}

float peakAbs(const float* samples, int numSamples)
{
    float peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

int delayByCrossCorrelation(const float* reference, const float* delayed, int numSamples, int maxLag)
{
    int bestLag = 0;
    double bestScore = -1e300;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double dot = 0.0, energy = 0.0;
        // Only the overlapping part is summed, so larger lags use fewer samples.
        for (int i = 0; i + lag < numSamples; ++i)
        {
            dot += static_cast<double>(reference[i]) * delayed[i + lag];
            energy += static_cast<double>(delayed[i + lag]) * delayed[i + lag];
        }
        // The score is divided by the energy of the delayed window only. A silent window scores
        // -1e300 and is never chosen, and strict greater-than keeps the smallest lag on ties.
        const double score = energy > 0.0 ? dot / std::sqrt(energy) : -1e300;
        if (score > bestScore)
        {
            bestScore = score;
            bestLag = lag;
        }
    }
    return bestLag;
}

bool allFinite(const float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (!std::isfinite(samples[i]))
            return false;
    return true;
}

} // namespace tarvix::test
