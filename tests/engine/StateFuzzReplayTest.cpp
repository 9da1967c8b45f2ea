// Replays the state fuzzer's corpus and a fixed-seed stream of mutated blocks through
// setStateInformation, with the fuzzer's checks, in the normal test run.
#include "support/StateInvariants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>

namespace
{
void expectSane(TarvixAudioProcessor& proc, const juce::MemoryBlock& block, const juce::String& what)
{
    proc.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    const auto bad = tarvix::test::firstSettingOutOfRange(proc);
    EXPECT_TRUE(bad.empty()) << what << ": " << bad;
}
} // namespace

TEST(StateFuzzReplay, CommittedCorpus)
{
    const juce::File corpus = juce::File(TARVIX_SOURCE_DIR).getChildFile("tests/fuzz/corpus/state");
    const auto files = corpus.findChildFiles(juce::File::findFiles, false);
    EXPECT_FALSE(files.isEmpty()) << corpus.getFullPathName();
    TarvixAudioProcessor proc;
    for (const auto& file : files)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE(file.loadFileAsData(block));
        expectSane(proc, block, file.getFileName());
    }
}

TEST(StateFuzzReplay, MutatedBlocks)
{
    TarvixAudioProcessor source;
    source.setCustomKnobMode(true);
    source.setTargetMidi(65, true, false);
    juce::MemoryBlock valid;
    source.getStateInformation(valid);

    // Attribute values a damaged or hand-edited file may carry.
    const char* oddValues[] = {"nan", "inf", "-inf", "1e39",   "-1e39", "99999999999", "-2147483649",
                               "",    "x",   "0x7f", "1.#INF", "-0",    "3.4e38"};

    std::mt19937 rng(20261214);
    TarvixAudioProcessor proc;
    for (int iteration = 0; iteration < 1500; ++iteration)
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
            ASSERT_NE(xml, nullptr);
            const int attribute = static_cast<int>(rng() % static_cast<unsigned>(xml->getNumAttributes()));
            xml->setAttribute(xml->getAttributeName(attribute), oddValues[rng() % std::size(oddValues)]);
            juce::AudioProcessor::copyXmlToBinary(*xml, block);
            break;
        }
        }
        expectSane(proc, block, "iteration " + juce::String(iteration));
        if (HasFailure())
            break;
    }
}
