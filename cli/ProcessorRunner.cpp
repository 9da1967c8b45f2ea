/*
 * Drives a TarvixAudioProcessor over an audio file as a host would. The constructor validates the
 * block size and channel count, sets a matching bus layout and prepares the processor; the
 * destructor releases it. run() reads one block at a time, fills that block's MIDI and calls
 * processBlock or processBlockBypassed. With alignment, run() appends latency's worth of silence
 * and gives the sink only the samples after the latency.
 */
#include "ProcessorRunner.h"

#include "CliError.h"
#include "MidiFileSchedule.h"
#include "ProgressBar.h"

#include "engine/TarvixAudioProcessor.h"

#include <algorithm>

namespace tarvix::cli
{

ProcessorRunner::ProcessorRunner(TarvixAudioProcessor& p, juce::AudioFormatReader& r, int block)
    : processor(p), reader(r), blockSize(block), numChannels(static_cast<int>(r.numChannels))
{
    // Out-of-range block sizes are a usage error (exit 2), not a file failure.
    if (blockSize < 16 || blockSize > 8192)
        throw CliError("block size must be within 16..8192, not " + std::to_string(blockSize), exitUsage);
    if (numChannels != 1 && numChannels != 2)
        throw CliError("only mono and stereo files can be processed; this file has " +
                       std::to_string(numChannels) + " channels");

    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    if (!processor.setBusesLayout(layout))
        throw CliError("the processor refused the " + set.getDescription().toStdString() + " layout");

    // Non-realtime mode and the rate and block size are set before prepareToPlay, so the processor
    // prepares for these exact values.
    processor.setNonRealtime(true);
    processor.setRateAndBufferSizeDetails(reader.sampleRate, blockSize);
    processor.prepareToPlay(reader.sampleRate, blockSize);
    // A negative reported latency is treated as zero, so `skip` can never be negative.
    latency = std::max(0, processor.getLatencySamples());
}

ProcessorRunner::~ProcessorRunner()
{
    processor.releaseResources();
}

void ProcessorRunner::run(bool bypassed, bool alignToInput, MidiFileSchedule* midi, const BlockSink& sink)
{
    const std::int64_t inputLength = reader.lengthInSamples;
    const std::int64_t skip = alignToInput ? latency : 0;
    // Example: a 1000-sample input with latency 256 and alignment gives skip 256 and total 1256,
    // so 1000 samples reach the sink.
    const std::int64_t total = inputLength + skip;

    juce::AudioBuffer<float> buffer(numChannels, blockSize);
    juce::MidiBuffer midiBuffer;
    ProgressBar progress(total);

    for (std::int64_t pos = 0; pos < total; pos += blockSize)
    {
        if (interruptRequested())
            throw CliError("interrupted", exitInterrupted);

        const int n = static_cast<int>(std::min<std::int64_t>(blockSize, total - pos));
        // A buffer of exactly the block's length, as a host passes a short last block.
        buffer.setSize(numChannels, n, false, false, true);
        buffer.clear();
        // Past the end of the input, `available` is 0 and the block stays silent. This silence is
        // the padding that flushes the latency.
        const auto available = std::clamp<std::int64_t>(inputLength - pos, 0, n);
        if (available > 0 && !reader.read(&buffer, 0, static_cast<int>(available), pos, true, true))
            throw CliError("reading the input failed at sample " + std::to_string(pos));

        if (midi != nullptr)
            midi->fillBlock(pos, n, midiBuffer);
        else
            midiBuffer.clear();

        if (bypassed)
            processor.processBlockBypassed(buffer, midiBuffer);
        else
            processor.processBlock(buffer, midiBuffer);

        // Example: with skip 256 and block size 512, the first block gives the sink samples
        // 256..511; later blocks start at 0.
        const auto first = std::clamp<std::int64_t>(skip - pos, 0, n);
        if (first < n)
            sink(buffer, static_cast<int>(first), n - static_cast<int>(first));
        progress.update(pos + n);
    }
    progress.finish();
}

} // namespace tarvix::cli
