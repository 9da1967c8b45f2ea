#include "detect/KeyAnalyser.h"

namespace tarvix
{

KeyDetectResult KeyAnalyser::analyse(const float* samples, int numSamples, double sampleRate, bool keyFromBass,
                                     int material, int band)
{
    if (samples == nullptr || numSamples < 512 || !(sampleRate >= 1.0))
        return {};
    pitchEstimator.setSampleRate(sampleRate);

    // Single notes go through the pitch estimator alone; everything else through the chroma key,
    // which in the narrow bands lets the pitch estimator name the root.
    if (material == KeyEstimator::SingleNote)
        return KeyEstimator::resultFromPitch(pitchEstimator.estimateSingleNote(samples, numSamples, band));
    return keyEstimator.analyseMixOrLoop(samples, numSamples, sampleRate, keyFromBass, material, band,
                                         pitchEstimator);
}

} // namespace tarvix
