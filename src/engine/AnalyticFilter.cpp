/*
 * Splits a real sample stream into an analytic complex pair by running twelve first-order complex
 * recursions per channel side by side and adding a scaled direct path. The constructor turns the
 * continuous-time residue/pole table into coefficients for the given rate once. process advances
 * one channel's twelve states per call. reset zeroes every channel's states and keeps the
 * coefficients. State is stored channel-major: channel j owns entries j*numSections to
 * j*numSections+11.
 */
#include "engine/AnalyticFilter.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{

namespace
{
// Continuous-time design (residue re, residue im, pole re, pole im), normalised so that the
// sample rate scale s = 20000 / fs maps it onto the audio band.
constexpr float design[AnalyticFilter::numSections][4] = {
    {-0.00022435209f, 0.0054349904f, -0.0049533597f, 0.009257988f},
    {0.010750056f, -0.017389068f, -0.01785949f, 0.027349373f},
    {-0.045679588f, 0.022916693f, -0.04137144f, 0.07447569f},
    {0.112825006f, 0.0027841367f, -0.088214844f, 0.17834967f},
    {-0.20806758f, -0.10462896f, -0.17922966f, 0.3960134f},
    {0.28717837f, 0.3361924f, -0.3382618f, 0.82922953f},
    {-0.2546753f, -0.6830339f, -0.5576887f, 1.6129854f},
    {0.048108183f, 0.95406157f, -0.7351577f, 2.799874f},
    {0.22786136f, -0.89127356f, -0.7190574f, 4.163962f},
    {-0.36541185f, 0.5250883f, -0.517871f, 5.2972484f},
    {0.28072906f, -0.1551312f, -0.28019747f, 5.995986f},
    {-0.09350618f, 0.0051224586f, -0.085275136f, 6.304849f},
};
constexpr float directWeight = 0.0005241144f;
} // namespace

AnalyticFilter::AnalyticFilter(float sampleRate, int channels, float gain) : numChannels(std::max(1, channels))
{
    // Rate scale with an upper clamp: 48000 Hz gives s ≈ 0.417 and 44100 Hz gives ≈ 0.454, while
    // 40000 Hz would give 0.5 but is held at 0.46.
    const float s = std::min(20000.0f / sampleRate, 0.46f);
    direct = gain * directWeight * s;
    for (int k = 0; k < numSections; ++k)
    {
        residueRe[k] = s * gain * design[k][0];
        residueIm[k] = s * gain * design[k][1];
        // Maps each continuous pole to a discrete one with magnitude exp(s * pole re) and angle s
        // * pole im; every pole re in the table is negative, so each magnitude is below 1 and the
        // section decays.
        const std::complex<float> pole = std::polar(std::exp(s * design[k][2]), s * design[k][3]);
        poleRe[k] = pole.real();
        poleIm[k] = pole.imag();
    }
    stateRe.assign(static_cast<size_t>(numChannels * numSections), 0.0f);
    stateIm.assign(static_cast<size_t>(numChannels * numSections), 0.0f);
}

std::complex<float> AnalyticFilter::process(float x, int channel) noexcept
{
    float* sr = stateRe.data() + channel * numSections;
    float* si = stateIm.data() + channel * numSections;
    float sumRe = 0.0f, sumIm = 0.0f;
    for (int k = 0; k < numSections; ++k)
    {
        // Complex update state = pole * state + residue * x, written out in real and imaginary
        // parts. The caller must pass a channel in 0..numChannels-1, because the state pointers
        // are offset from it directly.
        const float re = poleRe[k] * sr[k] - poleIm[k] * si[k] + residueRe[k] * x;
        const float im = poleRe[k] * si[k] + poleIm[k] * sr[k] + residueIm[k] * x;
        sr[k] = re;
        si[k] = im;
        sumRe += re;
        sumIm += im;
    }
    return {direct * x + sumRe, sumIm};
}

void AnalyticFilter::reset() noexcept
{
    std::fill(stateRe.begin(), stateRe.end(), 0.0f);
    std::fill(stateIm.begin(), stateIm.end(), 0.0f);
}

} // namespace tarvix
