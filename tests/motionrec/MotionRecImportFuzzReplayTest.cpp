// Replays the committed fuzz corpus for the .more importer and adds random and mutated files
// from a fixed seed: an import never crashes, never applies part of a file, and never takes more
// memory than its fixed timelines.
#include "motionrec/MotionRecTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace tarvix;
using test::MoreFileBuilder;

namespace
{
// Builds a well-formed file with a custom loop of steps / 24 beats; each step holds lane + step,
// which is always a finite value.
std::vector<uint8_t> validFile(int version, int lanes, int steps)
{
    MoreFileBuilder f;
    f.header(version, lanes, steps, steps / 24.0, 1, 4, 2.5);
    for (int lane = 0; lane < lanes; ++lane)
        for (int s = 0; s < steps; ++s)
            f.f32(static_cast<float>(lane + s));
    return f.bytes;
}

class ImportReplay : public ::testing::Test
{
protected:
    // Every case starts from the same distinctive state, so a refused file can be checked for
    // leaving the engine unchanged.
    void SetUp() override { test::seedDistinctiveState(*engine); }

    void check(const std::vector<uint8_t>& bytes, const std::string& name)
    {
        bool accepted = false;
        // The checker imports the bytes under the allocation counter and reports whether they were
        // accepted; it returns a non-empty message for any fault it finds.
        const auto fault =
            test::importAndCheck<test::AllocationCounter>(*engine, bytes.data(), bytes.size(), &accepted);
        ASSERT_TRUE(fault.empty()) << name << ": " << fault;
        // Counts the outcome, so the tests can require both acceptances and refusals.
        ++(accepted ? acceptedCount : refusedCount);
        // Keep later cases meaningful: an accepted file would make "unchanged" trivially the import.
        if (accepted)
            test::seedDistinctiveState(*engine);
    }

    std::unique_ptr<MotionRecEngine> engine = std::make_unique<MotionRecEngine>();
    int acceptedCount = 0;
    int refusedCount = 0;
};
} // namespace

TEST_F(ImportReplay, CommittedCorpus)
{
    // The corpus lives in the source tree, found through the TARVIX_SOURCE_DIR define.
    const auto dir = juce::File(TARVIX_SOURCE_DIR).getChildFile("tests/fuzz/corpus/motionrec");
    const auto files = dir.findChildFiles(juce::File::findFiles, false);
    ASSERT_GE(files.size(), 5) << "corpus missing in " << dir.getFullPathName();
    for (const auto& file : files)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE(file.loadFileAsData(data));
        const auto* p = static_cast<const uint8_t*>(data.getData());
        check(std::vector<uint8_t>(p, p + data.getSize()), file.getFileName().toStdString());
    }
    // Both outcomes must appear, so the corpus holds good files as well as bad ones.
    EXPECT_GT(acceptedCount, 0);
    EXPECT_GT(refusedCount, 0);
}

TEST_F(ImportReplay, RandomAndMutatedFiles)
{
    std::mt19937 random(20261214);
    // Returns a value below n; for n = 0 it returns 0 instead of taking a remainder by zero.
    const auto below = [&random](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(random() % n); };
    // The seeds cover full version 2 files of two lengths, a version 1 file with four lanes, and a
    // three-lane file of a single step.
    const std::vector<std::vector<uint8_t>> seeds{validFile(2, 9, 96), validFile(1, 4, 96),
                                                  validFile(2, 3, 1), validFile(2, 9, 384)};

    for (int round = 0; round < 800; ++round)
    {
        std::vector<uint8_t> bytes;
        // Rounds cycle through pure noise and then two mutation rounds, so a third of the 800
        // rounds are noise.
        const int kind = round % 3;
        if (kind == 0)
        {
            // Pure noise, sometimes behind a correct magic so the header checks get exercised.
            bytes.resize(below(200));
            for (auto& b : bytes)
                b = static_cast<uint8_t>(random());
            if (round % 2 == 0)
                bytes.insert(bytes.begin(), {'T', 'V', 'X', 'M', 'O', 'R', 'E', '1'});
        }
        else
        {
            bytes = seeds[below(seeds.size())];
            // One to four edits. The loop stops early if a truncation empties the file.
            const int edits = 1 + static_cast<int>(below(4));
            for (int e = 0; e < edits && !bytes.empty(); ++e)
            {
                switch (below(4))
                {
                case 0: // flip a bit, mostly in the header
                    // On odd rounds the flipped byte is drawn from the first 45 bytes, the header;
                    // on even rounds it can fall anywhere.
                    bytes[below(std::min<size_t>(bytes.size(), round % 2 ? 45 : bytes.size()))] ^=
                        static_cast<uint8_t>(1u << below(8));
                    break;
                case 1: // truncate
                    bytes.resize(below(bytes.size()));
                    break;
                case 2: // overwrite a header word with an extreme value
                {
                    // Picks one of the offsets 8, 12, 16 or 20: the four 32-bit header words that
                    // follow the magic.
                    const size_t at = 8 + 4 * below(4);
                    const int32_t extremes[] = {0, -1, 1, 2, 9, 10, 24, 24576, 24577, INT32_MIN, INT32_MAX};
                    const int32_t v = extremes[below(std::size(extremes))];
                    // A file truncated below that word keeps its bytes unchanged.
                    if (at + 4 <= bytes.size())
                        std::memcpy(bytes.data() + at, &v, 4);
                    break;
                }
                default: // append junk
                    for (size_t i = below(64); i > 0; --i)
                        bytes.push_back(static_cast<uint8_t>(random()));
                    break;
                }
            }
        }
        check(bytes, "round " + std::to_string(round));
        // A failed ASSERT only leaves check, so the loop has to stop here by itself.
        if (HasFatalFailure())
            return;
    }
    std::cout << "[ replay ] accepted " << acceptedCount << ", refused " << refusedCount << "\n";
    // More than 30 of each shows that the mutations neither break every file nor leave them all
    // valid.
    EXPECT_GT(acceptedCount, 30);
    EXPECT_GT(refusedCount, 30);
}
