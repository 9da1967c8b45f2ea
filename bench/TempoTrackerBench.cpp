// The standalone app's tempo tracker runs on the audio thread once per block. Its autocorrelation
// runs every fourth block over the whole onset history, so the average cost per block and the
// cost of the block that carries the estimate both have to stay a small part of the block's
// duration (512 samples at 48 kHz: 10.7 ms; 256 at 44.1 kHz: 5.8 ms).
#include "detect/TempoTracker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// A kick on every beat and a hat on every eighth at 120 BPM: a full history with a clear pulse.
std::vector<float> beatLoop(double seconds, double rate)
{
    std::vector<float> out(static_cast<size_t>(seconds * rate), 0.0f);
    const auto beat = static_cast<size_t>(0.5 * rate);
    for (size_t at = 0; at < out.size(); at += beat / 2)
    {
        const bool kick = (at / (beat / 2)) % 2 == 0;
        for (size_t i = 0; i < static_cast<size_t>(0.1 * rate) && at + i < out.size(); ++i)
        {
            const double t = static_cast<double>(i) / rate;
            out[at + i] += static_cast<float>(kick ? 0.8 * std::exp(-t / 0.05) * std::sin(6.2831853 * 60.0 * t)
                                                   : 0.2 * std::exp(-t / 0.01) * std::sin(6.2831853 * 7000.0 * t));
        }
    }
    return out;
}

// Arguments: block size, sample rate. Time is per block, averaged over blocks with and without
// an estimate, on a tracker whose history is already full.
void BM_TempoTrackerBlock(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    const auto rate = static_cast<double>(state.range(1));
    const auto audio = beatLoop(30.0, rate);
    tarvix::TempoTracker tracker;
    juce::AudioBuffer<float> buffer(2, blockSize);
    size_t position = 0;
    auto next = [&]
    {
        if (position + static_cast<size_t>(blockSize) > audio.size())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, audio.data() + position, blockSize);
        position += static_cast<size_t>(blockSize);
        tracker.process(buffer, blockSize, rate);
    };
    for (int i = 0; i < tarvix::TempoTracker::historySize; ++i)
        next();
    for (auto _ : state)
        next();
    benchmark::DoNotOptimize(tracker.getSmoothedBpm());
    // Share of the block's duration spent tracking, in per cent (time divided by the audio's
    // duration over 100).
    state.counters["percent_of_block"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * blockSize / rate / 100.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_TempoTrackerBlock)->Args({512, 48000})->Args({256, 44100})->Args({64, 48000});
