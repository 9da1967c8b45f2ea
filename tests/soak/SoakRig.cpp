#include "soak/SoakRig.h"

#include "support/AllocationCounter.h"
#include "support/StateInvariants.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>

namespace tarvix::soak
{

namespace
{
// The loudest output sample measured: 4.52 (44.1 kHz mono, 20 s with the default seed; 3.33 in
// 30 s with seed 7), from full-scale input whose shifted partials add up. The limit is a third
// above it, so a filter or an overlap-add that gains even a few dB is caught.
const float loudnessLimit = 6.0f;
constexpr double twoPi = 6.283185307179586;
constexpr int maxRestartBlockSize = 1024;

juce::AudioProcessorParameter* parameterWithId(juce::AudioProcessor& p, const juce::String& id)
{
    for (auto* param : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(param))
            if (withId->paramID == id)
                return param;
    return nullptr;
}

// A copy of a valid state with a few bytes flipped, cut short or its length field rewritten.
juce::MemoryBlock damaged(const juce::MemoryBlock& valid, std::mt19937& rng)
{
    juce::MemoryBlock block = valid;
    auto* bytes = static_cast<juce::uint8*>(block.getData());
    const auto size = block.getSize();
    if (size < 9)
        return block;
    switch (rng() % 3)
    {
    case 0:
        for (int k = 0; k < 1 + static_cast<int>(rng() % 6); ++k)
            bytes[rng() % size] ^= static_cast<juce::uint8>(1u << (rng() % 8));
        break;
    case 1:
        block.setSize(rng() % size);
        break;
    default: // the length field, right after the magic
    {
        const auto length = juce::ByteOrder::swapIfBigEndian(static_cast<juce::uint32>(rng()));
        std::memcpy(bytes + 4, &length, 4);
        break;
    }
    }
    return block;
}
} // namespace

const char* findingName(Finding finding)
{
    switch (finding)
    {
    case Finding::NotFinite:
        return "NaN or Inf in the output";
    case Finding::TooLoud:
        return "sample above 6.0 (+15.6 dBFS)";
    case Finding::AudioAllocated:
        return "allocation on the audio thread";
    }
    return "?";
}

// A host's transport: playing at 120 BPM, the position advancing with the audio, now and then
// with loop points.
class SoakRig::PlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setIsPlaying(true);
        info.setPpqPosition(ppq.load());
        if (looping.load())
            info.setLoopPoints(LoopPoints{0.0, 32.0});
        return info;
    }

    void advance(int numSamples, double sampleRate)
    {
        double next = ppq.load() + numSamples * bpm / (60.0 * sampleRate);
        if (looping.load() && next >= 32.0)
            next -= 32.0;
        ppq.store(next);
    }

    const double bpm = 120.0;
    std::atomic<double> ppq{0.0};
    std::atomic<bool> looping{false};
};

SoakRig::SoakRig(double rate, int channels, int maxBlock, std::uint32_t seed)
    : sampleRate(rate), numChannels(channels), maxBlockSize(maxBlock),
      processor(std::make_unique<TarvixAudioProcessor>()), playHead(std::make_unique<PlayHead>()),
      audioRng(seed)
{
    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add(layout);
    buses.outputBuses.add(layout);
    processor->setBusesLayout(buses);
    processor->setPlayHead(playHead.get());
    processor->setRateAndBufferSizeDetails(rate, maxBlock);
    processor->prepareToPlay(rate, maxBlock);
    freqShift = parameterWithId(*processor, "freqShift");
    keyStepUp = parameterWithId(*processor, "keyStepUp");
    keyStepDown = parameterWithId(*processor, "keyStepDown");
    largestBlock = maxBlock;

    // Room for the occasional block four times the largest size a device restart may prepare.
    channelData.assign(static_cast<size_t>(channels),
                       std::vector<float>(static_cast<size_t>(4 * std::max(maxBlock, maxRestartBlockSize))));
    for (auto& c : channelData)
        channelPointers.push_back(c.data());
    midi.ensureSize(4096);
}

SoakRig::~SoakRig()
{
    stopAudio();
    processor->releaseResources();
    processor->setPlayHead(nullptr);
}

std::string SoakRig::describe() const
{
    std::ostringstream s;
    s << sampleRate / 1000.0 << " kHz " << (numChannels == 1 ? "mono" : "stereo");
    return s.str();
}

