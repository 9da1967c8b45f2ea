#pragma once

#include <complex>
#include <vector>

namespace tarvix
{

// Turns a real signal into its analytic pair (real, 90-degree shifted imaginary) with 12 complex
// one-pole sections in parallel plus a direct path. The sections come from a continuous-time
// residue/pole design scaled to the sample rate.
class AnalyticFilter
{
public:
    static constexpr int numSections = 12;

    AnalyticFilter(float sampleRate, int numChannels, float passbandGain);

    std::complex<float> process(float x, int channel) noexcept;
    void reset() noexcept;

    int getNumChannels() const noexcept { return numChannels; }

private:
    int numChannels;
    float direct = 0.0f;
    // Structure-of-arrays so the 12 independent sections of one channel vectorise.
    float residueRe[numSections], residueIm[numSections];
    float poleRe[numSections], poleIm[numSections];
    std::vector<float> stateRe, stateIm; // numChannels * numSections each
};

} // namespace tarvix
