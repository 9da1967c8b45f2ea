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
    // Sets the shift parameter and tells the host. A change made on the message thread outside a
    // drag is one complete gesture of its own; inside a drag it belongs to the drag's gesture.
    // A change from the audio thread (a MIDI note) reaches the host as a value alone.
    virtual void writeShiftHz(float hz) = 0;
    // After the knob mapping changed: the same Hz at its new normalised position.
    virtual void refreshShiftPosition() = 0;
    // A user's drag on a control that moves the shift, from press to release: one host gesture
    // however many changes it makes. Message thread; pairs may nest.
    virtual void beginShiftGesture() = 0;
    virtual void endShiftGesture() = 0;
    // Sends the host a momentary pulse on the Key + (direction > 0) or Key - parameter without
    // that pulse stepping the key a second time.
    virtual void pulseKeyStep(int direction) = 0;
};

} // namespace tarvix
