#pragma once

#include <array>

namespace tarvix
{

// A key as the detection hands it to the key model: the root's frequency (any octave), its
// cents when known and up to three candidate keys, best first. Absent candidates hold
// pitch class -1 and confidence 0.
struct DetectedKey
{
    static constexpr int maxCandidates = 3;

    float hz = 0.0f;
    float cents = 0.0f;
    bool centsValid = false;
    int count = 0;
    std::array<int, maxCandidates> pitchClass{{-1, -1, -1}};
    std::array<float, maxCandidates> confidence{{0.0f, 0.0f, 0.0f}};

    bool operator==(const DetectedKey& o) const noexcept
    {
        return hz == o.hz && cents == o.cents && centsValid == o.centsValid && count == o.count &&
               pitchClass == o.pitchClass && confidence == o.confidence;
    }
    bool operator!=(const DetectedKey& o) const noexcept { return !(*this == o); }
};

} // namespace tarvix
