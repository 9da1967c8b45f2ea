// Key detection jobs of TarvixAudioProcessor: the listening length (bars, beats, a fixed time or
// Auto, following the tempo), starting and stopping jobs, progress, publishing a result and the
// confidence-key preview while the Detect button is held.
#include "engine/TarvixAudioProcessor.h"

#include "detect/KeyDetectThread.h"
#include "model/NoteMath.h"

#include <algorithm>
#include <cmath>

namespace
{
enum DetectLengthKind
{
    LengthBars = 0,
    LengthBeats = 1,
    LengthCustom = 2,
    LengthAuto = 3
};

constexpr double defaultDetectSeconds = 2.5;
constexpr double shortestJobSeconds = 0.2;
constexpr double longestJobSeconds = 120.0;

// Clamps like std::clamp, but a NaN goes to the lower limit instead of passing through.
double clampFinite(double x, double lo, double hi)
{
    return x >= lo ? std::min(x, hi) : lo;
}
} // namespace

void TarvixAudioProcessor::KeyDetectThreadDeleter::operator()(KeyDetectThread* thread) const noexcept
{
    delete thread;
}

TarvixAudioProcessor::KeyDetectThread*
TarvixAudioProcessor::createKeyDetectThread(TarvixAudioProcessor& owner)
{
    return new KeyDetectThread(owner);
}

//==============================================================================
double TarvixAudioProcessor::getDetectionLengthSeconds() const
{
    const double bpm = std::max(getTempoBpm(), 20.0);
    double seconds = defaultDetectSeconds;
    switch (detectLengthKind.load())
    {
    case LengthBars:
        seconds = detectBars.load() * 4.0 * 60.0 / bpm;
        break;
    case LengthBeats:
        seconds = detectBeats.load() * 60.0 / bpm;
        break;
    case LengthCustom:
        seconds = detectCustomHours.load() * 3600.0 + detectCustomMinutes.load() * 60.0 +
                  detectCustomSeconds.load();
        break;
    case LengthAuto:
        seconds = getAutoMaxLengthSeconds();
        break;
    default:
        break;
    }
    return clampFinite(seconds, shortestJobSeconds, longestJobSeconds);
}

double TarvixAudioProcessor::getAutoMaxLengthSeconds() const
{
    const double bpm = std::max(getTempoBpm(), 20.0);
    return std::clamp(240.0 / bpm * 16.0, 8.0, 30.0); // sixteen 4/4 bars
}

double TarvixAudioProcessor::getAutoMinLengthSeconds() const
{
    const double bpm = std::max(getTempoBpm(), 20.0);
    const double bar = 60.0 / bpm * 4.0;
    double seconds = 0.0;
    switch (detectMaterialMode.load())
    {
    case SingleNote:
        seconds = 0.5;
        break;
    case MixLoop:
        seconds = std::max(2.0 * bar, 4.0);
        break;
    default:
        seconds = std::max(bar, 1.0);
        break;
    }
    return std::clamp(seconds, 0.4, getAutoMaxLengthSeconds());
}

void TarvixAudioProcessor::setDetectLengthBars(int bars)
{
    detectBars.store(bars == 1 || bars == 2 || bars == 4 || bars == 8 || bars == 16 ? bars : 2);
    detectLengthKind.store(LengthBars);
}

void TarvixAudioProcessor::setDetectLengthBeats(int beats)
{
    detectBeats.store(std::clamp(beats, 1, 4));
    detectLengthKind.store(LengthBeats);
}

void TarvixAudioProcessor::setDetectLengthCustom(int hours, int minutes, int seconds)
{
    detectCustomHours.store(std::clamp(hours, 0, 10));
    detectCustomMinutes.store(std::clamp(minutes, 0, 59));
    detectCustomSeconds.store(std::clamp(seconds, 0, 59));
    detectLengthKind.store(LengthCustom);
}

void TarvixAudioProcessor::setDetectLengthAuto()
{
    detectLengthKind.store(LengthAuto);
}

//==============================================================================
bool TarvixAudioProcessor::startKeyDetection(double seconds, bool fromHold)
{
    if (detectRunning.load() || keyDetectThread == nullptr || keyDetectThread->isThreadRunning())
        return false;

    const double length = clampFinite(seconds, shortestJobSeconds, longestJobSeconds);
    keyDetector.prepareCapture(length + 1.0);

    detectResultReady.store(false);
    detectProgress.store(0.0f);
    detectResultHz.store(0.0f);
    detectResultCents.store(0.0f);
    detectResultCentsValid.store(false);
    detectResultPitchClassOnly.store(false);
    detectResultCount.store(0);
    detectListening.store(false);
    detectStopRequested.store(false);
    detectFromHold.store(fromHold);
    detectLengthSeconds.store(length);
    detectStartMs.store(juce::Time::getMillisecondCounterHiRes());
    detectRunning.store(true);

    // Below normal priority, but not Linux's idle class, which can starve the job for as long as
    // anything else wants the CPU.
    if (!keyDetectThread->startThread(juce::Thread::Priority::low))
    {
        detectRunning.store(false);
        detectFromHold.store(false);
        return false;
    }
    return true;
}

