#include "dsp/FrequencyShifter.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TARVIX_SHIFTER_SSE2 1
#else
#define TARVIX_SHIFTER_SSE2 0
#endif

namespace tarvix
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double restingCutoffHz = 5.0;

#if TARVIX_SHIFTER_SSE2
// cos and sin of two double-precision phases at once, accurate to about one double ulp, so the
// float values handed to the mixer are those of std::cos / std::sin rounded to float. A library
// call per sample would cost more than the whole filter.
inline void sinCos2(__m128d x, __m128d& sinOut, __m128d& cosOut) noexcept
{
    // Quadrant q = round(x * 2 / pi); r = x - q * pi / 2 with pi / 2 split in three parts, the
    // first two with trailing zero bits so that q * part is exact for |q| < 2^20.
    const __m128i q = _mm_cvtpd_epi32(_mm_mul_pd(x, _mm_set1_pd(0.63661977236758134308)));
    const __m128d qd = _mm_cvtepi32_pd(q);
    __m128d r = _mm_sub_pd(x, _mm_mul_pd(qd, _mm_set1_pd(1.57079632673412561417e+00)));
    r = _mm_sub_pd(r, _mm_mul_pd(qd, _mm_set1_pd(6.07710050630396597660e-11)));
    r = _mm_sub_pd(r, _mm_mul_pd(qd, _mm_set1_pd(2.02226624879595063154e-21)));

    const __m128d z = _mm_mul_pd(r, r);
    // sin(r) on |r| <= pi/4 (degree 13 minimax).
    __m128d ps = _mm_set1_pd(1.58969099521155010221e-10);
    ps = _mm_add_pd(_mm_mul_pd(ps, z), _mm_set1_pd(-2.50507602534068634195e-08));
    ps = _mm_add_pd(_mm_mul_pd(ps, z), _mm_set1_pd(2.75573137070700676789e-06));
    ps = _mm_add_pd(_mm_mul_pd(ps, z), _mm_set1_pd(-1.98412698298579493134e-04));
    ps = _mm_add_pd(_mm_mul_pd(ps, z), _mm_set1_pd(8.33333333332248946124e-03));
    ps = _mm_add_pd(_mm_mul_pd(ps, z), _mm_set1_pd(-1.66666666666666324348e-01));
    const __m128d s = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(z, r), ps));
    // cos(r) on |r| <= pi/4 (degree 14 minimax).
    __m128d pc = _mm_set1_pd(-1.13596475577881948265e-11);
    pc = _mm_add_pd(_mm_mul_pd(pc, z), _mm_set1_pd(2.08757232129817482790e-09));
    pc = _mm_add_pd(_mm_mul_pd(pc, z), _mm_set1_pd(-2.75573143513906633035e-07));
    pc = _mm_add_pd(_mm_mul_pd(pc, z), _mm_set1_pd(2.48015872894767294178e-05));
    pc = _mm_add_pd(_mm_mul_pd(pc, z), _mm_set1_pd(-1.38888888888741095749e-03));
    pc = _mm_add_pd(_mm_mul_pd(pc, z), _mm_set1_pd(4.16666666666666019037e-02));
    const __m128d c = _mm_add_pd(_mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_set1_pd(0.5), z)),
                                 _mm_mul_pd(_mm_mul_pd(z, z), pc));

    // Odd quadrants swap sin and cos; quadrants 2, 3 negate sin, quadrants 1, 2 negate cos.
    const __m128i qq = _mm_shuffle_epi32(q, _MM_SHUFFLE(1, 1, 0, 0)); // one q per 64-bit lane
    const __m128d swap =
        _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(qq, _mm_set1_epi32(1)), _mm_set1_epi32(1)));
    const __m128i signBit = _mm_set_epi32(static_cast<int>(0x80000000u), 0, static_cast<int>(0x80000000u), 0);
    const __m128d sinSign = _mm_castsi128_pd(_mm_and_si128(_mm_slli_epi32(qq, 30), signBit));
    const __m128d cosSign =
        _mm_castsi128_pd(_mm_and_si128(_mm_slli_epi32(_mm_add_epi32(qq, _mm_set1_epi32(1)), 30), signBit));
    sinOut = _mm_xor_pd(_mm_or_pd(_mm_and_pd(swap, c), _mm_andnot_pd(swap, s)), sinSign);
    cosOut = _mm_xor_pd(_mm_or_pd(_mm_and_pd(swap, s), _mm_andnot_pd(swap, c)), cosSign);
}
#endif

