// Key detection speed: the confidence preview runs analyseRecentAudio on the message thread up to
// every 0.28 s while the Detect button is held, on up to two minutes of audio, so single-note
// analysis has to stay far faster than real time (target: 1000x, 120 s in under 120 ms).
#include "detect/DetectionJob.h"
#include "detect/KeyDetector.h"

#include <benchmark/benchmark.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
void fillWithMelody(tarvix::KeyDetector& detector, double seconds, double rate)
{
    // A harmonic tone that changes note every half second, with a little noise.
    const int total = static_cast<int>(seconds * rate);
    std::vector<float> block(512);
    const double notes[] = {110.0, 146.83, 164.81, 130.81, 98.0, 123.47};
    double phase[8] = {};
    unsigned noise = 12345u;
    for (int done = 0; done < total; done += static_cast<int>(block.size()))
    {
        for (size_t i = 0; i < block.size(); ++i)
        {
            const int index = static_cast<int>((done + static_cast<int>(i)) / (0.5 * rate)) % 6;
            double x = 0.0;
            for (int k = 1; k <= 8; ++k)
            {
                phase[k - 1] += 6.283185307179586 * k * notes[index] / rate;
                x += std::sin(phase[k - 1]) / k;
            }
            noise = noise * 1664525u + 1013904223u;
            block[i] = static_cast<float>(0.2 * x + 0.01 * (static_cast<int>(noise >> 9) / 8388608.0 - 0.5));
        }
        detector.writeCapture(block.data(), static_cast<int>(block.size()));
    }
}

void BM_AnalyseSingleNote(benchmark::State& state)
{
    const double rate = 48000.0;
    const auto seconds = static_cast<double>(state.range(0));
    tarvix::KeyDetector detector;
    detector.setSampleRate(rate);
    detector.prepareCapture(seconds);
    fillWithMelody(detector, seconds + 0.5, rate);
    for (auto _ : state)
    {
        auto result = detector.analyseRecentAudio(seconds, true, tarvix::DetectMaterial::SingleNote,
                                                  tarvix::DetectBand::Octaves3And4);
        benchmark::DoNotOptimize(result);
    }
    // Real-time factor: seconds of audio analysed per second of computing.
    state.counters["x_realtime"] =
        benchmark::Counter(seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(BM_AnalyseSingleNote)->Arg(30)->Arg(120)->Unit(benchmark::kMillisecond);

// How long the message thread waits in stopKeyDetectThread when a device change stops a job in the
// middle of the final analysis of a two-minute mix (the longest analysis there is): the analysis
// checks its stop request at every frame, so this is about one frame's work. The stop lands
// half-way through the analysis's frames.
static void BM_StopDuringFinalAnalysis(benchmark::State& state)
{
    const double rate = 96000.0;
    tarvix::KeyDetector detector;
    detector.setSampleRate(rate);
    tarvix::DetectionJob job{detector, {}};
    detector.prepareCapture(121.0);
    fillWithMelody(detector, 120.5, rate);
    auto settings = job.settings();
    settings.material = tarvix::DetectMaterial::MixLoop;
    settings.band = tarvix::DetectBand::Octaves3And4;
    settings.keyFromBass = true;
    job.applySettings(settings);

    auto& stop = detector.getAnalysisStop();
    std::atomic<int> checks{0};
    stop.onCheck = [&] { checks.fetch_add(1); };
    job.startKeyDetection(120.0, true);
    job.waitForJobToEnd(-1);
    job.takeResult();
    const int stopAt = checks.load() / 2;

    double longestMs = 0.0;
    for (auto _ : state)
    {
        checks.store(0);
        std::atomic<bool> reached{false};
        stop.onCheck = [&]
        {
            if (checks.fetch_add(1) + 1 == stopAt)
                reached.store(true);
        };
        job.startKeyDetection(120.0, true);
        while (!reached.load())
            std::this_thread::yield();
        const double start = juce::Time::getMillisecondCounterHiRes();
        job.stopKeyDetectThread();
        const double tookMs = juce::Time::getMillisecondCounterHiRes() - start;
        state.SetIterationTime(tookMs / 1000.0);
        longestMs = std::max(longestMs, tookMs);
        job.takeResult();
    }
    stop.onCheck = nullptr;
    state.counters["longest_ms"] = longestMs;
}
BENCHMARK(BM_StopDuringFinalAnalysis)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
