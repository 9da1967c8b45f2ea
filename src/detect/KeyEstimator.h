#pragma once

#include "detect/AnalysisStop.h"
#include "detect/BassChroma.h"
#include "detect/DetectionKinds.h"
#include "detect/KeyDetectResult.h"
#include "detect/KeyEstimate.h"
#include "detect/KeyEvidence.h"
#include "detect/KeyTemplates.h"
#include "detect/PitchEstimator.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvix
{

class RealFft;

// Key of mixes and loops: a pitch-class energy profile (chroma) at a third of a semitone,
// correlated with key profiles and chord templates and refined by the bass root, then decided by
// fitted weights on what the capture holds (KeyEvidence: the chroma, the bass line's pitch
// classes from BassChroma, and the chords its frames hold). Holds its FFTs and work buffers, so
// one instance serves one thread at a time.
class KeyEstimator
{
public:
    // The material and band settings as the estimators compare them.
    static constexpr int Auto = static_cast<int>(DetectMaterial::Auto);
    static constexpr int SingleNote = static_cast<int>(DetectMaterial::SingleNote);
    static constexpr int MixLoop = static_cast<int>(DetectMaterial::MixLoop);
    static constexpr int Full = static_cast<int>(DetectBand::Full);
    static constexpr int Octave3 = static_cast<int>(DetectBand::Octave3);
    static constexpr int Octaves3And4 = static_cast<int>(DetectBand::Octaves3And4);

    static constexpr int fftSize = 4096;
    static constexpr int numBins = fftSize / 2 + 1;

    KeyEstimator();
    ~KeyEstimator();

    // Polled between frames; an analysis told to stop finds no key.
    void setStopRequest(const AnalysisStop* stop) noexcept { stopRequest = stop; }

    KeyEstimator(const KeyEstimator&) = delete;
    KeyEstimator& operator=(const KeyEstimator&) = delete;

    // The lower and upper frequency of a band setting and whether it narrows the analysis.
    static BandLimits bandLimits(int band) noexcept;

    // The whole answer for "Auto" and "Mix / loop" material: the chroma key, with the narrow
    // bands letting the single-note estimator decide the root when it finds one.
    KeyDetectResult analyseMixOrLoop(const float* samples, int numSamples, double sampleRate,
                                     bool keyFromBass, int material, int band, PitchEstimator& pitch);

    // A result from a single-note pitch estimate (root, its frequency in C3..B3, cents and the
    // estimator's alternatives); invalid when the estimate is.
    static KeyDetectResult resultFromPitch(const PitchEstimate& pitch);

    // The result of a chroma key alone: its root in C3..B3, in tune, with its candidates.
    static KeyDetectResult resultFromChromaKey(const KeyEstimate& chromaKey);

    // Joins the chroma key and the single-note estimate (ignored in band "Full") into one result.
    static KeyDetectResult combineResults(const KeyEstimate& chromaKey, const PitchEstimate& pitch, int band);

    KeyEstimate chromaKeyAnalysis(const float* samples, int numSamples, double sampleRate, bool keyFromBass,
                                  int material, int band, PitchEstimator& pitch);

    // --- Stages, public so that each can be checked on its own ---------------------------------

    // The capture's chroma: its frames' chroma averaged, aligned to the tuning and gated; false
    // when no frame holds any or the analysis was told to stop.
    bool captureChroma(const float* samples, int numSamples, double sampleRate, int material, int band,
                       Chroma36& chroma);

    // The share of the capture's frames whose bass falls on each pitch class (BassChroma).
    Chroma12 bassLine(const float* samples, int numSamples, double sampleRate);

    // The frames of the last captureChroma() of `numSamples` samples, folded and aligned to
    // the capture's tuning (all zero for a frame passed over), each with the bass class that the
    // last bassLine() found nearest in time (-1 for none).
    std::vector<KeyEvidence::Frame> captureFrames(int numSamples) const;

    // Sets what frameChroma() works with; chromaKeyAnalysis() does this itself.
    void setAnalysisContext(double sampleRate, int material, int band) noexcept;

    // The 36-bin chroma of one frame (its last 4096 samples at most), normalised to its maximum;
    // false for a quiet frame or one without spectral peaks.
    bool frameChroma(const float* frame, int numSamples, Chroma36& chroma);

    // The same from the magnitudes of a 4096-point transform (numBins values).
    bool spectrumChroma(const float* magnitudes, double binWidth, Chroma36& chroma);

    // Rotates the chroma by the third of a semitone that holds most energy, so material tuned
    // off the 440 Hz grid is credited to its nearest pitch classes.
    static void alignTuning(Chroma36& chroma) noexcept;
    // The rotation alignTuning() applies: bin j takes bin (j + shift) % 36.
    static int tuningShift(const Chroma36& chroma) noexcept;

    // Normalises to the maximum and clears everything below a fifth of it.
    static void normaliseAndGate(Chroma36& chroma) noexcept;

    // Pitch-class energy: each class gathers its own bin and the thirds either side of it.
    static Chroma12 fold(const Chroma36& chroma) noexcept;

    // A clip is dominated when one pitch class holds at least 42 % of the energy (a drone, a
    // single held note): key profiles say little about it.
    static bool isDominated(const Chroma12& chroma12) noexcept;

    using BassSource = std::function<BassEstimate()>;

    // The decision of the chroma route once the chroma is known; `bass` is asked at most once.
    KeyEstimate decideKey(const Chroma36& chroma, int material, bool keyFromBass,
                          const BassSource& bass) const;

    KeyEstimate keyProfileAnalysis(const Chroma36& chroma) const;
    KeyEstimate profileScan(const Chroma36& chroma) const;
    KeyEstimate chordTemplateScan(const Chroma36& chroma) const;
    KeyEstimate rootProfileScore(const Chroma36& chroma, int root) const;
    KeyEstimate combineWithBass(const Chroma36& chroma, const KeyEstimate& profileKey, int bassRoot,
                                float bassConfidence, bool mode) const;
    static KeyEstimate tonalFallback(const Chroma12& chroma12, const BassEstimate& bass);

    // The key whose fitted weights best match the evidence read from its tonic: the chroma, the
    // bass line (the share of frames on each pitch class, from BassChroma), the triads and the
    // chords held (KeyEvidence); invalid without a bass line. Without the frames, the capture's
    // chroma stands in for them.
    static KeyEstimate bassWeightedKey(const Chroma12& chroma12, const Chroma12& bassLine);

    // Every key's score in that scan, indexed by keyIndex(); none without a bass line.
    using KeyScores = std::array<double, 24>;
    static std::optional<KeyScores> bassWeightedScores(const Chroma12& chroma12, const Chroma12& bassLine);
    static std::optional<KeyScores> evidenceScores(const KeyEvidence& evidence) noexcept;
    // The best of those scores as a key, with its confidence and its margin over the runner-up.
    static KeyEstimate bestKey(const KeyScores& scores) noexcept;
    static constexpr int keyIndex(int root, bool minor) noexcept { return 2 * root + (minor ? 1 : 0); }

    // The bass note a capture opens on (its first 0.8 s), or -1. Found only when the capture
    // holds the music's beginning (it opens on silence), never in a capture that cuts into music
    // already sounding.
    int openingBass(const float* samples, int numSamples, double sampleRate);

    // Where the music begins in a capture that opens on at least a millisecond of silence
    // (60 dB under the loudest sample of its first ten seconds); -1 when sound is there from the
    // first sample or nothing sounds within those ten seconds.
    static int musicStart(const float* samples, int numSamples, double sampleRate) noexcept;

    // The relative of (root, minor) when the opening bass is the relative's tonic and the whole
    // capture scores the relative nearly as well; otherwise (root, minor) stands.
    static std::pair<int, bool> keyFromOpening(const KeyScores& scores, int root, bool minor,
                                               int openingRoot) noexcept;

    using ScaleMask = std::array<int, 12>;
    static const ScaleMask majorMask, naturalMinorMask, harmonicMinorMask, dorianMask;

    // Share of the chroma energy inside the scale, with out-of-scale energy weighing 1.35 times.
    static float scaleFit(const Chroma12& chroma12, int root, const ScaleMask& mask) noexcept;

    struct ScaleFitResult
    {
        float fit = 0.0f;
        bool fitsMinor = false;
    };
    // The better of the major fit and the best of the three minor fits.
    static ScaleFitResult bestScaleFit(const Chroma12& chroma12, int root) noexcept;

    // The root that a bass line on I, IV and V names: when the bass root is the fourth or fifth of
    // a class c, the line also plays c and c's other one (fifth or fourth), c sounds at least as
    // often as the bass root and the chroma fits c's scale at least as well, c; otherwise the bass
    // root itself.
    static int cadenceRoot(const Chroma12& chroma12, const BassEstimate& bass) noexcept;

    // Decides between a bass root and its relative key: (pitch class, minor).
    static std::pair<int, bool> relativeKeyCheck(const Chroma12& chroma12, int root,
                                                 float bassConfidence) noexcept;

    const KeyTemplates& getTemplates() const noexcept { return templates; }

private:
    KeyTemplates templates;
    BassChroma bassChroma;
    std::unique_ptr<RealFft> fft;
    std::vector<float> window;
    std::vector<float> magnitudes; // numBins
    std::vector<float> whitened;   // numBins
    std::vector<Chroma12> frames12;
    int lastHop = 0, lastBassHop = 0;

    double sampleRate = 44100.0;
    const AnalysisStop* stopRequest = nullptr;
    int material = MixLoop;
    BandLimits band{27.5f, 3500.0f, false};
};

} // namespace tarvix
