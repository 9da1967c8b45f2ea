/*
 * Computes unnormalised complex DFTs of one size by recursive decimation in time. The constructor
 * factors the size into a list of stages, each a radix p and the length m of the sub-transforms it
 * combines, and tabulates forward and inverse twiddles over the full size. transform() walks that
 * list: it recurses into p strided sub-transforms that fill consecutive blocks of out, then
 * combines the blocks in place with the butterfly for p. All stages share one twiddle table, and a
 * stage reached with input stride s finds its root exp(-2 pi i u / (p m)) at index u * s.
 */
#include "dsp/MixedRadixFft.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{

namespace
{
using Complex = MixedRadixFft::Complex;

// Plain products: std::complex's operator* checks for infinities and NaNs through a library call
// on every multiplication unless the whole build drops IEEE rules.
inline Complex mul(Complex a, Complex b) noexcept
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

inline Complex scaled(Complex a, float s) noexcept
{
    return {a.real() * s, a.imag() * s};
}

// i * a
inline Complex timesI(Complex a) noexcept
{
    return {-a.imag(), a.real()};
}
} // namespace

// Factors are taken greedily from the candidates 4, 2, 3, 5, 7, 9, and so on. Odd composites never
// divide, because their prime factors are already gone. Once p * p exceeds n, the remainder is
// prime and becomes the last radix. For 6144 the stages are five fours, then 2 (m = 3), then 3 (m
// = 1).
MixedRadixFft::MixedRadixFft(int sizeToUse) : size(std::max(1, sizeToUse))
{
    // Fours first (the cheapest butterfly per point), then twos, then odd primes.
    int n = size;
    int p = 4;
    int largestOddPrime = 0;
    while (n > 1)
    {
        while (n % p != 0)
        {
            p = p == 4 ? 2 : (p == 2 ? 3 : p + 2);
            if (p * p > n)
                p = n;
        }
        n /= p;
        stages.push_back({p, n});
        // Only primes above 5 reach butterflyAny, so scratch is sized for the largest of them and
        // stays empty when there is none; size 14, for instance, gives stages 2 and 7 and seven
        // scratch slots.
        if (p > 5)
            largestOddPrime = std::max(largestOddPrime, p);
    }

    forwardTwiddles.resize(static_cast<size_t>(size));
    inverseTwiddles.resize(static_cast<size_t>(size));
    const double step = 2.0 * 3.14159265358979323846 / size;
    for (int k = 0; k < size; ++k)
    {
        const double c = std::cos(step * k);
        const double s = std::sin(step * k);
        forwardTwiddles[static_cast<size_t>(k)] = {static_cast<float>(c), static_cast<float>(-s)};
        inverseTwiddles[static_cast<size_t>(k)] = {static_cast<float>(c), static_cast<float>(s)};
    }
    scratch.resize(static_cast<size_t>(largestOddPrime));
}

// A size of 1 has no stages; its DFT is the value itself, in either direction.
void MixedRadixFft::forward(const Complex* in, Complex* out) noexcept
{
    if (stages.empty())
        out[0] = in[0];
    else
        transform(out, in, 1, stages.data(), false);
}

void MixedRadixFft::inverse(const Complex* in, Complex* out) noexcept
{
    if (stages.empty())
        out[0] = in[0];
    else
        transform(out, in, 1, stages.data(), true);
}

// The p sub-transforms of this stage take every p-th input (offset by their index) and write m
// consecutive outputs each; the butterfly then combines them in place.
void MixedRadixFft::transform(Complex* out, const Complex* in, int inStride, const Stage* stage,
                              bool inverse) noexcept
{
    const int p = stage->radix;
    const int m = stage->length;
    Complex* const begin = out;
    Complex* const end = out + p * m;

    // Leaf: a length-1 DFT is the identity, so the p strided inputs are copied straight into
    // place.
    if (m == 1)
    {
        for (; out != end; ++out, in += inStride)
            *out = *in;
    }
    else
    {
        // Sub-transform q starts q values into in and reads every (inStride * p)-th value, writing
        // block q of m outputs; the next stage describes these length-m transforms.
        for (; out != end; out += m, in += inStride)
            transform(out, in, inStride * p, stage + 1, inverse);
    }

    // Only the table changes with direction. The radix-3 and radix-5 butterflies read their roots
    // from it, while radix 4 hard-codes its quarter turn and so needs the flag.
    const Complex* tw = inverse ? inverseTwiddles.data() : forwardTwiddles.data();
    switch (p)
    {
        case 2: butterfly2(begin, inStride, m, tw); break;
        case 3: butterfly3(begin, inStride, m, tw); break;
        case 4: butterfly4(begin, inStride, m, tw, inverse); break;
        case 5: butterfly5(begin, inStride, m, tw); break;
        default: butterflyAny(begin, inStride, m, p, tw); break;
    }
}

void MixedRadixFft::butterfly2(Complex* out, int twiddleStride, int m, const Complex* tw) const noexcept
{
    for (int u = 0; u < m; ++u)
    {
        // Output pair u uses the twiddle W^u at tw[u * twiddleStride], W being the root of this
        // stage's length 2m.
        const Complex t = mul(out[u + m], tw[u * twiddleStride]);
        out[u + m] = out[u] - t;
        out[u] += t;
    }
}

