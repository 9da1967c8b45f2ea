#include "DetectionRunner.h"

#include "engine/TempoTracker.h"
#include "model/NoteMath.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace tarvix::accuracy
{

namespace
{
// The detection thread runs on its own; these bound how long a broken job may hold the run up.
constexpr auto pollInterval = std::chrono::milliseconds(1);
constexpr double jobTimeoutSeconds = 60.0;

double nowSeconds()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}
} // namespace

DetectionRunner::DetectionRunner(double rate) : sampleRate(rate), processor(std::make_unique<TarvixAudioProcessor>())
{
    processor->prepareToPlay(sampleRate, blockSize);
    processor->keyDetector.prepareCapture(120.0); // what a press of the Detect button does
}

DetectionRunner::~DetectionRunner() = default;

void DetectionRunner::feed(const juce::AudioBuffer<float>& clip)
{
    const int channels = processor->getTotalNumInputChannels();
    juce::AudioBuffer<float> block(std::max(channels, 1), blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < clip.getNumSamples(); start += blockSize)
    {
        const int n = std::min(blockSize, clip.getNumSamples() - start);
        block.setSize(block.getNumChannels(), n, false, false, true);
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom(ch, 0, clip, std::min(ch, clip.getNumChannels() - 1), start, n);
        processor->processBlock(block, midi);
    }
}

KeyOutcome DetectionRunner::detect(double seconds, int material, int band, bool keyFromBass)
{
    auto& p = *processor;
    p.detectMaterialMode.store(material);
    p.detectBandMode.store(band);
    p.keyFromBass.store(keyFromBass);

    // The previous job's thread may still be finishing after it published.
    const double deadline = nowSeconds() + jobTimeoutSeconds;
    while (!p.startKeyDetectionFromHold(seconds))
    {
        if (nowSeconds() > deadline)
            return {};
        std::this_thread::sleep_for(pollInterval);
    }
    while (p.getDetectProgress() < 1.0f)
    {
        if (nowSeconds() > deadline)
            return {};
        std::this_thread::sleep_for(pollInterval);
    }

    KeyOutcome outcome;
    if (!p.applyDetectionResult())
        return outcome;
    outcome.valid = true;
    outcome.root = pitchClass(p.detectedMidi.load());
    outcome.cents = p.detectedCents.load();
    outcome.centsValid = p.detectResultCentsValid.load();
    return outcome;
}

TempoOutcome DetectionRunner::trackTempo(const juce::AudioBuffer<float>& clip, double seconds) const
{
    const int length = std::min(clip.getNumSamples(), static_cast<int>(seconds * sampleRate));
    // A fresh tracker per clip, as after starting the app: the estimate starts at 120 BPM.
    TempoTracker tracker;
    tracker.reset();
    TempoOutcome outcome;
    juce::AudioBuffer<float> block(clip.getNumChannels(), blockSize);
    double nextSecond = 1.0;
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min(blockSize, length - start);
        for (int ch = 0; ch < clip.getNumChannels(); ++ch)
            block.copyFrom(ch, 0, clip, ch, start, n);
        tracker.process(block, n, sampleRate);
        if ((start + n) / sampleRate >= nextSecond)
        {
            outcome.displayPerSecond.push_back(tracker.getDisplayBpm());
            nextSecond += 1.0;
        }
    }
    outcome.finalBpm = tracker.getDisplayBpm();
    return outcome;
}

} // namespace tarvix::accuracy
