#pragma once

#include "model/KeyModelParameters.h"

#include <algorithm>

namespace tarvix
{

// The shift held in a plain number, for tools that run the key model without a host (the
// command line) and for tests of the model alone. Key steps have no host to tell.
class PlainKeyModelParameters : public KeyModelParameters
{
public:
    float getShiftHz() const override { return shiftHz; }
    void writeShiftHz(float hz) override { shiftHz = std::clamp(hz, -maxShiftHz, maxShiftHz); }
    void refreshShiftPosition() override {}
    void beginShiftGesture() override {}
    void endShiftGesture() override {}
    void pulseKeyStep(int) override {}

private:
    float shiftHz = 0.0f;
};

} // namespace tarvix
