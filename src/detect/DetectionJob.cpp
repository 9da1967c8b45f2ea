#include "detect/DetectionJob.h"

#include "detect/KeyDetectThread.h"
#include "detect/KeyDetector.h"
#include "model/NoteMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvix
{
namespace
{
constexpr double defaultDetectSeconds = 2.5;
constexpr int listeningPollMs = 50;
constexpr double autoCheckIntervalSeconds = 1.0;
constexpr double shortestAnalysisSeconds = 0.15;
constexpr float analysingProgress = 0.92f;

// Clamps like std::clamp, but a NaN goes to the lower limit instead of passing through.
double clampFinite(double x, double lo, double hi)
{
    return x >= lo ? std::min(x, hi) : lo;
}

bool isBarCount(int bars)
{
    return bars == 1 || bars == 2 || bars == 4 || bars == 8 || bars == 16;
}
} // namespace

DetectionJob::DetectionJob(KeyDetector& detectorToUse, Clock clockToUse)
    : detector(detectorToUse), thread(std::make_unique<KeyDetectThread>(*this))
{
    setClock(std::move(clockToUse));
}

void DetectionJob::setClock(Clock newClock)
{
    jassert(!detectRunning.load());
    clock = newClock ? std::move(newClock) : Clock([] { return juce::Time::getMillisecondCounterHiRes(); });
}

DetectionJob::~DetectionJob()
{
    stopKeyDetectThread();
}

void DetectionJob::setTempoSource(std::function<double()> bpm)
{
    tempoSource = std::move(bpm);
}

double DetectionJob::nowMs() const
{
    return clock();
}

double DetectionJob::tempoBpm() const
{
    return std::max(tempoSource ? tempoSource() : 120.0, 20.0);
}

//==============================================================================
double DetectionJob::getDetectionLengthSeconds() const
{
    const double bpm = tempoBpm();
    const auto s = settingsValue.read();
    double seconds = defaultDetectSeconds;
    switch (s.lengthKind)
    {
    case DetectLengthKind::Bars:
        seconds = s.bars * 4.0 * 60.0 / bpm;
        break;
    case DetectLengthKind::Beats:
        seconds = s.beats * 60.0 / bpm;
        break;
    case DetectLengthKind::Custom:
        seconds = s.customHours * 3600.0 + s.customMinutes * 60.0 + s.customSeconds;
        break;
    case DetectLengthKind::Auto:
        seconds = getAutoMaxLengthSeconds();
        break;
    default:
        break;
    }
    return clampFinite(seconds, shortestJobSeconds, longestJobSeconds);
}

double DetectionJob::getAutoMaxLengthSeconds() const
{
    return std::clamp(240.0 / tempoBpm() * 16.0, 8.0, 30.0); // sixteen 4/4 bars
}

double DetectionJob::getAutoMinLengthSeconds() const
{
    const double bar = 60.0 / tempoBpm() * 4.0;
    double seconds = 0.0;
    switch (settingsValue.read().material)
    {
    case DetectMaterial::SingleNote:
        seconds = 0.5;
        break;
    case DetectMaterial::MixLoop:
        seconds = std::max(2.0 * bar, 4.0);
        break;
    default:
        seconds = std::max(bar, 1.0);
        break;
    }
    return std::clamp(seconds, 0.4, getAutoMaxLengthSeconds());
}

void DetectionJob::setDetectLengthBars(int bars)
{
    changeSettings([bars](DetectionSettings& s) {
        s.bars = isBarCount(bars) ? bars : 2;
        s.lengthKind = DetectLengthKind::Bars;
    });
}

void DetectionJob::setDetectLengthBeats(int beats)
{
    changeSettings([beats](DetectionSettings& s) {
        s.beats = std::clamp(beats, 1, 4);
        s.lengthKind = DetectLengthKind::Beats;
    });
}

void DetectionJob::setDetectLengthCustom(int hours, int minutes, int seconds)
{
    changeSettings([=](DetectionSettings& s) {
        s.customHours = std::clamp(hours, 0, 10);
        s.customMinutes = std::clamp(minutes, 0, 59);
        s.customSeconds = std::clamp(seconds, 0, 59);
        s.lengthKind = DetectLengthKind::Custom;
    });
}

void DetectionJob::setDetectLengthAuto()
{
    changeSettings([](DetectionSettings& s) { s.lengthKind = DetectLengthKind::Auto; });
}

DetectionSettings DetectionJob::settings() const
{
    return settingsValue.read();
}

void DetectionJob::applySettings(const DetectionSettings& wanted)
{
    // Every length keeps its last value; the kind in force is taken as given.
    DetectionSettings s = wanted;
    s.bars = isBarCount(wanted.bars) ? wanted.bars : 2;
    s.beats = std::clamp(wanted.beats, 1, 4);
    s.customHours = std::clamp(wanted.customHours, 0, 10);
    s.customMinutes = std::clamp(wanted.customMinutes, 0, 59);
    s.customSeconds = std::clamp(wanted.customSeconds, 0, 59);
    settingsValue.write(s);
}

//==============================================================================
bool DetectionJob::startKeyDetection(double seconds, bool fromHold)
{
    if (detectRunning.load() || thread->isThreadRunning())
        return false;
    if (!beginJob(seconds, fromHold))
        return false;

    // Below normal priority, but not Linux's idle class, which can starve the job for as long as
    // anything else wants the CPU.
    if (!thread->startThread(juce::Thread::Priority::low))
    {
        detectRunning.store(false);
        detectFromHold.store(false);
        detectListening.store(false);
        return false;
    }
    return true;
}

bool DetectionJob::waitForJobToEnd(int timeoutMs)
{
    return thread->waitForThreadToExit(timeoutMs);
}

bool DetectionJob::startKeyDetectionWithSettings()
{
    return startKeyDetection(getDetectionLengthSeconds(), false);
}

bool DetectionJob::startKeyDetectionFromHold(double heldSeconds)
{
    const double length = clampFinite(heldSeconds, shortestJobSeconds, longestJobSeconds);
    const int whole = std::max(static_cast<int>(roundHalfEven(length)), 1);
    const int hours = std::clamp(whole / 3600, 0, 10);
    changeSettings([&](DetectionSettings& s) {
        s.customHours = hours;
        s.customMinutes = std::clamp((whole - hours * 3600) / 60, 0, 59);
        s.customSeconds = std::clamp(whole % 60, 0, 59);
        s.lengthKind = DetectLengthKind::Custom;
    });
    return startKeyDetection(length, true);
}

bool DetectionJob::requestDetectStop()
{
    if (!detectListening.load())
        return false;
    detectStopRequested.store(true);
    thread->notify(); // end the listening wait now rather than at the next poll
    return true;
}

float DetectionJob::getDetectProgress() const
{
    if (detectResultReady.load())
        return 1.0f;
    if (detectRunning.load())
        return detectProgress.load();
    return 0.0f;
}

std::optional<DetectedKey> DetectionJob::takeResult()
{
    if (!detectResultReady.exchange(false))
        return std::nullopt;
    DetectedKey key;
    key.hz = detectResultHz.load();
    key.cents = detectResultCents.load();
    key.centsValid = detectResultCentsValid.load();
    key.count = detectResultCount.load();
    for (size_t k = 0; k < DetectedKey::maxCandidates; ++k)
    {
        key.pitchClass[k] = detectResultKeyPitchClass[k].load();
        key.confidence[k] = detectResultKeyConfidence[k].load();
    }
    return key;
}

void DetectionJob::stopKeyDetectThread()
{
    // The analysis is told first, so a thread that sees it must exit knows its analysis was told.
    detector.requestAnalysisStop();
    thread->signalThreadShouldExit();
    thread->notify();
    // No time limit: JUCE kills a thread that outlasts stopThread's time-out, leaving its locks
    // and buffers half-way. The analyses stop within a frame once asked, so this returns quickly.
    thread->stopThread(-1);
    detector.clearAnalysisStop();

    // A job that never got to publish must not leave the detection refusing new jobs.
    if (detectRunning.load() && !thread->isThreadRunning())
    {
        detectListening.store(false);
        detectStopRequested.store(false);
        detectFromHold.store(false);
        detectRunning.store(false);
    }
}

//==============================================================================
bool DetectionJob::beginJob(double seconds, bool fromHold)
{
    if (detectRunning.load())
        return false;

    const double length = clampFinite(seconds, shortestJobSeconds, longestJobSeconds);
    detector.prepareCapture(length + 1.0);

    detectResultReady.store(false);
    detectProgress.store(0.0f);
    detectResultHz.store(0.0f);
    detectResultCents.store(0.0f);
    detectResultCentsValid.store(false);
    detectResultCount.store(0);
    // Listening starts with the job, not when its thread gets going, so that a Stop pressed at
    // once is not lost.
    detectListening.store(!fromHold);
    detectStopRequested.store(false);
    detectFromHold.store(fromHold);
    detectLengthSeconds.store(length);
    detectStartMs.store(nowMs());
    detectRunning.store(true);
    return true;
}

void DetectionJob::runJob(Runner& runner)
{
    const double length = std::clamp(detectLengthSeconds.load(), shortestJobSeconds, longestJobSeconds);
    const double startMs = detectStartMs.load();
    const auto settingsNow = settingsValue.read();
    const bool fromBass = settingsNow.keyFromBass;
    const auto material = settingsNow.material;
    const auto band = settingsNow.band;
    const bool fromHold = detectFromHold.load();
    const bool autoMode = !fromHold && settingsNow.lengthKind == DetectLengthKind::Auto;
    const auto elapsedSeconds = [this, startMs] { return (nowMs() - startMs) / 1000.0; };

    // A held button already filled the ring, so such a job goes straight to the analysis.
    double analysisSeconds = length;
    if (!fromHold)
    {
        const double autoMinimum = autoMode ? getAutoMinLengthSeconds() : 0.0;
        double lastCheck = -1.0e9;
        int agreedRoot = -1;
        int agreement = 0;
        bool stable = false;
        double stableAt = 0.0;
        while (!runner.shouldExit())
        {
            if (detectStopRequested.load())
                break;
            const double e = elapsedSeconds();
            if (e >= length)
                break;
            detectProgress.store(static_cast<float>(std::clamp(e / std::max(length, 0.001), 0.0, 1.0)));

            // Auto listens only until two checks a second apart name the same root.
            if (autoMode && e >= autoMinimum && e - lastCheck >= autoCheckIntervalSeconds)
            {
                lastCheck = e;
                const auto check = detector.analyseRecentAudio(e, fromBass, material, band);
                if (check.valid)
                {
                    if (check.root != agreedRoot)
                    {
                        agreedRoot = check.root;
                        agreement = 1;
                    }
                    else if (++agreement >= 2)
                    {
                        stable = true;
                        stableAt = e;
                        break;
                    }
                }
            }
            runner.waitMs(listeningPollMs);
        }
        detectListening.store(false);
        analysisSeconds =
            std::max(shortestAnalysisSeconds, std::min(length, stable ? stableAt : elapsedSeconds()));
    }

    // Told to exit (the owner going away or releasing resources): end the job without an answer
    // instead of delaying the caller with an analysis nobody will read.
    if (runner.shouldExit())
    {
        publish({});
        return;
    }

    detectProgress.store(analysingProgress);
    const auto result = detector.analyseRecentAudio(analysisSeconds, fromBass, material, band);
    detectAnalysedSeconds.store(analysisSeconds);
    // An analysis cut short by the exit request holds only part of the audio: no answer.
    publish(runner.shouldExit() ? KeyDetectResult{} : result);
}

DetectedKey DetectionJob::toDetectedKey(const KeyDetectResult& result)
{
    DetectedKey key;
    key.hz = result.valid ? result.hz : 0.0f;
    key.cents = result.cents;
    key.centsValid = result.valid && result.centsValid;
    key.count = result.valid ? std::clamp(result.count, 0, DetectedKey::maxCandidates) : 0;
    for (size_t k = 0; k < DetectedKey::maxCandidates; ++k)
    {
        const bool present = static_cast<int>(k) < key.count;
        key.pitchClass[k] = present ? result.candidates[k].pitchClass : -1;
        key.confidence[k] = present ? result.candidates[k].confidence : 0.0f;
    }
    return key;
}

void DetectionJob::publish(const KeyDetectResult& result)
{
    // The result fields first, then the ready flag, then the end of the job: whoever sees
    // detectResultReady can rely on the fields.
    const auto key = toDetectedKey(result);
    detectResultHz.store(key.hz);
    detectResultCents.store(key.cents);
    detectResultCentsValid.store(key.centsValid);
    detectResultCount.store(key.count);
    for (size_t k = 0; k < DetectedKey::maxCandidates; ++k)
    {
        detectResultKeyPitchClass[k].store(key.pitchClass[k]);
        detectResultKeyConfidence[k].store(key.confidence[k]);
    }
    detectProgress.store(1.0f);
    detectResultReady.store(true);
    detectRunning.store(false);
    detectFromHold.store(false);
    detectListening.store(false);
    detectStopRequested.store(false);
}

} // namespace tarvix
