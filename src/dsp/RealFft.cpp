/*
 * Runs a fixed-size single-precision real FFT through FFTW. The constructor allocates the sample
 * and bin buffers, zeroes them and plans a forward and an inverse transform between those same
 * buffers. forward() and inverse() only execute the plans, so data goes in and out through
 * timeData() and freqData(). Planning and plan destruction hold one process-wide mutex.
 */
#include "dsp/RealFft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <new>

namespace tarvix
{

namespace
{
// FFTW's planner is not thread-safe; executing existing plans is.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}
} // namespace

RealFft::RealFft(int sizeToUse) : size(std::max(2, sizeToUse))
{
    const std::lock_guard<std::mutex> lock(plannerMutex());

    time = fftwf_alloc_real(static_cast<size_t>(size));
    auto* complexBins = fftwf_alloc_complex(static_cast<size_t>(getNumBins()));
    // On a failed allocation both buffers are released and no plan is made; the destructor does
    // not run after a throwing constructor.
    if (time == nullptr || complexBins == nullptr)
    {
        fftwf_free(time);
        fftwf_free(complexBins);
        throw std::bad_alloc();
    }
    freq = reinterpret_cast<std::complex<float>*>(complexBins);

    std::fill(time, time + size, 0.0f);
    std::fill(freq, freq + getNumBins(), std::complex<float>{});

    // ESTIMATE keeps planning fast and deterministic; the transforms here are small.
    forwardPlan = fftwf_plan_dft_r2c_1d(size, time, complexBins, FFTW_ESTIMATE);
    // DESTROY_INPUT lets the inverse overwrite the bins, as the header allows.
    inversePlan = fftwf_plan_dft_c2r_1d(size, complexBins, time, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
}

RealFft::~RealFft()
{
    const std::lock_guard<std::mutex> lock(plannerMutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(forwardPlan));
    fftwf_destroy_plan(static_cast<fftwf_plan>(inversePlan));
    fftwf_free(time);
    fftwf_free(freq);
}

void RealFft::forward() noexcept
{
    fftwf_execute(static_cast<fftwf_plan>(forwardPlan));
}

void RealFft::inverse() noexcept
{
    fftwf_execute(static_cast<fftwf_plan>(inversePlan));
}

} // namespace tarvix
