#pragma once

#include "engine/TarvixAudioProcessor.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tarvix::soak
{

// What a rig watches for on every block.
enum class Finding
{
    NotFinite,     // a NaN or an infinity in the output
    TooLoud,       // a sample above +24 dBFS for an input that never exceeds full scale
    AudioAllocated // the plug-in allocated during a block no larger than an earlier one
};
constexpr int findingKinds = 3;
const char* findingName(Finding finding);

// One processor as a host runs it: an audio thread of its own that feeds full-scale test signals in
// random block sizes, automates the shift, plays MIDI notes, presses the key steps and toggles
// bypass, checking every block; and message-thread operations (state restores, engine switches,
// MotionRec files, detection jobs, device restarts) that the soak's main loop calls while the audio
// runs.
class SoakRig
{
public:
    SoakRig(double sampleRate, int numChannels, int maxBlockSize, std::uint32_t seed);
    ~SoakRig();

    std::string describe() const;

    // Audio thread.
    void startAudio();
    void stopAudio();
    // Without a free-running audio thread: runs `count` blocks and returns, so that a run with
    // message-thread steps in between takes the same course every time (to reproduce a finding;
    // only detection jobs still run at their own pace).
    void processBlocksInline(int count);

    // Message thread: one random operation, chosen by the soak's own random generator.
    void messageThreadStep(std::mt19937& rng, const std::vector<juce::MemoryBlock>& stateCorpus,
                           const juce::Array<juce::File>& motionRecCorpus, const juce::File& scratchFolder,
                           SoakRig& other);
    // What the editor's timer does every tick.
    void pollAsEditor();

    // Figures.
    std::int64_t blocks() const { return blockCount.load(); }
    std::int64_t samples() const { return sampleCount.load(); }
    std::int64_t findings(Finding finding) const { return findingCount[static_cast<size_t>(finding)].load(); }
    std::string firstFindingText() const;
    std::int64_t actions() const { return actionCount; }
    std::int64_t restores() const { return restoreCount; }
    std::int64_t restoresOutOfRange() const { return restoreOutOfRangeCount; }
    std::int64_t detectionJobs() const { return detectionJobCount; }
    std::int64_t motionRecTransfers() const { return motionRecTransferCount; }
    float loudestSample() const { return loudest.load(); }
    std::int64_t keyStepPressesFromTheAudioThread() const { return keyStepPresses.load(); }

    TarvixAudioProcessor& getProcessor() { return *processor; }

private:
    class PlayHead;

    void audioLoop();
    void processOneBlock();
    void fillInput(int numSamples);
    void automate(int numSamples);
    void pressKeyStep();
    void checkOutput(int numSamples, std::size_t allocations);
    void report(Finding finding, float value);
    void restartDevice(std::mt19937& rng);
    void pauseAudio();
    void resumeAudio();

    const double sampleRate;
    const int numChannels;
    int maxBlockSize;
    std::unique_ptr<TarvixAudioProcessor> processor;
    std::unique_ptr<PlayHead> playHead;
    juce::AudioProcessorParameter* freqShift = nullptr;
    juce::AudioProcessorParameter* keyStepUp = nullptr;
    juce::AudioProcessorParameter* keyStepDown = nullptr;

    // Audio thread state.
    std::mt19937 audioRng;
    std::vector<std::vector<float>> channelData;
    std::vector<float*> channelPointers;
    juce::MidiBuffer midi;
    int largestBlock = 0;
    int signalKind = 0;
    int signalSamplesLeft = 0;
    double signalPhase = 0.0;
    double signalHz = 440.0;
    double sweepPosition = 0.5;
    double sweepStep = 0.0;
    bool bypassed = false;

    std::thread audioThread;
    std::atomic<bool> running{false};
    std::atomic<bool> pauseRequested{false};
    std::atomic<bool> paused{false};

    std::atomic<std::int64_t> blockCount{0};
    std::atomic<std::int64_t> sampleCount{0};
    std::array<std::atomic<std::int64_t>, findingKinds> findingCount{};
    std::atomic<float> loudest{0.0f};
    std::atomic<std::int64_t> keyStepPresses{0};
    // The first finding, written once by the audio thread without allocating.
    std::atomic<bool> firstFindingTaken{false};
    Finding firstFinding = Finding::NotFinite;
    float firstFindingValue = 0.0f;
    std::int64_t firstFindingBlock = 0;
    int firstFindingBlockSize = 0;

    // Message thread figures.
    std::int64_t actionCount = 0;
    std::int64_t restoreCount = 0;
    std::int64_t restoreOutOfRangeCount = 0;
    std::int64_t detectionJobCount = 0;
    std::int64_t motionRecTransferCount = 0;
};

} // namespace tarvix::soak
