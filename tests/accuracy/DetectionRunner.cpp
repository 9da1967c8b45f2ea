#include "DetectionRunner.h"

#include "detect/DetectionJob.h"
#include "detect/KeyDetector.h"
#include "engine/TempoTracker.h"
#include "model/KeyShiftModel.h"
#include "model/NoteMath.h"

#include <algorithm>

namespace tarvix::accuracy
{

namespace
{
// A held job goes straight to the analysis, so its runner is never asked to wait.
class ImmediateRunner : public DetectionJob::Runner
{
public:
    bool shouldExit() const override { return false; }
    void waitMs(int) override {}
};
} // namespace

DetectionRunner::DetectionRunner(double rate) : sampleRate(rate), processor(std::make_unique<TarvixAudioProcessor>())
{
    processor->prepareToPlay(sampleRate, blockSize);
    processor->getKeyDetector().prepareCapture(120.0); // what a press of the Detect button does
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

KeyOutcome DetectionRunner::detect(double seconds, DetectMaterial material, DetectBand band, bool keyFromBass)
{
    auto& job = processor->getDetectionJob();
    job.detectMaterialMode.store(material);
    job.detectBandMode.store(band);
    job.keyFromBass.store(keyFromBass);

    if (!job.beginJob(seconds, true))
        return {};
    ImmediateRunner runner;
    job.runJob(runner);

    KeyOutcome outcome;
    if (!processor->applyDetectionResult())
        return outcome;
    outcome.valid = true;
    outcome.root = pitchClass(processor->getKeyModel().detectedMidi.load());
    outcome.cents = processor->getKeyModel().detectedCents.load();
    // The model marks every taken result as carrying cents; whether the analysis measured them
    // is the job's flag.
    outcome.centsValid = job.detectResultCentsValid.load();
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
