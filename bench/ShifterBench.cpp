// Speed of the frequency shifter: the real processor's processBlock in shifter mode (stereo,
// 48 kHz, 512-sample blocks), the shifter class alone, and a plain per-sample scalar version of
// the same filter for comparison. Counters: timePerFrame (CPU time per stereo sample frame) and
// xRealTime (seconds of audio processed per second of CPU time).
#include "engine/FrequencyShifter.h"
#include "engine/TarvixAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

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
    processor.setShiftHz(137.5f);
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
            processor.setShiftHz((block / 8) % 2 == 0 ? -3000.0f : 2000.0f);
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

// The same filter written as the plain per-sample formula: one library cos and sin per sample,
// the 12 complex sections one after another, channels in the inner loop.
class ScalarShifter
{
public:
    explicit ScalarShifter(double sampleRate) : sr(sampleRate)
    {
        static constexpr float table[12][4] = {
            {-0.00022435209f, 0.0054349904f, -0.0049533597f, 0.009257988f},
            {0.010750056f, -0.017389068f, -0.01785949f, 0.027349373f},
            {-0.045679588f, 0.022916693f, -0.04137144f, 0.07447569f},
            {0.112825006f, 0.0027841367f, -0.088214844f, 0.17834967f},
            {-0.20806758f, -0.10462896f, -0.17922966f, 0.3960134f},
            {0.28717837f, 0.3361924f, -0.3382618f, 0.82922953f},
            {-0.2546753f, -0.6830339f, -0.5576887f, 1.6129854f},
            {0.048108183f, 0.95406157f, -0.7351577f, 2.799874f},
            {0.22786136f, -0.89127356f, -0.7190574f, 4.163962f},
            {-0.36541185f, 0.5250883f, -0.517871f, 5.2972484f},
            {0.28072906f, -0.1551312f, -0.28019747f, 5.995986f},
            {-0.09350618f, 0.0051224586f, -0.085275136f, 6.304849f},
        };
        const float s = std::min(20000.0f / static_cast<float>(sr), 0.46f);
        direct = 2.0f * 0.0005241144f * s;
        for (int k = 0; k < 12; ++k)
        {
            residue[k] = {s * 2.0f * table[k][0], s * 2.0f * table[k][1]};
            pole[k] = std::polar(std::exp(s * table[k][2]), s * table[k][3]);
        }
        const double w = juce::MathConstants<double>::twoPi * 5.0 / sr;
        const double alpha = std::sin(w) / std::sqrt(2.0);
        const double a0 = 1.0 + alpha;
        b0 = b2 = static_cast<float>((1.0 + std::cos(w)) / 2.0 / a0);
        b1 = static_cast<float>(-(1.0 + std::cos(w)) / a0);
        a1 = static_cast<float>(-2.0 * std::cos(w) / a0);
        a2 = static_cast<float>((1.0 - alpha) / a0);
        shiftCoeff = 1.0 - std::exp(-1.0 / (sr * 0.02));
    }

    void process(juce::AudioBuffer<float>& buffer, float target)
    {
        float* const* data = buffer.getArrayOfWritePointers();
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            shift += (target - shift) * shiftCoeff;
            const auto c = static_cast<float>(std::cos(phase));
            const auto sn = static_cast<float>(std::sin(phase));
            for (int j = 0; j < benchChannels; ++j)
            {
                float* h = hp[j];
                const float x = data[j][i];
                const float v = b0 * x + h[0];
                h[0] = b1 * x - a1 * v + h[1];
                h[1] = b2 * x - a2 * v;
                const float y = b0 * v + h[2];
                h[2] = b1 * v - a1 * y + h[3];
                h[3] = b2 * v - a2 * y;
                std::complex<float> sum{};
                for (int k = 0; k < 12; ++k)
                {
                    state[j][k] = pole[k] * state[j][k] + residue[k] * y;
                    sum += state[j][k];
                }
                data[j][i] = (direct * y + sum.real()) * c - sum.imag() * sn;
            }
            phase += shift * juce::MathConstants<double>::twoPi / sr;
        }
        phase = std::fmod(phase, juce::MathConstants<double>::twoPi);
    }

private:
    double sr;
    float direct = 0.0f;
    std::complex<float> residue[12], pole[12];
    std::complex<float> state[benchChannels][12]{};
    float hp[benchChannels][4]{};
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double shiftCoeff = 0.0, shift = 0.0, phase = 0.0;
};

void BM_ScalarReferenceShifterStereo48k(benchmark::State& state)
{
    ScalarShifter shifter(benchRate);
    const auto input = makeNoise();
    juce::AudioBuffer<float> buffer(benchChannels, benchBlock);
    for (auto _ : state)
    {
        for (int ch = 0; ch < benchChannels; ++ch)
            buffer.copyFrom(ch, 0, input, ch, 0, benchBlock);
        shifter.process(buffer, 137.5f);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    setSpeedCounters(state);
}
BENCHMARK(BM_ScalarReferenceShifterStereo48k);
} // namespace
