#include "dsp/SpectralCore.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE__) || defined(_M_X64) || defined(_M_AMD64)
#include <xmmintrin.h>
#define TARVIX_SPECTRAL_SSE 1
#endif

namespace tarvix
{

namespace
{
using Complex = std::complex<float>;

constexpr float tiny = 1.0e-15f; // keeps divisions and magnitudes away from zero
constexpr float silenceLevel = 1.0e-15f;
constexpr float normFloor = 1.0e-30f; // an output slot no frame has touched yet
constexpr float startupNorm = 0.1f;   // after a reset, partial windows must not be amplified

double besselI0(double x)
{
    const double half = 0.5 * x;
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 500; ++k)
    {
        term *= (half / k) * (half / k);
        sum += term;
        if (term <= 1.0e-4)
            break;
    }
    return sum;
}

// Complex arithmetic written out: the library operators guard against infinities with slow
// calls, and the hot loops here only ever see finite values.
inline Complex mul(Complex a, Complex b) noexcept
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

inline Complex mulConj(Complex a, Complex b) noexcept // a * conj(b)
{
    return {a.real() * b.real() + a.imag() * b.imag(), a.imag() * b.real() - a.real() * b.imag()};
}

inline float norm2(Complex a) noexcept
{
    return a.real() * a.real() + a.imag() * a.imag();
}

inline Complex scaled(Complex a, float s) noexcept
{
    return {a.real() * s, a.imag() * s};
}

#if TARVIX_SPECTRAL_SSE
// Hardware estimates refined by one Newton step (about 22 bits): a fraction of the latency of a
// square root and a division, which otherwise dominate the per-bin work and sit on the serial
// path of the phase synthesis. Callers keep the argument positive and finite.
inline float invSqrt(float m) noexcept
{
    const float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(m)));
    return y * (1.5f - 0.5f * m * y * y);
}

inline float reciprocal(float d) noexcept
{
    const float y = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(d)));
    return y * (2.0f - d * y);
}
#else
inline float invSqrt(float m) noexcept
{
    return 1.0f / std::sqrt(m);
}

inline float reciprocal(float d) noexcept
{
    return 1.0f / d;
}
#endif

// Unit phase of v, or zero when v has no usable phase.
inline Complex unit(Complex v) noexcept
{
    const float m = norm2(v);
    return m > tiny ? scaled(v, invSqrt(m)) : Complex{};
}

// One pass of a one-pole smoother over n values (reversed: from the last to the first), the
// state carrying over between passes. Four values per step, each computed from the state four
// values back, so the serial dependency is a quarter as long as the plain recurrence.
inline void smoothPass(float* x, int n, bool reversed, float c, float& state) noexcept
{
    const float a = 1.0f - c;
    const float a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
    const int step = reversed ? -1 : 1;
    int j = reversed ? n - 1 : 0;
    int left = n;
    float s = state;
    for (; left >= 4; left -= 4, j += 4 * step)
    {
        float& x0 = x[j];
        float& x1 = x[j + step];
        float& x2 = x[j + 2 * step];
        float& x3 = x[j + 3 * step];
        const float u0 = c * x0;
        const float u1 = c * x1 + a * u0;
        const float u2 = c * x2 + a * u1;
        const float u3 = c * x3 + a * u2;
        x0 = u0 + a * s;
        x1 = u1 + a2 * s;
        x2 = u2 + a3 * s;
        x3 = u3 + a4 * s;
        s = x3;
    }
    for (; left > 0; --left, j += step)
    {
        s += c * (x[j] - s);
        x[j] = s;
    }
    state = s;
}

// Rescales v to the given magnitude; when v has no usable size, the prediction takes over,
// nudged along the input's phase so that a bin without phase history starts in phase with the
// input rather than at an arbitrary angle.
inline Complex withMagnitude(Complex v, Complex fallback, Complex inputPhase, float magnitude) noexcept
{
    float m = norm2(v);
    if (!(m > tiny))
    {
        const Complex nudge = inputPhase == Complex{} ? Complex(1.0f, 0.0f) : inputPhase;
        v = fallback + scaled(nudge, tiny);
        m = norm2(v);
    }
    return m > 0.0f ? scaled(v, magnitude * invSqrt(m)) : Complex(magnitude, 0.0f);
}
} // namespace

