#pragma once

#include "model/DetectedKey.h"

namespace tarvix
{

// The key state as one plain value: the system key and the Set to Key target with their cents,
// the custom knob's centre, base and freeze, the engine choice and the last detection's
// candidates. Under the names it is saved with.
struct KeyState
{
    float detectedHz = 0.0f;
    int detectedMidi = 60;
    float detectedCents = 0.0f;
    bool detectedCentsValid = false;
    int targetMidi = 60;
    float targetCents = 0.0f;
    bool setToKeyCentsEnabled = true;
    int midiNoteRangeMode = 0;
    bool customKeyFrozen = false;
    float customBaseShiftHz = 0.0f;
    int customCentreMidi = 60;
    int freezeAnchorTargetMidi = 60;
    float freezeAnchorShiftHz = 0.0f;
    float freezeSemitoneHz = 7.0f;
    bool pitchRatioMode = false;
    // Candidates of the last detection (hz and cents unused) and the one chosen.
    DetectedKey confidenceKeys;
    int selectedConfidenceKey = 0;

    bool operator==(const KeyState& o) const noexcept
    {
        return detectedHz == o.detectedHz && detectedMidi == o.detectedMidi &&
               detectedCents == o.detectedCents && detectedCentsValid == o.detectedCentsValid &&
               targetMidi == o.targetMidi && targetCents == o.targetCents &&
               setToKeyCentsEnabled == o.setToKeyCentsEnabled && midiNoteRangeMode == o.midiNoteRangeMode &&
               customKeyFrozen == o.customKeyFrozen && customBaseShiftHz == o.customBaseShiftHz &&
               customCentreMidi == o.customCentreMidi && freezeAnchorTargetMidi == o.freezeAnchorTargetMidi &&
               freezeAnchorShiftHz == o.freezeAnchorShiftHz && freezeSemitoneHz == o.freezeSemitoneHz &&
               pitchRatioMode == o.pitchRatioMode && confidenceKeys == o.confidenceKeys &&
               selectedConfidenceKey == o.selectedConfidenceKey;
    }
    bool operator!=(const KeyState& o) const noexcept { return !(*this == o); }
};

} // namespace tarvix
