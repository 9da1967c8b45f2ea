#pragma once

#include "model/KeyState.h"
#include "model/KnobMapSettings.h"

namespace tarvix
{

// Everything the key model keeps, as one plain value: the key state and the knob mapping, both
// under the names they are saved with.
struct KeyModelState
{
    KeyState key;
    KnobMapSettings knobMap;

    bool operator==(const KeyModelState& o) const noexcept { return key == o.key && knobMap == o.knobMap; }
    bool operator!=(const KeyModelState& o) const noexcept { return !(*this == o); }
};

} // namespace tarvix
