// Speed and quality of the spectral pitch shifter, side by side with Rubber Band's real-time R2
// and R3 engines on the same material (stereo, 48 kHz, 512-sample blocks, ratio 1.5). Rubber
// Band is a yardstick only; the product does not use it.
#include "dsp/SpectralPitchShifter.h"
#include "support/SignalAnalysis.h"

#include <benchmark/benchmark.h>

#if TARVIX_HAVE_RUBBERBAND
#include <rubberband/RubberBandStretcher.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <time.h>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double ratio = 1.5;
constexpr double twoPi = 6.283185307179586476925286766559;

using Clock = std::chrono::steady_clock;

// CPU time of this thread: on a shared, loaded machine wall time mostly measures the other jobs.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Ten seconds of a chord over soft noise, slightly different in the two channels.
const std::vector<std::vector<float>>& material()
{
    static const auto signal = []
    {
        const int length = static_cast<int>(sampleRate * 10);
        std::vector<std::vector<float>> x(2, std::vector<float>(static_cast<size_t>(length)));
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                double v = 0.0;
                for (double f : {196.0, 246.94, 293.66, 392.0})
                    v += 0.15 * std::sin(twoPi * f * i / sampleRate + ch * 0.3);
                x[static_cast<size_t>(ch)][static_cast<size_t>(i)] = static_cast<float>(v) + noise(rng);
            }
        return x;
    }();
    return signal;
}

// One block processor: given the input block (stereo), writes the output block.
using BlockProcessor = std::function<void(const float* const* in, float* const* out, int n)>;

struct Engine
{
    const char* name;
    std::function<BlockProcessor()> make;
};

BlockProcessor makeSpectral()
{
    auto shifter = std::make_shared<tarvix::SpectralPitchShifter>();
    shifter->prepare(sampleRate, blockSize, 2);
    shifter->setTransposeRatio(ratio);
    auto buffer = std::make_shared<juce::AudioBuffer<float>>(2, blockSize);
    return [shifter, buffer](const float* const* in, float* const* out, int n)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer->copyFrom(ch, 0, in[ch], n);
        shifter->process(*buffer);
        for (int ch = 0; ch < 2; ++ch)
            std::copy(buffer->getReadPointer(ch), buffer->getReadPointer(ch) + n, out[ch]);
    };
}

#if TARVIX_HAVE_RUBBERBAND
BlockProcessor makeRubberBand(bool finer)
{
    using RB = RubberBand::RubberBandStretcher;
    const auto options = RB::OptionProcessRealTime | (finer ? RB::OptionEngineFiner : RB::OptionEngineFaster);
    auto rb = std::make_shared<RB>(static_cast<size_t>(sampleRate), 2, options, 1.0, ratio);
    rb->setMaxProcessSize(blockSize);
    // Scratch for whatever it has ready; the output is taken as it comes (its own latency).
    auto scratch = std::make_shared<std::vector<std::vector<float>>>(2, std::vector<float>(8 * blockSize));
    auto pending = std::make_shared<std::vector<std::vector<float>>>(2);
    for (auto& p : *pending)
        p.reserve(64 * blockSize);
    return [rb, scratch, pending](const float* const* in, float* const* out, int n)
    {
        rb->process(in, static_cast<size_t>(n), false);
        int available = rb->available();
        while (available > 0)
        {
            const int take = std::min(available, static_cast<int>((*scratch)[0].size()));
            float* ptrs[2] = {(*scratch)[0].data(), (*scratch)[1].data()};
            const auto got = static_cast<int>(rb->retrieve(ptrs, static_cast<size_t>(take)));
            for (int ch = 0; ch < 2; ++ch)
                (*pending)[static_cast<size_t>(ch)].insert((*pending)[static_cast<size_t>(ch)].end(),
                                                           ptrs[ch], ptrs[ch] + got);
            available = rb->available();
            if (got <= 0)
                break;
        }
        // Hand out one block, zeros while it is still filling its pipeline.
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& p = (*pending)[static_cast<size_t>(ch)];
            const int have = std::min(n, static_cast<int>(p.size()));
            std::copy(p.begin(), p.begin() + have, out[ch]);
            std::fill(out[ch] + have, out[ch] + n, 0.0f);
            p.erase(p.begin(), p.begin() + have);
        }
    };
}
#endif

std::vector<Engine> engines()
{
    std::vector<Engine> list{{"Tarvix spectral", makeSpectral}};
#if TARVIX_HAVE_RUBBERBAND
    list.push_back({"Rubber Band R2 (faster)", [] { return makeRubberBand(false); }});
    list.push_back({"Rubber Band R3 (finer)", [] { return makeRubberBand(true); }});
#endif
    return list;
}

