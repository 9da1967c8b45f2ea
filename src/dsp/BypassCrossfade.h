#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvix
{

// Bypass as an equal-power crossfade from the processed signal to the (latency-compensated) dry
// signal and back, following a one-pole glide with a 45 ms time constant, so switching bypass
// never clicks.
class BypassCrossfade
{
public:
    void prepare(double sampleRate) noexcept;
    void reset() noexcept { mix = 0.0f; }

    // Mixes dry into wet for the block, gliding towards fully dry while bypassed and back to
    // fully wet otherwise. The first numChannels channels of both blocks take part.
    void process(juce::AudioBuffer<float>& wet, const juce::AudioBuffer<float>& dry, int numChannels,
                 bool bypassed) noexcept;
    // For blocks that are passed on dry without running the engines: the glide goes on.
    void advanceFullyBypassed(int numSamples) noexcept;

    // So close to dry that the processed signal is inaudible: the engines need not run.
    bool isFullyBypassed() const noexcept { return mix >= 0.9995f; }
    float getMix() const noexcept { return mix; }

private:
    float mix = 0.0f;
    float coeff = 0.001f;
};

} // namespace tarvix
