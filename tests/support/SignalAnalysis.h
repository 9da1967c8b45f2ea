#pragma once

#include <vector>

// Measurements made on rendered audio. DSP tests state a musical fact and check it with these,
// never against numbers copied from the implementation.
namespace tarvix::test
{

std::vector<float> makeSine(double frequencyHz, double sampleRate, int numSamples, float amplitude = 0.5f,
                            double phase = 0.0);

// Frequency of the strongest spectral peak (Blackman-Harris window, parabolic interpolation on
// the log magnitude), searched between minHz and maxHz.
double peakFrequencyHz(const float* samples, int numSamples, double sampleRate, double minHz = 1.0,
                       double maxHz = -1.0);

// Amplitude of a sinusoid at frequencyHz, in dB relative to a full-scale sine (0 dB = amplitude 1).
// Uses a Blackman-Harris windowed DFT evaluated at that exact frequency.
double toneLevelDb(const float* samples, int numSamples, double sampleRate, double frequencyHz);

// Strongest component between minHz and maxHz excluding +-excludeHz around each frequency in
// `exclude`, in dB relative to a full-scale sine.
double strongestComponentDb(const float* samples, int numSamples, double sampleRate, double minHz,
                            double maxHz, const std::vector<double>& exclude, double excludeHz);

double rmsDb(const float* samples, int numSamples);
float peakAbs(const float* samples, int numSamples);

// Lag (in samples, 0..maxLag) at which `delayed` best matches `reference` (normalised
// cross-correlation).
int delayByCrossCorrelation(const float* reference, const float* delayed, int numSamples, int maxLag);

bool allFinite(const float* samples, int numSamples);

} // namespace tarvix::test
