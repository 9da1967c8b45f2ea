#include "dsp/AnalyticFilter.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TARVIX_ANALYTIC_SSE2 1
#else
#define TARVIX_ANALYTIC_SSE2 0
#endif

namespace tarvix
{

namespace
{
// Continuous-time design (residue re, residue im, pole re, pole im), normalised so that the
// sample rate scale s = 20000 / fs maps it onto the audio band.
constexpr float design[AnalyticFilter::numSections][4] = {
    {-0.00022435209f, 0.0054349904f, -0.0049533597f, 0.009257988f},
    {0.010750056f, -0.017389068f, -0.01785949f, 0.027349373f},
    {-0.045679588f, 0.022916693f, -0.04137144f, 0.07447569f},
    {0.112825006f, 0.0027841367f, -0.088214844f, 0.17834967f},
    {-0.20806758f, -0.10462896f, -0.17922966f, 0.3960134f},
    {0.28717837f, 0.3361924f, -0.3382618f, 0.82922953f},
    {-0.2546753f, -0.6830339f, -0.5576887f, 1.6129854f},
    {0.048108183f, 0.95406157f, -0.7351577f, 2.799874f},
    {0.22786136f, -0.89127356f, -0.7190574f, 4.163962f},
    {-0.36541185f, 0.5250883f, -0.517871f, 5.2972484f},
    {0.28072906f, -0.1551312f, -0.28019747f, 5.995986f},
    {-0.09350618f, 0.0051224586f, -0.085275136f, 6.304849f},
};
constexpr float directWeight = 0.0005241144f;

#if TARVIX_ANALYTIC_SSE2
static_assert(AnalyticFilter::numSections == 12, "the SIMD code holds exactly three vectors of sections");

// One complex section: state = pole * state + residue * x, in the operation order of
// complex<float> arithmetic, for four sections side by side.
inline void advance(__m128 pr, __m128 pi, __m128 rr, __m128 ri, __m128 xv, __m128& sr, __m128& si) noexcept
{
    const __m128 re = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(pr, sr), _mm_mul_ps(pi, si)), _mm_mul_ps(rr, xv));
    const __m128 im = _mm_add_ps(_mm_add_ps(_mm_mul_ps(pr, si), _mm_mul_ps(pi, sr)), _mm_mul_ps(ri, xv));
    sr = re;
    si = im;
}

// The 12 sections of one channel as three SIMD vectors. The states live in named locals rather
// than arrays so that the compiler keeps them in registers across a whole run of samples; the
// recursion would otherwise go through memory on every sample.
struct SectionLanes
{
    const float* poleRe;
    const float* poleIm;
    const float* residueRe;
    const float* residueIm;
    __m128 sr0, sr1, sr2, si0, si1, si2;

    SectionLanes(const float* pRe, const float* pIm, const float* rRe, const float* rIm, const float* stateRe,
                 const float* stateIm) noexcept
        : poleRe(pRe), poleIm(pIm), residueRe(rRe), residueIm(rIm)
    {
        sr0 = _mm_loadu_ps(stateRe);
        sr1 = _mm_loadu_ps(stateRe + 4);
        sr2 = _mm_loadu_ps(stateRe + 8);
        si0 = _mm_loadu_ps(stateIm);
        si1 = _mm_loadu_ps(stateIm + 4);
        si2 = _mm_loadu_ps(stateIm + 8);
    }

    void store(float* stateRe, float* stateIm) const noexcept
    {
        _mm_storeu_ps(stateRe, sr0);
        _mm_storeu_ps(stateRe + 4, sr1);
        _mm_storeu_ps(stateRe + 8, sr2);
        _mm_storeu_ps(stateIm, si0);
        _mm_storeu_ps(stateIm + 4, si1);
        _mm_storeu_ps(stateIm + 8, si2);
    }

