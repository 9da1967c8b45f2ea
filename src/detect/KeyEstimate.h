#pragma once

#include <array>

namespace tarvix
{

struct KeyEstimateCandidate
{
    int pitchClass = -1;
    bool minor = false;
    float confidence = 0.0f;
};

// An intermediate answer of the chroma analysis: a key (root and mode) with its confidence, how
// clearly it beat the runner-up, and up to three candidates, best first.
struct KeyEstimate
{
    int root = 0;
    bool minor = false; // false only for the major profile
    float confidence = 0.0f;
    float margin = 0.0f;
    bool valid = false;
    std::array<KeyEstimateCandidate, 3> candidates{};
    int count = 0;
};

// Offers a key to the candidate list. One entry per pitch class; the list stays sorted by
// confidence. Values of 0.05 or less only ever fill an empty list, so noise cannot push out a
// real candidate.
void addCandidate(KeyEstimate& estimate, int pitchClass, bool minor, float confidence) noexcept;

// Makes sure a valid estimate's root heads its own list, whatever the merged lists said.
void finishCandidates(KeyEstimate& estimate) noexcept;

} // namespace tarvix
