#pragma once

#include "motionrec/MotionRecEngine.h"

#include <juce_core/juce_core.h>

namespace tarvix
{

// Reader and writer of .more files: a fixed little-endian header followed by the lanes as
// float32, lane after lane. Version 2 is written; versions 1 (no loop settings) and 2 are read.
//
// Both sides hold the engine's lock only while copying timelines, never during disk access.
// Import is all or nothing: the whole file is read and checked before anything is replaced.
class MotionRecFile
{
public:
    static constexpr char magic[8] = {'T', 'V', 'X', 'M', 'O', 'R', 'E', '1'};
    static constexpr int writtenVersion = 2;
    static constexpr int headerBytesV1 = 32;
    static constexpr int headerBytesV2 = 45;

    static bool exportToFile(MotionRecEngine& engine, const juce::File& file);
    static bool exportToStream(MotionRecEngine& engine, juce::OutputStream& out);

    static bool importFromFile(MotionRecEngine& engine, const juce::File& file);
    static bool importFromStream(MotionRecEngine& engine, juce::InputStream& in);
};

} // namespace tarvix