    // Advances all sections by one input sample; the four lanes of sumRe / sumIm add up to the
    // real / imaginary sum over all sections.
    inline void step(float x, __m128& sumRe, __m128& sumIm) noexcept
    {
        const __m128 xv = _mm_set1_ps(x);
        advance(_mm_load_ps(poleRe), _mm_load_ps(poleIm), _mm_load_ps(residueRe), _mm_load_ps(residueIm), xv,
                sr0, si0);
        advance(_mm_load_ps(poleRe + 4), _mm_load_ps(poleIm + 4), _mm_load_ps(residueRe + 4),
                _mm_load_ps(residueIm + 4), xv, sr1, si1);
        advance(_mm_load_ps(poleRe + 8), _mm_load_ps(poleIm + 8), _mm_load_ps(residueRe + 8),
                _mm_load_ps(residueIm + 8), xv, sr2, si2);
        sumRe = _mm_add_ps(_mm_add_ps(sr0, sr1), sr2);
        sumIm = _mm_add_ps(_mm_add_ps(si0, si1), si2);
    }

    // Advances all sections by one input sample; returns the summed states (re, im) in lanes 0, 1.
    inline __m128 step(float x) noexcept
    {
        __m128 sumRe, sumIm;
        step(x, sumRe, sumIm);
        // Horizontal sums of both vectors at once: [R0 I0 R1 I1] + [R2 I2 R3 I3], then fold.
        const __m128 t = _mm_add_ps(_mm_unpacklo_ps(sumRe, sumIm), _mm_unpackhi_ps(sumRe, sumIm));
        return _mm_add_ps(t, _mm_movehl_ps(t, t));
    }
};
#endif
} // namespace

AnalyticFilter::AnalyticFilter(float sampleRate, int channels, float gain)
    : numChannels(std::max(1, channels))
{
    const float s = std::min(20000.0f / sampleRate, 0.46f);
    direct = gain * directWeight * s;
    for (int k = 0; k < numSections; ++k)
    {
        residueRe[k] = s * gain * design[k][0];
        residueIm[k] = s * gain * design[k][1];
        const std::complex<float> pole = std::polar(std::exp(s * design[k][2]), s * design[k][3]);
        poleRe[k] = pole.real();
        poleIm[k] = pole.imag();
    }
    stateRe.assign(static_cast<size_t>(numChannels * numSections), 0.0f);
    stateIm.assign(static_cast<size_t>(numChannels * numSections), 0.0f);
}

std::complex<float> AnalyticFilter::process(float x, int channel) noexcept
{
    float* sr = stateRe.data() + channel * numSections;
    float* si = stateIm.data() + channel * numSections;
#if TARVIX_ANALYTIC_SSE2
    SectionLanes lanes(poleRe, poleIm, residueRe, residueIm, sr, si);
    const __m128 sums = lanes.step(x);
    lanes.store(sr, si);
    return {direct * x + _mm_cvtss_f32(sums), _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, 1))};
#else
    float sumRe = 0.0f, sumIm = 0.0f;
    for (int k = 0; k < numSections; ++k)
    {
        const float re = poleRe[k] * sr[k] - poleIm[k] * si[k] + residueRe[k] * x;
        const float im = poleRe[k] * si[k] + poleIm[k] * sr[k] + residueIm[k] * x;
        sr[k] = re;
        si[k] = im;
        sumRe += re;
        sumIm += im;
    }
    return {direct * x + sumRe, sumIm};
#endif
}

namespace
{
struct NoPreFilter
{
    float operator()(float x, int) const noexcept { return x; }
};

// Two cascaded transposed-direct-form-II sections with shared coefficients; states in locals so
// they stay in registers for the run.
template <bool perSample>
struct CascadedSections
{
    using Coefficients = AnalyticFilter::PreFilterCoefficients;
    float* states;
    Coefficients fixed;
    const Coefficients* perSampleCoefficients;
    float s0, s1, s2, s3;

    CascadedSections(float* st, const Coefficients& c, const Coefficients* per) noexcept
        : states(st), fixed(c), perSampleCoefficients(per), s0(st[0]), s1(st[1]), s2(st[2]), s3(st[3])
    {
    }
    ~CascadedSections()
    {
        states[0] = s0;
        states[1] = s1;
        states[2] = s2;
        states[3] = s3;
    }

