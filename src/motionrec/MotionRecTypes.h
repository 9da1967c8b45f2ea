#pragma once

#include "model/KnobMapSettings.h"

#include <array>

namespace tarvix
{

// The nine recorded quantities. The numbers are part of the .more file (lanes are stored in
// this order), so they must never change.
enum MotionRecLane : int
{
    KnobLane = 0,
    NegCurveLane = 1,
    RangeMinLane = 2,
    RangeMaxLane = 3,
    PosCurveLane = 4,
    FineNegLane = 5,
    FinePosLane = 6,
    TargetNoteLane = 7,
    HzGlassLane = 8
};

constexpr int motionRecLaneCount = 9;
constexpr int motionRecStepsPerBeat = 24;
// 1024 beats (256 bars of 4/4) at 24 steps per beat.
constexpr int motionRecMaxSteps = 24576;

// The value a cleared timeline holds, per lane.
constexpr std::array<float, motionRecLaneCount> motionRecLaneDefaults{0.0f,   0.0f,   -5000.0f, 5000.0f, 0.0f,
                                                                      250.0f, 250.0f, 60.0f,    0.0f};

constexpr bool isMotionRecLane(int lane) noexcept
{
    return lane >= 0 && lane < motionRecLaneCount;
}

// The live values of the recorded controls, taken by the processor at the start of each block.
struct MotionRecSnapshot
{
    float knobHz = 0.0f; // lanes 0 and 8
    // The range, curve and fine-zone lanes (the mode itself is not recorded).
    KnobMapSettings mapping{false, -5000.0f, 5000.0f, 0.0f, 0.0f, 250.0f, 250.0f};
    float targetMidi = 60.0f;

    float laneValue(int lane) const noexcept
    {
        switch (lane)
        {
        case NegCurveLane:
            return mapping.customNegCurveAmount;
        case RangeMinLane:
            return mapping.customMinHz;
        case RangeMaxLane:
            return mapping.customMaxHz;
        case PosCurveLane:
            return mapping.customPosCurveAmount;
        case FineNegLane:
            return mapping.originalFineNegHz;
        case FinePosLane:
            return mapping.originalFinePosHz;
        case TargetNoteLane:
            return targetMidi;
        default:
            return knobHz;
        }
    }
};

// What one block of playback asks the processor to apply: a value per lane that has one.
struct MotionRecOutput
{
    bool valid = false;
    std::array<float, motionRecLaneCount> value{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 60.0f, 0.0f};
    std::array<bool, motionRecLaneCount> hasValue{};
};

} // namespace tarvix
