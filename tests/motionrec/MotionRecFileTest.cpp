// The .more file: exact layout written, versions 1 and 2 read, fills, and all-or-nothing import.
#include "motionrec/MotionRecTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

using namespace tarvix;
using test::MoreFileBuilder;
using test::MotionRecEngineState;

namespace
{
// Gives each test a fresh engine and one temporary .more file that both helpers below write and
// read, so every export and import goes through a real file on disk.
class MotionRecFileTest : public ::testing::Test
{
protected:
    std::unique_ptr<MotionRecEngine> engine = std::make_unique<MotionRecEngine>();
    // The file is removed when the fixture is destroyed, so tests do not see each other's bytes.
    juce::TemporaryFile temp{".more"};

    // Exports to the temporary file and loads it back whole. Failure is only an EXPECT, so on a
    // failed export the caller goes on with whatever the file holds.
    juce::MemoryBlock exportBytes(MotionRecEngine& e)
    {
        EXPECT_TRUE(e.exportMotionRec(temp.getFile()));
        juce::MemoryBlock bytes;
        temp.getFile().loadFileAsData(bytes);
        return bytes;
    }

    // Overwrites the temporary file with the builder's bytes, then returns the engine's own import
    // result, so tests can assert acceptance or refusal.
    bool importFile(MotionRecEngine& e, const MoreFileBuilder& file)
    {
        EXPECT_TRUE(temp.getFile().replaceWithData(file.bytes.data(), file.bytes.size()));
        return e.importMotionRec(temp.getFile());
    }
};

// Decodes a little-endian 32-bit field at a byte offset into the exported file.
int32_t int32At(const juce::MemoryBlock& b, size_t offset)
{
    return static_cast<int32_t>(
        juce::ByteOrder::littleEndianInt(static_cast<const char*>(b.getData()) + offset));
}

double float64At(const juce::MemoryBlock& b, size_t offset)
{
    // The 64 bits are read as an integer and copied into a double, so the exact bit pattern is
    // compared, not a converted value.
    const auto bits = juce::ByteOrder::littleEndianInt64(static_cast<const char*>(b.getData()) + offset);
    double v = 0.0;
    std::memcpy(&v, &bits, 8);
    return v;
}

float float32At(const juce::MemoryBlock& b, size_t offset)
{
    const auto bits = juce::ByteOrder::littleEndianInt(static_cast<const char*>(b.getData()) + offset);
    float v = 0.0f;
    std::memcpy(&v, &bits, 4);
    return v;
}

// A complete version 2 file with nine lanes of N steps; lane k holds k * 1000 + step.
MoreFileBuilder rampFile(int n)
{
    MoreFileBuilder file;
    // Loop beats are n / 24, so at 24 steps per beat the loop length agrees with the step count,
    // for example 384 steps giving 16 beats.
    file.header(2, 9, n, n / 24.0);
    for (int lane = 0; lane < 9; ++lane)
        for (int s = 0; s < n; ++s)
            file.f32(static_cast<float>(lane * 1000 + s));
    return file;
}
} // namespace

TEST_F(MotionRecFileTest, DefaultExportIs13869BytesWithTheDocumentedHeader)
{
    const auto bytes = exportBytes(*engine);
    // 45 header bytes plus 9 lanes of 384 four-byte floats: 45 + 9 * 384 * 4 = 13869.
    ASSERT_EQ(bytes.getSize(), 13869u);
    EXPECT_EQ(std::memcmp(bytes.getData(), "TVXMORE1", 8), 0);
    EXPECT_EQ(int32At(bytes, 8), 2) << "version";
    EXPECT_EQ(int32At(bytes, 12), 24) << "steps per beat";
    EXPECT_EQ(int32At(bytes, 16), 9) << "lane count";
    EXPECT_EQ(int32At(bytes, 20), 384) << "steps per lane";
    EXPECT_EQ(float64At(bytes, 24), 16.0) << "loop beats";
    EXPECT_EQ(static_cast<const uint8_t*>(bytes.getData())[32], 0) << "custom loop flag";
    EXPECT_EQ(int32At(bytes, 33), 2) << "loop selector";
    EXPECT_EQ(float64At(bytes, 37), 30.0) << "custom minutes";

    const float expected[9] = {0.0f, 0.0f, -5000.0f, 5000.0f, 0.0f, 250.0f, 250.0f, 60.0f, 0.0f};
    for (size_t lane = 0; lane < 9; ++lane)
        for (size_t s = 0; s < 384; ++s)
            ASSERT_EQ(float32At(bytes, 45 + (lane * 384 + s) * 4), expected[lane])
                << "lane " << lane << " step " << s;
}

