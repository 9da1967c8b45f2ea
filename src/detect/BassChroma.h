#pragma once

#include "detect/AnalysisStop.h"
#include "detect/KeyTemplates.h"

#include <array>
#include <memory>
#include <vector>

namespace tarvix
{

class RealFft;

// Which pitch classes a clip's bass line dwells on. The low register is brought down to about
// 6 kHz and read with 2048-point frames (a third of a second, bins of about 3 Hz), fine enough to
// tell neighbouring bass notes apart where a full-rate 4096-point frame cannot. In each frame the
// bass is the lowest note, E1..G3, whose harmonics (fundamental first) carry at least half the
// strength of the strongest note; chord tones above it do not take its place. Holds its FFT and
// work buffers: one instance serves one thread at a time.
class BassChroma
{
public:
    static constexpr int fftSize = 2048;
    static constexpr int lowestNote = 28;  // E1
    static constexpr int highestNote = 55; // G3

    BassChroma();
    ~BassChroma();
    BassChroma(const BassChroma&) = delete;
    BassChroma& operator=(const BassChroma&) = delete;

    // The share of the voiced frames whose bass falls on each pitch class (all zero when no frame
    // has a bass note); empty when told to stop.
    Chroma12 analyse(const float* samples, int numSamples, double sampleRate, const AnalysisStop* stop);

    // The bass pitch class of each frame of the last analysis in time order, -1 where a frame
    // had no bass note or was too quiet to count.
    const std::vector<int>& frameClasses() const noexcept { return classes; }
    // The same frames' bass notes (MIDI numbers, lowestNote..highestNote), -1 where no class.
    const std::vector<int>& frameNotes() const noexcept { return notes; }
    // Input samples between frames at a sample rate.
    static int hopFor(double sampleRate) noexcept;

private:
    void findPeaks(double binWidth) noexcept;
    float peakNear(double hz) const noexcept;

    static constexpr int maxPeaks = 256;
    struct Peak
    {
        float hz = 0.0f;
        float magnitude = 0.0f;
    };
    std::array<Peak, maxPeaks> peaks{};
    int numPeaks = 0;

    std::unique_ptr<RealFft> fft;
    std::vector<float> window, magnitudes, decimated;
    struct Frame
    {
        int note;
        float strength;
    };
    std::vector<Frame> frames;
    std::vector<int> classes, notes;
};

} // namespace tarvix