SpectralCore::SpectralCore() = default;
SpectralCore::~SpectralCore() = default;

int SpectralCore::transformSizeFor(int windowLength) noexcept
{
    const int b = std::max(windowLength, 1);
    const int q = ((b + 1) / 2 + 1) / 2;
    int d = 1;
    while (d < q && d < 16)
        d *= 2;
    while (8 * d < q)
        d *= 2;
    int m = (q + d - 1) / d;
    if (m == 7)
        m = 8;
    return 4 * d * m;
}

SpectralCore::InterpolationTaps SpectralCore::interpolationTapsAt(float p, int numBins) noexcept
{
    InterpolationTaps taps;
    if (!(p > -1.0f && p < static_cast<float>(numBins)))
        return taps;
    // floor() itself, not a truncation of p + 1: that sum rounds up for p just below a power of
    // two (4095.9998 + 1 gives 4097), and the negative weight left over can make a bin's energy
    // negative and its magnitude NaN. p - floor(p) is exact in float.
    const float below = std::floor(p);
    const int i0 = static_cast<int>(below);
    const float frac = p - below;
    taps.indexA = std::max(i0, 0);
    taps.weightA = i0 >= 0 ? 1.0f - frac : 0.0f;
    taps.indexB = std::min(i0 + 1, numBins - 1);
    taps.weightB = i0 + 1 < numBins ? frac : 0.0f;
    return taps;
}

void SpectralCore::configure(int numChannels, int windowLengthToUse, int hopSize, double sampleRate)
{
    channels = std::max(numChannels, 1);
    // Degenerate rates would give no window at all; keep a minimal working frame instead.
    windowLength = std::max(windowLengthToUse, 16);
    hop = std::clamp(hopSize, 1, windowLength);
    transformSize = transformSizeFor(windowLength);
    numBins = transformSize / 2;
    neighbourDistance = std::max(1, static_cast<int>(std::lround(static_cast<double>(transformSize) / hop)));
    smoothingCoeff = static_cast<float>(1.0 / (1.0 + 0.5 * transformSize / hop));
    limitAtUnity = static_cast<float>(8000.0 / std::max(sampleRate, 1.0));

    // Kaiser window sampled at sample midpoints, its shape chosen from the overlap.
    const double overlapFactor = static_cast<double>(windowLength) / hop;
    double s = 8.0 / ((overlapFactor + 3.0) * (overlapFactor + 3.0)) + overlapFactor +
               0.25 * std::max(0.0, 3.0 - overlapFactor);
    s = std::max(s, 2.0);
    const double beta = 3.14159265358979323846 * std::sqrt(s * s / 4.0 - 1.0);
    const double i0Beta = besselI0(beta);
    std::vector<double> w(static_cast<size_t>(windowLength));
    for (int i = 0; i < windowLength; ++i)
    {
        const double r = (2.0 * i + 1.0) / windowLength - 1.0;
        w[static_cast<size_t>(i)] = besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
    }
    // Analysis and synthesis use the same window: scale each hop phase so that the squares of all
    // overlapping windows sum to exactly one, which makes overlap-add reconstruct the input.
    for (int phase = 0; phase < hop; ++phase)
    {
        double sum = 0.0;
        for (int i = phase; i < windowLength; i += hop)
            sum += w[static_cast<size_t>(i)] * w[static_cast<size_t>(i)];
        const double scale = sum > 0.0 ? 1.0 / std::sqrt(sum) : 0.0;
        for (int i = phase; i < windowLength; i += hop)
            w[static_cast<size_t>(i)] *= scale;
    }
    window.assign(static_cast<size_t>(windowLength), 0.0f);
    windowSquared.assign(static_cast<size_t>(windowLength), 0.0f);
    for (int i = 0; i < windowLength; ++i)
    {
        window[static_cast<size_t>(i)] = static_cast<float>(w[static_cast<size_t>(i)]);
        windowSquared[static_cast<size_t>(i)] =
            static_cast<float>(w[static_cast<size_t>(i)] * w[static_cast<size_t>(i)]);
    }
    windowPeak = windowLength / 2;
    for (int i = windowPeak + 1;
         i < windowLength && window[static_cast<size_t>(i)] > window[static_cast<size_t>(windowPeak)]; ++i)
        windowPeak = i;

    fft = std::make_unique<HalfBinFft>(transformSize);
    frame.assign(static_cast<size_t>(transformSize), 0.0f);
    linear.assign(static_cast<size_t>(windowLength), 0.0f);
    synthFrame.assign(static_cast<size_t>(transformSize), 0.0f);

    const auto perChannel = static_cast<size_t>(channels) * static_cast<size_t>(windowLength);
    history.assign(perChannel, 0.0f);
    overlap.assign(perChannel, 0.0f);
    overlapNorm.assign(static_cast<size_t>(windowLength), 0.0f);

    const auto spectra = static_cast<size_t>(channels) * static_cast<size_t>(numBins);
    for (auto* v : {&input, &previousInput, &output, &prediction, &mappedInput})
        v->assign(spectra, Complex{});
    hopTurn.assign(static_cast<size_t>(numBins), Complex(1.0f, 0.0f));
    for (auto* v : {&inputEnergy, &energy, &previousEnergy})
        v->assign(spectra, 0.0f);
    for (auto* v : {&summedEnergy, &smoothedEnergy, &mapPosition, &mapAmplitude, &peakIn, &peakOut,
                    &tapWeightA, &tapWeightB, &energyGain})
        v->assign(static_cast<size_t>(numBins), 0.0f);
    for (auto& v : scratch)
        v.assign(static_cast<size_t>(numBins), 0.0f);
    tapIndexA.assign(static_cast<size_t>(numBins), 0);
    tapIndexB.assign(static_cast<size_t>(numBins), 0);

    reset();
}