//==============================================================================
void SoakRig::startAudio()
{
    running.store(true);
    audioThread = std::thread([this] { audioLoop(); });
}

void SoakRig::stopAudio()
{
    running.store(false);
    if (audioThread.joinable())
        audioThread.join();
}

void SoakRig::processBlocksInline(int count)
{
    // On a thread of their own all the same, while this one waits: the message thread is not an
    // audio thread (the processor may post messages from there).
    std::thread([this, count]
                {
                    for (int i = 0; i < count; ++i)
                        processOneBlock();
                })
        .join();
}

void SoakRig::pauseAudio()
{
    pauseRequested.store(true);
    while (running.load() && !paused.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SoakRig::resumeAudio()
{
    pauseRequested.store(false);
}

void SoakRig::audioLoop()
{
    while (running.load())
    {
        if (pauseRequested.load())
        {
            // A device restart: the host stops calling back while it prepares again.
            paused.store(true);
            while (pauseRequested.load() && running.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            paused.store(false);
            continue;
        }
        processOneBlock();
        // Several rigs share two cores with the message thread: let the others run too.
        if ((blockCount.load() & 15) == 0)
            std::this_thread::yield();
    }
}

void SoakRig::processOneBlock()
{
    // Mostly blocks up to the prepared size, a single sample now and then, and rarely one up to
    // four times larger, which a host may send although it said it would not.
    int n = 1 + static_cast<int>(audioRng() % static_cast<std::uint32_t>(maxBlockSize));
    const auto dice = audioRng() % 1000;
    if (dice == 0)
        n = maxBlockSize + 1 + static_cast<int>(audioRng() % static_cast<std::uint32_t>(3 * maxBlockSize));
    else if (dice < 20)
        n = 1;

    fillInput(n);
    juce::AudioBuffer<float> buffer(channelPointers.data(), numChannels, n);

    std::size_t allocations = 0;
    {
        // Everything a host does on its audio thread that reaches the plug-in counts: parameter
        // changes, key steps included, as well as the block itself.
        test::AllocationCounter counter;
        pressKeyStep();
        automate(n);
        if (bypassed)
            processor->processBlockBypassed(buffer, midi);
        else
            processor->processBlock(buffer, midi);
        allocations = counter.count();
    }
    playHead->advance(n, sampleRate);
    checkOutput(n, allocations);
    if (n > largestBlock)
        largestBlock = n;
    blockCount.fetch_add(1);
    sampleCount.fetch_add(n);
}

void SoakRig::fillInput(int n)
{
    if (signalSamplesLeft <= 0)
    {
        signalKind = static_cast<int>(audioRng() % 6);
        signalSamplesLeft = static_cast<int>(sampleRate * (0.05 + (audioRng() % 2000) / 1000.0));
        signalHz = 20.0 * std::pow(1000.0, (audioRng() % 10000) / 10000.0); // 20 Hz .. 20 kHz
    }
    signalSamplesLeft -= n;

    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    float* first = channelPointers[0];
    for (int i = 0; i < n; ++i)
    {
        float x = 0.0f;
        switch (signalKind)
        {
        case 0: // full-scale sine
            x = static_cast<float>(std::sin(signalPhase));
            break;
        case 1: // full-scale square
            x = std::sin(signalPhase) >= 0.0 ? 1.0f : -1.0f;
            break;
        case 2: // white noise at full scale
            x = noise(audioRng);
            break;
        case 3: // a rising sweep
            x = static_cast<float>(std::sin(signalPhase));
            signalHz = std::min(signalHz * 1.00002, sampleRate * 0.45);
            break;
        case 4: // clicks
            x = (i % 997) == 0 ? 1.0f : 0.0f;
            break;
        default: // silence
            break;
        }
        signalPhase = std::fmod(signalPhase + twoPi * signalHz / sampleRate, twoPi);
        first[i] = x;
    }
    for (int ch = 1; ch < numChannels; ++ch)
        for (int i = 0; i < n; ++i)
            channelPointers[static_cast<size_t>(ch)][i] = signalKind == 2 ? noise(audioRng) : first[i];
}

void SoakRig::automate(int n)
{
    midi.clear();
    const auto dice = audioRng() % 1000;

    // The shift: jumps anywhere on the knob, and sweeps across the whole range.
    if (dice < 10)
    {
        sweepStep = 0.0;
        freqShift->setValueNotifyingHost((audioRng() % 100001) / 100000.0f);
    }
    else if (dice < 14)
    {
        sweepPosition = (audioRng() % 2) == 0 ? 0.0 : 1.0;
        sweepStep = (sweepPosition == 0.0 ? 1.0 : -1.0) / (sampleRate * (0.5 + audioRng() % 4));
    }
    if (sweepStep != 0.0)
    {
        sweepPosition = std::clamp(sweepPosition + sweepStep * n, 0.0, 1.0);
        freqShift->setValueNotifyingHost(static_cast<float>(sweepPosition));
        if (sweepPosition <= 0.0 || sweepPosition >= 1.0)
            sweepStep = 0.0;
    }

    // MIDI: note-ons (velocity 0 is a note-off) and the key step buttons.
    if (dice >= 100 && dice < 130)
        for (int k = 0; k < 1 + static_cast<int>(audioRng() % 3); ++k)
            midi.addEvent(juce::MidiMessage::noteOn(1, static_cast<int>(audioRng() % 128),
                                                    static_cast<juce::uint8>(audioRng() % 128)),
                          static_cast<int>(audioRng() % static_cast<std::uint32_t>(n)));
    if (dice >= 300 && dice < 303)
        bypassed = !bypassed;
    if (dice == 400)
        playHead->looping.store(!playHead->looping.load());
}

// A host pressing "Key +" or "Key -" from its audio thread; the processor puts it back to off
// from the message thread.
void SoakRig::pressKeyStep()
{
    const auto dice = audioRng() % 1000;
    if (dice > 1)
        return;
    (dice == 0 ? keyStepUp : keyStepDown)->setValueNotifyingHost(1.0f);
    ++keyStepPresses;
}

void SoakRig::checkOutput(int n, std::size_t allocations)
{
    // A block longer than the prepared size may grow buffers (in whichever engine runs then); no
    // other block may allocate.
    if (allocations > 0 && n <= maxBlockSize)
        report(Finding::AudioAllocated, static_cast<float>(allocations));

    float peak = 0.0f;
    bool finite = true;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const float* x = channelPointers[static_cast<size_t>(ch)];
        for (int i = 0; i < n; ++i)
        {
            if (!std::isfinite(x[i]))
                finite = false;
            else
                peak = std::max(peak, std::abs(x[i]));
        }
    }
    if (!finite)
        report(Finding::NotFinite, 0.0f);
    if (peak > loudnessLimit)
        report(Finding::TooLoud, peak);
    if (peak > loudest.load())
        loudest.store(peak);
}

void SoakRig::report(Finding finding, float value)
{
    findingCount[static_cast<size_t>(finding)].fetch_add(1);
    if (!firstFindingTaken.exchange(true))
    {
        firstFinding = finding;
        firstFindingValue = value;
        firstFindingBlock = blockCount.load();
        firstFindingBlockSize = largestBlock;
    }
}

std::string SoakRig::firstFindingText() const
{
    if (!firstFindingTaken.load())
        return {};
    std::ostringstream s;
    s << findingName(firstFinding) << " (value " << firstFindingValue << ") at block " << firstFindingBlock
      << ", largest block so far " << firstFindingBlockSize;
    return s.str();
}

//==============================================================================
void SoakRig::pollAsEditor()
{
    processor->getDetectionJob().getDetectProgress();
    processor->applyDetectionResult();
}

void SoakRig::restartDevice(std::mt19937& rng)
{
    pauseAudio();
    processor->releaseResources();
    maxBlockSize = 64 << (rng() % 5); // 64 .. maxRestartBlockSize
    processor->setRateAndBufferSizeDetails(sampleRate, maxBlockSize);
    processor->prepareToPlay(sampleRate, maxBlockSize);
    // Preparing sizes the buffers afresh: only blocks beyond the new size may grow them again.
    largestBlock = maxBlockSize;
    resumeAudio();
}

void SoakRig::messageThreadStep(std::mt19937& rng, const std::vector<juce::MemoryBlock>& stateCorpus,
                                const juce::Array<juce::File>& motionRecCorpus, const juce::File& scratchFolder,
                                SoakRig& other)
{
    auto& p = *processor;
    auto& model = p.getKeyModel();
    auto& job = p.getDetectionJob();
    ++actionCount;
    const auto dice = rng() % 100;

    if (dice < 30)
    {
        // State restores: a state another rig saved, a damaged one, or one from the fuzz corpus.
        juce::MemoryBlock block;
        const auto kind = rng() % 3;
        if (kind == 0 || stateCorpus.empty())
            other.getProcessor().getStateInformation(block);
        else if (kind == 1)
        {
            juce::MemoryBlock valid;
            other.getProcessor().getStateInformation(valid);
            block = damaged(valid, rng);
        }
        else
            block = stateCorpus[rng() % stateCorpus.size()];
        p.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        ++restoreCount;
        if (!test::firstSettingOutOfRange(p).empty())
            ++restoreOutOfRangeCount;
    }
    else if (dice < 40)
    {
        model.setPitchRatioMode(!model.state().key.pitchRatioMode);
    }
    else if (dice < 55)
    {
        // The key model's commands, as the editor's controls give them.
        std::uniform_real_distribution<float> hz(-5000.0f, 5000.0f);
        switch (rng() % 9)
        {
        case 0:
            model.setCustomKnobMode(!model.state().knobMap.customKnobMode);
            break;
        case 1:
            model.setCustomMinHz(-1.0f - (rng() % 5000));
            break;
        case 2:
            model.setCustomMaxHz(1.0f + (rng() % 5000));
            break;
        case 3:
            model.setCustomNegCurveAmount((static_cast<int>(rng() % 201) - 100) / 100.0f);
            break;
        case 4:
            model.setCustomPosCurveAmount((static_cast<int>(rng() % 201) - 100) / 100.0f);
            break;
        case 5:
            model.setTargetMidi(static_cast<int>(rng() % 121) - 12, true, (rng() % 2) == 0);
            break;
        case 6:
            model.setSystemKeyMidi(static_cast<int>(rng() % 121) - 12);
            break;
        case 7:
            model.setCustomKeyFrozen(!model.state().key.customKeyFrozen);
            break;
        default:
            model.setShiftHz(hz(rng));
            break;
        }
    }
    else if (dice < 70)
    {
        // MotionRec: arm, record, play.
        auto& rec = p.getMotionRec();
        const bool wasOn = rec.isMasterPowered();
        const bool power = (rng() % 4) != 0;
        rec.setMasterArm(power, (rng() % 2) == 0, (rng() % 2) == 0);
        for (int lane = 0; lane < tarvix::motionRecLaneCount; ++lane)
            rec.setLaneArm(lane, power, (rng() % 2) == 0, (rng() % 3) == 0);
        rec.nudgeMotionRecLane(static_cast<int>(rng() % tarvix::motionRecLaneCount));
        if (wasOn && !power)
            p.commitMotionRecOutputs();
        if ((rng() % 10) == 0)
            rec.clearAllMotionRec();
    }
    else if (dice < 80)
    {
        // MotionRec files: export here and import into another rig, or import a hand-made one.
        const auto file = scratchFolder.getChildFile("soak-" + juce::String(rng() % 4) + ".more");
        if ((rng() % 3) != 0 || motionRecCorpus.isEmpty())
        {
            if (p.exportMotionRec(file))
                other.getProcessor().importMotionRec(file);
        }
        else
            p.importMotionRec(motionRecCorpus[static_cast<int>(rng() % static_cast<std::uint32_t>(motionRecCorpus.size()))]);
        ++motionRecTransferCount;
    }
    else if (dice < 95)
    {
        // Detection: start a job, stop its listening early, or preview while idle.
        switch (rng() % 4)
        {
        case 0:
        case 1:
        {
            const auto material = static_cast<DetectMaterial>(rng() % 3);
            const auto band = static_cast<DetectBand>(rng() % 3);
            job.changeSettings(
                [=](DetectionSettings& s)
                {
                    s.material = material;
                    s.band = band;
                });
            if (job.startKeyDetection(0.2 + (rng() % 3000) / 1000.0, (rng() % 2) == 0))
                ++detectionJobCount;
            break;
        }
        case 2:
            job.requestDetectStop();
            break;
        default:
            p.requestConfidencePreview(0.25 + (rng() % 2000) / 1000.0);
            if (const auto keys = p.takeConfidencePreview())
                p.getKeyModel().setConfidenceKeys(*keys);
            break;
        }
    }
    else
    {
        restartDevice(rng);
    }
}

} // namespace tarvix::soak
