// The processor's side of the key and shift model: the host parameters the model drives, the
// tempo the detection lengths and MotionRec follow, and the hand-over of a detected key.
#include "engine/TarvixAudioProcessor.h"

#include <algorithm>

float TarvixAudioProcessor::getShiftHz() const
{
    return freqShiftParam != nullptr ? freqShiftParam->get() : 0.0f;
}

bool TarvixAudioProcessor::changesAreTheUsers() const
{
    return juce::MessageManager::existsAndIsCurrentThread() &&
           blockCallbackThread.load() != juce::Thread::getCurrentThreadId();
}

// Only the user's changes, made on the message thread, are bracketed as gestures. A gesture from
// the audio thread means nothing to a host (JUCE's VST3 wrapper drops it), so the audio thread's
// changes (MIDI notes) go to the host as plain values.
void TarvixAudioProcessor::writeShiftHz(float hz)
{
    if (freqShiftParam == nullptr)
        return;
    changeShift([&] { *freqShiftParam = hz; });
}

void TarvixAudioProcessor::refreshShiftPosition()
{
    if (freqShiftParam == nullptr)
        return;
    const auto& range = freqShiftParam->getNormalisableRange();
    const float hz = range.snapToLegalValue(freqShiftParam->get());
    changeShift([&] { freqShiftParam->setValueNotifyingHost(range.convertTo0to1(hz)); });
}

void TarvixAudioProcessor::beginShiftGesture()
{
    if (freqShiftParam != nullptr && shiftGestureDepth++ == 0)
        freqShiftParam->beginChangeGesture();
}

void TarvixAudioProcessor::endShiftGesture()
{
    if (freqShiftParam != nullptr && shiftGestureDepth > 0 && --shiftGestureDepth == 0)
        freqShiftParam->endChangeGesture();
}

void TarvixAudioProcessor::pulseKeyStep(int direction)
{
    // Send the host a pulse on the step parameter without the listener stepping again.
    auto* param = direction > 0 ? keyStepUpParam : keyStepDownParam;
    if (param == nullptr)
        return;
    suppressKeyStepEcho.store(true);
    param->beginChangeGesture();
    if (static_cast<juce::AudioProcessorParameter*>(param)->getValue() < 0.5f)
        param->setValueNotifyingHost(1.0f);
    if (static_cast<juce::AudioProcessorParameter*>(param)->getValue() >= 0.5f)
        param->setValueNotifyingHost(0.0f);
    param->endChangeGesture();
    suppressKeyStepEcho.store(false);
}

double TarvixAudioProcessor::getTempoBpm() const
{
    const double host = hostBpm.load();
    if (host > 1.0)
        return std::clamp(host, 20.0, 300.0);
    if (wrapperType == wrapperType_Standalone)
        return std::clamp(tempoTracker.getSmoothedBpm(), 20.0, 300.0);
    return 120.0;
}

bool TarvixAudioProcessor::applyDetectionResult()
{
    const auto key = detectionJob.takeResult();
    return key.has_value() && controller.applyDetectionResult(*key);
}

void TarvixAudioProcessor::beginConfidencePreview()
{
    // A hold can last up to two minutes; the ring must already hold that much when it ends.
    // Growing it takes too long for a press, so the worker does it while the hold begins.
    confidencePreview.prepareCapture(tarvix::DetectionJob::longestJobSeconds);
}

void TarvixAudioProcessor::requestConfidencePreview(double seconds)
{
    if (detectionJob.isRunning())
        return;
    const auto settings = detectionJob.settings();
    confidencePreview.request(seconds, settings.keyFromBass, settings.material, settings.band);
}

std::optional<tarvix::DetectedKey> TarvixAudioProcessor::takeConfidencePreview()
{
    const auto result = confidencePreview.takeResult();
    if (!result || detectionJob.isRunning() || !result->valid || result->count <= 0)
        return std::nullopt;
    return tarvix::DetectionJob::toDetectedKey(*result);
}