void SpectralCore::setTransposeRatio(double ratio) noexcept
{
    const double r = std::clamp(ratio, 0.25, 4.0);
    multiplier = static_cast<float>(r);
    tonalityLimit = static_cast<float>(limitAtUnity / std::sqrt(r));
}

float SpectralCore::mapFrequency(float f) const noexcept
{
    // Harmonic partials keep their ratios below the limit; above it, where noise dominates,
    // everything moves by the amount the limit moves, so highs are not pushed out of the band.
    return f <= tonalityLimit ? f * multiplier : f + (multiplier - 1.0f) * tonalityLimit;
}

void SpectralCore::clearSpectralState() noexcept
{
    for (auto* v : {&input, &previousInput, &output, &prediction, &mappedInput})
        std::fill(v->begin(), v->end(), Complex{});
    for (auto* v : {&inputEnergy, &energy, &previousEnergy})
        std::fill(v->begin(), v->end(), 0.0f);
    for (auto* v : {&summedEnergy, &smoothedEnergy})
        std::fill(v->begin(), v->end(), 0.0f);
    numPeaks = 0;
}

void SpectralCore::reset() noexcept
{
    if (!isConfigured())
        return;
    std::fill(history.begin(), history.end(), 0.0f);
    std::fill(overlap.begin(), overlap.end(), 0.0f);
    std::fill(overlapNorm.begin(), overlapNorm.end(), startupNorm + normFloor);
    clearSpectralState();
    historyPos = 0;
    overlapPos = 0;
    hopPos = 0;
    silentSamples = 0;
    soundSeen = false;
}

void SpectralCore::appendHistory(const float* const* in, int from, int to) noexcept
{
    if (to <= from)
        return;
    const int count = to - from;
    for (int ch = 0; ch < channels; ++ch)
    {
        float* ring = history.data() + static_cast<size_t>(ch) * windowLength;
        const float* src = in[ch] + from;
        // Only the newest windowLength samples matter.
        const int skip = std::max(0, count - windowLength);
        int pos = (historyPos + skip) % windowLength;
        for (int i = skip; i < count;)
        {
            const int run = std::min(count - i, windowLength - pos);
            std::copy(src + i, src + i + run, ring + pos);
            i += run;
            pos = (pos + run) % windowLength;
        }
    }
    historyPos = static_cast<int>((historyPos + static_cast<std::int64_t>(count)) % windowLength);
}

