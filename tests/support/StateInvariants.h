#pragma once

#include "engine/TarvixAudioProcessor.h"

#include <string>

namespace tarvix::test
{

// Returns the first setting found outside the range the key model and the settings panel work
// in, or an empty string. Used after restoring arbitrary (fuzzed) state blocks.
inline std::string firstSettingOutOfRange(const TarvixAudioProcessor& p)
{
    auto inRange = [](auto v, auto lo, auto hi) { return v >= lo && v <= hi; };

    if (const auto* setting = p.getSavedSettings().firstOutOfRange())
        return setting->key;
    if (p.getShiftParameter() != nullptr && !inRange(p.getShiftParameter()->get(), -maxShiftHz, maxShiftHz))
        return "freqShift";
    const auto& model = p.getKeyModel();
    if (!inRange(model.getEffectiveShiftHz(), -maxShiftHz, maxShiftHz) ||
        !inRange(model.getPitchRatio(), 0.25f, 4.0f))
        return "effective shift or pitch ratio";
    return {};
}

} // namespace tarvix::test
