// Speed of the frequency shifter: the real processor's processBlock in shifter mode (stereo,
// 48 kHz, 512-sample blocks), the shifter class alone, and a plain per-sample scalar version of
// the same filter for comparison. Counters: timePerFrame (CPU time per stereo sample frame) and
// xRealTime (seconds of audio processed per second of CPU time).
#include "dsp/FrequencyShifter.h"
#include "dsp/ShifterReference.h"
#include "engine/TarvixAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;
constexpr int benchChannels = 2;

// The processor needs JUCE's message manager, as in a host; created once for all benchmarks and
// deliberately never destroyed: tearing JUCE down from a static destructor at exit would run
// after some of its own statics are gone.
void initialiseJuce()
{
    static const auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(juceInitialiser);
}

void setSpeedCounters(benchmark::State& state)
{
    // Inverted rate of sample frames: CPU time per frame, printed with its unit (e.g. "15.4ns").
    state.counters["timePerFrame"] = benchmark::Counter(
        benchBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["xRealTime"] =
        benchmark::Counter(benchBlock / benchRate, benchmark::Counter::kIsIterationInvariantRate);
}

juce::AudioBuffer<float> makeNoise()
{
    juce::AudioBuffer<float> buffer(benchChannels, benchBlock);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    for (int ch = 0; ch < benchChannels; ++ch)
        for (int i = 0; i < benchBlock; ++i)
            buffer.setSample(ch, i, dist(rng));
    return buffer;
}

void BM_ProcessorShifterStereo48k(benchmark::State& state)
{
    initialiseJuce();
    TarvixAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(benchRate, benchBlock);
    processor.prepareToPlay(benchRate, benchBlock);
    processor.getKeyModel().setShiftHz(137.5f);
    const auto input = makeNoise();
    juce::AudioBuffer<float> buffer(benchChannels, benchBlock);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int ch = 0; ch < benchChannels; ++ch)
            buffer.copyFrom(ch, 0, input, ch, 0, benchBlock);
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    setSpeedCounters(state);
}
BENCHMARK(BM_ProcessorShifterStereo48k);

// Worst case: the shift never settles and keeps crossing zero, so the oscillator increment and the
// anti-fold high-pass change on every sample.
void BM_ProcessorShifterGlidingStereo48k(benchmark::State& state)
{
    initialiseJuce();
    TarvixAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(benchRate, benchBlock);
    processor.prepareToPlay(benchRate, benchBlock);
    const auto input = makeNoise();
    juce::AudioBuffer<float> buffer(benchChannels, benchBlock);
    juce::MidiBuffer midi;
    int block = 0;
    for (auto _ : state)
    {
        if (block % 8 == 0)
            processor.getKeyModel().setShiftHz((block / 8) % 2 == 0 ? -3000.0f : 2000.0f);
        ++block;
        for (int ch = 0; ch < benchChannels; ++ch)
            buffer.copyFrom(ch, 0, input, ch, 0, benchBlock);
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    setSpeedCounters(state);
}
BENCHMARK(BM_ProcessorShifterGlidingStereo48k);

void BM_FrequencyShifterClassStereo48k(benchmark::State& state)
{
    tarvix::FrequencyShifter shifter;
    shifter.prepare(benchRate, benchChannels);
    shifter.setTargetShiftHz(137.5f);
    const auto input = makeNoise();
    juce::AudioBuffer<float> buffer(benchChannels, benchBlock);
    for (auto _ : state)
    {
        for (int ch = 0; ch < benchChannels; ++ch)
            buffer.copyFrom(ch, 0, input, ch, 0, benchBlock);
        shifter.process(buffer);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    setSpeedCounters(state);
}
BENCHMARK(BM_FrequencyShifterClassStereo48k);

// The same filter as the plain per-sample formula the tests check the engine against: one library
// cos and sin per sample, the 12 complex sections one after another.
void BM_ScalarReferenceShifterStereo48k(benchmark::State& state)
{
    tarvix::test::ShifterReference shifter(benchRate, benchChannels);
    shifter.setTargetShiftHz(137.5f);
    const auto input = makeNoise();
    std::vector<std::vector<float>> data(benchChannels, std::vector<float>(benchBlock));
    for (auto _ : state)
    {
        for (int ch = 0; ch < benchChannels; ++ch)
            std::copy_n(input.getReadPointer(ch), benchBlock, data[static_cast<size_t>(ch)].begin());
        shifter.process(data, 0, benchBlock);
        benchmark::DoNotOptimize(data[0].data());
    }
    setSpeedCounters(state);
}
BENCHMARK(BM_ScalarReferenceShifterStereo48k);
} // namespace