void SpectralCore::process(const float* const* in, float* const* out, int n) noexcept
{
    if (!isConfigured() || n <= 0)
        return;

    double power = 0.0;
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            power += static_cast<double>(in[ch][i]) * in[ch][i];

    if (power < silenceLevel)
    {
        if (silentSamples >= 2 * static_cast<std::int64_t>(windowLength))
        {
            // Every frame that saw sound has been played out: skip the spectral work, forget the
            // old phases once so the next sound starts clean, and pass silence straight through.
            if (soundSeen)
            {
                clearSpectralState();
                soundSeen = false;
            }
            for (int ch = 0; ch < channels; ++ch)
                std::copy(in[ch], in[ch] + n, out[ch]);
            appendHistory(in, 0, n);
            return;
        }
        silentSamples += n;
    }
    else
    {
        silentSamples = 0;
        soundSeen = true;
    }

    int appended = 0;
    int i = 0;
    while (i < n)
    {
        if (hopPos == 0)
        {
            appendHistory(in, appended, i);
            appended = i;
            runHop();
        }
        const int run = std::min(n - i, hop - hopPos);
        for (int k = 0; k < run; ++k)
        {
            const float norm = overlapNorm[static_cast<size_t>(overlapPos)];
            const float gain = 1.0f / norm;
            for (int ch = 0; ch < channels; ++ch)
            {
                float& slot =
                    overlap[static_cast<size_t>(ch) * windowLength + static_cast<size_t>(overlapPos)];
                out[ch][i + k] = slot * gain;
                slot = 0.0f;
            }
            overlapNorm[static_cast<size_t>(overlapPos)] = normFloor;
            if (++overlapPos == windowLength)
                overlapPos = 0;
        }
        i += run;
        hopPos += run;
        if (hopPos >= hop)
            hopPos = 0;
    }
    appendHistory(in, appended, n);
}

void SpectralCore::runHop() noexcept
{
    analyse();
    if (multiplier != 1.0f)
        findPeaks();
    else
        numPeaks = 0;
    buildOutputMap();
    predict();
    synthesise();
    std::swap(energy, previousEnergy);
    overlapAdd();
}

void SpectralCore::analyse() noexcept
{
    std::swap(input, previousInput);
    const int b = windowLength;
    const int p = windowPeak;
    const int nfft = transformSize;
    for (int ch = 0; ch < channels; ++ch)
    {
        // Oldest history sample first; the frame's time origin is the window peak, and the
        // samples before it wrap to the end of the transform, negated.
        const float* ring = history.data() + static_cast<size_t>(ch) * b;
        float* lin = linear.data();
        std::copy(ring + historyPos, ring + b, lin);
        std::copy(ring, ring + historyPos, lin + (b - historyPos));
        const float* w = window.data();
        float* f = frame.data();
        for (int i = p; i < b; ++i)
            f[i - p] = lin[i] * w[i];
        float* wrapped = f + (nfft - p);
        for (int i = 0; i < p; ++i)
            wrapped[i] = -(lin[i] * w[i]);
        Complex* x = bins(input, ch);
        fft->forward(frame.data(), x);
        float* e = bins(inputEnergy, ch);
        for (int k = 0; k < numBins; ++k)
            e[k] = std::norm(x[k]);
    }

    float* sum = summedEnergy.data();
    std::copy(inputEnergy.begin(), inputEnergy.begin() + numBins, sum);
    for (int ch = 1; ch < channels; ++ch)
    {
        const float* e = bins(inputEnergy, ch);
        for (int k = 0; k < numBins; ++k)
            sum[k] += e[k];
    }

    // Smoothed across frequency: the local average that a peak must stand above. Only the peak
    // search reads it, and at ratio 1 there is none.
    if (multiplier == 1.0f)
        return;
    float* smooth = smoothedEnergy.data();
    std::copy(sum, sum + numBins, smooth);
    float state = 0.0f;
    for (int pass = 0; pass < 2; ++pass)
    {
        smoothPass(smooth, numBins, true, smoothingCoeff, state);
        smoothPass(smooth, numBins, false, smoothingCoeff, state);
    }
}

