#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace tarvix
{

// The switch between the two signal engines: the running engine fades out over 55 ms along a
// smoothstep curve, the swap happens at the silent point, and the new engine fades in over 65 ms.
// Its state is atomic because a state restore on the message thread may put it back to rest.
class EngineCrossfader
{
public:
    enum class State
    {
        Idle,
        FadingOut,
        FadingIn
    };

    void prepare(double sampleRate) noexcept;
    // At rest, full gain (no fade pending).
    void reset() noexcept;

    // Applies the fade to a block the active engine produced. switchWanted: the requested engine
    // is not the active one. Returns true when the block reached the silent point: the rest of
    // the block is silenced, the owner swaps the engines now and the next block fades in.
    bool process(juce::AudioBuffer<float>& block, bool switchWanted) noexcept;

    State getState() const noexcept { return state.load(std::memory_order_relaxed); }
    float getGain() const noexcept { return gain.load(std::memory_order_relaxed); }

private:
    std::atomic<float> gain{1.0f};
    std::atomic<State> state{State::Idle};
    // Until prepared: the steps at 44.1 kHz.
    float outStep = static_cast<float>(1.0 / (44100.0 * 0.055));
    float inStep = static_cast<float>(1.0 / (44100.0 * 0.065));
};

} // namespace tarvix
