#include "detect/KeyAnalyser.h"

namespace tarvix
{

KeyDetectResult KeyAnalyser::analyse(const float* samples, int numSamples, double sampleRate, bool keyFromBass,
                                     DetectMaterial material, DetectBand band)
{
    if (samples == nullptr || numSamples < 512 || !(sampleRate >= 1.0))
        return {};
    pitchEstimator.setSampleRate(sampleRate);

    // Single notes go through the pitch estimator alone; everything else through the chroma key,
    // which in the narrow bands lets the pitch estimator name the root.
    const int bandValue = static_cast<int>(band);
    if (material == DetectMaterial::SingleNote)
        return KeyEstimator::resultFromPitch(pitchEstimator.estimateSingleNote(samples, numSamples, bandValue));
    return keyEstimator.analyseMixOrLoop(samples, numSamples, sampleRate, keyFromBass, static_cast<int>(material),
                                         bandValue, pitchEstimator);
}

} // namespace tarvix
