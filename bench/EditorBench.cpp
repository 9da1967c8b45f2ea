// How long the message thread stalls while the Detect button is held over two minutes of captured
// input. The editor's timer step asks for a confidence preview every 0.28 s of the hold; the
// analysis itself runs on a worker, so the step stays far below a frame. For comparison, the same
// analysis run in place, as it would stall the message thread.
#include "engine/TarvixAudioProcessor.h"
#include "ui/controls/DetectKeyButton.h"
#include "ui/editor/TarvixAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A processor whose capture ring holds two minutes of an A3 tone, and an editor on it.
struct HeldDetect
{
    HeldDetect()
    {
        processor.prepareToPlay(sampleRate, blockSize);
        editor.setClock([this] { return clockMs; });
        for (auto* child : editor.getChildren())
            if (auto* button = dynamic_cast<tarvix::DetectKeyButton*>(child))
                detectButton = button;
        detectButton->onPress(); // makes room for two minutes, on the processor's preview worker
        processor.waitForConfidencePreview(10000);
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;
        for (int block = 0; block < static_cast<int>(120.0 * sampleRate) / blockSize; ++block)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = static_cast<float>(0.5 * std::sin(phase));
                phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / sampleRate;
                buffer.setSample(0, i, s);
                buffer.setSample(1, i, s);
            }
            processor.processBlock(buffer, midi);
        }
        clockMs += 119000.0;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TarvixAudioProcessor processor;
    TarvixAudioProcessorEditor editor{processor};
    tarvix::DetectKeyButton* detectButton = nullptr;
    double clockMs = 1000.0;
};
} // namespace

static void BM_EditorTimerStepWhileHoldingDetect(benchmark::State& state)
{
    HeldDetect held;
    double longestMs = 0.0;
    for (auto _ : state)
    {
        held.clockMs += 41.0;
        const double start = juce::Time::getMillisecondCounterHiRes();
        held.editor.timerCallback();
        longestMs = std::max(longestMs, juce::Time::getMillisecondCounterHiRes() - start);
    }
    state.counters["longest_ms"] = longestMs;
    // The previews asked for during the hold did run: their keys reach the model on a later tick.
    held.processor.waitForConfidencePreview(30000);
    held.clockMs += 41.0;
    held.editor.timerCallback();
    state.counters["preview_keys"] = held.processor.getKeyModel().state().key.confidenceKeys.count;
}
BENCHMARK(BM_EditorTimerStepWhileHoldingDetect)->Unit(benchmark::kMillisecond)->Iterations(100);

static void BM_ConfidencePreviewInPlace(benchmark::State& state)
{
    HeldDetect held;
    const auto settings = held.processor.getDetectionJob().settings();
    for (auto _ : state)
        benchmark::DoNotOptimize(held.processor.getKeyDetector().analyseRecentAudio(
            119.0, settings.keyFromBass, settings.material, settings.band));
}
BENCHMARK(BM_ConfidencePreviewInPlace)->Unit(benchmark::kMillisecond)->Iterations(5);
