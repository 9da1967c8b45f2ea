#pragma once

#include "motionrec/MotionRecTypes.h"
#include "motionrec/SpinLock.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

namespace tarvix
{

// The arming and loop settings as the message thread shows them, read together in one call.
struct MotionRecStatus
{
    struct Arm
    {
        bool power = false, read = false, write = false;
    };
    std::array<Arm, motionRecLaneCount> lanes{};
    Arm master;
    int loopSelector = 2;
    bool customLoop = false;
    double customLoopMinutes = 30.0;
};

// Records and plays back the movements of the knob and related controls on looping timelines.
//
// Threads: processMotionRecBlock runs on the audio thread; arming, clearing, loop settings and
// the file operations run on the message thread. The timelines and the loop geometry are guarded
// by laneLock, which both sides hold only for short copies; everything else is an atomic word.
class MotionRecEngine
{
public:
    using Timelines = std::array<std::vector<float>, motionRecLaneCount>;

    // The standalone bar choices (loopSelector indexes this).
    static constexpr std::array<int, 9> loopBarChoices{1, 2, 4, 8, 16, 32, 64, 128, 256};
    static constexpr int touchHoldOffBlocks = 48;
    static constexpr double maxLoopBeats = 1024.0;

    // Allocates the nine full-length timelines; nothing allocates after this.
    MotionRecEngine();

    //==============================================================================
    // Audio thread: one block of recording and playback. Never allocates; waits only on laneLock.
    MotionRecOutput processMotionRecBlock(int numSamples, double sampleRate, double bpm, bool standalone,
                                          double hostPpq, double hostLoopStart, double hostLoopEnd,
                                          bool hostPositionAvailable,
                                          const MotionRecSnapshot& snapshot) noexcept;

    //==============================================================================
    // Message thread: arming, touching, clearing.
    MotionRecStatus status() const;
    void setMasterArm(bool power, bool read, bool write);
    void setLaneArm(int lane, bool power, bool read, bool write);
    void setLaneTouched(int lane, bool touched);
    void nudgeMotionRecLane(int lane);
    void clearMotionRecLane(int lane);
    void clearAllMotionRec();

    // Message thread: the standalone loop length.
    void setLoopSelector(int index);
    void setCustomLoopMinutes(double minutes);
    void setLoopLengthBeats(double beats);
    juce::String loopLengthLabel() const;

    // Message thread: the .more file. False on any failure; a failed import changes nothing.
    bool exportMotionRec(const juce::File& file);
    bool importMotionRec(const juce::File& file);

    //==============================================================================
    // Queries (any thread; those touching the timelines take laneLock briefly).
    int getStepsPerLoop() const;
    double getLoopBeats() const;
    float timelineValue(int lane, int step) const;
    std::vector<float> copyTimeline(int lane) const; // allocates: not for the audio thread
    // Copies a whole timeline into dest, resizing it first (no allocation once dest has the size).
    void copyTimelineInto(int lane, std::vector<float>& dest) const;
    MotionRecOutput getLastOutput() const;

    // For the file reader and writer. copyLoopForExport fills lanes (which the caller has
    // reserved at motionRecMaxSteps each, so nothing allocates under the lock) with the first
    // stepsPerLoop values; replaceTimelines swaps complete timelines in, and the old buffers
    // leave through `fresh` to be freed after the lock is released.
    bool copyLoopForExport(Timelines& lanes, int& steps, double& beats) const;
    bool replaceTimelines(Timelines& fresh, int steps, double beats);
    void resetClock() { clockBeats.store(0.0); }

    // Moves the standalone clock (tools and tests that start a loop part-way).
    void setClockBeats(double beats) { clockBeats.store(beats); }

    //==============================================================================
    // Single flags and values (any thread, the audio thread included: one atomic load each).
    double getClockBeats() const noexcept { return clockBeats.load(); }
    bool isMasterPowered() const noexcept { return masterPower.load(); }
    bool isLaneTouched(int lane) const noexcept
    {
        return isMotionRecLane(lane) && laneTouched[static_cast<size_t>(lane)].load();
    }
    // Blocks left before a nudged lane writes again.
    int laneHoldOffBlocks(int lane) const noexcept
    {
        return isMotionRecLane(lane) ? laneHoldOff[static_cast<size_t>(lane)].load() : 0;
    }
    // A lane whose write was latched on and waits for the next touch to end it.
    bool isLaneLatched(int lane) const noexcept
    {
        return isMotionRecLane(lane) && laneLatched[static_cast<size_t>(lane)].load();
    }
    float laneLastWrittenValue(int lane) const noexcept
    {
        return isMotionRecLane(lane) ? laneLastWritten[static_cast<size_t>(lane)].load() : 0.0f;
    }
    float laneLastOutputValue(int lane) const noexcept
    {
        return isMotionRecLane(lane) ? laneLastOutput[static_cast<size_t>(lane)].load() : 0.0f;
    }

private:
    int stepOf(double position) const noexcept;
    void writeLaneSpan(int lane, float value) noexcept;
    void fillLaneWithDefault(int lane);

    // Per-lane arm state, flags and last values: single words the message thread writes and the
    // audio thread reads without the lock.
    std::array<std::atomic<bool>, motionRecLaneCount> lanePower{};
    std::array<std::atomic<bool>, motionRecLaneCount> laneRead{};
    std::array<std::atomic<bool>, motionRecLaneCount> laneWrite{};
    std::array<std::atomic<bool>, motionRecLaneCount> laneTouched{};
    std::array<std::atomic<int>, motionRecLaneCount> laneHoldOff{};
    std::array<std::atomic<float>, motionRecLaneCount> laneLastWritten{};
    std::array<std::atomic<bool>, motionRecLaneCount> laneLatched{};
    std::array<std::atomic<float>, motionRecLaneCount> laneLastOutput{};

    std::atomic<bool> masterPower{false};
    std::atomic<bool> masterRead{false};
    std::atomic<bool> masterWrite{false};

    // Standalone clock and loop choice.
    std::atomic<double> clockBeats{0.0};
    std::atomic<int> loopSelector{2};
    std::atomic<bool> customLoop{false};
    std::atomic<double> customLoopMinutes{30.0};
    std::atomic<double> maxCustomLoopMinutes{480.0};

    mutable SpinLock laneLock;

    // Guarded by laneLock.
    Timelines laneTimeline;
    int stepsPerLoop = 384;
    double loopBeats = 16.0;
    MotionRecOutput lastOutput;

    // Audio thread only: host position tracking and the span of the block in progress.
    double lastHostPpq = 0.0;
    bool hostPositionValid = false;
    double blockStartBeats = 0.0;
    double blockCurrentBeats = 0.0;
    double blockWriteSpanBeats = 0.08;
    // Where a block that could not take laneLock started, so the next block's span covers it.
    double skippedBlockStart = 0.0;
    bool blockSkipped = false;
};

} // namespace tarvix