TEST_F(MotionRecFileTest, AVersion1FileWithFourLanesOf96StepsLoads)
{
    MoreFileBuilder file;
    file.header(1, 4, 96, 32.0);
    for (int lane = 0; lane < 4; ++lane)
        for (int s = 0; s < 96; ++s)
            file.f32(static_cast<float>(lane * 1000 + s));
    // Moves the clock off zero, so the check after the import shows that the import resets it.
    engine->setClockBeats(5.0);
    ASSERT_TRUE(importFile(*engine, file));

    EXPECT_EQ(engine->getStepsPerLoop(), 96);
    EXPECT_EQ(engine->getLoopBeats(), 32.0);
    EXPECT_FALSE(engine->status().customLoop);
    EXPECT_EQ(engine->status().loopSelector, 3) << "32 beats is the 8-bar choice";
    EXPECT_EQ(engine->getClockBeats(), 0.0);
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(engine->timelineValue(lane, 0), lane * 1000.0f);
        EXPECT_EQ(engine->timelineValue(lane, 95), lane * 1000.0f + 95.0f);
        // 24575 is the last step of the 24576-step timeline, far past the file's 96 steps.
        EXPECT_EQ(engine->timelineValue(lane, 24575), lane * 1000.0f + 95.0f)
            << "the last value fills the rest";
        // After the import, each lane's last output is expected to be its first step's value, not
        // the last one read.
        EXPECT_EQ(engine->laneLastOutputValue(lane), lane * 1000.0f);
    }
    for (int lane = 4; lane < 9; ++lane)
        for (int s : {0, 95, 96, 24575})
            EXPECT_EQ(engine->timelineValue(lane, s), motionRecLaneDefaults[static_cast<size_t>(lane)])
                << "lane " << lane << " is not in the file";
}

TEST_F(MotionRecFileTest, AStepsFieldOfZeroOrLessReadsAsOneStep)
{
    for (const int32_t steps : {0, -7})
    {
        MoreFileBuilder file;
        file.header(2, 2, steps, 16.0);
        file.f32(42.0f).f32(-0.5f);
        ASSERT_TRUE(importFile(*engine, file)) << "steps " << steps;
        // Each lane's single stored value has to fill every step, up to the end of the timeline.
        EXPECT_EQ(engine->getStepsPerLoop(), 1);
        for (int s : {0, 1, 383, 24575})
        {
            EXPECT_EQ(engine->timelineValue(KnobLane, s), 42.0f);
            EXPECT_EQ(engine->timelineValue(NegCurveLane, s), -0.5f);
        }
    }
}

TEST_F(MotionRecFileTest, ALoopLengthNotAboveHalfABeatBecomesStepsOver24)
{
    const struct
    {
        double fileBeats;
        double expected;
    } cases[] = {
        {0.25, 10.0},         {0.5, 10.0},      {-3.0, 10.0},
        {std::nan(""), 10.0}, // N = 240 steps is 10 beats
        {0.75, 1.0},          {5000.0, 1024.0}, {std::numeric_limits<double>::infinity(), 1024.0},
        {12.5, 12.5},
    };
    // The file always holds 240 steps. A length at or below half a beat, a negative one or NaN
    // takes 240 / 24 = 10 beats. A length of 0.75 is above half a beat, so it is raised to the
    // one-beat minimum. Anything above 1024, infinity included, is cut to 1024.
    for (const auto& c : cases)
    {
        MoreFileBuilder file;
        // One lane of 240 constant steps is enough for a valid version 2 file.
        file.header(2, 1, 240, c.fileBeats).lane(240, 1.0f);
        ASSERT_TRUE(importFile(*engine, file)) << c.fileBeats;
        EXPECT_EQ(engine->getLoopBeats(), c.expected) << "file loop length " << c.fileBeats;
    }
}

