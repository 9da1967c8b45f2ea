/*
 * Shifts every frequency in each channel by a smoothed number of hertz. Two cascaded high-pass
 * biquads clear the low band, and the analytic filter makes a complex pair. Multiplying that pair
 * by a rotating phasor and keeping the real part moves the spectrum up, or down for a negative
 * shift. prepare sets the rate, the glide coefficients and the latency figure and builds the
 * filter. process then glides currentShiftHz and currentCutoffHz toward their targets one sample
 * at a time, carrying phase across blocks.
 */
#include "engine/FrequencyShifter.h"

#include "engine/AnalyticFilter.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double restingCutoffHz = 5.0;
} // namespace

FrequencyShifter::FrequencyShifter() = default;
FrequencyShifter::~FrequencyShifter() = default;

void FrequencyShifter::buildFilter()
{
    filter = std::make_unique<AnalyticFilter>(static_cast<float>(sampleRate), numChannels, 2.0f);
    filter->reset();
}

void FrequencyShifter::prepare(double newSampleRate)
{
    sampleRate = std::max(newSampleRate, 1.0);
    // One-pole glide coefficient with a 20 ms time constant, about 1 - exp(-1/960) ≈ 0.00104 per
    // sample at 48000 Hz; the cutoff glide below uses 45 ms, about 0.00046.
    shiftSmoothing = 1.0 - std::exp(-1.0 / (sampleRate * 0.02));
    cutoffSmoothing = 1.0 - std::exp(-1.0 / (sampleRate * 0.045));
    // 48000 Hz gives lround(38.1) = 38 and 44100 Hz gives 35, never less than 1.
    latencySamples = std::max(1, static_cast<int>(std::lround(sampleRate / 1260.0)));

    numChannels = std::max(numChannels, 1);
    buildFilter();

    const auto wanted = static_cast<size_t>(numChannels * 4);
    // Reallocated only when the size differs, so high-pass state of the right size is kept as it
    // was.
    if (highPassStates.size() != wanted)
        highPassStates.assign(wanted, 0.0f);

    phase = 0.0;
    currentShiftHz = targetShiftHz;
    currentCutoffHz = restingCutoffHz;
    setCutoff(restingCutoffHz);
}

void FrequencyShifter::reset() noexcept
{
    if (filter != nullptr)
        filter->reset();
    std::fill(highPassStates.begin(), highPassStates.end(), 0.0f);
    phase = 0.0;
    currentShiftHz = targetShiftHz;
    currentCutoffHz = restingCutoffHz;
    setCutoff(restingCutoffHz);
}

void FrequencyShifter::setCutoff(double hz) noexcept
{
    appliedCutoffHz = hz;
    // appliedCutoffHz records the requested value, while the design frequency is held between 5 Hz
    // and 0.45 of the rate.
    const double fc = hz < restingCutoffHz ? restingCutoffHz : std::min(hz, 0.45 * sampleRate);
    const double w = twoPi * fc / sampleRate;
    // High-pass biquad with alpha = sin(w)/(2Q) at Q = 1/sqrt(2), every coefficient pre-divided by
    // a0.
    const double alpha = std::sin(w) / std::sqrt(2.0);
    const double a0 = 1.0 + alpha;
    const double cosw = std::cos(w);
    b0 = static_cast<float>((1.0 + cosw) / 2.0 / a0);
    b2 = b0;
    b1 = static_cast<float>(-(1.0 + cosw) / a0);
    a1 = static_cast<float>(-2.0 * cosw / a0);
    a2 = static_cast<float>((1.0 - alpha) / a0);
}

void FrequencyShifter::process(juce::AudioBuffer<float>& buffer) noexcept
{
    const int nc = buffer.getNumChannels();
    const int n = buffer.getNumSamples();
    if (nc <= 0 || n <= 0)
        return;

    // A channel-count change between blocks is the one case that builds on the audio thread.
    if (filter == nullptr || nc != numChannels)
    {
        numChannels = std::max(nc, 1);
        buildFilter();
    }
    if (highPassStates.size() != static_cast<size_t>(nc * 4))
        highPassStates.assign(static_cast<size_t>(std::max(nc, 1) * 4), 0.0f);

    float* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < n; ++i)
    {
        currentShiftHz += (targetShiftHz - currentShiftHz) * shiftSmoothing;

        // Downward shifts would fold everything below |shift| through 0 Hz: follow them with
        // the high-pass.
        double cutoffTarget = restingCutoffHz;
        // A shift of -100 Hz targets a 100 Hz cutoff; shifts above -5 Hz, including every upward
        // one, leave it at 5 Hz.
        if (currentShiftHz < -1.0 && -currentShiftHz >= restingCutoffHz)
            cutoffTarget = std::min(0.45 * sampleRate, -currentShiftHz);
        currentCutoffHz += (cutoffTarget - currentCutoffHz) * cutoffSmoothing;
        // Coefficients are recomputed only once the smoothed cutoff has drifted more than 0.25 Hz
        // from the last applied value.
        if (std::abs(currentCutoffHz - appliedCutoffHz) > 0.25)
            setCutoff(currentCutoffHz);

        const auto cosPhi = static_cast<float>(std::cos(phase));
        const auto sinPhi = static_cast<float>(std::sin(phase));
        const double increment = currentShiftHz * twoPi / sampleRate;

        for (int j = 0; j < nc; ++j)
        {
            // Four states per channel: two transposed direct-form II biquads with the same
            // coefficients run in series.
            float* s = highPassStates.data() + j * 4;
            const float x = channels[j][i];
            const float v = b0 * x + s[0];
            s[0] = b1 * x - a1 * v + s[1];
            s[1] = b2 * x - a2 * v;
            const float y = b0 * v + s[2];
            s[2] = b1 * v - a1 * y + s[3];
            s[3] = b2 * v - a2 * y;
            const std::complex<float> analytic = filter->process(y, j);
            // Real part of (re + j·im)(cos + j·sin), which moves each component by currentShiftHz.
            channels[j][i] = analytic.real() * cosPhi - analytic.imag() * sinPhi;
        }
        phase += increment;
    }

    // fmod keeps the sign of phase, so a downward shift that ends at -0.5 is lifted to 2π - 0.5.
    phase = std::fmod(phase, twoPi);
    if (phase < 0.0)
        phase += twoPi;
}

} // namespace tarvix
