#pragma once

#include "model/KnobMapSettings.h"
#include "model/PublishedValue.h"

namespace tarvix
{

// The mapping shared between the processor and the freqShift parameter's range. The message
// thread writes it (MotionRec playback on the audio thread as well); the range functions read it
// from any thread (host, audio, message), always one whole mapping.
class FreqShiftNormMap
{
public:
    KnobMapSettings load() const noexcept { return settings.read(); }
    void store(const KnobMapSettings& s) noexcept { settings.write(s); }

private:
    PublishedValue<KnobMapSettings> settings;
};

// Parameter side, single precision.
float mapToKnob(const KnobMapSettings& map, float hz) noexcept;
float mapFromKnob(const KnobMapSettings& map, float position) noexcept;
float mapToKnob(const FreqShiftNormMap& map, float hz) noexcept;
float mapFromKnob(const FreqShiftNormMap& map, float position) noexcept;

// The power curve of one custom half (amount -1..1, exponent |amount| * 15 + 1) and its inverse.
float curveShape(float u, float amount) noexcept;
float curveUnshape(float v, float amount) noexcept;

// The on-screen knob's variant: the same formulas in double precision with the knob's own range
// ends (lowHz <= -1, highHz >= 1) in place of -5000/+5000 (Original) or the custom range.
double knobProportionToHz(const KnobMapSettings& map, double lowHz, double highHz, double proportion) noexcept;
double knobHzToProportion(const KnobMapSettings& map, double lowHz, double highHz, double hz) noexcept;

} // namespace tarvix
