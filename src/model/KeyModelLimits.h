#pragma once

#include <algorithm>
#include <cmath>

namespace tarvix
{

// The ranges the key model keeps the custom knob range, its curves and the fine split zones in.
// Its setters apply them, and so does MotionRec playback, so that a hand-made timeline can never
// set what the controls could not (a positive minimum would invert the knob's range).
constexpr float maxShiftMagnitudeHz = 5000.0f;

inline float limitCustomMinHz(float hz) noexcept
{
    return std::clamp(hz, -maxShiftMagnitudeHz, -1.0f);
}

inline float limitCustomMaxHz(float hz) noexcept
{
    return std::clamp(hz, 1.0f, maxShiftMagnitudeHz);
}

inline float limitCurveAmount(float amount) noexcept
{
    return std::clamp(amount, -1.0f, 1.0f);
}

// A zone is a width: the sign a text field may carry is dropped.
inline float limitFineZoneHz(float hz) noexcept
{
    return std::clamp(std::abs(hz), 0.0f, maxShiftMagnitudeHz);
}

} // namespace tarvix