void SpectralCore::findPeaks() noexcept
{
    numPeaks = 0;
    const float* sum = summedEnergy.data();
    const float* smooth = smoothedEnergy.data();
    const auto nfft = static_cast<float>(transformSize);
    int k = 0;
    while (k < numBins)
    {
        if (!(sum[k] > smooth[k]))
        {
            ++k;
            continue;
        }
        double weighted = 0.0;
        double total = 0.0;
        for (; k < numBins && sum[k] > smooth[k]; ++k)
        {
            weighted += static_cast<double>(sum[k]) * k;
            total += sum[k];
        }
        if (!(total > 0.0))
            continue;
        const auto position = static_cast<float>(weighted / total);
        const float f = (position + 0.5f) / nfft;
        peakIn[static_cast<size_t>(numPeaks)] = position;
        peakOut[static_cast<size_t>(numPeaks)] = mapFrequency(f) * nfft - 0.5f;
        ++numPeaks;
    }
}

void SpectralCore::buildOutputMap() noexcept
{
    float* pos = mapPosition.data();
    float* amp = mapAmplitude.data();
    if (numPeaks == 0)
    {
        for (int k = 0; k < numBins; ++k)
        {
            pos[k] = static_cast<float>(k);
            amp[k] = 1.0f;
        }
        return;
    }

    // Each peak carries its neighbourhood along rigidly; between peaks the offset blends with a
    // smoothstep, and the amplitude factor keeps the energy density of the stretched region.
    const float* in = peakIn.data();
    const float* out = peakOut.data();
    int next = 0;
    for (int k = 0; k < numBins; ++k)
    {
        const auto kf = static_cast<float>(k);
        while (next < numPeaks && out[next] <= kf)
            ++next;
        if (next == 0)
        {
            pos[k] = kf + (in[0] - out[0]);
            amp[k] = 1.0f;
        }
        else if (next == numPeaks)
        {
            pos[k] = kf + (in[numPeaks - 1] - out[numPeaks - 1]);
            amp[k] = 1.0f;
        }
        else
        {
            const int a = next - 1;
            const int b = next;
            const float da = in[a] - out[a];
            const float db = in[b] - out[b];
            const float span = out[b] - out[a];
            const float w = span > 0.0f ? (kf - out[a]) / span : 0.0f;
            pos[k] = kf + da + (3.0f - 2.0f * w) * w * w * (db - da);
            amp[k] = span > 0.0f ? 1.0f + 6.0f * w * (1.0f - w) * (db - da) / span : 1.0f;
        }
    }
}