TEST_F(MotionRecFileTest, BrokenFilesAreRejectedAndChangeNothing)
{
    const auto valid = rampFile(384);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> broken;
    for (size_t i = 0; i < 8; ++i)
    {
        auto bytes = valid.bytes;
        // Each of the eight magic bytes is raised by one in turn, so every byte of the magic is
        // shown to be checked.
        bytes[i] = static_cast<uint8_t>(bytes[i] + 1); // "TVXMORE2" for the last one
        broken.emplace_back("magic byte " + std::to_string(i), bytes);
    }
    const auto withHeader = [](int32_t version, int32_t lanes, int32_t stepsPerBeat)
    {
        MoreFileBuilder f;
        f.header(version, lanes, 384, 16.0, 0, 2, 30.0, stepsPerBeat);
        // Lane data is written for at most nine lanes, so the ten-lane file is refused for its
        // header count and not for a short body.
        for (int lane = 0; lane < std::clamp(lanes, 0, 9); ++lane)
            f.lane(384, 1.0f);
        return f.bytes;
    };
    broken.emplace_back("version 3", withHeader(3, 9, 24));
    broken.emplace_back("version 0", withHeader(0, 9, 24));
    broken.emplace_back("12 steps per beat", withHeader(2, 9, 12));
    broken.emplace_back("no lanes", withHeader(2, 0, 24));
    broken.emplace_back("ten lanes", withHeader(2, 10, 24));
    const auto cut = [&valid](size_t size)
    { return std::vector<uint8_t>(valid.bytes.begin(), valid.bytes.begin() + static_cast<long>(size)); };
    broken.emplace_back("empty", cut(0));
    // Twenty bytes ends the file just before the steps-per-lane field.
    broken.emplace_back("short header", cut(20));
    // Forty bytes stops inside the custom-minutes double, which runs from byte 37 to 44.
    broken.emplace_back("short loop settings", cut(40));
    // 45 + 5 * 384 * 4 + 100 = 7825 bytes: five full lanes and 100 bytes into lane 5.
    broken.emplace_back("truncated inside lane 5", cut(45 + 5 * 384 * 4 + 100));
    broken.emplace_back("last byte missing", cut(valid.bytes.size() - 1));

    // Gives the engine values that differ from any file, so a partly applied import would show up
    // as a difference from the snapshot.
    test::seedDistinctiveState(*engine);
    const auto before = MotionRecEngineState::capture(*engine);
    for (const auto& [name, bytes] : broken)
    {
        ASSERT_TRUE(temp.getFile().replaceWithData(bytes.data(), bytes.size()));
        EXPECT_FALSE(engine->importMotionRec(temp.getFile())) << name;
        EXPECT_TRUE(MotionRecEngineState::capture(*engine).sameAs(before)) << name << " changed the engine";
    }
    // A path that does not exist must fail the same way, and still change nothing.
    EXPECT_FALSE(engine->importMotionRec(temp.getFile().getSiblingFile("no-such-file.more")));
    EXPECT_TRUE(MotionRecEngineState::capture(*engine).sameAs(before));
}

