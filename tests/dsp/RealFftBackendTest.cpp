// The two backends of RealFft side by side: FFTW (what this build's RealFft runs on) and the
// portable mixed-radix transform that builds without FFTW use. They must give the same spectra
// and the same inverse within float rounding, for the sizes the DSP uses (powers of two, and
// 2^k times 3 or 5 for the pitch shifter's frames) and for awkward ones.
#include "dsp/PortableRealFft.h"
#include "dsp/RealFft.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using Complex = std::complex<float>;

std::vector<float> testSignal(int n, unsigned seed)
{
    // Noise over the whole band plus a strong partial, so both large and small bins are checked.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] =
            noise(rng) + 4.0f * static_cast<float>(std::cos(2.0 * 3.141592653589793 * 37.3 * i / n));
    return x;
}

float peakAbs(const Complex* v, int n)
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::abs(v[i]));
    return peak;
}

// Float rounding of an FFT grows with the number of stages; FFTW's own error and ours add.
double roundingBound(int n)
{
    return 1.0e-6 * std::log2(static_cast<double>(n));
}
} // namespace

class RealFftBackends : public ::testing::TestWithParam<int>
{
};

TEST_P(RealFftBackends, ForwardSpectraAgreeWithinFloatRounding)
{
    const int n = GetParam();
    tarvix::RealFft fftw(n);
    tarvix::PortableRealFft portable(n);
    ASSERT_EQ(fftw.getNumBins(), portable.getNumBins());

    const auto x = testSignal(n, static_cast<unsigned>(n));
    std::copy(x.begin(), x.end(), fftw.timeData());
    std::copy(x.begin(), x.end(), portable.timeData());
    fftw.forward();
    portable.forward();

    const int bins = fftw.getNumBins();
    const float scale = peakAbs(fftw.freqData(), bins);
    double worst = 0.0;
    int worstBin = 0;
    for (int k = 0; k < bins; ++k)
    {
        const double diff = std::abs(fftw.freqData()[k] - portable.freqData()[k]) / scale;
        if (diff > worst)
        {
            worst = diff;
            worstBin = k;
        }
    }
    EXPECT_LT(worst, roundingBound(n)) << "size " << n << ": largest difference " << worst
                                       << " of the peak bin, at bin " << worstBin;
}

TEST_P(RealFftBackends, InverseTransformsAgreeAndIgnoreImaginaryPartsARealSignalCannotHave)
{
    const int n = GetParam();
    tarvix::RealFft fftw(n);
    tarvix::PortableRealFft portable(n);
    const int bins = fftw.getNumBins();

    // A spectrum as the DSP hands it back: a processed forward transform, plus stray imaginary
    // parts at 0 Hz and Nyquist that both backends must drop.
    const auto x = testSignal(n, 7u + static_cast<unsigned>(n));
    std::copy(x.begin(), x.end(), fftw.timeData());
    fftw.forward();
    std::vector<Complex> spectrum(fftw.freqData(), fftw.freqData() + bins);
    for (int k = 0; k < bins; ++k)
        spectrum[static_cast<size_t>(k)] *= Complex(std::cos(0.01f * k), std::sin(0.01f * k));
    spectrum.front().imag(123.0f);
    if (n % 2 == 0)
        spectrum.back().imag(-55.0f);

    std::copy(spectrum.begin(), spectrum.end(), fftw.freqData());
    std::copy(spectrum.begin(), spectrum.end(), portable.freqData());
    fftw.inverse();
    portable.inverse();

    float scale = 0.0f;
    for (int i = 0; i < n; ++i)
        scale = std::max(scale, std::abs(fftw.timeData()[i]));
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(static_cast<double>(fftw.timeData()[i]) - portable.timeData()[i]) / scale);
    EXPECT_LT(worst, roundingBound(n)) << "size " << n;
}

TEST_P(RealFftBackends, PortableRoundTripGivesSizeTimesTheInputAndAllocatesNothing)
{
    const int n = GetParam();
    tarvix::PortableRealFft portable(n);
    const auto x = testSignal(n, 99u);
    std::copy(x.begin(), x.end(), portable.timeData());

    tarvix::test::AllocationCounter allocations;
    portable.forward();
    portable.inverse();
    EXPECT_EQ(allocations.count(), 0u);

    double worst = 0.0;
    for (int i = 0; i < n; ++i)
        worst = std::max(worst, std::abs(static_cast<double>(portable.timeData()[i]) / n - x[static_cast<size_t>(i)]));
    EXPECT_LT(worst, 5.0 * roundingBound(n)) << "size " << n;
}

// The key and pitch estimators' powers of two, the pitch shifter's frames at 44.1 and 48 kHz
// (6144 = 3 x 2^11) and at other rates (5 x 2^k), and sizes that need the plain DFT step.
INSTANTIATE_TEST_SUITE_P(Sizes, RealFftBackends,
                         ::testing::Values(2, 4, 6, 10, 2048, 4096, 16384, 6144, 3072, 5120, 7680, 126, 1155, 2 * 1009));
