#pragma once

#include "dsp/MixedRadixFft.h"

#include <complex>
#include <vector>

namespace tarvix
{

// The real FFT of RealFft's portable backend, for builds without FFTW: same interface, same
// unnormalised results. An even size runs as a complex transform of half the size over the
// interleaved samples, whose spectrum is then split into the even and odd samples' spectra; an
// odd size runs a complex transform of the full size.
//
// Construction allocates; forward() and inverse() neither allocate nor lock.
class PortableRealFft
{
public:
    using Complex = std::complex<float>;

    explicit PortableRealFft(int size);

    int getSize() const noexcept { return size; }
    int getNumBins() const noexcept { return size / 2 + 1; }

    float* timeData() noexcept { return time.data(); }
    Complex* freqData() noexcept { return freq.data(); }

    // Unnormalised: inverse(forward(x)) == size * x. inverse() overwrites freqData() and ignores
    // the imaginary part of the 0 Hz bin (and of the Nyquist bin when the size is even).
    void forward() noexcept;
    void inverse() noexcept;

private:
    int size = 0;
    MixedRadixFft complexFft;
    std::vector<float> time;
    std::vector<Complex> freq;
    std::vector<Complex> work;
    std::vector<Complex> spare; // odd sizes: the transform's other side
    std::vector<Complex> split; // even sizes: exp(-2 pi i k / size), k <= size / 2
};

} // namespace tarvix
