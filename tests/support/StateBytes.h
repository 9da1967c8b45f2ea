#pragma once

#include "engine/TarvixAudioProcessor.h"

// A processor's saved state as bytes, restoring it, and the 64-bit FNV-1a digest the committed
// digest files (the state fixtures' digests.txt, tests/identity/reference.txt) hold.
namespace tarvix::test
{

inline juce::MemoryBlock stateOf(TarvixAudioProcessor& proc)
{
    juce::MemoryBlock block;
    proc.getStateInformation(block);
    return block;
}

inline void restore(TarvixAudioProcessor& proc, const juce::MemoryBlock& block)
{
    proc.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

struct Fnv1a
{
    juce::uint64 hash = 14695981039346656037ull;

    void add(const void* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
        {
            hash ^= static_cast<const juce::uint8*>(data)[i];
            hash *= 1099511628211ull;
        }
    }
    void add(const juce::MemoryBlock& block) { add(block.getData(), block.getSize()); }
    juce::String hex() const { return juce::String::toHexString(static_cast<juce::int64>(hash)).paddedLeft('0', 16); }
};

inline juce::String digestOf(const juce::MemoryBlock& block)
{
    Fnv1a digest;
    digest.add(block);
    return digest.hex();
}

} // namespace tarvix::test
