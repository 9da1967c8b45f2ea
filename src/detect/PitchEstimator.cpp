#include "detect/PitchEstimator.h"

namespace tarvix
{

// Placeholder until the estimators land: nothing is ever detected.
PitchEstimator::PitchEstimator() = default;
PitchEstimator::~PitchEstimator() = default;

PitchEstimate PitchEstimator::estimateSingleNote(const float*, int, int)
{
    return {};
}

BassEstimate PitchEstimator::estimateBassRoot(const float*, int, double, const BandLimits&)
{
    return {};
}

} // namespace tarvix