void MixedRadixFft::butterfly3(Complex* out, int twiddleStride, int m, const Complex* tw) const noexcept
{
    // The imaginary part of the third root of unity carries the direction.
    const float c = tw[twiddleStride * m].imag();
    for (int u = 0; u < m; ++u)
    {
        const Complex a0 = out[u];
        const Complex a1 = mul(out[u + m], tw[u * twiddleStride]);
        const Complex a2 = mul(out[u + 2 * m], tw[2 * u * twiddleStride]);
        const Complex sum = a1 + a2;
        const Complex rotated = timesI(scaled(a1 - a2, c));
        // cos(2 pi / 3) is -1/2 and the two nontrivial roots are conjugates, so outputs 1 and 2
        // share base and differ only in the sign of the rotated difference.
        const Complex base = a0 - scaled(sum, 0.5f);
        out[u] = a0 + sum;
        out[u + m] = base + rotated;
        out[u + 2 * m] = base - rotated;
    }
}

void MixedRadixFft::butterfly4(Complex* out, int twiddleStride, int m, const Complex* tw, bool inverse) const noexcept
{
    for (int u = 0; u < m; ++u)
    {
        const Complex a0 = out[u];
        // Inputs 1 to 3 of block u take the twiddles W^u, W^2u and W^3u before the length-4 DFT.
        const Complex a1 = mul(out[u + m], tw[u * twiddleStride]);
        const Complex a2 = mul(out[u + 2 * m], tw[2 * u * twiddleStride]);
        const Complex a3 = mul(out[u + 3 * m], tw[3 * u * twiddleStride]);
        const Complex evenSum = a0 + a2;
        const Complex evenDiff = a0 - a2;
        const Complex oddSum = a1 + a3;
        // Forward, the quarter turn is -i; inverse, +i.
        const Complex oddDiff = inverse ? timesI(a1 - a3) : -timesI(a1 - a3);
        out[u] = evenSum + oddSum;
        out[u + m] = evenDiff + oddDiff;
        out[u + 2 * m] = evenSum - oddSum;
        out[u + 3 * m] = evenDiff - oddDiff;
    }
}

void MixedRadixFft::butterfly5(Complex* out, int twiddleStride, int m, const Complex* tw) const noexcept
{
    const Complex ya = tw[twiddleStride * m];     // the first fifth root of unity (of the direction)
    const Complex yb = tw[2 * twiddleStride * m]; // its square
    for (int u = 0; u < m; ++u)
    {
        const Complex a0 = out[u];
        const Complex a1 = mul(out[u + m], tw[u * twiddleStride]);
        const Complex a2 = mul(out[u + 2 * m], tw[2 * u * twiddleStride]);
        const Complex a3 = mul(out[u + 3 * m], tw[3 * u * twiddleStride]);
        const Complex a4 = mul(out[u + 4 * m], tw[4 * u * twiddleStride]);

        // Roots 4 and 3 are the conjugates of roots 1 and 2, so the outputs pair up as
        // symmetric sums plus or minus i times antisymmetric ones.
        const Complex sum14 = a1 + a4;
        const Complex diff14 = a1 - a4;
        const Complex sum23 = a2 + a3;
        const Complex diff23 = a2 - a3;

        const Complex base1 = a0 + scaled(sum14, ya.real()) + scaled(sum23, yb.real());
        const Complex turn1 = timesI(scaled(diff14, ya.imag()) + scaled(diff23, yb.imag()));
        const Complex base2 = a0 + scaled(sum14, yb.real()) + scaled(sum23, ya.real());
        const Complex turn2 = timesI(scaled(diff14, yb.imag()) - scaled(diff23, ya.imag()));

        out[u] = a0 + sum14 + sum23;
        out[u + m] = base1 + turn1;
        out[u + 4 * m] = base1 - turn1;
        out[u + 2 * m] = base2 + turn2;
        out[u + 3 * m] = base2 - turn2;
    }
}

void MixedRadixFft::butterflyAny(Complex* out, int twiddleStride, int m, int p, const Complex* tw) noexcept
{
    // A plain length-p DFT for each u, with the stage's twiddles folded in: output u + q1 m is the
    // sum over q of input q times W^(q (u + q1 m)), W being the root of length p m, at p * p
    // products per u.
    for (int u = 0; u < m; ++u)
    {
        // The inputs are copied out first because the outputs overwrite them in place.
        for (int q = 0; q < p; ++q)
            scratch[static_cast<size_t>(q)] = out[u + q * m];

        for (int q1 = 0; q1 < p; ++q1)
        {
            const int k = u + q1 * m;
            Complex acc = scratch[0];
            int index = 0;
            for (int q = 1; q < p; ++q)
            {
                // index tracks q * k * twiddleStride modulo size. Since k < p * m and
                // twiddleStride * p * m equals size, each step adds less than size, so one
                // subtraction wraps it.
                index += twiddleStride * k;
                if (index >= size)
                    index -= size;
                acc += mul(scratch[static_cast<size_t>(q)], tw[index]);
            }
            out[k] = acc;
        }
    }
}

} // namespace tarvix
