#include "dsp/PortableRealFft.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{

namespace
{
using Complex = PortableRealFft::Complex;

inline Complex mul(Complex a, Complex b) noexcept
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

inline Complex timesI(Complex a) noexcept
{
    return {-a.imag(), a.real()};
}

int complexSizeFor(int realSize) noexcept
{
    return realSize % 2 == 0 ? realSize / 2 : realSize;
}
} // namespace

PortableRealFft::PortableRealFft(int sizeToUse)
    : size(std::max(2, sizeToUse)), complexFft(complexSizeFor(size)), time(static_cast<size_t>(size), 0.0f),
      freq(static_cast<size_t>(getNumBins())), work(static_cast<size_t>(complexSizeFor(size)))
{
    if (size % 2 == 0)
    {
        const int half = size / 2;
        split.resize(static_cast<size_t>(half + 1));
        const double step = 2.0 * 3.14159265358979323846 / size;
        for (int k = 0; k <= half; ++k)
            split[static_cast<size_t>(k)] = {static_cast<float>(std::cos(step * k)),
                                             static_cast<float>(-std::sin(step * k))};
    }
    else
    {
        spare.resize(static_cast<size_t>(size));
    }
}

void PortableRealFft::forward() noexcept
{
    if (size % 2 != 0)
    {
        for (int n = 0; n < size; ++n)
            work[static_cast<size_t>(n)] = {time[static_cast<size_t>(n)], 0.0f};
        complexFft.forward(work.data(), spare.data());
        std::copy(spare.begin(), spare.begin() + getNumBins(), freq.begin());
        return;
    }

    // z[n] = x[2n] + i x[2n + 1]; Z's bins k and half - k hold the even samples' spectrum E and
    // the odd samples' O, and X[k] = E[k] + exp(-2 pi i k / size) O[k].
    const int half = size / 2;
    complexFft.forward(reinterpret_cast<const Complex*>(time.data()), work.data());
    for (int k = 0; k <= half; ++k)
    {
        const Complex zk = work[static_cast<size_t>(k == half ? 0 : k)];
        const Complex zc = std::conj(work[static_cast<size_t>(k == 0 ? 0 : half - k)]);
        const Complex even = (zk + zc) * 0.5f;
        const Complex odd = -timesI(zk - zc) * 0.5f;
        freq[static_cast<size_t>(k)] = even + mul(split[static_cast<size_t>(k)], odd);
    }
}

void PortableRealFft::inverse() noexcept
{
    // A real signal has no imaginary part at 0 Hz (nor at Nyquist); whatever is there is dropped.
    freq.front().imag(0.0f);
    if (size % 2 != 0)
    {
        work[0] = freq[0];
        for (int k = 1; k < getNumBins(); ++k)
        {
            work[static_cast<size_t>(k)] = freq[static_cast<size_t>(k)];
            work[static_cast<size_t>(size - k)] = std::conj(freq[static_cast<size_t>(k)]);
        }
        complexFft.inverse(work.data(), spare.data());
        for (int n = 0; n < size; ++n)
            time[static_cast<size_t>(n)] = spare[static_cast<size_t>(n)].real();
        return;
    }

    // The forward split run backwards, without its halving: the half-size inverse of
    // 2 (E[k] + i O[k]) gives size * x, interleaved.
    const int half = size / 2;
    freq.back().imag(0.0f);
    for (int k = 0; k < half; ++k)
    {
        const Complex xk = freq[static_cast<size_t>(k)];
        const Complex xc = std::conj(freq[static_cast<size_t>(half - k)]);
        work[static_cast<size_t>(k)] = (xk + xc) + timesI(mul(std::conj(split[static_cast<size_t>(k)]), xk - xc));
    }
    complexFft.inverse(work.data(), reinterpret_cast<Complex*>(time.data()));
}

} // namespace tarvix
