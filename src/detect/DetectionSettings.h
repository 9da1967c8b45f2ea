#pragma once

#include "detect/DetectionKinds.h"

namespace tarvix
{

// The detection's settings as one plain value, under the names they are saved with.
struct DetectionSettings
{
    bool keyFromBass = true;
    DetectMaterial material = DetectMaterial::SingleNote;
    DetectBand band = DetectBand::Octaves3And4;
    DetectLengthKind lengthKind = DetectLengthKind::Bars;
    int bars = 2;
    int beats = 4;
    int customHours = 0;
    int customMinutes = 0;
    int customSeconds = 2;
};

} // namespace tarvix
