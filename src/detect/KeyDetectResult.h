#pragma once

#include <array>

namespace tarvix
{

struct KeyCandidate
{
    int pitchClass = -1; // 0..11, -1 when absent
    float confidence = 0.0f;
};

// One analysis result: the root, its frequency placed in the octave C3..B3, optional cents and up
// to three candidate keys, best first.
struct KeyDetectResult
{
    float hz = 0.0f;
    int root = -1;
    bool valid = false;
    float cents = 0.0f;
    bool centsValid = false;
    std::array<KeyCandidate, 3> candidates{};
    int count = 0;
};

} // namespace tarvix
