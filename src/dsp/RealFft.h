#pragma once

#include <complex>
#include <memory>

namespace tarvix
{

// A real-to-complex FFT of one fixed size (single precision), on one of two backends chosen when
// the build is configured: FFTW (RealFftFftw.cpp, the Linux build) or the portable mixed-radix
// transform (RealFftPortable.cpp, for systems without FFTW, such as the Windows build). Both
// handle sizes such as 6144 = 3 x 2048 that power-of-two FFTs cannot, and agree within float
// rounding (tests/dsp/RealFftBackendTest.cpp).
//
// Construction plans the transform and allocates the buffers, so it belongs in prepare code,
// never on the audio thread. forward() and inverse() only run the transform on the object's own
// buffers: they neither allocate nor lock, and separate objects may run on separate threads.
class RealFft
{
public:
    explicit RealFft(int size);
    ~RealFft();

    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int getSize() const noexcept { return size; }
    int getNumBins() const noexcept { return size / 2 + 1; }

    // size real samples: the input of forward(), the output of inverse().
    float* timeData() noexcept { return time; }
    const float* timeData() const noexcept { return time; }

    // size / 2 + 1 complex bins: the output of forward(), the input of inverse().
    std::complex<float>* freqData() noexcept { return freq; }
    const std::complex<float>* freqData() const noexcept { return freq; }

    // Unnormalised in both directions: inverse(forward(x)) == size * x. inverse() overwrites
    // freqData() and ignores the imaginary part of the 0 Hz bin (and of the Nyquist bin when the
    // size is even), which a real signal cannot have.
    void forward() noexcept;
    void inverse() noexcept;

private:
    struct Backend; // defined by the backend's source file
    int size = 0;
    float* time = nullptr;
    std::complex<float>* freq = nullptr;
    std::unique_ptr<Backend> backend;
};

} // namespace tarvix
