#pragma once

#include "dsp/HalfBinFft.h"

#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvix
{

// The short-time Fourier core of the spectral pitch shifter: multichannel analysis with a
// Kaiser window, a frequency map that scales partials by the ratio below a tonality limit and
// moves them by a constant above it, phase-coherent resynthesis driven by the loudest channel,
// and overlap-add. Input and output advance together; the output is the input delayed by exactly
// one window length.
//
// configure() allocates everything; reset(), setTransposeRatio() and process() do not.
class SpectralCore
{
public:
    SpectralCore();
    ~SpectralCore();

    // Transform size for a window length: 4 x a power of two x (1, 2, 3, 4, 5, 6 or 8), just above
    // the window length.
    static int transformSizeFor(int windowLength) noexcept;

    // Linear interpolation of a spectrum at a fractional bin position as two taps. Positions
    // outside the spectrum give two zero weights; inside, the weights are in 0..1 and sum to 1.
    struct InterpolationTaps
    {
        int indexA = 0, indexB = 0;
        float weightA = 0.0f, weightB = 0.0f;
    };
    static InterpolationTaps interpolationTapsAt(float position, int numBins) noexcept;

    void configure(int numChannels, int windowLength, int hopSize, double sampleRate);
    bool isConfigured() const noexcept { return fft != nullptr; }

    // Frequency multiplier and the tonality limit that goes with it.
    void setTransposeRatio(double ratio) noexcept;
    void reset() noexcept;

    // n input samples per channel in, n output samples per channel out. in and out must not alias.
    void process(const float* const* in, float* const* out, int n) noexcept;

    int getNumChannels() const noexcept { return channels; }
    int getWindowLength() const noexcept { return windowLength; }
    int getHopSize() const noexcept { return hop; }
    int getTransformSize() const noexcept { return transformSize; }
    int getWindowPeak() const noexcept { return windowPeak; }
    const std::vector<float>& getWindow() const noexcept { return window; }

private:
    using Complex = std::complex<float>;

    void appendHistory(const float* const* in, int from, int to) noexcept;
    void runHop() noexcept;
    void analyse() noexcept;
    void findPeaks() noexcept;
    void buildOutputMap() noexcept;
    void predict() noexcept;
    void synthesise() noexcept;
    void overlapAdd() noexcept;
    void clearSpectralState() noexcept;
    float mapFrequency(float f) const noexcept;

    Complex* bins(std::vector<Complex>& v, int ch) noexcept
    {
        return v.data() + static_cast<size_t>(ch) * numBins;
    }
    float* bins(std::vector<float>& v, int ch) noexcept
    {
        return v.data() + static_cast<size_t>(ch) * numBins;
    }

    int channels = 0;
    int windowLength = 0;
    int hop = 0;
    int transformSize = 0;
    int numBins = 0;
    int windowPeak = 0;
    int neighbourDistance = 1; // bins covered by one hop's phase advance, round(N / H)
    float smoothingCoeff = 0.3f;
    float limitAtUnity = 0.18f; // 8000 Hz as a fraction of the sample rate
    float multiplier = 1.0f;
    float tonalityLimit = 0.18f;

    std::unique_ptr<HalfBinFft> fft;
    std::vector<float> window;
    std::vector<float> windowSquared;
    std::vector<float> frame;      // analysis frame; the zero padding between the halves stays zero
    std::vector<float> synthFrame; // inverse transform output
    std::vector<float> linear;     // one window of samples in time order

    std::vector<float> history; // channels x windowLength ring of the newest input
    int historyPos = 0;
    std::vector<float> overlap; // channels x windowLength ring of pending output
    std::vector<float> overlapNorm;
    int overlapPos = 0;
    int hopPos = 0;

    // Per channel x bin. mappedInput is the unit phase of the input at each output bin's source.
    std::vector<Complex> input, previousInput, output, prediction, mappedInput;
    std::vector<float> inputEnergy, energy, previousEnergy;

    // Per bin, shared by the channels.
    std::vector<float> summedEnergy, smoothedEnergy, mapPosition, mapAmplitude;
    std::vector<float> peakIn, peakOut;
    std::vector<Complex> hopTurn;          // extra phase advance per hop of a moved partial
    std::vector<int> tapIndexA, tapIndexB; // interpolation taps of each output bin's source
    std::vector<float> tapWeightA, tapWeightB, energyGain;
    std::array<std::vector<float>, 5> scratch; // per-bin working arrays of the prediction
    int numPeaks = 0;

    std::int64_t silentSamples = 0;
    bool soundSeen = false;
};

} // namespace tarvix
