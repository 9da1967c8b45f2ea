#include "dsp/HalfBinFft.h"

#include <cmath>

namespace tarvix
{

using Complex = std::complex<float>;

namespace
{
// Written out: the library operator guards against infinities with a slow call.
inline Complex mul(Complex a, Complex b) noexcept
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}
} // namespace

HalfBinFft::HalfBinFft(int sizeToUse)
    : size(std::max(4, sizeToUse / 4 * 4)), half(size / 2), fft(size), modulation(static_cast<size_t>(half)),
      twiddle(static_cast<size_t>(half) + 1), work(static_cast<size_t>(half))
{
    const double pi = 3.14159265358979323846;
    for (int n = 0; n < half; ++n)
        modulation[static_cast<size_t>(n)] = Complex(static_cast<float>(std::cos(pi * n / size)),
                                                     static_cast<float>(-std::sin(pi * n / size)));
    for (int k = 0; k <= half; ++k)
        twiddle[static_cast<size_t>(k)] = Complex(static_cast<float>(std::cos(2.0 * pi * k / size)),
                                                  static_cast<float>(std::sin(2.0 * pi * k / size)));
}

// The half-bin transform X[k] = sum x[n] exp(-2 i pi (k + 1/2) n / N) of real x equals, for even
// k = 2m, the length-N/2 DFT of z[n] = (x[n] - i x[n + N/2]) exp(-i pi n / N); odd bins follow
// from the conjugate symmetry X[N - 1 - k] = conj(X[k]). The length-N/2 complex DFT comes from
// the real length-N DFT of z interleaved as (re, im) pairs.
void HalfBinFft::forward(const float* time, Complex* bins) noexcept
{
    float* t = fft.timeData();
    const float* upper = time + half;
    for (int n = 0; n < half; ++n)
    {
        const Complex z = mul(Complex(time[n], -upper[n]), modulation[static_cast<size_t>(n)]);
        t[2 * n] = z.real();
        t[2 * n + 1] = z.imag();
    }
    fft.forward();

    const Complex* r = fft.freqData();
    Complex* z = work.data();
    for (int k = 0; k < half; ++k)
    {
        const Complex a = r[k];
        const Complex b = std::conj(r[half - k]);
        const Complex even = 0.5f * (a + b);
        const Complex odd = mul(0.5f * (a - b), twiddle[static_cast<size_t>(k)]);
        z[k] = even + Complex(-odd.imag(), odd.real());
    }

    for (int m = 0; 2 * m < half; ++m)
    {
        bins[2 * m] = z[m];
        bins[2 * m + 1] = std::conj(z[half - 1 - m]);
    }
}

void HalfBinFft::inverse(const Complex* bins, float* time) noexcept
{
    // Back to the half-size spectrum Z[m] = X[2m] (bins at and above N/2 by symmetry).
    Complex* z = work.data();
    for (int m = 0; 2 * m < half; ++m)
    {
        z[m] = bins[2 * m];
        z[half - 1 - m] = std::conj(bins[2 * m + 1]);
    }

    // Real spectrum (scaled by 2 / N) of the interleaved (re, im) sequence of IDFT(Z).
    Complex* r = fft.freqData();
    for (int k = 0; k <= half; ++k)
    {
        const Complex a = z[k == half ? 0 : k];
        const Complex b = std::conj(z[k == 0 ? 0 : half - k]);
        const Complex sum = 0.5f * (a + b);
        const Complex diff = 0.5f * (a - b); // divided by i below
        const Complex w = std::conj(twiddle[static_cast<size_t>(k)]);
        r[k] = sum + mul(w, Complex(diff.imag(), -diff.real()));
    }
    fft.inverse();

    const float* t = fft.timeData();
    float* upper = time + half;
    for (int n = 0; n < half; ++n)
    {
        const Complex g = mul(Complex(t[2 * n], t[2 * n + 1]), std::conj(modulation[static_cast<size_t>(n)]));
        time[n] = g.real();
        upper[n] = -g.imag();
    }
}

} // namespace tarvix
