// States saved by earlier builds must keep restoring to exactly the same bytes: the fixtures
// were written by the code before the settings moved into their table, and digests.txt holds
// what that code wrote after restoring each block of the fuzz corpus and of the fuzz replay's
// mutation stream.
#include "support/StateBytes.h"
#include "support/StateInvariants.h"
#include "support/StateMutations.h"

#include <gtest/gtest.h>

#include <map>

using tarvix::test::digestOf;
using tarvix::test::restore;
using tarvix::test::stateOf;

namespace
{
juce::File fixtureDir()
{
    return juce::File(TARVIX_SOURCE_DIR).getChildFile("tests/engine/fixtures/state");
}

std::map<juce::String, juce::String> recordedDigests()
{
    std::map<juce::String, juce::String> digests;
    juce::StringArray lines;
    lines.addLines(fixtureDir().getChildFile("digests.txt").loadFileAsString());
    for (const auto& line : lines)
        if (line.containsChar(' '))
            digests[line.upToFirstOccurrenceOf(" ", false, false)] = line.fromLastOccurrenceOf(" ", false, false);
    return digests;
}
} // namespace

TEST(StateFixtures, SavedStatesRestoreToTheSameBytes)
{
    const auto files = fixtureDir().findChildFiles(juce::File::findFiles, false, "*.state");
    ASSERT_GE(files.size(), 4) << fixtureDir().getFullPathName();
    for (const auto& file : files)
    {
        juce::MemoryBlock saved;
        ASSERT_TRUE(file.loadFileAsData(saved));
        TarvixAudioProcessor proc;
        restore(proc, saved);
        EXPECT_TRUE(stateOf(proc) == saved) << file.getFileName() << " comes back different";
    }
}

TEST(StateFixtures, DefaultsAreWhatTheTableSays)
{
    TarvixAudioProcessor proc;
    const auto values = proc.getSavedSettings().current();
    for (const auto& setting : proc.getSavedSettings().settings())
        EXPECT_EQ(setting.get(values), setting.defaultValue) << setting.key;

    juce::MemoryBlock saved;
    ASSERT_TRUE(fixtureDir().getChildFile("defaults.state").loadFileAsData(saved));
    EXPECT_TRUE(stateOf(proc) == saved) << "a fresh processor saves what the earlier build saved";
}

TEST(StateFixtures, CorpusRestoresAsBefore)
{
    const auto digests = recordedDigests();
    auto files = juce::File(TARVIX_SOURCE_DIR)
                     .getChildFile("tests/fuzz/corpus/state")
                     .findChildFiles(juce::File::findFiles, false);
    int compared = 0;
    for (const auto& file : files)
    {
        const auto found = digests.find("corpus/" + file.getFileName());
        if (found == digests.end())
            continue; // added after the digests were recorded
        juce::MemoryBlock block;
        ASSERT_TRUE(file.loadFileAsData(block));
        TarvixAudioProcessor proc;
        restore(proc, block);
        EXPECT_EQ(digestOf(stateOf(proc)), found->second) << file.getFileName();
        ++compared;
    }
    EXPECT_GE(compared, 11);
}

TEST(StateFixtures, MutatedBlocksRestoreAsBefore)
{
    // The same stream of damaged blocks as the fuzz replay, restored one after the other into one
    // processor; everything it saved on the way must match what the earlier build saved.
    // Recorded again when restores began setting the shift after the restored knob mapping: a
    // damaged block that changes the mapping now keeps its shift instead of having it cut to the
    // mapping held before, which is the only difference from the earlier digest.
    TarvixAudioProcessor source;
    source.getKeyModel().setCustomKnobMode(true);
    source.getKeyModel().setTargetMidi(65, true, false);
    const auto valid = stateOf(source);
    TarvixAudioProcessor proc;
    juce::MemoryBlock everything;
    tarvix::test::forEachMutatedState(valid, 1500,
                                      [&](const juce::MemoryBlock& block, int)
                                      {
                                          restore(proc, block);
                                          const auto saved = stateOf(proc);
                                          everything.append(saved.getData(), saved.getSize());
                                          return true;
                                      });
    EXPECT_EQ(digestOf(everything), recordedDigests()["mutations"]);
}
