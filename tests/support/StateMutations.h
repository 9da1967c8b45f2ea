#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <iterator>
#include <random>

namespace tarvix::test
{

// A fixed-seed stream of damaged copies of a valid state block: flipped bytes (header
// included), truncations, rewritten length fields and attribute values a damaged or hand-edited
// file may carry. Calls visit(block, iteration) for each.
template <typename Visit>
void forEachMutatedState(const juce::MemoryBlock& valid, int count, Visit visit)
{
    const char* oddValues[] = {"nan", "inf", "-inf", "1e39",   "-1e39", "99999999999", "-2147483649",
                               "",    "x",   "0x7f", "1.#INF", "-0",    "3.4e38"};

    std::mt19937 rng(20261214);
    for (int iteration = 0; iteration < count; ++iteration)
    {
        juce::MemoryBlock block = valid;
        auto* bytes = static_cast<juce::uint8*>(block.getData());
        const auto size = block.getSize();
        switch (rng() % 4)
        {
        case 0: // flip a few bytes anywhere, header included
            for (int k = 0; k < 1 + static_cast<int>(rng() % 4); ++k)
                bytes[rng() % size] ^= static_cast<juce::uint8>(1u << (rng() % 8));
            break;
        case 1: // truncate
            block.setSize(rng() % size);
            break;
        case 2: // rewrite the length field
        {
            const juce::uint32 length = rng() % 3 == 0 ? static_cast<juce::uint32>(rng())
                                                       : static_cast<juce::uint32>(rng() % (size + 64));
            std::memcpy(bytes + 4, &length, 4);
            break;
        }
        default: // replace one attribute value with an odd number
        {
            auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(size));
            if (xml == nullptr)
                break;
            const int attribute = static_cast<int>(rng() % static_cast<unsigned>(xml->getNumAttributes()));
            xml->setAttribute(xml->getAttributeName(attribute), oddValues[rng() % std::size(oddValues)]);
            juce::AudioProcessor::copyXmlToBinary(*xml, block);
            break;
        }
        }
        if (!visit(block, iteration))
            return;
    }
}

} // namespace tarvix::test