void SpectralCore::predict() noexcept
{
    const float* pos = mapPosition.data();
    const float* amp = mapAmplitude.data();

    // The spectra are framed around each frame's own centre, so a partial's phase advances by its
    // whole frequency times the hop. A partial moved from input position p to output bin k must
    // advance by its new frequency: the input's advance plus that of the distance k - p.
    const double advancePerBin = static_cast<double>(hop) / transformSize; // in cycles
    constexpr double twoPi = 6.283185307179586476925286766559;
    Complex* turn = hopTurn.data();
    if (numPeaks == 0)
        std::fill(turn, turn + numBins, Complex(1.0f, 0.0f));
    else
        for (int k = 0; k < numBins; ++k)
        {
            double cycles = advancePerBin * (k - static_cast<double>(pos[k]));
            cycles -= std::nearbyint(cycles);
            const auto angle = static_cast<float>(cycles * twoPi);
            turn[k] = Complex(std::cos(angle), std::sin(angle));
        }

    // Linear interpolation at the mapped positions as two taps per bin, shared by the channels;
    // a tap outside the spectrum gets weight zero. At ratio 1 the taps are (k, 1) and (k, 0), so
    // values pass through exactly.
    int* tapA = tapIndexA.data();
    int* tapB = tapIndexB.data();
    float* weightA = tapWeightA.data();
    float* weightB = tapWeightB.data();
    for (int k = 0; k < numBins; ++k)
    {
        energyGain[static_cast<size_t>(k)] = std::max(amp[k], 0.0f);
        const auto taps = interpolationTapsAt(pos[k], numBins);
        tapA[k] = taps.indexA;
        tapB[k] = taps.indexB;
        weightA[k] = taps.weightA;
        weightB[k] = taps.weightB;
    }
    const float* gains = energyGain.data();

    float* nowRe = scratch[0].data();
    float* nowIm = scratch[1].data();
    float* crossRe = scratch[2].data();
    float* crossIm = scratch[3].data();
    float* denom = scratch[4].data();
    for (int ch = 0; ch < channels; ++ch)
    {
        const Complex* x = bins(input, ch);
        const Complex* xPrev = bins(previousInput, ch);
        const float* e = bins(inputEnergy, ch);
        const float* ePrev = bins(previousEnergy, ch);
        float* eOut = bins(energy, ch);

        // Gather at the mapped positions (scalar: the taps are indirect)...
        for (int k = 0; k < numBins; ++k)
        {
            const int a = tapA[k];
            const int b = tapB[k];
            const float wa = weightA[k];
            const float wb = weightB[k];
            const float ek = (e[a] * wa + e[b] * wb) * gains[k];
            const Complex now = scaled(x[a], wa) + scaled(x[b], wb);
            const Complex before = scaled(xPrev[a], wa) + scaled(xPrev[b], wb);
            const Complex cross = mulConj(now, before);
            nowRe[k] = now.real();
            nowIm[k] = now.imag();
            crossRe[k] = cross.real();
            crossIm[k] = cross.imag();
            eOut[k] = ek;
            denom[k] = std::max(ek, ePrev[k]) + tiny;
        }

        // ...then the arithmetic on contiguous arrays, four bins at a time where SSE is there:
        // the unit input phase, and the previous output advanced by the input's phase change over
        // one hop (plus the moved partial's own advance).
        auto* xi = reinterpret_cast<float*>(bins(mappedInput, ch));
        auto* pred = reinterpret_cast<float*>(bins(prediction, ch));
        const auto* y = reinterpret_cast<const float*>(bins(output, ch));
        const auto* tr = reinterpret_cast<const float*>(turn);
        int k = 0;
#if TARVIX_SPECTRAL_SSE
        const __m128 tinyV = _mm_set1_ps(tiny);
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128 threeHalves = _mm_set1_ps(1.5f);
        const __m128 two = _mm_set1_ps(2.0f);
        for (; k + 4 <= numBins; k += 4)
        {
            const __m128 nr = _mm_loadu_ps(nowRe + k);
            const __m128 ni = _mm_loadu_ps(nowIm + k);
            const __m128 m = _mm_add_ps(_mm_mul_ps(nr, nr), _mm_mul_ps(ni, ni));
            const __m128 valid = _mm_cmpgt_ps(m, tinyV);
            __m128 inv = _mm_rsqrt_ps(_mm_max_ps(m, tinyV));
            inv = _mm_mul_ps(inv,
                             _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, m), _mm_mul_ps(inv, inv))));
            inv = _mm_and_ps(inv, valid);
            const __m128 ur = _mm_mul_ps(nr, inv);
            const __m128 ui = _mm_mul_ps(ni, inv);
            _mm_storeu_ps(xi + 2 * k, _mm_unpacklo_ps(ur, ui));
            _mm_storeu_ps(xi + 2 * k + 4, _mm_unpackhi_ps(ur, ui));

            const __m128 y0 = _mm_loadu_ps(y + 2 * k);
            const __m128 y1 = _mm_loadu_ps(y + 2 * k + 4);
            const __m128 t0 = _mm_loadu_ps(tr + 2 * k);
            const __m128 t1 = _mm_loadu_ps(tr + 2 * k + 4);
            const __m128 yRe = _mm_shuffle_ps(y0, y1, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 yIm = _mm_shuffle_ps(y0, y1, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 tRe = _mm_shuffle_ps(t0, t1, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 tIm = _mm_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 1, 3, 1));
            const __m128 ar = _mm_sub_ps(_mm_mul_ps(yRe, tRe), _mm_mul_ps(yIm, tIm));
            const __m128 ai = _mm_add_ps(_mm_mul_ps(yRe, tIm), _mm_mul_ps(yIm, tRe));
            const __m128 cr = _mm_loadu_ps(crossRe + k);
            const __m128 ci = _mm_loadu_ps(crossIm + k);
            const __m128 den = _mm_loadu_ps(denom + k);
            __m128 d = _mm_rcp_ps(den);
            d = _mm_mul_ps(d, _mm_sub_ps(two, _mm_mul_ps(den, d)));
            const __m128 pr = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(ar, cr), _mm_mul_ps(ai, ci)), d);
            const __m128 pi = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(ar, ci), _mm_mul_ps(ai, cr)), d);
            _mm_storeu_ps(pred + 2 * k, _mm_unpacklo_ps(pr, pi));
            _mm_storeu_ps(pred + 2 * k + 4, _mm_unpackhi_ps(pr, pi));
        }
