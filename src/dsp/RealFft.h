#pragma once

#include <complex>

namespace tarvix
{

// A real-to-complex FFT of one fixed size on FFTW (single precision). FFTW handles sizes such as
// 6144 = 3 x 2048 that power-of-two FFTs cannot.
//
// Construction plans the transform and allocates the aligned buffers, so it belongs in prepare
// code, never on the audio thread. forward() and inverse() only execute the plan on the object's
// own buffers: they neither allocate nor lock, and separate objects may run on separate threads.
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
    // freqData() (FFTW destroys the input of a complex-to-real transform).
    void forward() noexcept;
    void inverse() noexcept;

private:
    int size = 0;
    float* time = nullptr;
    std::complex<float>* freq = nullptr;
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
};

} // namespace tarvix
