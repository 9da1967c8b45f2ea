/*
 * Maintains KeyEstimate's list of at most three candidate keys: addCandidate merges one offered
 * key by pitch class and keeps the list sorted, and finishCandidates then puts the estimate's own
 * root at the head. Both clamp count to 0..3 before touching the array.
 */
#include "detect/KeyEstimate.h"

#include <algorithm>
#include <utility>

namespace tarvix
{

void addCandidate(KeyEstimate& estimate, int pitchClass, bool minor, float confidence) noexcept
{
    auto& list = estimate.candidates;
    int& count = estimate.count;
    count = std::clamp(count, 0, 3);

    // A weak offer is dropped whenever anything is listed, without looking for its pitch class.
    if (confidence <= 0.05f)
    {
        if (count > 0)
            return;
        list[0] = {pitchClass, minor, confidence};
        count = 1;
        return;
    }

    int listed = -1;
    for (int i = 0; i < count; ++i)
        if (list[static_cast<size_t>(i)].pitchClass == pitchClass)
            listed = i;

    if (listed >= 0)
    {
        auto& entry = list[static_cast<size_t>(listed)];
        // A repeated pitch class keeps the higher confidence together with that offer's mode.
        if (confidence > entry.confidence)
        {
            entry.confidence = confidence;
            entry.minor = minor;
        }
    }
    else if (count < 3)
    {
        list[static_cast<size_t>(count++)] = {pitchClass, minor, confidence};
    }
    else
    {
        // Ties for weakest go to the earliest index, and an equal confidence does not replace it.
        int weakest = 0;
        for (int i = 1; i < count; ++i)
            if (list[static_cast<size_t>(i)].confidence < list[static_cast<size_t>(weakest)].confidence)
                weakest = i;
        if (confidence > list[static_cast<size_t>(weakest)].confidence)
            list[static_cast<size_t>(weakest)] = {pitchClass, minor, confidence};
    }

    // Stable exchange sort: only a strictly greater confidence moves an entry up, so equal
    // entries keep the order in which they were offered.
    for (int pass = 0; pass < count; ++pass)
        for (int i = 0; i + 1 < count; ++i)
            if (list[static_cast<size_t>(i + 1)].confidence > list[static_cast<size_t>(i)].confidence)
                std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(i + 1)]);
}

void finishCandidates(KeyEstimate& estimate) noexcept
{
    auto& list = estimate.candidates;
    int& count = estimate.count;
    count = std::clamp(count, 0, 3);
    // The 0.06 floor keeps the root above addCandidate's 0.05 threshold, so it takes the normal
    // path.
    const float rootConfidence = std::max(estimate.confidence, 0.06f);

    if (estimate.valid)
        addCandidate(estimate, estimate.root, estimate.minor, rootConfidence);

    for (int i = 1; i < count; ++i)
    {
        if (list[static_cast<size_t>(i)].pitchClass == estimate.root)
        {
            std::swap(list[0], list[static_cast<size_t>(i)]);
            break;
        }
    }

    // Reached when the root was never listed, e.g. a full list of stronger keys: [5, 7, 9] with
    // root 2 becomes [2, 5, 7], dropping 9. It also runs for an invalid estimate, inserting its
    // root.
    if (count == 0 || list[0].pitchClass != estimate.root)
    {
        for (int i = std::min(count, 2); i > 0; --i)
            list[static_cast<size_t>(i)] = list[static_cast<size_t>(i - 1)];
        list[0] = {estimate.root, estimate.minor, rootConfidence};
        count = std::min(count + 1, 3);
    }
}

} // namespace tarvix
