#pragma once

#include "dsp/RealFft.h"

#include <complex>
#include <vector>

namespace tarvix
{

// Real transform of size N whose N / 2 complex bins sit half a bin up: bin k stands for the
// frequency (k + 0.5) / N. With no bin at 0 Hz or at Nyquist every bin is an ordinary complex
// value, and a frame framed around its window peak (samples before the peak wrapped to the end,
// negated, since this transform is anti-periodic in N) keeps the phase of a steady partial equal
// in neighbouring bins, which is what lets the pitch shifter interpolate between bins.
//
// Built on RealFft(N): the real transform of size N doubles as a complex transform of size N / 2,
// which computes the half-bin transform of N real samples. Construction plans and allocates;
// forward() and inverse() neither allocate nor lock.
class HalfBinFft
{
public:
    explicit HalfBinFft(int size); // size: a multiple of 4
    HalfBinFft(const HalfBinFft&) = delete;
    HalfBinFft& operator=(const HalfBinFft&) = delete;

    int getSize() const noexcept { return size; }
    int getNumBins() const noexcept { return size / 2; }

    // time: size samples; bins: size / 2 values.
    void forward(const float* time, std::complex<float>* bins) noexcept;
    // Unnormalised like RealFft: inverse(forward(x)) == size * x.
    void inverse(const std::complex<float>* bins, float* time) noexcept;

private:
    int size = 0;
    int half = 0;
    RealFft fft;
    std::vector<std::complex<float>> modulation; // exp(-i pi n / size), n < size / 2
    std::vector<std::complex<float>> twiddle;    // exp(+2 i pi k / size), k <= size / 2
    std::vector<std::complex<float>> work;       // size / 2 values of the half-size transform
};

} // namespace tarvix
