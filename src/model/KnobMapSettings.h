#pragma once

namespace tarvix
{

// How a shift in Hz becomes a 0..1 knob position and back: Original mode's fine zones around
// 0 Hz, or Custom mode's range and the curves of its two halves. The one description of the
// mapping: the model keeps it, the shift parameter's range and the on-screen knob convert through
// it, and MotionRec records and plays its fields.
struct KnobMapSettings
{
    bool customKnobMode = false;
    float customMinHz = -20.0f;
    float customMaxHz = 20.0f;
    float customNegCurveAmount = 0.0f;
    float customPosCurveAmount = 0.0f;
    float originalFineNegHz = 250.0f;
    float originalFinePosHz = 250.0f;

    bool operator==(const KnobMapSettings& o) const noexcept
    {
        return customKnobMode == o.customKnobMode && customMinHz == o.customMinHz && customMaxHz == o.customMaxHz
               && customNegCurveAmount == o.customNegCurveAmount && customPosCurveAmount == o.customPosCurveAmount
               && originalFineNegHz == o.originalFineNegHz && originalFinePosHz == o.originalFinePosHz;
    }
    bool operator!=(const KnobMapSettings& o) const noexcept { return !(*this == o); }
};

} // namespace tarvix