#endif
        for (; k < numBins; ++k)
        {
            const float m = nowRe[k] * nowRe[k] + nowIm[k] * nowIm[k];
            const float inv = m > tiny ? invSqrt(m) : 0.0f;
            xi[2 * k] = nowRe[k] * inv;
            xi[2 * k + 1] = nowIm[k] * inv;
            const float yr = y[2 * k] * tr[2 * k] - y[2 * k + 1] * tr[2 * k + 1];
            const float yi = y[2 * k] * tr[2 * k + 1] + y[2 * k + 1] * tr[2 * k];
            const float d = reciprocal(denom[k]);
            pred[2 * k] = (yr * crossRe[k] - yi * crossIm[k]) * d;
            pred[2 * k + 1] = (yr * crossIm[k] + yi * crossRe[k]) * d;
        }
    }
}

void SpectralCore::synthesise() noexcept
{
    const int L = neighbourDistance;
    const int K = numBins;
    for (int k = 0; k < K; ++k)
    {
        int loud = 0;
        float loudEnergy = bins(energy, 0)[k];
        for (int ch = 1; ch < channels; ++ch)
            if (bins(energy, ch)[k] > loudEnergy)
            {
                loudEnergy = bins(energy, ch)[k];
                loud = ch;
            }

        const Complex* xi = bins(mappedInput, loud);
        const Complex* pred = bins(prediction, loud);
        Complex* y = bins(output, loud);

        // Phase locking: the bin follows its own prediction and its neighbours in frequency
        // (already finished below, predicted above), each turned by the input's phase relation.
        // The finished bin just below is added last: it is the one term that waits for the
        // previous iteration, so everything else is summed while that is still being computed.
        const Complex here = xi[k];
        Complex sum = pred[k];
        if (k >= L)
            sum += mul(y[k - L], mulConj(here, xi[k - L]));
        if (k + 1 < K)
            sum += mul(pred[k + 1], mulConj(here, xi[k + 1]));
        if (k + L < K)
            sum += mul(pred[k + L], mulConj(here, xi[k + L]));
        if (k >= 1)
            sum += mul(y[k - 1], mulConj(here, xi[k - 1]));
        y[k] = withMagnitude(sum, pred[k], here, std::sqrt(loudEnergy));

        // The other channels keep their own level and their phase offset to the loudest one, so
        // the stereo image survives; identical channels stay bit-identical.
        for (int ch = 0; ch < channels; ++ch)
        {
            if (ch == loud)
                continue;
            const Complex* xc = bins(mappedInput, ch);
            const float ec = bins(energy, ch)[k];
            Complex* yc = bins(output, ch);
            if (xc[k] == xi[k] && ec == loudEnergy)
            {
                yc[k] = y[k];
                continue;
            }
            yc[k] =
                withMagnitude(mul(y[k], mulConj(xc[k], here)), bins(prediction, ch)[k], xc[k], std::sqrt(ec));
        }
    }
}

void SpectralCore::overlapAdd() noexcept
{
    const int b = windowLength;
    const int p = windowPeak;
    const int nfft = transformSize;
    const float scale = 1.0f / static_cast<float>(nfft);
    for (int ch = 0; ch < channels; ++ch)
    {
        fft->inverse(bins(output, ch), synthFrame.data());
        const float* t = synthFrame.data();
        const float* w = window.data();
        float* lin = linear.data();
        for (int i = p; i < b; ++i)
            lin[i] = t[i - p] * w[i] * scale;
        const float* wrapped = t + (nfft - p);
        for (int i = 0; i < p; ++i)
            lin[i] = -(wrapped[i] * w[i] * scale);

        float* ring = overlap.data() + static_cast<size_t>(ch) * b;
        const int first = b - overlapPos;
        for (int i = 0; i < first; ++i)
            ring[overlapPos + i] += lin[i];
        for (int i = first; i < b; ++i)
            ring[i - first] += lin[i];
    }
    int pos = overlapPos;
    for (int i = 0; i < b; ++i)
    {
        overlapNorm[static_cast<size_t>(pos)] += windowSquared[static_cast<size_t>(i)];
        if (++pos == b)
            pos = 0;
    }
}

} // namespace tarvix
