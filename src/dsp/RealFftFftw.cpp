/*
 * Implements RealFft on FFTW, keeping the two plans in the Backend struct that the object owns.
 * The constructor allocates and zeroes the sample and bin buffers and plans both transforms
 * between them under a process-wide mutex. forward() and inverse() only execute those plans on
 * those buffers.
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

struct RealFft::Backend
{
    fftwf_plan forwardPlan = nullptr;
    fftwf_plan inversePlan = nullptr;
};

// backend is created in the initialiser list, before the body stores plans in it; if the
// allocation check below throws, the already-built unique_ptr member still frees it.
RealFft::RealFft(int sizeToUse) : size(std::max(2, sizeToUse)), backend(std::make_unique<Backend>())
{
    const std::lock_guard<std::mutex> lock(plannerMutex());

    time = fftwf_alloc_real(static_cast<size_t>(size));
    auto* complexBins = fftwf_alloc_complex(static_cast<size_t>(getNumBins()));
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
    backend->forwardPlan = fftwf_plan_dft_r2c_1d(size, time, complexBins, FFTW_ESTIMATE);
    backend->inversePlan = fftwf_plan_dft_c2r_1d(size, complexBins, time, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
}

RealFft::~RealFft()
{
    // Destroying plans takes the same lock as creating them.
    const std::lock_guard<std::mutex> lock(plannerMutex());
    fftwf_destroy_plan(backend->forwardPlan);
    fftwf_destroy_plan(backend->inversePlan);
    fftwf_free(time);
    fftwf_free(freq);
}

void RealFft::forward() noexcept
{
    fftwf_execute(backend->forwardPlan);
}

void RealFft::inverse() noexcept
{
    fftwf_execute(backend->inversePlan);
}

} // namespace tarvix
