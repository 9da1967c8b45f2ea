#include "detect/KeyDetectThread.h"

#include <algorithm>

namespace
{
constexpr int autoLengthKind = 3;
constexpr int listeningPollMs = 50;
constexpr double autoCheckIntervalSeconds = 1.0;
constexpr double shortestAnalysisSeconds = 0.15;
constexpr float analysingProgress = 0.92f;
} // namespace

TarvixAudioProcessor::KeyDetectThread::KeyDetectThread(TarvixAudioProcessor& owner)
    : juce::Thread("TarvixKeyDetect"), processor(owner)
{
}

TarvixAudioProcessor::KeyDetectThread::~KeyDetectThread()
{
    // The processor has stopped the thread already (stopKeyDetectThread); never kill it.
    stopThread(-1);
}

void TarvixAudioProcessor::KeyDetectThread::run()
{
    auto& p = processor;
    const double length = std::clamp(p.detectLengthSeconds.load(), 0.2, 120.0);
    const double startMs = p.detectStartMs.load();
    const bool fromBass = p.keyFromBass.load();
    const int material = p.detectMaterialMode.load();
    const int band = p.detectBandMode.load();
    const bool fromHold = p.detectFromHold.load();
    const bool autoMode = !fromHold && p.detectLengthKind.load() == autoLengthKind;
    const auto elapsedSeconds = [startMs]
    { return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0; };

    // A held button already filled the ring, so such a job goes straight to the analysis.
    double analysisSeconds = length;
    if (!fromHold)
    {
        p.detectListening.store(true);
        p.detectStopRequested.store(false);
        const double autoMinimum = autoMode ? p.getAutoMinLengthSeconds() : 0.0;
        double lastCheck = -1.0e9;
        int agreedRoot = -1;
        int agreement = 0;
        bool stable = false;
        double stableAt = 0.0;
        while (!threadShouldExit())
        {
            if (p.detectStopRequested.load())
                break;
            const double e = elapsedSeconds();
            if (e >= length)
                break;
            p.detectProgress.store(static_cast<float>(std::clamp(e / std::max(length, 0.001), 0.0, 1.0)));

            // Auto listens only until two checks a second apart name the same root.
            if (autoMode && e >= autoMinimum && e - lastCheck >= autoCheckIntervalSeconds)
            {
                lastCheck = e;
                const auto check = p.keyDetector.analyseRecentAudio(e, fromBass, material, band);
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
            wait(listeningPollMs);
        }
        p.detectListening.store(false);
        analysisSeconds =
            std::max(shortestAnalysisSeconds, std::min(length, stable ? stableAt : elapsedSeconds()));
    }

    // Told to exit (processor going away or resources released): end the job without an answer
    // instead of delaying the caller with an analysis nobody will read.
    if (threadShouldExit())
    {
        p.publishDetectionResult({});
        return;
    }

    p.detectProgress.store(analysingProgress);
    const auto result = p.keyDetector.analyseRecentAudio(analysisSeconds, fromBass, material, band);
    p.detectAnalysedSeconds.store(analysisSeconds);
    // An analysis cut short by the exit request holds only part of the audio: no answer.
    p.publishDetectionResult(threadShouldExit() ? tarvix::KeyDetectResult{} : result);
}
