/*
 * Reads and writes the engine's recorded loop as a byte stream. The stream holds a header of
 * magic, version, steps per beat, lane count, step count and loop beats. Version 2 adds a flag, a
 * bar choice and minutes. Then comes each lane's first steps values as float32. Export copies the
 * loop out through copyLoopForExport before any byte is written, so the lock and the disk never
 * overlap. Import parses and checks every field into fresh full-length timelines, hands them over
 * in one replaceTimelines call, and only then applies the loop setting and resets the clock.
 */
#include "motionrec/MotionRecFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarvix
{

namespace
{
// Steps per beat in the file; an import carrying any other value is refused rather than rescaled.
constexpr int fileStepsPerBeat = 24;
constexpr int streamBufferBytes = 16384;

// A short read counts as failure, so a truncated file fails at the first field it cannot fill.
bool readExactly(juce::InputStream& in, void* dest, int bytes)
{
    return in.read(dest, bytes) == bytes;
}

bool readInt32(juce::InputStream& in, int32_t& value)
{
    char bytes[4];
    if (!readExactly(in, bytes, 4))
        return false;
    // The bytes are assembled as little-endian, so the result does not depend on the host's byte
    // order.
    value = static_cast<int32_t>(juce::ByteOrder::littleEndianInt(bytes));
    return true;
}

bool readFloat64(juce::InputStream& in, double& value)
{
    char bytes[8];
    if (!readExactly(in, bytes, 8))
        return false;
    const auto bits = juce::ByteOrder::littleEndianInt64(bytes);
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

// Reads n little-endian float32 values into dest.
bool readFloats(juce::InputStream& in, float* dest, int n)
{
    // Reads straight into the destination; only a big-endian host then swaps each value's bytes in
    // place.
    if (!readExactly(in, dest, n * 4))
        return false;
#if JUCE_BIG_ENDIAN
    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, dest + i, 4);
        bits = juce::ByteOrder::swap(bits);
        std::memcpy(dest + i, &bits, 4);
    }
#endif
    return true;
}

bool writeFloats(juce::OutputStream& out, const float* values, int n)
{
#if JUCE_LITTLE_ENDIAN
    // On a little-endian host the floats already have the file's layout and go out in one write;
    // elsewhere writeFloat emits each one little-endian.
    return out.write(values, static_cast<size_t>(n) * 4);
#else
    for (int i = 0; i < n; ++i)
        if (!out.writeFloat(values[i]))
            return false;
    return true;
#endif
}

struct ExportData
{
    MotionRecEngine::Timelines lanes;
    int steps = 0;
    double beats = 0.0;
    bool customLoop = false;
    int loopSelector = 2;
    double customLoopMinutes = 30.0;
};

// Copies the loop out of the engine (the lock is held only for the copy) and settles the
// standalone loop setting that the file will describe.
bool takeExportData(MotionRecEngine& engine, ExportData& data)
{
    for (auto& lane : data.lanes)
        lane.reserve(static_cast<size_t>(motionRecMaxSteps));
    if (!engine.copyLoopForExport(data.lanes, data.steps, data.beats))
        return false;

    // Describe the loop by a bar choice or minutes, so the standalone build can rebuild it.
    if (!engine.status().customLoop)
        engine.setLoopLengthBeats(data.beats);
    // Read after the setLoopLengthBeats call above, so the setting written is what that call left.
    const auto loop = engine.status();
    data.customLoop = loop.customLoop;
    // Clamped to the nine indices of loopBarChoices, so the file never carries a selector out of
    // range.
    data.loopSelector = std::clamp(loop.loopSelector, 0, 8);
    data.customLoopMinutes = loop.customLoopMinutes;
    return true;
}

bool writeExportData(juce::OutputStream& out, const ExportData& data)
{
    // The order fixes the offsets: magic 8, four ints 16 and the beats double 8 make
    // headerBytesV1's 32; flag, selector and minutes add 13 for headerBytesV2's 45.
    bool ok = out.write(MotionRecFile::magic, sizeof MotionRecFile::magic);
    ok = ok && out.writeInt(MotionRecFile::writtenVersion);
    ok = ok && out.writeInt(fileStepsPerBeat);
    ok = ok && out.writeInt(motionRecLaneCount);
    ok = ok && out.writeInt(data.steps);
    ok = ok && out.writeDouble(data.beats);
    ok = ok && out.writeByte(data.customLoop ? 1 : 0);
    ok = ok && out.writeInt(data.loopSelector);
    ok = ok && out.writeDouble(data.customLoopMinutes);
    for (const auto& lane : data.lanes)
        ok = ok && writeFloats(out, lane.data(), data.steps);
    return ok;
}
} // namespace

