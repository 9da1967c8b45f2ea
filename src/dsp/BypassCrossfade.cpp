/*
 * Drives the bypass mix with a one-pole glide towards 1 (fully dry) or 0 (fully wet), turned each
 * sample into sine and cosine gains so the powers of dry and processed always sum to one.
 * advanceFullyBypassed runs the same glide without touching audio, so the mix stays in step while
 * the engines are skipped.
 */
#include "dsp/BypassCrossfade.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{
namespace
{
constexpr float halfPi = 1.5707964f;
constexpr double timeConstantSeconds = 0.045;
} // namespace

void BypassCrossfade::prepare(double sampleRate) noexcept
{
    // This is the per-sample glide factor. At 48 kHz, 1 / (48000 * 0.045) = 1/2160, so coeff ≈
    // 0.000463. The max keeps a zero sample rate from dividing by zero.
    coeff = static_cast<float>(1.0 - std::exp(-1.0 / (std::max(sampleRate, 1.0) * timeConstantSeconds)));
    mix = 0.0f;
}

void BypassCrossfade::advanceFullyBypassed(int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        mix += (1.0f - mix) * coeff;
}

void BypassCrossfade::process(juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, int numChannels,
                              bool bypassed) noexcept
{
    const float target = bypassed ? 1.0f : 0.0f;
    // Not bypassed and no crossfade left: every step below would leave the mix at 0 and the
    // output untouched.
    if (target == 0.0f && mix == 0.0f)
        return;

    const int n = wet.getNumSamples();
    const int m = std::min({numChannels, wet.getNumChannels(), dry.getNumChannels()});
    float* const* out = wet.getArrayOfWritePointers();
    const float* const* in = dry.getArrayOfReadPointers();
    for (int i = 0; i < n; ++i)
    {
        mix += (target - mix) * coeff;
        // Snapping lets the glide land exactly on 0 or 1 instead of only approaching them. Landing
        // on 0 is what lets the early return above skip later blocks.
        if (mix < 0.00001f)
            mix = 0.0f;
        else if (mix > 0.99999f)
            mix = 1.0f;
        if (mix == 0.0f)
            continue;
        const float a = mix * halfPi;
        const float dryGain = std::sin(a);
        const float wetGain = std::cos(a);
        for (int ch = 0; ch < m; ++ch)
            out[ch][i] = dryGain * in[ch][i] + wetGain * out[ch][i];
    }
}

} // namespace tarvix