bool TarvixAudioProcessor::startKeyDetectionWithSettings()
{
    return startKeyDetection(getDetectionLengthSeconds(), false);
}

bool TarvixAudioProcessor::startKeyDetectionFromHold(double heldSeconds)
{
    // The held time becomes the user's custom length, in whole seconds.
    const double length = clampFinite(heldSeconds, shortestJobSeconds, longestJobSeconds);
    const int whole = std::max(static_cast<int>(tarvix::roundHalfEven(length)), 1);
    const int hours = std::clamp(whole / 3600, 0, 10);
    detectCustomHours.store(hours);
    detectCustomMinutes.store(std::clamp((whole - hours * 3600) / 60, 0, 59));
    detectCustomSeconds.store(std::clamp(whole % 60, 0, 59));
    detectLengthKind.store(LengthCustom);
    return startKeyDetection(length, true);
}

bool TarvixAudioProcessor::requestDetectStop()
{
    if (!detectListening.load())
        return false;
    detectStopRequested.store(true);
    if (keyDetectThread != nullptr)
        keyDetectThread->notify(); // end the listening wait now rather than at the next poll
    return true;
}

float TarvixAudioProcessor::getDetectProgress() const
{
    if (detectResultReady.load())
        return 1.0f;
    if (detectRunning.load())
        return detectProgress.load();
    return 0.0f;
}

void TarvixAudioProcessor::publishDetectionResult(const tarvix::KeyDetectResult& result)
{
    // The result fields first, then the ready flag, then the end of the job: whoever sees
    // detectResultReady can rely on the fields.
    detectResultHz.store(result.valid ? result.hz : 0.0f);
    detectResultCents.store(result.cents);
    detectResultCentsValid.store(result.valid && result.centsValid);
    detectResultPitchClassOnly.store(true);
    const int count = result.valid ? std::clamp(result.count, 0, 3) : 0;
    detectResultCount.store(count);
    for (size_t k = 0; k < 3; ++k)
    {
        const bool present = static_cast<int>(k) < count;
        detectResultKeyPitchClass[k].store(present ? result.candidates[k].pitchClass : -1);
        detectResultKeyConfidence[k].store(present ? result.candidates[k].confidence : 0.0f);
    }
    detectProgress.store(1.0f);
    detectResultReady.store(true);
    detectRunning.store(false);
    detectFromHold.store(false);
    detectListening.store(false);
    detectStopRequested.store(false);
}

void TarvixAudioProcessor::previewConfidenceKeys(double seconds)
{
    // The detection thread owns the analysis buffers while a job runs.
    if (detectRunning.load())
        return;
    const auto result =
        keyDetector.analyseRecentAudio(clampFinite(seconds, 0.25, longestJobSeconds), keyFromBass.load(),
                                       detectMaterialMode.load(), detectBandMode.load());
    if (!result.valid || result.count <= 0)
        return;
    const int count = std::min(result.count, 3);
    confidenceKeyCount.store(count);
    selectedConfidenceKey.store(0);
    for (size_t k = 0; k < 3; ++k)
    {
        const bool present = static_cast<int>(k) < count;
        confidenceKeyPitchClass[k].store(present ? result.candidates[k].pitchClass : -1);
        confidenceKeyConfidence[k].store(present ? result.candidates[k].confidence : 0.0f);
    }
}

void TarvixAudioProcessor::stopKeyDetectThread()
{
    if (keyDetectThread == nullptr)
        return;
    keyDetectThread->signalThreadShouldExit();
    keyDetector.requestAnalysisStop();
    keyDetectThread->notify();
    // No time limit: JUCE kills a thread that outlasts stopThread's time-out, leaving its locks
    // and buffers half-way. The analyses stop within a frame once asked, so this returns quickly.
    keyDetectThread->stopThread(-1);
    keyDetector.clearAnalysisStop();

    // A job that never got to publish must not leave the processor refusing new jobs.
    if (detectRunning.load() && !keyDetectThread->isThreadRunning())
    {
        detectListening.store(false);
        detectStopRequested.store(false);
        detectFromHold.store(false);
        detectRunning.store(false);
    }
}
