// The audio thread never waits on a file operation: exports and imports read and write the file
// without the lanes' lock, which they hold only for their copies. And file operations on another
// thread, racing processBlock with every lane recording and playing, all succeed.
#include "engine/TarvixAudioProcessor.h"
#include "motionrec/MotionRecFile.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

using namespace tarvix;


namespace
{
// Runs one audio block of the engine, on the calling thread, each time the file's bytes move. A
// block that finds the lanes' lock taken gives up after its bounded wait and plays nothing, so a
// read or write made while holding the lock shows as a block without output.
struct AudioBlocks
{
    explicit AudioBlocks(MotionRecEngine& e) : engine(e) {}

    void run()
    {
        const auto output =
            engine.processMotionRecBlock(512, 48000.0, 120.0, true, 0.0, 0.0, 0.0, false, MotionRecSnapshot{});
        ++blocks;
        if (!output.valid)
            ++blocksWithoutTheLock;
    }

    MotionRecEngine& engine;
    int blocks = 0;
    int blocksWithoutTheLock = 0;
};

struct BlockPerWrite : juce::MemoryOutputStream
{
    explicit BlockPerWrite(AudioBlocks& b) : audio(b) {}
    bool write(const void* data, size_t size) override
    {
        audio.run();
        return juce::MemoryOutputStream::write(data, size);
    }
    AudioBlocks& audio;
};

struct BlockPerRead : juce::MemoryInputStream
{
    BlockPerRead(const juce::MemoryBlock& data, AudioBlocks& b) : juce::MemoryInputStream(data, true), audio(b) {}
    int read(void* dest, int size) override
    {
        audio.run();
        return juce::MemoryInputStream::read(dest, size);
    }
    AudioBlocks& audio;
};
} // namespace

TEST(MotionRecConcurrency, FilesAreReadAndWrittenWithoutHoldingTheAudioThreadsLock)
{
    MotionRecEngine engine;
    engine.setMasterArm(true, true, false);
    for (int lane = 0; lane < motionRecLaneCount; ++lane)
        engine.setLaneArm(lane, true, true, false);
    AudioBlocks audio(engine);
    audio.run();
    ASSERT_EQ(audio.blocksWithoutTheLock, 0) << "a block with every lane playing must play";

    BlockPerWrite file(audio);
    ASSERT_TRUE(MotionRecFile::exportToStream(engine, file));
    const int blocksWhileWriting = audio.blocks - 1;
    EXPECT_GT(blocksWhileWriting, 0);

    BlockPerRead reading(file.getMemoryBlock(), audio);
    ASSERT_TRUE(MotionRecFile::importFromStream(engine, reading));
    EXPECT_GT(audio.blocks - 1 - blocksWhileWriting, 0);
    EXPECT_EQ(audio.blocksWithoutTheLock, 0)
        << "of " << audio.blocks << " audio blocks run while the file moved, " << audio.blocksWithoutTheLock
        << " found the lock held";
}

// Block times are printed for the reader, not asserted: they depend on the machine's load.
TEST(MotionRecConcurrency, FileOperationsRacingTheAudioThreadAllSucceed)
{
    TarvixAudioProcessor processor;
    test::TestPlayHead head;
    head.hasLoop = true;
    head.loopEnd = 1024.0; // the longest loop: the largest copies
    processor.setPlayHead(&head);
    processor.prepareToPlay(48000.0, 512);
    auto& engine = processor.getMotionRec();
    engine.setMasterArm(true, true, true);
    for (int lane = 0; lane < motionRecLaneCount; ++lane)
        engine.setLaneArm(lane, true, true, true);

    juce::TemporaryFile temp(".more");
    ASSERT_TRUE(engine.exportMotionRec(temp.getFile()));

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    int blockIndex = 0;
    struct Timing
    {
        double worstMs = 0.0;
        double totalMs = 0.0;
        int blocks = 0;
    };
    const auto runBlock = [&](Timing& timing)
    {
        head.ppq.store(blockIndex * 512.0 * 2.0 / 48000.0);
        if (blockIndex++ % 50 == 0)
            for (int lane = 0; lane < motionRecLaneCount; ++lane)
                engine.nudgeMotionRecLane(lane);
        buffer.clear();
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock(buffer, midi);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        timing.worstMs = std::max(timing.worstMs, ms);
        timing.totalMs += ms;
        ++timing.blocks;
    };

    // The same work without file operations, so the report separates them from the machine's noise.
    Timing alone;
    for (int i = 0; i < 2000; ++i)
        runBlock(alone);

    std::atomic<bool> stop{false};
    std::atomic<int> fileOps{0};
    std::atomic<int> failures{0};
    std::thread fileThread(
        [&]
        {
            while (!stop.load())
            {
                const bool exported = engine.exportMotionRec(temp.getFile());
                const bool imported = engine.importMotionRec(temp.getFile());
                if (!exported || !imported)
                    failures.fetch_add(1);
                fileOps.fetch_add(2);
            }
        });
    Timing withFiles;
    while ((fileOps.load() < 40 || withFiles.blocks < 2000) && withFiles.blocks < 40000)
        runBlock(withFiles);
    stop.store(true);
    fileThread.join();
    processor.setPlayHead(nullptr);

    std::cout << "[ timing ] without file operations: " << alone.blocks << " blocks, worst " << alone.worstMs
              << " ms, mean " << alone.totalMs / alone.blocks << " ms\n"
              << "[ timing ] with " << fileOps.load()
              << " exports/imports of 24576-step timelines alongside: " << withFiles.blocks
              << " blocks, worst " << withFiles.worstMs << " ms, mean "
              << withFiles.totalMs / withFiles.blocks << " ms (a 512-sample block lasts 10.7 ms)\n";
    RecordProperty("worstBlockMsAlone", std::to_string(alone.worstMs));
    RecordProperty("worstBlockMsWithFiles", std::to_string(withFiles.worstMs));
    EXPECT_GT(fileOps.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}