// Oscillator values for a run of phases, as floats (the phase itself stays in double).
void oscillator(const double* phases, float* cosPhi, float* sinPhi, int n) noexcept
{
#if TARVIX_SHIFTER_SSE2
    int i = 0;
    for (; i + 1 < n; i += 2)
    {
        __m128d s, c;
        sinCos2(_mm_loadu_pd(phases + i), s, c);
        _mm_storel_pi(reinterpret_cast<__m64*>(cosPhi + i), _mm_cvtpd_ps(c));
        _mm_storel_pi(reinterpret_cast<__m64*>(sinPhi + i), _mm_cvtpd_ps(s));
    }
    if (i < n)
    {
        __m128d s, c;
        sinCos2(_mm_set1_pd(phases[i]), s, c);
        cosPhi[i] = _mm_cvtss_f32(_mm_cvtpd_ps(c));
        sinPhi[i] = _mm_cvtss_f32(_mm_cvtpd_ps(s));
    }
#else
    for (int i = 0; i < n; ++i)
    {
        cosPhi[i] = static_cast<float>(std::cos(phases[i]));
        sinPhi[i] = static_cast<float>(std::sin(phases[i]));
    }
#endif
}

// The same for phases that advance by a constant increment (the shift has settled): the
// polynomial gives the first four values, then each pair of lanes is rotated by four increments
// per step. Over one run the rotation drifts by a few double ulps, invisible once rounded to
// float, and every run starts again from the polynomial.
void oscillatorSteady(const double* phases, double increment, float* cosPhi, float* sinPhi, int n) noexcept
{
#if TARVIX_SHIFTER_SSE2
    if (n < 4)
    {
        oscillator(phases, cosPhi, sinPhi, n);
        return;
    }
    __m128d sA, cA, sB, cB, sw, cw;
    sinCos2(_mm_loadu_pd(phases), sA, cA);
    sinCos2(_mm_loadu_pd(phases + 2), sB, cB);
    sinCos2(_mm_set1_pd(4.0 * increment), sw, cw);
    int i = 0;
    for (;;)
    {
        _mm_storel_pi(reinterpret_cast<__m64*>(cosPhi + i), _mm_cvtpd_ps(cA));
        _mm_storel_pi(reinterpret_cast<__m64*>(sinPhi + i), _mm_cvtpd_ps(sA));
        _mm_storel_pi(reinterpret_cast<__m64*>(cosPhi + i + 2), _mm_cvtpd_ps(cB));
        _mm_storel_pi(reinterpret_cast<__m64*>(sinPhi + i + 2), _mm_cvtpd_ps(sB));
        i += 4;
        if (i + 4 > n)
            break;
        const __m128d nextCA = _mm_sub_pd(_mm_mul_pd(cA, cw), _mm_mul_pd(sA, sw));
        sA = _mm_add_pd(_mm_mul_pd(sA, cw), _mm_mul_pd(cA, sw));
        cA = nextCA;
        const __m128d nextCB = _mm_sub_pd(_mm_mul_pd(cB, cw), _mm_mul_pd(sB, sw));
        sB = _mm_add_pd(_mm_mul_pd(sB, cw), _mm_mul_pd(cB, sw));
        cB = nextCB;
    }
    if (i < n)
        oscillator(phases + i, cosPhi + i, sinPhi + i, n - i);
#else
    juce::ignoreUnused(increment);
    oscillator(phases, cosPhi, sinPhi, n);
#endif
}

} // namespace

FrequencyShifter::FrequencyShifter() = default;
FrequencyShifter::~FrequencyShifter() = default;

void FrequencyShifter::buildFilter()
{
    filter = std::make_unique<AnalyticFilter>(static_cast<float>(sampleRate), numChannels, 2.0f);
    filter->reset();
    ++filterBuildCount;
}

void FrequencyShifter::prepare(double newSampleRate, int channels)
{
    numChannels = std::max(channels, 1);
    prepare(newSampleRate);
}

