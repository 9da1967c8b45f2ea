// The per-block signal path of TarvixAudioProcessor: wiring of the dry delay, the capture feed,
// the bypass crossfade and the faded switch between the frequency shifter and the spectral engine.
#include "engine/TarvixAudioProcessor.h"

#include <algorithm>
#include <cmath>

void TarvixAudioProcessor::processAudio(juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const int n = buffer.getNumSamples();
    const int nc = buffer.getNumChannels();

    if (!buffer.hasBeenCleared())
        for (int ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels() && ch < nc; ++ch)
            buffer.clear(ch, 0, n);

    if (n < 1 || nc < 1)
        return;

    // The musical state of this block, read once as a whole.
    const auto state = blockShiftState();

    // Before the dry delay, which follows the active engine's latency, bypassed or not.
    applyPendingEngineJump();
    // The dry signal lines up with the engine that is heard; before the first block has set the
    // reported latency, with the engine the settings ask for.
    const int latency = reportedLatency.load(std::memory_order_relaxed);
    dryDelay.process(buffer, latency > 0 ? latency
                                         : (state.pitchRatioMode ? pitchShifter->getLatencySamples()
                                                                           : shifter.getLatencySamples()));
    keyDetector.writeCapture(buffer.getReadPointer(0), n);

    if (wrapperType == wrapperType_Standalone)
        tempoTracker.process(buffer, n, currentSampleRate);

    const auto& dry = dryDelay.getOutput();
    if (bypassed && bypass.isFullyBypassed())
    {
        // Fully bypassed: the engines do not run and keep their state for when bypass ends.
        const int m = std::min(dry.getNumChannels(), nc);
        for (int ch = 0; ch < nc; ++ch)
        {
            if (ch < m && !dry.hasBeenCleared())
                buffer.copyFrom(ch, 0, dry, ch, 0, n);
            else
                buffer.clear(ch, 0, n);
        }
        bypass.advanceFullyBypassed(n);
        return;
    }

    runActiveEngine(buffer, state);
    bypass.process(buffer, dry, nc, bypassed);
}

void TarvixAudioProcessor::runActiveEngine(juce::AudioBuffer<float>& buffer, const tarvix::AudioShiftState& state)
{
    const int n = buffer.getNumSamples();
    const int nc = buffer.getNumChannels();
    if (n <= 0 || nc <= 0)
        return;

    const bool requested = state.pitchRatioMode;
    const float knobHz = getShiftHz();
    const float ratio = state.pitchRatio(knobHz);
    const bool active = activePitchMode.load(std::memory_order_relaxed);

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
        shifter.setTargetShiftHz(state.effectiveShiftHz(knobHz));
        shifter.process(buffer);
    }

    // At the silent point the engine asked for takes over (unless the request was taken back),
    // starting from a clean state.
    if (engineFader.process(buffer, requested != active) && requested != active)
    {
        activePitchMode.store(requested, std::memory_order_relaxed);
        resetEngine(requested);
    }
    updateReportedLatency();
}

void TarvixAudioProcessor::resetEngine(bool pitchMode)
{
    if (pitchMode)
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
        resetEngine(pitchMode);
    activePitchMode.store(pitchMode, std::memory_order_relaxed);
    engineFader.reset();
    reportedLatency.store(-1, std::memory_order_relaxed);
    updateReportedLatency();
}
