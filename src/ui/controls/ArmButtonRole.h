#pragma once

#include <cstdint>

namespace tarvix
{

// The index of a button in a MotionRec arm strip, which selects how the arm-button styles draw it.
enum class ArmButtonRole : std::int32_t
{
    Read = 0,
    Write = 1,
    Clear = 2,
    Power = 3
};

} // namespace tarvix
