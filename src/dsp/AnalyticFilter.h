#pragma once

#include <complex>
#include <vector>

namespace tarvix
{

// Turns a real signal into its analytic pair (real, 90-degree shifted imaginary) with 12 complex
// one-pole sections in parallel plus a direct path. The sections come from a continuous-time
// residue/pole design scaled to the sample rate.
//
// The 12 sections of one channel are independent within a sample, so they run as three 4-lane
// SIMD vectors (SSE2 on x86-64, a plain loop elsewhere). Each section keeps the single-precision
// recursion state = pole * state + residue * x exactly; only the order in which the 12 updated
// states are summed differs from a plain loop.
class AnalyticFilter
{
public:
    static constexpr int numSections = 12;

    AnalyticFilter(float sampleRate, int numChannels, float passbandGain);

    // One sample of one channel: returns (real, imaginary) of the analytic signal.
    std::complex<float> process(float x, int channel) noexcept;

    // The block form used by the shifter: runs n samples of one channel through the filter and
    // mixes the analytic pair with the oscillator, out[i] = re * cosPhi[i] - im * sinPhi[i].
    // `in` and `out` may be the same array.
    void processShifted(const float* in, const float* cosPhi, const float* sinPhi, float* out, int n,
                        int channel) noexcept;

    // Coefficients of one second-order section in transposed direct form II (a0 = 1).
    struct PreFilterCoefficients
    {
        float b0, b1, b2, a1, a2;
    };

    // As above, with each input sample first run through two cascaded second-order sections
    // sharing one set of coefficients (the shifter's anti-fold high-pass; 4 states per channel in
    // preFilterStates). Coefficients are either fixed for the run or given per sample. Running the
    // pre-filter inside the same loop lets its long recursion overlap with the sections' work.
    void processShifted(const float* in, const float* cosPhi, const float* sinPhi, float* out, int n,
                        int channel, float* preFilterStates, const PreFilterCoefficients& coefficients,
                        const PreFilterCoefficients* perSampleCoefficients) noexcept;

    void reset() noexcept;

    int getNumChannels() const noexcept { return numChannels; }

private:
    template <typename PreFilter>
    void runShifted(const float* in, const float* cosPhi, const float* sinPhi, float* out, int n, int channel,
                    PreFilter& pre) noexcept;

    int numChannels;
    float direct = 0.0f;
    // Structure-of-arrays so the 12 independent sections of one channel load as SIMD vectors.
    alignas(16) float residueRe[numSections];
    alignas(16) float residueIm[numSections];
    alignas(16) float poleRe[numSections];
    alignas(16) float poleIm[numSections];
    std::vector<float> stateRe, stateIm; // numChannels * numSections each
};

} // namespace tarvix