    float operator()(float x, int i) noexcept
    {
        const Coefficients& c = perSample ? perSampleCoefficients[i] : fixed;
        const float v = c.b0 * x + s0;
        s0 = c.b1 * x - c.a1 * v + s1;
        s1 = c.b2 * x - c.a2 * v;
        const float y = c.b0 * v + s2;
        s2 = c.b1 * v - c.a1 * y + s3;
        s3 = c.b2 * v - c.a2 * y;
        return y;
    }
};
} // namespace

template <typename PreFilter>
void AnalyticFilter::runShifted(const float* in, const float* cosPhi, const float* sinPhi, float* out, int n,
                                int channel, PreFilter& pre) noexcept
{
    float* sr = stateRe.data() + channel * numSections;
    float* si = stateIm.data() + channel * numSections;
#if TARVIX_ANALYTIC_SSE2
    // States stay in registers for the whole run; memory is touched only at its ends. Four
    // samples at a time, the per-sample lane sums are transposed so that the sums over sections
    // and the oscillator mix run four samples wide.
    SectionLanes lanes(poleRe, poleIm, residueRe, residueIm, sr, si);
    const __m128 d = _mm_set1_ps(direct);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const float x0 = pre(in[i], i);
        const float x1 = pre(in[i + 1], i + 1);
        const float x2 = pre(in[i + 2], i + 2);
        const float x3 = pre(in[i + 3], i + 3);
        __m128 r0, r1, r2, r3, m0, m1, m2, m3;
        lanes.step(x0, r0, m0);
        lanes.step(x1, r1, m1);
        lanes.step(x2, r2, m2);
        lanes.step(x3, r3, m3);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _MM_TRANSPOSE4_PS(m0, m1, m2, m3);
        const __m128 x = _mm_set_ps(x3, x2, x1, x0);
        const __m128 re = _mm_add_ps(_mm_mul_ps(d, x), _mm_add_ps(_mm_add_ps(r0, r1), _mm_add_ps(r2, r3)));
        const __m128 im = _mm_add_ps(_mm_add_ps(m0, m1), _mm_add_ps(m2, m3));
        _mm_storeu_ps(out + i, _mm_sub_ps(_mm_mul_ps(re, _mm_loadu_ps(cosPhi + i)),
                                          _mm_mul_ps(im, _mm_loadu_ps(sinPhi + i))));
    }
    for (; i < n; ++i)
    {
        const float x = pre(in[i], i);
        const __m128 sums = lanes.step(x);
        const float re = direct * x + _mm_cvtss_f32(sums);
        const float im = _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, 1));
        out[i] = re * cosPhi[i] - im * sinPhi[i];
    }
    lanes.store(sr, si);
#else
    static_cast<void>(sr);
    static_cast<void>(si);
    for (int i = 0; i < n; ++i)
    {
        const std::complex<float> a = process(pre(in[i], i), channel);
        out[i] = a.real() * cosPhi[i] - a.imag() * sinPhi[i];
    }
#endif
}

void AnalyticFilter::processShifted(const float* in, const float* cosPhi, const float* sinPhi, float* out,
                                    int n, int channel) noexcept
{
    NoPreFilter none;
    runShifted(in, cosPhi, sinPhi, out, n, channel, none);
}

void AnalyticFilter::processShifted(const float* in, const float* cosPhi, const float* sinPhi, float* out,
                                    int n, int channel, float* preFilterStates,
                                    const PreFilterCoefficients& coefficients,
                                    const PreFilterCoefficients* perSampleCoefficients) noexcept
{
    if (perSampleCoefficients != nullptr)
    {
        CascadedSections<true> pre(preFilterStates, coefficients, perSampleCoefficients);
        runShifted(in, cosPhi, sinPhi, out, n, channel, pre);
    }
    else
    {
        CascadedSections<false> pre(preFilterStates, coefficients, nullptr);
        runShifted(in, cosPhi, sinPhi, out, n, channel, pre);
    }
}

void AnalyticFilter::reset() noexcept
{
    std::fill(stateRe.begin(), stateRe.end(), 0.0f);
    std::fill(stateIm.begin(), stateIm.end(), 0.0f);
}

} // namespace tarvix
