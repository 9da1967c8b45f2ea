#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>

class TarvixAudioProcessor;

namespace tarvix::cli
{

class MidiFileSchedule;

// Drives a TarvixAudioProcessor over an audio file block by block, exactly as a host would: a bus
// layout with the file's channel count on both sides, prepareToPlay at the file's sample rate,
// then one processBlock per block with that block's MIDI.
class ProcessorRunner
{
public:
    // Receives each processed block: the buffer, and the range of it that belongs to the output
    // (the whole block, except where --tail trims the latency off the start).
    using BlockSink = std::function<void(const juce::AudioBuffer<float>&, int start, int numSamples)>;

    // Throws CliError when the file's channel layout is neither mono nor stereo or the block size
    // is out of range. Leaves the processor prepared.
    ProcessorRunner(TarvixAudioProcessor& processor, juce::AudioFormatReader& reader, int blockSize);
    ~ProcessorRunner();

    int getLatencySamples() const noexcept { return latency; }

    // With `alignToInput`, the reported latency's worth of silence is fed after the file and the
    // same amount is dropped from the start, so the output lines up with the input sample for
    // sample and has the input's length. `midi` may be null.
    void run(bool bypassed, bool alignToInput, MidiFileSchedule* midi, const BlockSink& sink);

private:
    TarvixAudioProcessor& processor;
    juce::AudioFormatReader& reader;
    int blockSize;
    int numChannels;
    int latency = 0;
};

} // namespace tarvix::cli