TEST_F(MotionRecFileTest, ExportThenImportRoundTripsEveryLaneBitForBit)
{
    // Arbitrary bit patterns, including -0, denormals and infinities; NaN is the one value an
    // import does not keep (it would reach the parameters).
    const int n = 500;
    // A fixed seed makes the random bit patterns the same on every run.
    std::mt19937 random(1234);
    MoreFileBuilder source;
    source.header(2, 9, n, 20.75, 1, 5, 12.5);
    std::vector<uint32_t> bits;
    // Only NaN patterns are skipped, because an import replaces them; every other 32-bit pattern
    // is kept.
    while (bits.size() < 9u * n)
    {
        const uint32_t b = static_cast<uint32_t>(random());
        float f = 0.0f;
        std::memcpy(&f, &b, 4);
        if (!std::isnan(f))
            bits.push_back(b);
    }
    bits[0] = 0x80000000u; // -0
    bits[1] = 0x00000001u; // smallest denormal
    bits[2] = 0x7f800000u; // +inf
    for (const uint32_t b : bits)
        source.raw(&b, 4);
    ASSERT_TRUE(importFile(*engine, source));

    const auto first = exportBytes(*engine);
    auto other = std::make_unique<MotionRecEngine>();
    ASSERT_TRUE(other->importMotionRec(temp.getFile()));
    const auto second = exportBytes(*other);
    // Nine lanes of four-byte floats add 36 bytes per step: 45 + 36 * 500 = 18045.
    ASSERT_EQ(first.getSize(), static_cast<size_t>(45 + 36 * n));
    // A file exported by a second engine that imported the first export must match it byte for
    // byte.
    EXPECT_TRUE(first == second) << "a second export differs from the first";

    for (int lane = 0; lane < 9; ++lane)
    {
        const auto timeline = other->copyTimeline(lane);
        // memcmp compares raw bits, which float equality would not: -0 equals +0 under ==, but
        // here it must come back as -0.
        ASSERT_EQ(std::memcmp(timeline.data(), bits.data() + lane * n, n * 4), 0) << "lane " << lane;
    }
    EXPECT_EQ(other->getStepsPerLoop(), n);
    EXPECT_EQ(other->getLoopBeats(), 20.75);
    EXPECT_TRUE(other->status().customLoop);
    EXPECT_EQ(other->status().customLoopMinutes, 12.5);
}

TEST_F(MotionRecFileTest, ExportDescribesANonCustomLoopByItsBarsOrMinutes)
{
    // A host loop of 20 beats is no bar choice: the file (and the standalone setting) get minutes.
    engine->setMasterArm(true, false, false);
    // A block with a host loop of 20 beats; 20 beats is no bar choice, so the engine takes the
    // loop as custom.
    engine->processMotionRecBlock(512, 48000.0, 120.0, false, 1.0, 0.0, 20.0, true, {});
    const auto bytes = exportBytes(*engine);
    EXPECT_EQ(float64At(bytes, 24), 20.0);
    EXPECT_EQ(static_cast<const uint8_t*>(bytes.getData())[32], 1);
    // 20 beats at 120 BPM is 20 / 120 = 0.1667 minutes.
    EXPECT_NEAR(float64At(bytes, 37), 20.0 / 120.0, 1e-12);
    EXPECT_TRUE(engine->status().customLoop);

    // A custom loop is written as it is.
    engine->setCustomLoopMinutes(3.0);
    const auto custom = exportBytes(*engine);
    EXPECT_EQ(float64At(custom, 37), 3.0);
}

TEST_F(MotionRecFileTest, ExportReplacesALongerFileAndFailsWhereItCannotWrite)
{
    const std::vector<char> junk(50000, 'x');
    ASSERT_TRUE(temp.getFile().replaceWithData(junk.data(), junk.size()));
    // The 50000 junk bytes must be replaced by exactly the 13869 bytes of a default export, with
    // nothing left at the end.
    EXPECT_EQ(exportBytes(*engine).getSize(), 13869u) << "the old tail must be cut off";

    const auto folder = temp.getFile().getParentDirectory();
    // Neither a directory nor a path below a regular file can be opened for writing, so both
    // exports report false.
    EXPECT_FALSE(engine->exportMotionRec(folder)) << "a folder is no file";
    EXPECT_FALSE(engine->exportMotionRec(temp.getFile().getChildFile("inside-a-file.more")));
}

TEST_F(MotionRecFileTest, LaneValuesThatAreNoNumberLoadAsTheLaneDefault)
{
    MoreFileBuilder file;
    file.header(2, 9, 2, 16.0);
    for (int lane = 0; lane < 9; ++lane)
        file.f32(std::nanf("")).f32(7.0f);
    // Each lane's first step is NaN and its second step is 7, so one file shows both what is
    // replaced and what is kept.
    ASSERT_TRUE(importFile(*engine, file));
    for (int lane = 0; lane < 9; ++lane)
    {
        EXPECT_EQ(engine->timelineValue(lane, 0), motionRecLaneDefaults[static_cast<size_t>(lane)]);
        EXPECT_EQ(engine->timelineValue(lane, 1), 7.0f);
    }
}
