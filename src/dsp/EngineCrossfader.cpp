/*
 * Fades the active engine's output through three states: a linear gain ramp, shaped by smoothstep,
 * fades out; the silent point is reported so the owner can swap engines; then the new engine fades
 * in. Gain and state are loaded at block start and stored at block end, all with relaxed ordering.
 */
#include "dsp/EngineCrossfader.h"

#include <algorithm>

namespace tarvix
{
namespace
{
constexpr double fadeOutSeconds = 0.055;
constexpr double fadeInSeconds = 0.065;
} // namespace

void EngineCrossfader::prepare(double sampleRate) noexcept
{
    // These are per-sample steps of the linear ramp. At 48 kHz the fade-out step is 1/2640 ≈
    // 0.000379, so it takes 2640 samples from 1 to 0. The max keeps each step at most 1 for very
    // low rates.
    outStep = static_cast<float>(1.0 / std::max(sampleRate * fadeOutSeconds, 1.0));
    inStep = static_cast<float>(1.0 / std::max(sampleRate * fadeInSeconds, 1.0));
    reset();
}

void EngineCrossfader::reset() noexcept
{
    gain.store(1.0f, std::memory_order_relaxed);
    state.store(State::Idle, std::memory_order_relaxed);
}

bool EngineCrossfader::process(juce::AudioBuffer<float>& block, bool switchWanted) noexcept
{
    const int n = block.getNumSamples();
    const int nc = block.getNumChannels();
    auto s = state.load(std::memory_order_relaxed);
    // A switch request takes over an idle or fading-in engine, which fades out from whatever gain
    // it had reached.
    if (s != State::FadingOut && switchWanted)
        s = State::FadingOut;

    float g = gain.load(std::memory_order_relaxed);
    float* const* channels = block.getArrayOfWritePointers();
    // Idle at full gain changes nothing sample by sample; skip straight to the end-of-block check.
    const int fadeSamples = (s == State::Idle && g >= 1.0f) ? 0 : n;
    for (int i = 0; i < fadeSamples; ++i)
    {
        if (s == State::FadingOut)
        {
            g = std::max(g - outStep, 0.0f);
            if (g <= 0.00001f)
            {
                // Silent point: silence the rest of the block; the new engine fades in from the
                // next block.
                for (int ch = 0; ch < nc; ++ch)
                    juce::FloatVectorOperations::clear(channels[ch] + i, n - i);
                gain.store(0.0f, std::memory_order_relaxed);
                state.store(State::FadingIn, std::memory_order_relaxed);
                return true;
            }
        }
        else if (s == State::FadingIn)
        {
            g = std::min(g + inStep, 1.0f);
            if (g >= 0.99999f)
            {
                g = 1.0f;
                s = State::Idle;
            }
        }

        const float clamped = std::clamp(g, 0.0f, 1.0f);
        // Smoothstep 3g² − 2g³ has zero slope at both ends: g = 0.5 gives 0.5 and g = 0.25 gives
        // 0.15625. Values above 0.9999 skip the multiply.
        const float smooth = (3.0f - 2.0f * clamped) * clamped * clamped;
        if (smooth < 0.9999f)
            for (int ch = 0; ch < nc; ++ch)
                channels[ch][i] *= smooth;
    }

    if (s == State::Idle && switchWanted)
        s = State::FadingOut;
    gain.store(g, std::memory_order_relaxed);
    state.store(s, std::memory_order_relaxed);
    return false;
}

} // namespace tarvix
