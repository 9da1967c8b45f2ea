#pragma once

#include <complex>
#include <vector>

namespace tarvix
{

// A complex FFT of one fixed size, any size at all: recursive decimation in time over the size's
// factors, with dedicated butterflies for 2, 3, 4 and 5 and a plain DFT step for larger primes
// (slow for large prime factors, which nothing here uses). Twiddles are computed in double.
//
// Construction allocates; forward() and inverse() neither allocate nor lock. Both are
// unnormalised and out of place: in and out must not overlap, and each holds getSize() values.
class MixedRadixFft
{
public:
    using Complex = std::complex<float>;

    explicit MixedRadixFft(int size);

    int getSize() const noexcept { return size; }

    void forward(const Complex* in, Complex* out) noexcept;
    void inverse(const Complex* in, Complex* out) noexcept;

private:
    struct Stage
    {
        int radix;  // p: this stage combines p sub-transforms...
        int length; // ...of m points each
    };

    void transform(Complex* out, const Complex* in, int inStride, const Stage* stage, bool inverse) noexcept;
    void butterfly2(Complex* out, int twiddleStride, int m, const Complex* tw) const noexcept;
    void butterfly3(Complex* out, int twiddleStride, int m, const Complex* tw) const noexcept;
    void butterfly4(Complex* out, int twiddleStride, int m, const Complex* tw, bool inverse) const noexcept;
    void butterfly5(Complex* out, int twiddleStride, int m, const Complex* tw) const noexcept;
    void butterflyAny(Complex* out, int twiddleStride, int m, int p, const Complex* tw) noexcept;

    int size = 0;
    std::vector<Stage> stages;
    std::vector<Complex> forwardTwiddles; // exp(-2 pi i k / size)
    std::vector<Complex> inverseTwiddles; // exp(+2 pi i k / size)
    std::vector<Complex> scratch;         // the DFT step of a prime radix above 5
};

} // namespace tarvix
