/*
 * Drives audio clips through a prepared TarvixAudioProcessor to check its key and tempo detection.
 * The constructor prepares the processor once. feed and feedRange push audio block by block
 * through processBlock, and the key calls later read what was fed, so feeding must come first.
 * detect runs the processor's own DetectionJob in place, with a runner that never waits, and takes
 * the result over through the controller. detectAuto builds a job of its own whose waits feed more
 * of the stream and move a local clock. trackTempo needs none of this and runs a fresh
 * TempoTracker directly on the clip.
 */
#include "DetectionRunner.h"

#include "detect/DetectionJob.h"
#include "detect/KeyDetector.h"
#include "detect/TempoTracker.h"
#include "model/KeyShiftModel.h"
#include "model/NoteMath.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tarvix::accuracy
{

namespace
{
// A held job goes straight to the analysis, so its runner is never asked to wait.
class ImmediateRunner : public DetectionJob::Runner
{
public:
    // Never asking to exit lets runJob carry each step through to a result.
    bool shouldExit() const override { return false; }
    void waitMs(int) override {}
};
} // namespace

DetectionRunner::DetectionRunner(double rate) : sampleRate(rate), processor(std::make_unique<TarvixAudioProcessor>())
{
    // Prepared with the same blockSize that feedRange uses, so no processed block is larger than
    // the prepared size.
    processor->prepareToPlay(sampleRate, blockSize);
    processor->getKeyDetector().prepareCapture(120.0); // what a press of the Detect button does
}

DetectionRunner::~DetectionRunner() = default;

void DetectionRunner::feed(const juce::AudioBuffer<float>& clip)
{
    feedRange(clip, 0, clip.getNumSamples());
}

void DetectionRunner::feedRange(const juce::AudioBuffer<float>& clip, int first, int numSamples)
{
    const int channels = processor->getTotalNumInputChannels();
    // At least one channel even when the processor reports no inputs, so processBlock always gets
    // audio.
    juce::AudioBuffer<float> block(std::max(channels, 1), blockSize);
    juce::MidiBuffer midi;
    // The range is clamped to the clip, so a range running past its end is cut short, and a zero
    // or negative count feeds nothing.
    const int end = std::min(clip.getNumSamples(), first + numSamples);
    for (int start = first; start < end; start += blockSize)
    {
        // The last block may be short: 1300 samples go in as 512, 512 and 276.
        const int n = std::min(blockSize, end - start);
        // Resizing with avoidReallocating keeps the allocation when the last block shrinks it.
        block.setSize(block.getNumChannels(), n, false, false, true);
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            block.copyFrom(ch, 0, clip, std::min(ch, clip.getNumChannels() - 1), start, n);
        // The MIDI buffer stays empty and is reused for every block.
        processor->processBlock(block, midi);
    }
}

namespace
{
// Reads a raw job result without the controller: the root is the pitch class of hzToMidi(hz), and
// a missing result or a non-positive frequency gives the default outcome (invalid, root -1).
KeyOutcome outcomeOf(const std::optional<DetectedKey>& key)
{
    KeyOutcome outcome;
    if (!key || key->hz <= 0.0f)
        return outcome;
    outcome.valid = true;
    outcome.root = pitchClass(hzToMidi(key->hz));
    outcome.cents = key->cents;
    outcome.centsValid = key->centsValid;
    return outcome;
}

// Listening that plays the stream on: each wait feeds that much audio and moves the clock.
class StreamingRunner : public DetectionJob::Runner
{
public:
    // The clock is held by reference, so the runner must not outlive the variable it was given.
    StreamingRunner(std::function<void(int)> feedMs, double& clockMs) : feed(std::move(feedMs)), now(clockMs) {}
    bool shouldExit() const override { return false; }
    void waitMs(int ms) override
    {
        // Audio is fed before the clock moves, so when the job next reads the time, the audio up
        // to it is already in.
        feed(ms);
        now += ms;
    }

private:
    std::function<void(int)> feed;
    double& now;
};
} // namespace

KeyOutcome DetectionRunner::detectCapture(const juce::AudioBuffer<float>& stream, int startSample, double seconds)
{
    // The capture length is rounded to samples: 2.5 s at 48000 Hz is 120000 samples.
    feedRange(stream, startSample, static_cast<int>(std::lround(seconds * sampleRate)));
    return detect(seconds, DetectMaterial::MixLoop, DetectBand::Full, true);
}

KeyOutcome DetectionRunner::detectAuto(const juce::AudioBuffer<float>& stream, int startSample, double bpm)
{
    // The job's time in milliseconds, starting at 0 and moved only by the runner's waits.
    double clockMs = 0.0;
    // The job reads its time from clockMs rather than from a real clock.
    DetectionJob job(processor->getKeyDetector(), [&clockMs] { return clockMs; });
    // The tempo stays fixed at bpm for the whole job, so the Auto length's bars are measured
    // against it.
    job.setTempoSource([bpm] { return bpm; });
    job.changeSettings(
        [](DetectionSettings& s)
        {
            s.material = DetectMaterial::MixLoop;
            s.band = DetectBand::Full;
            s.keyFromBass = true;
            s.lengthKind = DetectLengthKind::Auto;
        });
    // A job that does not start gives the default, invalid outcome.
    if (!job.beginJob(job.getDetectionLengthSeconds(), false))
        return {};
    // The next unfed sample of the stream, so each wait carries on where the last one stopped.
    int fed = startSample;
    StreamingRunner runner(
        [&](int ms)
        {
            // 50 ms at 48000 Hz becomes 2400 samples.
            const int n = static_cast<int>(std::lround(ms * 0.001 * sampleRate));
            feedRange(stream, fed, n);
            fed += n;
        },
        clockMs);
    // Each wait the job asks for feeds that much more of the stream before the job goes on.
    job.runJob(runner);
    // The result is read directly rather than applied through the controller as detect does.
    return outcomeOf(job.takeResult());
}

KeyOutcome DetectionRunner::detect(double seconds, DetectMaterial material, DetectBand band, bool keyFromBass)
{
    // The processor's own job, so settings changed here stay set for later calls.
    auto& job = processor->getDetectionJob();
    job.changeSettings(
        [=](DetectionSettings& s)
        {
            s.material = material;
            s.band = band;
            s.keyFromBass = keyFromBass;
        });

    if (!job.beginJob(seconds, true))
        return {};
    ImmediateRunner runner;
    job.runJob(runner);

    KeyOutcome outcome;
    const auto key = job.takeResult();
    // A result only counts once the controller has applied it; the root and cents are then read
    // back from the key model.
    if (!key || !processor->getController().applyDetectionResult(*key))
        return outcome;
    outcome.valid = true;
    outcome.root = pitchClass(processor->getKeyModel().state().key.detectedMidi);
    outcome.cents = processor->getKeyModel().state().key.detectedCents;
    // The model marks every taken result as carrying cents; whether the analysis measured them
    // is the hand-over's flag.
    outcome.centsValid = key->centsValid;
    return outcome;
}

TempoOutcome DetectionRunner::trackTempo(const juce::AudioBuffer<float>& clip, double seconds) const
{
    // Truncated to whole samples and clamped to the clip's length.
    const int length = std::min(clip.getNumSamples(), static_cast<int>(seconds * sampleRate));
    // A fresh tracker per clip, as after starting the app: the estimate starts at 120 BPM.
    TempoTracker tracker;
    tracker.reset();
    TempoOutcome outcome;
    juce::AudioBuffer<float> block(clip.getNumChannels(), blockSize);
    double nextSecond = 1.0;
    for (int start = 0; start < length; start += blockSize)
    {
        // A short last block is passed with its true length n.
        const int n = std::min(blockSize, length - start);
        for (int ch = 0; ch < clip.getNumChannels(); ++ch)
            block.copyFrom(ch, 0, clip, ch, start, n);
        tracker.process(block, n, sampleRate);
        // At most one reading per block, taken at the first block end past each second: at 48000
        // Hz with 512-sample blocks the first reading comes after 94 blocks, at sample 48128.
        if ((start + n) / sampleRate >= nextSecond)
        {
            outcome.displayPerSecond.push_back(tracker.getDisplayBpm());
            nextSecond += 1.0;
        }
    }
    // The reading after the last block, even when that falls between seconds.
    outcome.finalBpm = tracker.getDisplayBpm();
    return outcome;
}

} // namespace tarvix::accuracy
