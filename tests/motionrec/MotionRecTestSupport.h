#pragma once

// Helpers shared by the MotionRec tests and the import fuzz target: a writer of hand-made .more
// files, a capture of everything an import may change, and the import check itself.

#include "motionrec/MotionRecEngine.h"
#include "motionrec/MotionRecFile.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarvix::test
{

// Builds a .more file byte by byte, little-endian, so tests can state every header field.
struct MoreFileBuilder
{
    std::vector<uint8_t> bytes;

    MoreFileBuilder& raw(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
    MoreFileBuilder& u8(uint8_t v) { return raw(&v, 1); }
    MoreFileBuilder& i32(int32_t v)
    {
        const auto le = juce::ByteOrder::swapIfBigEndian(static_cast<uint32_t>(v));
        return raw(&le, 4);
    }
    MoreFileBuilder& f64(double v)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        bits = juce::ByteOrder::swapIfBigEndian(bits);
        return raw(&bits, 8);
    }
    MoreFileBuilder& f32(float v)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        bits = juce::ByteOrder::swapIfBigEndian(bits);
        return raw(&bits, 4);
    }
    MoreFileBuilder& magic() { return raw("TVXMORE1", 8); }

    // A complete header: version 2 adds the loop settings block.
    MoreFileBuilder& header(int32_t version, int32_t lanes, int32_t steps, double loopBeats,
                            uint8_t custom = 0, int32_t selector = 2, double minutes = 30.0,
                            int32_t stepsPerBeat = 24)
    {
        magic().i32(version).i32(stepsPerBeat).i32(lanes).i32(steps).f64(loopBeats);
        if (version == 2)
            u8(custom).i32(selector).f64(minutes);
        return *this;
    }
    MoreFileBuilder& lane(int steps, float value)
    {
        for (int i = 0; i < steps; ++i)
            f32(value);
        return *this;
    }

    juce::MemoryBlock block() const { return juce::MemoryBlock(bytes.data(), bytes.size()); }
};

inline bool importBytes(MotionRecEngine& engine, const void* data, size_t size)
{
    juce::MemoryInputStream in(data, size, false);
    return MotionRecFile::importFromStream(engine, in);
}

inline bool importBytes(MotionRecEngine& engine, const std::vector<uint8_t>& bytes)
{
    return importBytes(engine, bytes.data(), bytes.size());
}

// Everything an import may change, compared bit for bit.
struct MotionRecEngineState
{
    std::array<std::vector<float>, motionRecLaneCount> timelines;
    std::array<float, motionRecLaneCount> lastOutput{};
    int steps = 0;
    double beats = 0.0;
    bool customLoop = false;
    int selector = 0;
    double minutes = 0.0;
    double clock = 0.0;

    static MotionRecEngineState capture(const MotionRecEngine& engine)
    {
        MotionRecEngineState s;
        s.recapture(engine);
        return s;
    }

    // Reuses the buffers of an earlier capture, so repeated checks do not churn memory.
    void recapture(const MotionRecEngine& engine)
    {
        for (int lane = 0; lane < motionRecLaneCount; ++lane)
        {
            engine.copyTimelineInto(lane, timelines[static_cast<size_t>(lane)]);
            lastOutput[static_cast<size_t>(lane)] = engine.laneLastOutputValue(lane);
        }
        steps = engine.getStepsPerLoop();
        beats = engine.getLoopBeats();
        customLoop = engine.status().customLoop;
        selector = engine.status().loopSelector;
        minutes = engine.status().customLoopMinutes;
        clock = engine.getClockBeats();
    }

    bool sameAs(const MotionRecEngineState& o) const
    {
        for (size_t i = 0; i < timelines.size(); ++i)
            if (timelines[i].size() != o.timelines[i].size() ||
                std::memcmp(timelines[i].data(), o.timelines[i].data(),
                            timelines[i].size() * sizeof(float)) != 0)
                return false;
        return std::memcmp(lastOutput.data(), o.lastOutput.data(), sizeof lastOutput) == 0 &&
               steps == o.steps && std::memcmp(&beats, &o.beats, sizeof beats) == 0 &&
               customLoop == o.customLoop && selector == o.selector &&
               std::memcmp(&minutes, &o.minutes, sizeof minutes) == 0 &&
               std::memcmp(&clock, &o.clock, sizeof clock) == 0;
    }
};

// Puts the engine into a state no import produces by accident: every lane a ramp of its own,
// a custom loop and a running clock.
inline void seedDistinctiveState(MotionRecEngine& engine)
{
    MotionRecEngine::Timelines lanes;
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        lanes[i].resize(static_cast<size_t>(motionRecMaxSteps));
        for (size_t s = 0; s < lanes[i].size(); ++s)
            lanes[i][s] = static_cast<float>(i) * 1000.0f + static_cast<float>(s % 977) * 0.25f + 0.125f;
    }
    engine.replaceTimelines(lanes, 200, 200.0 / 24.0);
    engine.setCustomLoopMinutes(7.25);
    engine.setClockBeats(3.5);
}

struct NoAllocationCounter
{
    std::size_t bytes() const { return 0; }
};

// The fixed cost of an import: nine fresh full-length timelines. Anything above it (plus a little
// for bookkeeping) would mean the file's contents decide how much memory is taken.
constexpr std::size_t importAllocationLimitBytes =
    motionRecLaneCount * static_cast<std::size_t>(motionRecMaxSteps) * sizeof(float) + 4096;

// Imports `data` and checks the promises of an import whatever the bytes: a refused file leaves
// the engine exactly as it was; an accepted one leaves a playable, bounded state; memory use
// stays at the fixed timelines. Returns an empty string, or what went wrong.
template <typename Counter = NoAllocationCounter>
std::string importAndCheck(MotionRecEngine& engine, const void* data, size_t size,
                           bool* acceptedOut = nullptr)
{
    static thread_local MotionRecEngineState before;
    static thread_local MotionRecEngineState after;
    before.recapture(engine);
    bool accepted = false;
    std::size_t allocated = 0;
    {
        Counter counter;
        accepted = importBytes(engine, data, size);
        allocated = counter.bytes();
    }
    if (acceptedOut != nullptr)
        *acceptedOut = accepted;
    if (allocated > importAllocationLimitBytes)
        return "import allocated " + std::to_string(allocated) + " bytes";

    after.recapture(engine);
    if (!accepted)
        return after.sameAs(before) ? std::string() : std::string("a refused import changed the engine");

    if (after.steps < 1 || after.steps > motionRecMaxSteps)
        return "steps per loop out of range: " + std::to_string(after.steps);
    if (!(after.beats >= 1.0 && after.beats <= 1024.0))
        return "loop beats out of range: " + std::to_string(after.beats);
    if (after.selector < 0 || after.selector > 8)
        return "loop selector out of range: " + std::to_string(after.selector);
    if (!(after.minutes >= 0.01 && after.minutes <= 480.0))
        return "custom minutes out of range: " + std::to_string(after.minutes);
    if (after.clock != 0.0)
        return "clock not restarted";
    for (size_t i = 0; i < after.timelines.size(); ++i)
    {
        if (after.timelines[i].size() != static_cast<size_t>(motionRecMaxSteps))
            return "timeline " + std::to_string(i) + " lost its fixed length";
        for (const float v : after.timelines[i])
            if (std::isnan(v))
                return "timeline " + std::to_string(i) + " holds a NaN";
        if (std::memcmp(&after.lastOutput[i], &after.timelines[i][0], sizeof(float)) != 0)
            return "last output of lane " + std::to_string(i) + " is not its first step";
    }
    return {};
}

} // namespace tarvix::test
