#include "dsp/PortableRealFft.h"
#include "dsp/RealFft.h"

#include <algorithm>

namespace tarvix
{

// RealFft on the portable mixed-radix transform, for builds without FFTW.
struct RealFft::Backend
{
    explicit Backend(int size) : fft(size) {}
    PortableRealFft fft;
};

RealFft::RealFft(int sizeToUse) : size(std::max(2, sizeToUse)), backend(std::make_unique<Backend>(size))
{
    time = backend->fft.timeData();
    freq = backend->fft.freqData();
}

RealFft::~RealFft() = default;

void RealFft::forward() noexcept
{
    backend->fft.forward();
}

void RealFft::inverse() noexcept
{
    backend->fft.inverse();
}

} // namespace tarvix
