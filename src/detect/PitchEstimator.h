#pragma once

#include "detect/AnalysisStop.h"
#include "dsp/RealFft.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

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
    // How many analysed frames had their bass note on each pitch class, in any octave: the shape
    // of the line (which classes it returns to, and how often) beyond its one root.
    std::array<std::uint16_t, 12> classFrames{};
};

// One analysed pitch frame: the chosen fundamental and, if asked, up to three (class, weight)
// alternatives.
struct FramePitch
{
    float f0 = 0.0f;
    int pitchClass = -1;
    float score = 0.0f;
    std::array<PitchAlternative, 3> alternatives{};
    int count = 0;
};

// Finds a root note (not a key) in captured audio: the pitch of single-note material, and the
// pitch class of the lowest sounding notes of a clip. Holds its FFTs and working buffers, so one
// instance serves one thread at a time; apart from the per-clip bass records nothing is allocated
// once constructed.
class PitchEstimator
{
public:
    PitchEstimator();
    ~PitchEstimator();

    void setSampleRate(double newSampleRate) noexcept { sampleRate = newSampleRate; }
    // Polled between frames; an estimate told to stop returns as invalid.
    void setStopRequest(const AnalysisStop* stop) noexcept { stopRequest = stop; }
    double getSampleRate() const noexcept { return sampleRate; }

    // What becomes of a frame that holds one clean note above the band's search ceiling (nothing
    // of note inside the band): single-note material names it from its own fundamental, since
    // the pitch class is what counts; elsewhere the frame gives no answer rather than a class
    // guessed from leakage and noise inside the band.
    enum class AboveCeiling
    {
        NoAnswer,
        Name
    };

    // band: the KeyDetectBandMode value (0 Full, 1 Octave 3, 2 Octaves 3 & 4).
    PitchEstimate estimateSingleNote(const float* samples, int numSamples, int band,
                                     AboveCeiling aboveCeiling = AboveCeiling::NoAnswer);
    BassEstimate estimateBassRoot(const float* samples, int numSamples, double sampleRate,
                                  const BandLimits& band);

    // One frame of at most 16384 samples; false when the frame holds no usable pitch.
    bool estimateFramePitch(const float* frame, int numSamples, int band, bool wantAlternatives,
                            FramePitch& out, AboveCeiling aboveCeiling = AboveCeiling::NoAnswer);

    // Whether the last estimateBassRoot found several low notes used about equally often (a bass
    // line alternating between notes), which changes how the candidates are scored.
    bool wasLastBassBalanced() const noexcept { return lastBassBalanced; }

    static constexpr int pitchFftSize = 16384;
    static constexpr int bassFftSize = 4096;
    static constexpr int maxPeaks = 16;
    static constexpr int maxCandidates = 48;

private:
    struct Peak
    {
        int bin = 0;
        float magnitude = 0.0f;
    };

    struct Candidate
    {
        float bin = 0.0f;
        float score = 0.0f;
        int pitchClass = 0;
    };

    struct BassRecord
    {
        float hz = 0.0f;
        float strength = 0.0f;
        float position = 0.0f;
        int pitchClass = 0;
        bool octaveConfirmed = false;
        bool fallback = false;
    };

    // Score of a fractional fundamental bin for the current pitch frame; below -1e20 = rejected.
    float harmonicScore(float x) const noexcept;
    float localMaximum(float y) const noexcept;
    void insertCandidate(float x) noexcept;
    float refinePeakBin(int i, int windowLength) const noexcept;
    // The fractional bin of the peak nearest x, refined on the window's lobe.
    float refinedPeakNear(float x, int windowLength) const noexcept;
    // The fundamental bin of a clean note above the search ceiling, or a negative value when the
    // band itself holds real content or the frame is not such a note.
    float fundamentalAboveCeiling() const noexcept;
    bool nameNoteAboveCeiling(float fundamentalBin, int windowLength, bool wantAlternatives,
                              FramePitch& out) const noexcept;
    void applyWindow(const float* samples, int n, std::vector<float>& window, int& windowLength,
                     RealFft& fft);

    double sampleRate = 44100.0;
    const AnalysisStop* stopRequest = nullptr;

    std::unique_ptr<RealFft> pitchFft;
    std::unique_ptr<RealFft> bassFft;
    std::vector<float> pitchWindow, bassWindow;
    int pitchWindowLength = 0, bassWindowLength = 0;
    std::vector<float> magnitudes;     // pitch spectrum, 8193 bins
    std::vector<float> bassMagnitudes; // 2049 bins
    std::vector<BassRecord> bassRecords;
    std::vector<float> sortedHz;
    bool lastBassBalanced = false;

    // State of the pitch frame being analysed, shared by estimateFramePitch and harmonicScore.
    double binHz = 1.0;
    int firstBin = 1, lastBin = 1, magnitudeEnd = 0;
    float bandLowerHz = 27.5f, ceilingHz = 250.0f;
    float meanMagnitude = 0.0f, topMagnitude = 0.0f;
    std::array<Peak, maxPeaks> peaks{};
    int numPeaks = 0;
    int strongestBin = 0;            // s0
    float strongestMagnitude = 0.0f; // I
    bool lowStrong = false;
    int supportBin = -1; // S
    std::array<Candidate, maxCandidates> candidates{};
    int numCandidates = 0;
};

} // namespace tarvix