void FrequencyShifter::prepare(double newSampleRate)
{
    sampleRate = std::max(newSampleRate, 1.0);
    shiftSmoothing = 1.0 - std::exp(-1.0 / (sampleRate * 0.02));
    cutoffSmoothing = 1.0 - std::exp(-1.0 / (sampleRate * 0.045));
    latencySamples = std::max(1, static_cast<int>(std::lround(sampleRate / 1260.0)));

    numChannels = std::max(numChannels, 1);
    buildFilter();

    // Cleared even at the same size: states left from another cutoff (a glide before a device
    // restart) start the 5 Hz high-pass with a slow ramp of thousands of times full scale.
    highPassStates.assign(static_cast<size_t>(numChannels * 4), 0.0f);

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
    const double fc = hz < restingCutoffHz ? restingCutoffHz : std::min(hz, 0.45 * sampleRate);
    const double w = twoPi * fc / sampleRate;
    // While a downward glide moves the cutoff this runs every sample; the polynomial is as exact
    // as the library call and several times cheaper.
#if TARVIX_SHIFTER_SSE2
    __m128d sinW, cosW;
    sinCos2(_mm_set1_pd(w), sinW, cosW);
    const double sinw = _mm_cvtsd_f64(sinW);
    const double cosw = _mm_cvtsd_f64(cosW);
#else
    const double sinw = std::sin(w);
    const double cosw = std::cos(w);
#endif
    const double alpha = sinw / std::sqrt(2.0);
    const double a0 = 1.0 + alpha;
    b0 = static_cast<float>((1.0 + cosw) / 2.0 / a0);
    b2 = b0;
    b1 = static_cast<float>(-(1.0 + cosw) / a0);
    a1 = static_cast<float>(-2.0 * cosw / a0);
    a2 = static_cast<float>((1.0 - alpha) / a0);
}

// Advances the smoothed shift, the anti-fold cutoff and the oscillator phase over numSamples,
// exactly as a per-sample loop would, and records each sample's phase. Returns false when
// nothing but the phase moves in this run (the common case once a glide has settled), so the
// high-pass can use one set of coefficients and the oscillator one increment (steadyIncrement);
// otherwise each sample's coefficients are recorded.
bool FrequencyShifter::runControls(int numSamples, double* phases, HighPassCoefficients* perSample,
                                   double& steadyIncrement) noexcept
{
    const auto cutoffTargetFor = [this](double shift)
    {
        // Downward shifts would fold everything below |shift| through 0 Hz: follow them with
        // the high-pass.
        if (shift < -1.0 && -shift >= restingCutoffHz)
            return std::min(0.45 * sampleRate, -shift);
        return restingCutoffHz;
    };

    // The one-pole glides stall a few hundred ulps short of their targets; from then on every
    // update leaves them exactly where they are, and so does this whole run.
    const double nextShift = currentShiftHz + (targetShiftHz - currentShiftHz) * shiftSmoothing;
    const double nextCutoff =
        currentCutoffHz + (cutoffTargetFor(currentShiftHz) - currentCutoffHz) * cutoffSmoothing;
    if (nextShift == currentShiftHz && nextCutoff == currentCutoffHz &&
        !(std::abs(currentCutoffHz - appliedCutoffHz) > 0.25))
    {
        const double increment = currentShiftHz * twoPi / sampleRate;
        steadyIncrement = increment;
        double p = phase;
        for (int i = 0; i < numSamples; ++i)
        {
            phases[i] = p;
            p += increment;
        }
        phase = p;
        return false;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        currentShiftHz += (targetShiftHz - currentShiftHz) * shiftSmoothing;
        currentCutoffHz += (cutoffTargetFor(currentShiftHz) - currentCutoffHz) * cutoffSmoothing;
        if (std::abs(currentCutoffHz - appliedCutoffHz) > 0.25)
            setCutoff(currentCutoffHz);
        perSample[i] = {b0, b1, b2, a1, a2};
        phases[i] = phase;
        phase += currentShiftHz * twoPi / sampleRate;
    }
    return true;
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

    alignas(16) double phases[chunkSize];
    alignas(16) float cosPhi[chunkSize];
    alignas(16) float sinPhi[chunkSize];
    HighPassCoefficients coefficients[chunkSize];

    for (int offset = 0; offset < n; offset += chunkSize)
    {
        const int len = std::min(chunkSize, n - offset);
        double steadyIncrement = 0.0;
        const bool moving = runControls(len, phases, coefficients, steadyIncrement);
        if (moving)
            oscillator(phases, cosPhi, sinPhi, len);
        else
            oscillatorSteady(phases, steadyIncrement, cosPhi, sinPhi, len);
        const HighPassCoefficients fixed{b0, b1, b2, a1, a2};
        for (int j = 0; j < nc; ++j)
            filter->processShifted(channels[j] + offset, cosPhi, sinPhi, channels[j] + offset, len, j,
                                   highPassStates.data() + 4 * j, fixed, moving ? coefficients : nullptr);
    }

    phase = std::fmod(phase, twoPi);
    if (phase < 0.0)
        phase += twoPi;
}

} // namespace tarvix
