#pragma once

#include "engine/RealFft.h"

#include <array>
#include <memory>

namespace tarvix
{

// The frequency band a detection looks at.
struct BandLimits
{
    float lowerHz = 27.5f;
    float upperHz = 5000.0f;
    bool limited = false;
};

struct PitchAlternative
{
    int pitchClass = -1;
    float weight = 0.0f;
};

struct PitchEstimate
{
    float f0 = 0.0f; // Hz, 0 when invalid
    bool valid = false;
    std::array<PitchAlternative, 3> alternatives{};
    int count = 0;
};

struct BassEstimate
{
    int root = -1; // pitch class
    float confidence = 0.0f;
    bool minor = false;
    bool valid = false;
};

// Finds a root note (not a key) in captured audio: the pitch of single-note material, and the
// pitch class of the lowest sounding notes of a clip. Holds its FFT and working buffers, so one
// instance serves one thread at a time.
class PitchEstimator
{
public:
    PitchEstimator();
    ~PitchEstimator();

    void setSampleRate(double newSampleRate) noexcept { sampleRate = newSampleRate; }
    double getSampleRate() const noexcept { return sampleRate; }

    // band: the KeyDetectBandMode value (0 Full, 1 Octave 3, 2 Octaves 3 & 4).
    PitchEstimate estimateSingleNote(const float* samples, int numSamples, int band);
    BassEstimate estimateBassRoot(const float* samples, int numSamples, double sampleRate,
                                  const BandLimits& band);

private:
    double sampleRate = 44100.0;
};

} // namespace tarvix
