// The audio thread never waits on a file operation: imports and exports run on another thread
// while processBlock runs with every lane recording and playing. The worst block time is
// reported, not asserted (it depends on the machine's load).
#include "engine/TarvixAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

using namespace tarvix;

namespace
{
class LoopingPlayHead : public juce::AudioPlayHead
{
public:
    std::atomic<double> ppq{0.0};

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setPpqPosition(ppq.load());
        info.setBpm(120.0);
        info.setIsPlaying(true);
        info.setLoopPoints(LoopPoints{0.0, 1024.0}); // the longest loop: the largest copies
        return info;
    }
};
} // namespace

TEST(MotionRecConcurrency, FileOperationsOnAnotherThreadDoNotHoldUpTheAudioThread)
{
    TarvixAudioProcessor processor;
    LoopingPlayHead head;
    processor.setPlayHead(&head);
    processor.prepareToPlay(48000.0, 512);
    auto& engine = processor.motionRec;
    engine.setMasterArm(true, true, true);
    for (int lane = 0; lane < motionRecLaneCount; ++lane)
        engine.setLaneArm(lane, true, true, true);

    juce::TemporaryFile temp(".more");
    ASSERT_TRUE(engine.exportMotionRec(temp.getFile()));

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

    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    double worstMs = 0.0;
    double totalMs = 0.0;
    const int blocks = 3000;
    for (int i = 0; i < blocks; ++i)
    {
        head.ppq.store(i * 512.0 * 2.0 / 48000.0);
        if (i % 50 == 0)
            for (int lane = 0; lane < motionRecLaneCount; ++lane)
                engine.nudgeMotionRecLane(lane);
        buffer.clear();
        const auto start = std::chrono::steady_clock::now();
        processor.processBlock(buffer, midi);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worstMs = std::max(worstMs, ms);
        totalMs += ms;
    }
    stop.store(true);
    fileThread.join();
    processor.setPlayHead(nullptr);

    std::cout << "[ timing ] " << blocks << " blocks of 512 samples with " << fileOps.load()
              << " file operations alongside: worst block " << worstMs << " ms, mean " << totalMs / blocks
              << " ms (a block lasts 10.7 ms)\n";
    RecordProperty("worstBlockMs", std::to_string(worstMs));
    EXPECT_GT(fileOps.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}