//==============================================================================
bool MotionRecFile::exportToFile(MotionRecEngine& engine, const juce::File& file)
{
    ExportData data;
    if (!takeExportData(engine, data))
        return false;

    juce::FileOutputStream out(file, streamBufferBytes);
    if (out.failedToOpen())
        return false;
    // The stream opens an existing file at its end: rewrite it from the start and cut off the rest.
    if (!out.setPosition(0) || out.truncate().failed())
        return false;
    if (!writeExportData(out, data))
        return false;
    // Judged only after flushing, since buffered bytes can fail only when they reach the file.
    out.flush();
    return out.getStatus().wasOk();
}

bool MotionRecFile::exportToStream(MotionRecEngine& engine, juce::OutputStream& out)
{
    ExportData data;
    return takeExportData(engine, data) && writeExportData(out, data);
}

//==============================================================================
bool MotionRecFile::importFromFile(MotionRecEngine& engine, const juce::File& file)
{
    juce::FileInputStream in(file);
    if (in.failedToOpen())
        return false;
    return importFromStream(engine, in);
}

bool MotionRecFile::importFromStream(MotionRecEngine& engine, juce::InputStream& in)
{
    char fileMagic[sizeof magic];
    if (!readExactly(in, fileMagic, sizeof fileMagic) || std::memcmp(fileMagic, magic, sizeof magic) != 0)
        return false;

    int32_t version = 0;
    if (!readInt32(in, version) || (version != 1 && version != 2))
        return false;

    int32_t stepsPerBeat = 0;
    int32_t laneCount = 0;
    int32_t stepsField = 0;
    double fileLoopBeats = 0.0;
    if (!readInt32(in, stepsPerBeat) || !readInt32(in, laneCount) || !readInt32(in, stepsField) ||
        !readFloat64(in, fileLoopBeats))
        return false;
    // A file with fewer lanes than the engine is accepted; the lanes it lacks keep the defaults
    // filled in below.
    if (stepsPerBeat != fileStepsPerBeat || laneCount < 1 || laneCount > motionRecLaneCount)
        return false;

    // Version 1 has no loop settings: they count as the defaults.
    bool custom = false;
    int32_t selector = 2;
    double minutes = 30.0;
    if (version == 2)
    {
        uint8_t flag = 0;
        if (!readExactly(in, &flag, 1) || !readInt32(in, selector) || !readFloat64(in, minutes))
            return false;
        custom = flag != 0;
    }

    // A step count of zero or less becomes 1; one above motionRecMaxSteps is cut to it.
    const int n = std::clamp(stepsField, int32_t{1}, int32_t{motionRecMaxSteps});

    // Everything is read into fresh timelines first: a short lane must leave the engine as it was.
    MotionRecEngine::Timelines fresh;
    for (size_t i = 0; i < fresh.size(); ++i)
        fresh[i].assign(static_cast<size_t>(motionRecMaxSteps), motionRecLaneDefaults[i]);
    for (size_t i = 0; i < static_cast<size_t>(laneCount); ++i)
    {
        auto& lane = fresh[i];
        if (!readFloats(in, lane.data(), n))
            return false;
        // A value that is no number would reach the parameters on playback; the default is harmless.
        for (int s = 0; s < n; ++s)
            if (std::isnan(lane[static_cast<size_t>(s)]))
                lane[static_cast<size_t>(s)] = motionRecLaneDefaults[i];
        // The unused tail repeats the last value read: with n = 384, steps 384 to 24575 all hold
        // lane[383].
        std::fill(lane.begin() + n, lane.end(), lane[static_cast<size_t>(n - 1)]);
    }

    // A stored length of 0.5 beats or less is derived from the steps instead: n = 384 gives 384 /
    // 24 = 16 beats. Either way the result lies between 1 and maxLoopBeats.
    const double beats =
        std::clamp(fileLoopBeats > 0.5 ? fileLoopBeats : n / static_cast<double>(fileStepsPerBeat), 1.0,
                   MotionRecEngine::maxLoopBeats);
    // The old buffers come back through fresh and are freed when it goes out of scope, after the
    // lock is released.
    if (!engine.replaceTimelines(fresh, n, beats))
        return false;

    if (version == 1)
        engine.setLoopLengthBeats(beats);
    else if (custom)
        engine.setCustomLoopMinutes(minutes);
    else
        engine.setLoopSelector(selector);
    // The standalone clock starts the imported loop from beat 0.
    engine.resetClock();
    return true;
}

} // namespace tarvix
