// Replays the state fuzzer's corpus and a fixed-seed stream of mutated blocks through
// setStateInformation, with the fuzzer's checks, in the normal test run.
#include "support/StateInvariants.h"
#include "support/StateMutations.h"

#include <gtest/gtest.h>


namespace
{
// Restores the block into proc and fails with the label and the first setting found out of range.
// Callers reuse one processor, so each restore starts from what the previous block left.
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
    // One processor takes every file in turn, so leftovers from one restore meet the next file.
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
    // The mutations start from a non-default state: custom knob mode with target note 65.
    source.getKeyModel().setCustomKnobMode(true);
    source.getKeyModel().setTargetMidi(65, true, false);
    juce::MemoryBlock valid;
    source.getStateInformation(valid);

    TarvixAudioProcessor proc;
    tarvix::test::forEachMutatedState(valid, 1500,
                                      [&](const juce::MemoryBlock& block, int iteration)
                                      {
                                          expectSane(proc, block, "iteration " + juce::String(iteration));
                                          // Reports whether any check has failed so far, returning
                                          // false once one has.
                                          return !HasFailure();
                                      });
}
