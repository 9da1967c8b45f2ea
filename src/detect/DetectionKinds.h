#pragma once

namespace tarvix
{

// What the detection listens to. The values are the ones saved with the state.
enum class DetectMaterial
{
    Auto = 0,
    SingleNote = 1,
    MixLoop = 2
};

enum class DetectBand
{
    Full = 0,
    Octave3 = 1,
    Octaves3And4 = 2
};

// How long a Detect press listens.
enum class DetectLengthKind
{
    Bars = 0,
    Beats = 1,
    Custom = 2,
    Auto = 3
};

} // namespace tarvix