// Real-time factor and the slowest single block (thread CPU time) over the benchmark's
// iterations, one block each. The spectral engine does a hop's work in one block every 1440
// samples, so its worst block is the hop block.
void runSpeed(benchmark::State& state, const std::function<BlockProcessor()>& make)
{
    const auto& x = material();
    const int length = static_cast<int>(x[0].size());
    auto process = make();
    std::vector<float> outL(blockSize), outR(blockSize);
    float* out[2] = {outL.data(), outR.data()};
    int position = 0;
    double worstUs = 0.0;
    double totalCpu = 0.0;
    double totalWall = 0.0;
    std::int64_t samples = 0;
    std::vector<double> blockUs;
    blockUs.reserve(1 << 20);
    for (auto _ : state)
    {
        if (position + blockSize > length)
            position = 0;
        const float* in[2] = {x[0].data() + position, x[1].data() + position};
        const auto wallStart = Clock::now();
        const double cpuStart = threadCpuSeconds();
        process(in, out, blockSize);
        const double cpu = threadCpuSeconds() - cpuStart;
        totalWall += std::chrono::duration<double>(Clock::now() - wallStart).count();
        benchmark::DoNotOptimize(outL.data());
        worstUs = std::max(worstUs, cpu * 1e6);
        if (blockUs.size() < blockUs.capacity())
            blockUs.push_back(cpu * 1e6);
        totalCpu += cpu;
        samples += blockSize;
        position += blockSize;
    }
    const double audioSeconds = static_cast<double>(samples) / sampleRate;
    const double blocks = static_cast<double>(samples) / blockSize;
    state.counters["rt_factor_cpu"] = totalCpu > 0 ? audioSeconds / totalCpu : 0.0;
    state.counters["rt_factor_wall"] = totalWall > 0 ? audioSeconds / totalWall : 0.0;
    state.counters["mean_block_us"] = blocks > 0 ? totalCpu * 1e6 / blocks : 0.0;
    state.counters["worst_block_us"] = worstUs;
    // The worst block also catches the odd interruption; the 99th percentile is the typical cost
    // of a block that carries a hop.
    if (!blockUs.empty())
    {
        const auto p99 = blockUs.begin() + static_cast<std::ptrdiff_t>(blockUs.size() * 99 / 100);
        std::nth_element(blockUs.begin(), p99, blockUs.end());
        state.counters["p99_block_us"] = *p99;
    }
}

void BM_SpectralStereo48k(benchmark::State& state)
{
    runSpeed(state, makeSpectral);
}
BENCHMARK(BM_SpectralStereo48k)->MinTime(2.0);

#if TARVIX_HAVE_RUBBERBAND
void BM_RubberBandR2Stereo48k(benchmark::State& state)
{
    runSpeed(state, [] { return makeRubberBand(false); });
}
BENCHMARK(BM_RubberBandR2Stereo48k)->MinTime(2.0);

void BM_RubberBandR3Stereo48k(benchmark::State& state)
{
    runSpeed(state, [] { return makeRubberBand(true); });
}
BENCHMARK(BM_RubberBandR3Stereo48k)->MinTime(2.0);
#endif

// Quality: a sine at each test frequency through each engine at ratio 1.5; the steady second of
// output is measured for the frequency error of the shifted tone (in cents) and the strongest
// other component relative to it (dBc). Printed once as a table.
void BM_QualityReport(benchmark::State& state)
{
    const std::vector<double> frequencies{100.0, 200.0, 440.0, 1000.0, 2000.0, 3000.0, 4000.0, 5000.0};
    const int length = static_cast<int>(sampleRate * 3);
    const int analyse = static_cast<int>(sampleRate);
    for (auto _ : state)
    {
        std::printf("\nPitch shift quality at ratio %.2f, stereo %.0f Hz, %d-sample blocks\n", ratio,
                    sampleRate, blockSize);
        std::printf("%-26s %8s %12s %14s\n", "engine", "input Hz", "error cents", "spurious dBc");
        for (const auto& engine : engines())
        {
            double worstCents = 0.0;
            double worstSpur = -300.0;
            for (double f : frequencies)
            {
                const auto sine = tarvix::test::makeSine(f, sampleRate, length, 0.5f);
                auto process = engine.make();
                std::vector<float> outL(static_cast<size_t>(length)), outR(static_cast<size_t>(length));
                for (int pos = 0; pos + blockSize <= length; pos += blockSize)
                {
                    const float* in[2] = {sine.data() + pos, sine.data() + pos};
                    float* out[2] = {outL.data() + pos, outR.data() + pos};
                    process(in, out, blockSize);
                }
                const float* steady = outL.data() + (length - analyse - blockSize);
                const double target = f * ratio;
                const double measured =
                    tarvix::test::peakFrequencyHz(steady, analyse, sampleRate, target * 0.8, target * 1.25);
                const double cents = 1200.0 * std::log2(measured / target);
                // Level and exclusion zone at the measured peak, so that a slightly detuned tone is
                // not mistaken for a missing one.
                const double level = tarvix::test::toneLevelDb(steady, analyse, sampleRate, measured);
                const double spur = tarvix::test::strongestComponentDb(steady, analyse, sampleRate, 20.0,
                                                                       20000.0, {measured}, 15.0) -
                                    level;
                std::printf("%-26s %8.0f %12.3f %14.1f\n", engine.name, f, cents, spur);
                worstCents = std::max(worstCents, std::abs(cents));
                worstSpur = std::max(worstSpur, spur);
            }
            std::printf("%-26s %8s %12.3f %14.1f   (worst)\n", engine.name, "all", worstCents, worstSpur);
        }
        std::fflush(stdout);
    }
}
BENCHMARK(BM_QualityReport)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
