#pragma once

#include "model/KeyModelParameters.h"
#include "model/KnobMapSettings.h"

#include <algorithm>
#include <cstdint>

namespace tarvix
{

// What the signal path needs of the musical state besides the shift parameter, published by the
// key model as one value after each change: the audio thread never combines the mode of one
// change with the base shift of another.
struct AudioShiftState
{
    bool pitchRatioMode = false;
    bool customKnobMode = false;
    float customBaseShiftHz = 0.0f;
    // The system key's fundamental with its cents, where the pitch ratio is measured.
    float systemKeyHz = 261.62558f;
    // The Set to Key target, where a MIDI note or MotionRec's note lane starts from.
    int targetMidi = 60;
    // The last change from the audio thread (AudioKeyChange::sequence) the model has taken.
    std::uint32_t audioChangesTaken = 0;

    // The shift in force for a knob value: in Custom mode the knob moves around the base.
    float effectiveShiftHz(float knobHz) const noexcept
    {
        if (!customKnobMode)
            return knobHz;
        return std::clamp(customBaseShiftHz + knobHz, -maxShiftHz, maxShiftHz);
    }

    // The Hz shift read as the interval by which the system key's fundamental would move.
    float pitchRatio(float knobHz) const noexcept
    {
        const float k = std::max(systemKeyHz, 20.0f);
        return std::clamp(std::max(effectiveShiftHz(knobHz) + k, 20.0f) / k, 0.25f, 4.0f);
    }
};

// A change of the key state made on the audio thread (a MIDI note, MotionRec playback) on its way
// to the key model on the message thread. Later changes are laid over earlier ones the model has
// not taken yet, so the newest change alone is enough when older ones could not be sent.
struct AudioKeyChange
{
    std::uint32_t sequence = 0; // counts from 1
    bool setsTarget = false;
    int targetMidi = 60;
    bool setsBase = false; // Custom mode: the base moved with the target
    float customBaseShiftHz = 0.0f;
    bool setsKnobMap = false; // MotionRec played the range, curves or fine zones
    KnobMapSettings knobMap;

    void layOver(const AudioKeyChange& earlier) noexcept
    {
        if (!setsTarget && earlier.setsTarget)
        {
            setsTarget = true;
            targetMidi = earlier.targetMidi;
        }
        if (!setsBase && earlier.setsBase)
        {
            setsBase = true;
            customBaseShiftHz = earlier.customBaseShiftHz;
        }
        if (!setsKnobMap && earlier.setsKnobMap)
        {
            setsKnobMap = true;
            knobMap = earlier.knobMap;
        }
    }
};

// Sequence numbers wrap; compare them as a sequence.
constexpr bool isNewerChange(std::uint32_t a, std::uint32_t b) noexcept
{
    return static_cast<std::int32_t>(a - b) > 0;
}

} // namespace tarvix
