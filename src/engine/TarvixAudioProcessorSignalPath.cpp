// The per-block signal path of TarvixAudioProcessor: dry delay, capture feed, bypass crossfade
// and the faded switch between the frequency shifter and the spectral engine.
#include "engine/TarvixAudioProcessor.h"

#include "model/NoteMath.h"

#include <cmath>

namespace
{
constexpr float halfPi = 1.5707964f;
constexpr double dryDelaySeconds = 0.35;
constexpr int dryDelayHeadroom = 4096;
constexpr double bypassTimeConstant = 0.045;
constexpr double engineFadeOutSeconds = 0.055;
constexpr double engineFadeInSeconds = 0.065;
} // namespace

void TarvixAudioProcessor::processAudio(juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const int n = buffer.getNumSamples();
    const int nc = buffer.getNumChannels();

    if (!buffer.hasBeenCleared())
        for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels() && ch < nc; ++ch)
            buffer.clear(ch, 0, n);

    if (n < 1 || nc < 1)
        return;

    // Before the dry delay, which follows the active engine's latency, bypassed or not.
    applyPendingEngineJump();
    delayDrySignal(buffer);
    keyDetector.writeCapture(buffer.getReadPointer(0), n);

    if (wrapperType == wrapperType_Standalone)
        trackTempo(buffer, n, currentSampleRate);

    const float target = bypassed ? 1.0f : 0.0f;
    const int m = std::min(dryBuffer.getNumChannels(), nc);

    if (bypassed && bypassMix >= 0.9995f)
    {
        // Fully bypassed: the engines do not run and keep their state for when bypass ends.
        for (int ch = 0; ch < nc; ++ch)
        {
            if (ch < m && !dryBuffer.hasBeenCleared())
                buffer.copyFrom(ch, 0, dryBuffer, ch, 0, n);
            else
                buffer.clear(ch, 0, n);
        }
        for (int i = 0; i < n; ++i)
            bypassMix += (1.0f - bypassMix) * bypassCoeff;
        return;
    }

    runActiveEngine(buffer);

    // Not bypassed and no crossfade left: every step below would leave the mix at 0 and the
    // output untouched.
    if (target == 0.0f && bypassMix == 0.0f)
        return;

    float* const* wet = buffer.getArrayOfWritePointers();
    const float* const* dry = dryBuffer.getArrayOfReadPointers();
    for (int i = 0; i < n; ++i)
    {
        bypassMix += (target - bypassMix) * bypassCoeff;
        if (bypassMix < 0.00001f)
            bypassMix = 0.0f;
        else if (bypassMix > 0.99999f)
            bypassMix = 1.0f;
        if (bypassMix == 0.0f)
            continue;
        const float a = bypassMix * halfPi;
        const float dryGain = std::sin(a);
        const float wetGain = std::cos(a);
        for (int ch = 0; ch < m; ++ch)
            wet[ch][i] = dryGain * dry[ch][i] + wetGain * wet[ch][i];
    }
}

void TarvixAudioProcessor::prepareDryPath(double sampleRate, int maximumBlockSize, int numChannels)
{
    dryDelayChannels = std::max(numChannels, 1);
    dryDelayLength =
        std::max(static_cast<int>(tarvix::roundHalfEven(sampleRate * dryDelaySeconds)) + dryDelayHeadroom, 2048);
    dryDelayLines.assign(static_cast<size_t>(dryDelayChannels),
                         std::vector<float>(static_cast<size_t>(dryDelayLength), 0.0f));
    dryDelayWritePos = 0;
    dryBuffer.setSize(dryDelayChannels, std::max(maximumBlockSize, 64));
    dryBuffer.clear();
    bypassCoeff = static_cast<float>(1.0 - std::exp(-1.0 / (std::max(sampleRate, 1.0) * bypassTimeConstant)));
    bypassMix = 0.0f;
}

void TarvixAudioProcessor::delayDrySignal(const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    int k = std::min({buffer.getNumChannels(), dryDelayChannels, dryBuffer.getNumChannels()});
    if (n < 1 || k < 1 || dryDelayLength < 2 || dryDelayLines.empty())
        return;

    // Only a block longer than prepared (or more channels) grows the buffer on the audio thread.
    if (n > dryBuffer.getNumSamples() || k > dryBuffer.getNumChannels())
        dryBuffer.setSize(std::max(k, dryBuffer.getNumChannels()), std::max(n, dryBuffer.getNumSamples()), false,
                          false, true);
    k = std::min(k, static_cast<int>(dryDelayLines.size()));

    int d = 0;
    const int latency = reportedLatency.load(std::memory_order_relaxed);
    if (latency > 0)
        d = std::min(latency, dryDelayLength - 2);
    else
        d = std::clamp(pitchRatioMode.load() ? pitchShifter->getLatencySamples() : shifter.getLatencySamples(), 0,
                       dryDelayLength - 2);

    const int length = dryDelayLength;
    const int start = dryDelayWritePos;
    for (int j = 0; j < k; ++j)
    {
        float* line = dryDelayLines[static_cast<size_t>(j)].data();
        const float* in = buffer.getReadPointer(j);
        float* dry = dryBuffer.getWritePointer(j);
        if (n <= length - d)
        {
            // Write the block into the line, then read it back d samples earlier: the read range
            // cannot reach positions this block has yet to write, so two block copies (each
            // split at the wrap) give exactly what a sample-by-sample loop would.
            const int first = std::min(n, length - start);
            std::copy(in, in + first, line + start);
            std::copy(in + first, in + n, line);
            const int readStart = start - d < 0 ? start - d + length : start - d;
            const int firstRead = std::min(n, length - readStart);
            std::copy(line + readStart, line + readStart + firstRead, dry);
            std::copy(line, line + (n - firstRead), dry + firstRead);
            continue;
        }
        int w = start;
        for (int i = 0; i < n; ++i)
        {
            line[w] = in[i];
            dry[i] = line[(4 * length - d + w) % length];
            w = (w + 1) % length;
        }
    }
    dryDelayWritePos = (start + n) % length;
}

