#pragma once

#include "detect/DetectionKinds.h"
#include "detect/KeyDetectResult.h"
#include "detect/KeyEstimator.h"
#include "detect/PitchEstimator.h"

namespace tarvix
{

// The key analysis of one stretch of audio, with the estimators' working buffers it needs. One
// analyser serves one thread at a time; the detection thread and the Detect button's preview each
// own one, so they can analyse at the same time.
class KeyAnalyser
{
public:
    KeyDetectResult analyse(const float* samples, int numSamples, double sampleRate, bool keyFromBass,
                            DetectMaterial material, DetectBand band);

    PitchEstimator& getPitchEstimator() noexcept { return pitchEstimator; }

    // Polled between frames by both estimators; an analysis told to stop finds no key.
    void setStopRequest(const AnalysisStop* stop) noexcept
    {
        pitchEstimator.setStopRequest(stop);
        keyEstimator.setStopRequest(stop);
    }

private:
    PitchEstimator pitchEstimator;
    KeyEstimator keyEstimator; // the chroma route for "Auto" and "Mix / loop" material
};

} // namespace tarvix
