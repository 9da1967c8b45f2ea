#pragma once

#include <atomic>

namespace tarvix
{

// The knob-mapping settings: how a shift in Hz becomes a 0..1 knob position and back.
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

// The mapping settings shared between the processor and the freqShift parameter's range. The
// message thread is the only writer; the range functions read it from any thread (host, audio,
// message). Each field is its own atomic word: a reader may see a mixture of old and new fields
// during one update, which affects one conversion at most, and the processor re-sends the
// parameter's normalised value after every update.
class FreqShiftNormMap
{
public:
    KnobMapSettings load() const noexcept;
    void store(const KnobMapSettings& settings) noexcept;

private:
    std::atomic<bool> customKnobMode{false};
    std::atomic<float> customMinHz{-20.0f};
    std::atomic<float> customMaxHz{20.0f};
    std::atomic<float> customNegCurveAmount{0.0f};
    std::atomic<float> customPosCurveAmount{0.0f};
    std::atomic<float> originalFineNegHz{250.0f};
    std::atomic<float> originalFinePosHz{250.0f};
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
struct KnobRangeMapping
{
    double lowHz = -5000.0;
    double highHz = 5000.0;
    bool customKnobMode = false;
    double fineNegHz = 250.0;
    double finePosHz = 250.0;
    double negCurveAmount = 0.0;
    double posCurveAmount = 0.0;
};

double knobProportionToHz(const KnobRangeMapping& range, double proportion) noexcept;
double knobHzToProportion(const KnobRangeMapping& range, double hz) noexcept;

} // namespace tarvix
