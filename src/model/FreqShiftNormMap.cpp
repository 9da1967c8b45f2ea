/*
 * Converts between a shift in Hz and a 0..1 knob position in two layouts. In Custom mode the
 * position splits at 0.5 into a negative and a positive half, each bent by a power curve. In
 * Original mode each half is linear, or, when its fine width splits it, a coarse outer quarter and
 * a fine inner quarter next to zero. One template serves the float parameter (fixed ±5000 ends)
 * and the double on-screen knob (the caller's ends). toPosition and toHz undo each other over the
 * clamped range, and the public functions only pick the mapping and delegate.
 */
#include "model/FreqShiftNormMap.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{

namespace
{
// One implementation for both precisions: the parameter works in float with eps 1e-6, the
// on-screen knob in double with eps 1e-9 and its own range ends.
template <typename T>
struct Mapping
{
    T low;  // negative end (-5000 on the parameter side in Original mode)
    T high; // positive end
    bool custom;
    T fineNeg, finePos;
    T negCurve, posCurve;
    T eps;
};

template <typename T>
T clampT(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

template <typename T>
T shape(T u, T amount)
{
    u = clampT<T>(u, 0, 1);
    // The exponent runs from 1 to 16 as |amount| goes from 0 to 1: amount 0 is the identity, while
    // amount 1 gives shape(0.5) = 1 - 0.5^16, almost the top of the half. A positive amount bends
    // the curve one way and a negative amount bends it the other.
    const T k = std::abs(amount) * T(15) + T(1);
    return amount >= 0 ? T(1) - std::pow(T(1) - u, k) : std::pow(u, k);
}

template <typename T>
T unshape(T v, T amount)
{
    v = clampT<T>(v, 0, 1);
    const T k = std::abs(amount) * T(15) + T(1);
    if (k <= T(1e-9))
        return v;
    return amount >= 0 ? T(1) - std::pow(T(1) - v, T(1) / k) : std::pow(v, T(1) / k);
}

// A side is split into a coarse outer and a fine inner zone unless the width is degenerate.
template <typename T>
bool isSplit(T width, T end)
{
    // A width of 0.5 or less, or one within 0.5 of the side's end, leaves that side linear over
    // its whole half. With end 5000, a width of 100 splits the side and a width of 4999.8 does
    // not.
    return !(width <= T(0.5) || width >= end - T(0.5));
}

template <typename T>
T toPosition(const Mapping<T>& m, T hz)
{
    if (m.custom)
    {
        const T lo = std::min(m.low, T(-1));
        const T hi = std::max(m.high, T(1));
        const T e = clampT(hz, lo, hi);
        if (e < 0)
            return T(0.5) * unshape((e - lo) / std::max(-lo, m.eps), m.negCurve);
        return T(0.5) + T(0.5) * unshape(e / std::max(hi, m.eps), m.posCurve);
    }

    // Split example with negEnd 5000 and dn 100: a = -50 lies in the fine zone, giving (100 - 50)
    // / 100 * 0.25 + 0.25 = 0.375. a = -2550 lies in the coarse zone, giving 2450 / 4900 * 0.25 =
    // 0.125.
    const T negEnd = -m.low; // positive magnitude of the negative end
    const T posEnd = m.high;
    const T a = clampT(hz, m.low, m.high);
    const T cn = std::max(m.fineNeg, T(0));
    const T cp = std::max(m.finePos, T(0));
    const bool splitNeg = isSplit(cn, negEnd);
    const bool splitPos = isSplit(cp, posEnd);
    const T dn = std::min(cn, negEnd);
    const T dp = std::min(cp, posEnd);

    // Zero falls to the positive side, and both of its branches give 0.5 there, so the halves meet
    // at the centre.
    if (a < 0)
    {
        if (!splitNeg)
            return (a + negEnd) / std::max(negEnd, m.eps) * T(0.5);
        if (a < -dn)
            return (a + negEnd) / std::max(negEnd - dn, m.eps) * T(0.25);
        return (dn + a) / std::max(dn, m.eps) * T(0.25) + T(0.25);
    }
    if (!splitPos)
        return a / std::max(posEnd, m.eps) * T(0.5) + T(0.5);
    if (a < dp)
        return a / std::max(dp, m.eps) * T(0.25) + T(0.5);
    return (a - dp) / std::max(posEnd - dp, m.eps) * T(0.25) + T(0.75);
}

template <typename T>
T toHz(const Mapping<T>& m, T position)
{
    // Positions outside 0..1 are clamped, so they give the range ends.
    const T b = clampT<T>(position, 0, 1);
    if (m.custom)
    {
        const T lo = std::min(m.low, T(-1));
        const T hi = std::max(m.high, T(1));
        if (b < T(0.5))
            return lo + (-lo) * shape(clampT<T>(T(2) * b, 0, 1), m.negCurve);
        return hi * shape(clampT<T>(T(2) * (b - T(0.5)), 0, 1), m.posCurve);
    }

    const T negEnd = -m.low;
    const T posEnd = m.high;
    const T cn = std::max(m.fineNeg, T(0));
    const T cp = std::max(m.finePos, T(0));
    const bool splitNeg = isSplit(cn, negEnd);
    const bool splitPos = isSplit(cp, posEnd);
    const T dn = std::min(cn, negEnd);
    const T dp = std::min(cp, posEnd);

    if (b < T(0.5))
    {
        // With an unsplit side and negEnd 5000, b 0.25 gives -2500 and b 0 gives -5000.
        if (!splitNeg)
            return T(2) * b * negEnd - negEnd;
        if (b < T(0.25))
            return (negEnd - dn) * T(4) * b - negEnd;
        // The inner quarter, 0.25..0.5, spans -dn..0, so each Hz there takes more knob travel than
        // in the coarse quarter.
        return (b - T(0.25)) * T(4) * dn - dn;
    }
    if (!splitPos)
        return T(2) * (b - T(0.5)) * posEnd;
    if (b < T(0.75))
        return (b - T(0.5)) * T(4) * dp;
    return (b - T(0.75)) * T(4) * (posEnd - dp) + dp;
}

Mapping<float> parameterMapping(const KnobMapSettings& s)
{
    if (s.customKnobMode)
        return {s.customMinHz,          s.customMaxHz,          true, 0.0f, 0.0f,
                s.customNegCurveAmount, s.customPosCurveAmount, 1e-6f};
    // Original mode ignores the curves and fixes the ends at ±5000, whatever the custom range
    // holds.
    return {-5000.0f, 5000.0f, false, s.originalFineNegHz, s.originalFinePosHz, 0.0f, 0.0f, 1e-6f};
}

Mapping<double> knobMapping(const KnobMapSettings& m, double lowHz, double highHz)
{
    // The ends are forced to at most -1 and at least 1, so no half has zero width. The fine widths
    // are clamped to their side, and the curves to -1..1.
    const double low = std::min(lowHz, -1.0);
    const double high = std::max(highHz, 1.0);
    return {low,
            high,
            m.customKnobMode,
            clampT(std::abs(static_cast<double>(m.originalFineNegHz)), 0.0, -low),
            clampT(std::abs(static_cast<double>(m.originalFinePosHz)), 0.0, high),
            clampT(static_cast<double>(m.customNegCurveAmount), -1.0, 1.0),
            clampT(static_cast<double>(m.customPosCurveAmount), -1.0, 1.0),
            1e-9};
}
} // namespace

float curveShape(float u, float amount) noexcept
{
    return shape(u, amount);
}

float curveUnshape(float v, float amount) noexcept
{
    return unshape(v, amount);
}

float mapToKnob(const KnobMapSettings& map, float hz) noexcept
{
    return toPosition(parameterMapping(map), hz);
}

float mapFromKnob(const KnobMapSettings& map, float position) noexcept
{
    return toHz(parameterMapping(map), position);
}

float mapToKnob(const FreqShiftNormMap& map, float hz) noexcept
{
    // The map is loaded once per call, so each conversion uses one whole mapping even while
    // another thread stores a new one.
    return mapToKnob(map.load(), hz);
}

float mapFromKnob(const FreqShiftNormMap& map, float position) noexcept
{
    return mapFromKnob(map.load(), position);
}

double knobProportionToHz(const KnobMapSettings& map, double lowHz, double highHz, double proportion) noexcept
{
    return toHz(knobMapping(map, lowHz, highHz), proportion);
}

double knobHzToProportion(const KnobMapSettings& map, double lowHz, double highHz, double hz) noexcept
{
    return toPosition(knobMapping(map, lowHz, highHz), hz);
}

} // namespace tarvix
