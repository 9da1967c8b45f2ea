#pragma once

#include "model/KeyModelParameters.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{

// The ranges the key model keeps the custom knob range, its curves and the fine split zones in.
// Its setters apply them, and so does MotionRec playback, so that a hand-made timeline can never
// set what the controls could not (a positive minimum would invert the knob's range).
inline float limitCustomMinHz(float hz) noexcept
{
    return std::clamp(hz, -maxShiftHz, -1.0f);
}

inline float limitCustomMaxHz(float hz) noexcept
{
    return std::clamp(hz, 1.0f, maxShiftHz);
}

inline float limitCurveAmount(float amount) noexcept
{
    return std::clamp(amount, -1.0f, 1.0f);
}

// A zone is a width: the sign a text field may carry is dropped.
inline float limitFineZoneHz(float hz) noexcept
{
    return std::clamp(std::abs(hz), 0.0f, maxShiftHz);
}

} // namespace tarvix
