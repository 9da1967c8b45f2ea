#pragma once

#include "detect/DetectionKinds.h"
#include "engine/TarvixAudioProcessor.h"

#include <memory>
#include <vector>

namespace tarvix::accuracy
{

// What the key detection told the user about one clip.
struct KeyOutcome
{
    bool valid = false;
    int root = -1;        // pitch class
    float cents = 0.0f;   // deviation of the root from equal temperament
    bool centsValid = false;
};

// What the tempo readout showed over one clip.
struct TempoOutcome
{
    double finalBpm = 0.0;
    std::vector<double> displayPerSecond; // the readout at the end of each second
};

// Runs clips through the product's own detection path: the audio goes block by block through
// the processor (which writes the capture ring), a job runs as after a held Detect button (its
// steps called here rather than on the job's thread, so nothing waits on a thread), and the
// result is taken over the way the editor does. Tempo runs the standalone tracker block by block.
class DetectionRunner
{
public:
    static constexpr int blockSize = 512;

    explicit DetectionRunner(double sampleRate);
    ~DetectionRunner();

    // Plays the clip through the processor, so it is the newest audio in the capture ring.
    void feed(const juce::AudioBuffer<float>& clip);

    // Detects on the last `seconds` of what was fed, with the given settings.
    KeyOutcome detect(double seconds, DetectMaterial material, DetectBand band, bool keyFromBass);

    // A capture of `seconds` starting at `startSample` of `stream`, fed and then detected like a
    // held Detect button ("Mix / loop", band "Full", key from bass), with nothing fed before it.
    KeyOutcome detectCapture(const juce::AudioBuffer<float>& stream, int startSample, double seconds);

    // The Auto length pressed at `startSample` of `stream`: a job with the Auto length listens
    // while the stream plays on (its clock follows the fed audio, the bars follow `bpm`) until
    // two checks agree or it reaches its longest time.
    KeyOutcome detectAuto(const juce::AudioBuffer<float>& stream, int startSample, double bpm);

    // Runs the tracker over the first `seconds` of the clip (the music, without the release tail
    // that the synthesiser adds at the end).
    TempoOutcome trackTempo(const juce::AudioBuffer<float>& clip, double seconds) const;

private:
    void feedRange(const juce::AudioBuffer<float>& clip, int start, int numSamples);

    double sampleRate;
    std::unique_ptr<TarvixAudioProcessor> processor;
};

} // namespace tarvix::accuracy
