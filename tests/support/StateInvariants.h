#pragma once

#include "engine/TarvixAudioProcessor.h"

#include <cmath>
#include <string>

namespace tarvix::test
{

// Returns the first setting found outside the range the key model and the settings panel work
// in, or an empty string. Used after restoring arbitrary (fuzzed) state blocks.
inline std::string firstSettingOutOfRange(const TarvixAudioProcessor& p)
{
    auto inRange = [](auto v, auto lo, auto hi) { return v >= lo && v <= hi; };
    auto finite = [](float v) { return std::isfinite(v); };

    if (!inRange(p.targetMidi.load(), -12, 108))
        return "targetMidi";
    if (!inRange(p.detectedMidi.load(), -12, 108))
        return "detectedMidi";
    if (!inRange(p.customCentreMidi.load(), -12, 108))
        return "customCentreMidi";
    if (!inRange(p.freezeAnchorTargetMidi.load(), -12, 108))
        return "freezeAnchorTargetMidi";
    if (!(p.freezeSemitoneHz.load() >= 0.01f) || !finite(p.freezeSemitoneHz.load()))
        return "freezeSemitoneHz";
    if (!inRange(p.targetCents.load(), -100.0f, 100.0f))
        return "targetCents";
    if (!inRange(p.detectedCents.load(), -100.0f, 100.0f))
        return "detectedCents";
    if (!inRange(p.midiNoteRangeMode.load(), 0, 1))
        return "midiNoteRangeMode";
    if (!inRange(p.detectMaterialMode.load(), 0, 2))
        return "detectMaterialMode";
    if (!inRange(p.detectBandMode.load(), 0, 2))
        return "detectBandMode";
    if (!inRange(p.customMinHz.load(), -5000.0f, -1.0f))
        return "customMinHz";
    if (!inRange(p.customMaxHz.load(), 1.0f, 5000.0f))
        return "customMaxHz";
    if (!inRange(p.originalFineNegHz.load(), 0.0f, 5000.0f))
        return "originalFineNegHz";
    if (!inRange(p.originalFinePosHz.load(), 0.0f, 5000.0f))
        return "originalFinePosHz";
    if (p.lastSettingsOpenW.load() < 0 || p.lastSettingsOpenH.load() < 0 || p.lastSettingsCardH.load() < 0)
        return "lastSettingsOpen";
    if (!inRange(p.lastSettingsFontScaleX1000.load(), 1000, 4000))
        return "lastSettingsFontScaleX1000";
    if (!inRange(p.customNegCurveAmount.load(), -1.0f, 1.0f))
        return "customNegCurveAmount";
    if (!inRange(p.customPosCurveAmount.load(), -1.0f, 1.0f))
        return "customPosCurveAmount";
    if (!inRange(p.detectLengthKind.load(), 0, 3))
        return "detectLengthKind";
    const int bars = p.detectBars.load();
    if (bars != 1 && bars != 2 && bars != 4 && bars != 8 && bars != 16)
        return "detectBars";
    if (!inRange(p.detectBeats.load(), 1, 4))
        return "detectBeats";
    if (!inRange(p.detectCustomHours.load(), 0, 10))
        return "detectCustomHours";
    if (!inRange(p.detectCustomMinutes.load(), 0, 59))
        return "detectCustomMinutes";
    if (!inRange(p.detectCustomSeconds.load(), 0, 59))
        return "detectCustomSeconds";
    if (!finite(p.detectedHz.load()) || !finite(p.customBaseShiftHz.load()) ||
        !finite(p.freezeAnchorShiftHz.load()))
        return "shift or frequency not finite";
    if (p.freqShiftParam != nullptr && !inRange(p.freqShiftParam->get(), -5000.0f, 5000.0f))
        return "freqShift";
    if (!inRange(p.getEffectiveShiftHz(), -5000.0f, 5000.0f) || !inRange(p.getPitchRatio(), 0.25f, 4.0f))
        return "effective shift or pitch ratio";
    return {};
}

} // namespace tarvix::test