void TarvixAudioProcessor::runActiveEngine(juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const int nc = buffer.getNumChannels();
    if (n <= 0 || nc <= 0)
        return;

    const bool requested = pitchRatioMode.load();
    const float ratio = getPitchRatio();
    const auto outStep = static_cast<float>(1.0 / std::max(currentSampleRate * engineFadeOutSeconds, 1.0));
    const auto inStep = static_cast<float>(1.0 / std::max(currentSampleRate * engineFadeInSeconds, 1.0));

    auto state = engineFadeState.load(std::memory_order_relaxed);
    bool active = activePitchMode.load(std::memory_order_relaxed);
    if (state != EngineFadeState::FadingOut && requested != active)
        state = EngineFadeState::FadingOut;

    // Exactly one engine runs on the whole block.
    if (active)
    {
        const double r = std::clamp(static_cast<double>(ratio), 0.25, 4.0);
        if (std::abs(r - pitchShifter->getTransposeRatio()) >= 1e-9 || !pitchShifter->isPrepared())
            pitchShifter->setTransposeRatio(r);
        pitchShifter->process(buffer);
    }
    else
    {
        shifter.setTargetShiftHz(getEffectiveShiftHz());
        shifter.process(buffer);
    }

    float gain = engineFadeGain.load(std::memory_order_relaxed);
    float* const* channels = buffer.getArrayOfWritePointers();
    // Idle at full gain changes nothing sample by sample; skip straight to the end-of-block check.
    const int fadeSamples = (state == EngineFadeState::Idle && gain >= 1.0f) ? 0 : n;
    for (int i = 0; i < fadeSamples; ++i)
    {
        if (state == EngineFadeState::FadingOut)
        {
            gain = std::max(gain - outStep, 0.0f);
            if (gain <= 0.00001f)
            {
                // Silent point: swap engines here (unless the request was taken back), silence
                // the rest of the block and fade the new engine in from the next block.
                gain = 0.0f;
                if (requested != active)
                {
                    active = requested;
                    activePitchMode.store(active, std::memory_order_relaxed);
                    if (active)
                    {
                        if (pitchShifter->isPrepared())
                        {
                            pitchShifter->reset();
                            pitchShifter->setTransposeRatio(pitchShifter->getTransposeRatio());
                        }
                    }
                    else
                    {
                        shifter.reset();
                    }
                    updateReportedLatency();
                }
                state = EngineFadeState::FadingIn;
                for (int ch = 0; ch < nc; ++ch)
                    juce::FloatVectorOperations::clear(channels[ch] + i, n - i);
                engineFadeGain.store(gain, std::memory_order_relaxed);
                engineFadeState.store(state, std::memory_order_relaxed);
                updateReportedLatency();
                return;
            }
        }
        else if (state == EngineFadeState::FadingIn)
        {
            gain = std::min(gain + inStep, 1.0f);
            if (gain >= 0.99999f)
            {
                gain = 1.0f;
                state = EngineFadeState::Idle;
            }
        }

        const float g = std::clamp(gain, 0.0f, 1.0f);
        const float smooth = (3.0f - 2.0f * g) * g * g;
        if (smooth < 0.9999f)
            for (int ch = 0; ch < nc; ++ch)
                channels[ch][i] *= smooth;
    }

    if (state == EngineFadeState::Idle && requested != active)
        state = EngineFadeState::FadingOut;
    engineFadeGain.store(gain, std::memory_order_relaxed);
    engineFadeState.store(state, std::memory_order_relaxed);
    updateReportedLatency();
}

void TarvixAudioProcessor::updateReportedLatency()
{
    const int latency = activePitchMode.load(std::memory_order_relaxed) ? pitchShifter->getLatencySamples()
                                                                        : shifter.getLatencySamples();
    if (latency != reportedLatency.load(std::memory_order_relaxed))
    {
        reportedLatency.store(latency, std::memory_order_relaxed);
        if (latency != getLatencySamples())
            setLatencySamples(latency);
    }
}

void TarvixAudioProcessor::requestEngineJump(bool pitchMode)
{
    if (preparedForAudio.load())
        engineJumpPending.store(pitchMode ? 1 : 0);
    else
        jumpToEngine(pitchMode); // no audio thread: nothing to race
}

void TarvixAudioProcessor::applyPendingEngineJump()
{
    const int target = engineJumpPending.exchange(-1);
    if (target >= 0)
        jumpToEngine(target == 1);
}

void TarvixAudioProcessor::jumpToEngine(bool pitchMode)
{
    if (pitchMode != activePitchMode.load(std::memory_order_relaxed))
    {
        if (!pitchMode)
            shifter.reset();
        else if (pitchShifter->isPrepared())
        {
            pitchShifter->reset();
            pitchShifter->setTransposeRatio(pitchShifter->getTransposeRatio());
        }
    }
    activePitchMode.store(pitchMode, std::memory_order_relaxed);
    engineFadeGain.store(1.0f, std::memory_order_relaxed);
    engineFadeState.store(EngineFadeState::Idle, std::memory_order_relaxed);
    reportedLatency.store(-1, std::memory_order_relaxed);
    updateReportedLatency();
}
