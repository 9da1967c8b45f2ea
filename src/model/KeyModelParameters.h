#pragma once

namespace tarvix
{

// The largest shift in either direction, in Hz: the shift parameter's range and every clamp of an
// effective shift.
constexpr float maxShiftHz = 5000.0f;

// The host-visible parameters the key and shift model drives. Every musical rule ends in one
// automatable number, the shift in Hz; the owner of the parameters implements this so that the
// model never needs to know how a host is told about a change.
class KeyModelParameters
{
public:
    virtual ~KeyModelParameters() = default;

    // The shift parameter's current value in Hz (the knob).
    virtual float getShiftHz() const = 0;
    // Sets the shift parameter as one complete user gesture, so hosts record it.
    virtual void setShiftHzAsGesture(float hz) = 0;
    // After the knob mapping changed: the same Hz at its new normalised position.
    virtual void refreshShiftPosition() = 0;
    // Sends the host a momentary pulse on the Key + (direction > 0) or Key - parameter without
    // that pulse stepping the key a second time.
    virtual void pulseKeyStep(int direction) = 0;
};

} // namespace tarvix
