#pragma once

namespace tarvix
{

// Records and plays back the movements of the knob and related controls on looping timelines.
class MotionRecEngine
{
public:
};

} // namespace tarvix
