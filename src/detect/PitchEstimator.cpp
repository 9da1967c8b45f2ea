#include "detect/PitchEstimator.h"

#include "detect/KeyEstimator.h"
#include "model/NoteMath.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace tarvix
{

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double pi = 3.141592653589793;
// Sentinel returned by harmonicScore for an x outside the band or with too little harmonic
// evidence; insertCandidate discards anything under -1e20.
constexpr float rejectedScore = -1.0e30f;
// The band limits below set the search range per band in estimateFramePitch; fullBandCeilingHz is
// also the floor of band 1's ceiling.
constexpr float lowestPitchHz = 27.5f;
constexpr float octave3LowerHz = 130.8128f;
constexpr float octave3UpperHz = 246.9417f;
constexpr float octave4UpperHz = 493.8833f;
constexpr float fullBandCeilingHz = 250.0f;
constexpr float pitchSearchTopHz = 5000.0f;
constexpr double bassUpperHz = 250.0;
// Half-width in cents inside which nearHarmonic accepts a bin ratio as an integer multiple, a
// little over half a semitone.
constexpr float harmonicToleranceCents = 55.0f;
// A note counts as lying above the search ceiling when the strongest bin inside the band stays
// 20 dB under the strongest bin above it: what the band then holds is leakage, reverberation and
// noise, from which the candidate search would name a class the note does not have.
constexpr float cleanAboveCeilingRatio = 0.1f;
// A lower fundamental explains the strongest peak when its harmonics below that peak stand at
// least this far up (relative to the peak) and clear of the noise.
constexpr float subharmonicSupportRatio = 0.05f;
// Multiplies the mean magnitude from firstBin to the top of the pitched range, giving the noise
// part of the presence threshold in fundamentalAboveCeiling.
constexpr float subharmonicNoiseFactor = 3.0f;

// Root mean square of n samples, summed in double; n <= 0 gives 0 instead of a division by zero,
// so callers can compare it with a silence threshold.
double frameRms(const float* samples, int n) noexcept
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return n > 0 ? std::sqrt(sum / n) : 0.0;
}

// Whether the bin ratio above / below lies within the tolerance of the integer k.
bool nearHarmonic(float above, float below, int k) noexcept
{
    if (below <= 0.0f || above <= 0.0f)
        return false;
    // Example: above 330, below 110 and k 3 give 0 cents, while above 336 gives about 31 cents and
    // is still accepted.
    const float cents = 1200.0f * std::log2(above / (below * static_cast<float>(k)));
    return std::abs(cents) <= harmonicToleranceCents;
}

// Magnitude of a Hann window's main lobe at `d` natural bins from its centre (1 at d = 0).
double hannLobe(double d) noexcept
{
    d = std::abs(d);
    // At d = 0 the closed form is 0/0, and its limit is 1.
    if (d < 1.0e-9)
        return 1.0;
    // At d = 1 the closed form is also 0/0; its limit is 1/2, since sin(pi d) behaves like pi(1 -
    // d) there.
    if (std::abs(1.0 - d * d) < 1.0e-9)
        return 0.5;
    return std::abs(std::sin(pi * d) / (pi * d * (1.0 - d * d)));
}

// Rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3; a candidate exactly between
// two bins goes to the higher bin.
float roundHalfAway(float x) noexcept
{
    return x < 0.0f ? -std::floor(-x + 0.5f) : std::floor(x + 0.5f);
}

// Sub-bin position of the peak at bin i of a Hann-windowed magnitude spectrum. A parabola through
// linear magnitudes is biased by up to a twentieth of a bin on a Hann main lobe (over two cents at
// 110 Hz with 16384 points), and the detected cents end up in the key, so the neighbour ratio is
// inverted on the window's own lobe shape instead. With zero padding the lobe is stretched by
// fftSize / windowLength bins.
float refineHannPeak(const float* m, int i, int fftSize, int windowLength) noexcept
{
    const double left = m[i - 1];
    const double centre = m[i];
    const double right = m[i + 1];
    // A zero or NaN centre gives no usable ratio, so the integer bin is returned.
    if (!(centre > 0.0))
        return static_cast<float>(i);
    // The offset points toward the larger neighbour. Equal neighbours give a ratio matching a
    // centred peak, so the offset comes out near zero.
    const double direction = right >= left ? 1.0 : -1.0;
    // Clamping to [0, 1] keeps the target inside the range the lobe ratio spans, so the result
    // never moves more than half a bin from i.
    const double ratio = std::clamp((right >= left ? right : left) / centre, 0.0, 1.0);
    // Example: a 4096-sample frame zero-padded to 16384 points gives stretch 4, so one bin is a
    // quarter of the lobe's natural unit.
    const double stretch = static_cast<double>(fftSize) / std::max(windowLength, 1);

    // ratio(delta) = lobe((1 - delta) / stretch) / lobe(delta / stretch) rises monotonically from
    // delta = 0 to 1 at delta = 0.5.
    double lo = 0.0, hi = 0.5;
    // Thirty halvings shrink the half-bin interval to under 5e-10 bins.
    for (int iteration = 0; iteration < 30; ++iteration)
    {
        const double mid = 0.5 * (lo + hi);
        const double r = hannLobe((1.0 - mid) / stretch) / hannLobe(mid / stretch);
        (r < ratio ? lo : hi) = mid;
    }
    return static_cast<float>(i + direction * 0.5 * (lo + hi));
}

// Stable insertion sort for the small fixed tables (std::stable_sort may allocate).
template <typename T, typename Before>
void insertionSort(T* first, int count, Before before)
{
    // Each item moves left past every element it must precede; an element it does not precede
    // stops it, so items that compare equal keep their input order.
    for (int i = 1; i < count; ++i)
    {
        const T item = first[i];
        int j = i - 1;
        while (j >= 0 && before(item, first[j]))
        {
            first[j + 1] = first[j];
            --j;
        }
        first[j + 1] = item;
    }
}
} // namespace

//==============================================================================
PitchEstimator::PitchEstimator()
    : pitchFft(std::make_unique<RealFft>(pitchFftSize)), bassFft(std::make_unique<RealFft>(bassFftSize)),
      pitchWindow(static_cast<size_t>(pitchFftSize), 0.0f),
      bassWindow(static_cast<size_t>(bassFftSize), 0.0f),
      magnitudes(static_cast<size_t>(pitchFftSize / 2 + 1), 0.0f),
      bassMagnitudes(static_cast<size_t>(bassFftSize / 2 + 1), 0.0f)
{
}

PitchEstimator::~PitchEstimator() = default;

// Writes n windowed samples into the transform's input, zero-pads to the transform size and runs
// it forward. window and windowLength are the cache for that transform, so the pitch and bass
// paths each keep their own.
void PitchEstimator::applyWindow(const float* samples, int n, std::vector<float>& window, int& windowLength,
                                 RealFft& fft)
{
    // Every frame of one call has the same length, so the window is computed once per length.
    if (windowLength != n)
    {
        // Hann window over n points, zero at both ends; max(1, n - 1) avoids a zero divisor when n
        // is 1.
        const double denominator = std::max(1, n - 1);
        for (int k = 0; k < n; ++k)
            window[static_cast<size_t>(k)] =
                static_cast<float>(0.5 * (1.0 - std::cos(twoPi * k / denominator)));
        windowLength = n;
    }
    float* time = fft.timeData();
    for (int k = 0; k < n; ++k)
        time[k] = samples[k] * window[static_cast<size_t>(k)];
    // The zero padding lets n be shorter than the transform, which is what stretches the main lobe
    // that refineHannPeak inverts.
    std::fill(time + n, time + fft.getSize(), 0.0f);
    fft.forward();
}

//==============================================================================
float PitchEstimator::localMaximum(float y) const noexcept
{
    // Largest magnitude within a radius of floor(y): 2 bins below 90 Hz and 1 bin above. Example:
    // with binHz 3 and y = 20 (60 Hz), bins 18 to 22 are read.
    const int centre = static_cast<int>(std::floor(y));
    const int radius = y * binHz < 90.0 ? 2 : 1;
    const int lo = std::max(0, centre - radius);
    // The upper end is clamped to magnitudeEnd, the last bin filled for the current frame.
    const int hi = std::min(magnitudeEnd, centre + radius);
    float best = 0.0f;
    for (int k = lo; k <= hi; ++k)
        best = std::max(best, magnitudes[static_cast<size_t>(k)]);
    return best;
}

float PitchEstimator::harmonicScore(float x) const noexcept
{
    if (x < static_cast<float>(firstBin) || x > static_cast<float>(lastBin))
        return rejectedScore;

    // A harmonic counts only if its local maximum reaches 4% of the band's top bin and exceeds the
    // band mean by 5%.
    const float floorHarmonic = std::max(0.04f * topMagnitude, 1.05f * meanMagnitude);
    int counted = 0;
    float h = 0.0f, e = 0.0f;
    // Up to five harmonics, stopping before k * x reaches the Nyquist bin.
    for (int k = 1; k <= 5 && static_cast<float>(k) * x < static_cast<float>(pitchFftSize / 2); ++k)
    {
        const float y = static_cast<float>(k) * x;
        const float p = localMaximum(y);
        if (p < floorHarmonic)
            continue;
        // Harmonic k weighs 1/sqrt(k): 1, 0.71, 0.58, 0.5 and 0.45.
        const float w = 1.0f / std::sqrt(static_cast<float>(k));
        ++counted;
        // h adds the weighted log of each counted harmonic. e adds the weighted magnitude of every
        // detected peak within 1.5 bins of that harmonic.
        h += std::log(p + 1.0e-12f) * w;
        for (int i = 0; i < numPeaks; ++i)
            if (std::abs(static_cast<float>(peaks[static_cast<size_t>(i)].bin) - y) <= 1.5f)
                e += w * peaks[static_cast<size_t>(i)].magnitude;
    }

    const float p0 = localMaximum(x);
    const bool fundamentalPresent = p0 >= std::max(0.06f * topMagnitude, 1.1f * meanMagnitude);
    // A candidate without its own fundamental must have at least two counted harmonics.
    if (!fundamentalPresent && counted <= 1)
        return rejectedScore;

    // lowBonus falls linearly from 0.15 at firstBin to 0 at lastBin.
    const float lowBonus = 0.15f * (1.0f - (x - static_cast<float>(firstBin)) /
                                               static_cast<float>(std::max(lastBin - firstBin, 1)));
    const auto s0 = static_cast<float>(strongestBin);
    float bonus = 0.0f;
    // The bonuses exclude each other and are tried in order: 2.25 near the supported peak, 1.75
    // near a strong peak below the band (lowStrong), and 1.25 near a dominant strongest peak below
    // bandLowerHz.
    if (supportBin > 0 && std::abs(x - static_cast<float>(supportBin)) <= 2.0f)
        bonus = 2.25f;
    else if (lowStrong && std::abs(x - s0) <= 2.0f)
        bonus = 1.75f;
    else if (bandLowerHz > s0 * binHz && std::abs(x - s0) <= 2.0f && p0 >= 0.85f * topMagnitude)
        bonus = 1.25f;

    // Example: three counted harmonics with the fundamental present and no bonus add 0.36 + 0.25
    // to the log terms and lowBonus.
    return 0.35f * std::log(e + 1.0e-12f) + h + lowBonus + bonus + 0.12f * static_cast<float>(counted) +
           (fundamentalPresent ? 0.25f : 0.0f);
}

void PitchEstimator::insertCandidate(float x) noexcept
{
    const float score = harmonicScore(x);
    if (score < -1.0e20f)
        return;
    // The table holds one candidate per pitch class. A later x of the same class replaces it only
    // when it scores over 0.05 higher, or lies within 0.05 and is lower in frequency.
    const int pc = pitchClass(hzToMidi(static_cast<float>(x * binHz)));
    for (int i = 0; i < numCandidates; ++i)
    {
        auto& c = candidates[static_cast<size_t>(i)];
        if (c.pitchClass != pc)
            continue;
        if (score > c.score + 0.05f || (std::abs(score - c.score) <= 0.05f && x < c.bin))
        {
            c.bin = x;
            c.score = score;
        }
        return;
    }
    // Once maxCandidates classes are held, candidates of further classes are dropped.
    if (numCandidates < maxCandidates)
        candidates[static_cast<size_t>(numCandidates++)] = {x, score, pc};
}

float PitchEstimator::refinePeakBin(int i, int windowLength) const noexcept
{
    return refineHannPeak(magnitudes.data(), i, pitchFftSize, windowLength);
}

float PitchEstimator::refinedPeakNear(float x, int windowLength) const noexcept
{
    // Nearest integer bin, kept one bin inside the spectrum so that both neighbours exist.
    int i = std::clamp(static_cast<int>(roundHalfAway(x)), 1, pitchFftSize / 2 - 1);
    // A candidate found as a subharmonic (a peak bin divided by 2..5) can sit half a bin from the
    // fundamental's peak; step onto the larger neighbour so the peak itself is refined instead of
    // keeping a half-bin error.
    if (i >= 2 && i + 2 <= magnitudeEnd)
    {
        const float here = magnitudes[static_cast<size_t>(i)];
        const float below = magnitudes[static_cast<size_t>(i - 1)];
        const float above = magnitudes[static_cast<size_t>(i + 1)];
        // Example: x = 40.5 rounds to 41. If bin 40 is larger than 41 and 42, and at least as
        // large as 39, i steps down to 40.
        if (above > here && above >= below && above >= magnitudes[static_cast<size_t>(i + 2)])
            ++i;
        else if (below > here && below >= above && i >= 3 && below >= magnitudes[static_cast<size_t>(i - 2)])
            --i;
    }
    if (i >= 2 && i <= pitchFftSize / 2 - 2 && i + 1 <= magnitudeEnd)
    {
        const float left = magnitudes[static_cast<size_t>(i - 1)];
        const float centre = magnitudes[static_cast<size_t>(i)];
        const float right = magnitudes[static_cast<size_t>(i + 1)];
        const float curvature = left - 2.0f * centre + right;
        // Only a true local maximum with nonzero curvature is refined. Otherwise x comes back
        // unchanged, possibly fractional for a subharmonic candidate.
        if (centre >= left && centre >= right && std::abs(curvature) > 1.0e-12f)
            return refinePeakBin(i, windowLength);
    }
    return x;
}

float PitchEstimator::fundamentalAboveCeiling() const noexcept
{
    const int top = std::min(static_cast<int>(std::floor(pitchSearchTopHz / binHz)), magnitudeEnd - 2);
    int strongest = -1;
    float strongestAbove = 0.0f;
    double sum = 0.0;
    // One pass gives both the sum for the noise estimate and the strongest bin above lastBin.
    for (int k = firstBin; k <= top; ++k)
    {
        const float m = magnitudes[static_cast<size_t>(k)];
        sum += m;
        if (k > lastBin && m > strongestAbove)
        {
            strongestAbove = m;
            strongest = k;
        }
    }
    // -1 means no note above the ceiling: either nothing lies above the band or only zeros do.
    if (strongest < 0 || !(strongestAbove > 0.0f))
        return -1.0f;
    float inBand = 0.0f;
    for (int k = firstBin; k <= lastBin; ++k)
        inBand = std::max(inBand, magnitudes[static_cast<size_t>(k)]);
    // Example: with the strongest bin above the band at 1.0, an in-band maximum of 0.12 keeps the
    // search in the band, while 0.08 declares the note above it.
    if (inBand >= cleanAboveCeilingRatio * strongestAbove)
        return -1.0f;

    // The strongest peak may be an upper harmonic: step down to the lowest fundamental whose
    // harmonics below the peak are really there. A fifth or a fourth below is only taken with a
    // harmonic of its own beside the peak, so the class never moves by anything but octaves on a
    // peak that stands alone.
    const float noise = subharmonicNoiseFactor * static_cast<float>(sum / std::max(top - firstBin + 1, 1));
    const float threshold = std::max(subharmonicSupportRatio * strongestAbove, noise);
    float g = static_cast<float>(strongest);
    // Up to four downward steps. Each step takes the largest divisor k from 2 to 6 whose multiples
    // x to (k - 1)x show enough presence, and stepping stops when no k passes.
    for (int step = 0; step < 4; ++step)
    {
        int lowest = 0;
        for (int k = 2; k <= 6; ++k)
        {
            const float x = g / static_cast<float>(k);
            // x only shrinks as k grows, so once it falls below firstBin every larger divisor
            // would too.
            if (x < static_cast<float>(firstBin))
                break;
            int present = 0;
            for (int m = 1; m < k; ++m)
                if (localMaximum(x * static_cast<float>(m)) >= threshold)
                    ++present;
            // Example: a peak at bin 600 with only bin 300 present passes k = 2; k = 4 would need
            // two of bins 150, 300 and 450.
            if (present >= (k <= 3 ? 1 : 2))
                lowest = k;
        }
        if (lowest == 0)
            break;
        g /= static_cast<float>(lowest);
    }
    return g;
}

bool PitchEstimator::nameNoteAboveCeiling(float fundamentalBin, int windowLength, bool wantAlternatives,
                                          FramePitch& out) const noexcept
{
    const float x = refinedPeakNear(fundamentalBin, windowLength);
    const float f0 = static_cast<float>(x * binHz);
    // Frequencies at or below lowestPitchHz, and NaN, are not named.
    if (!(f0 > lowestPitchHz))
        return false;
    // Scored like a candidate inside the band: the logarithms of its harmonics, weighted 1/sqrt(k),
    // so that the clip's histogram weighs these frames like any other.
    float score = 0.25f;
    for (int k = 1; k <= 5 && static_cast<float>(k) * x < static_cast<float>(magnitudeEnd - 1); ++k)
    {
        const float p = localMaximum(static_cast<float>(k) * x);
        if (p > 0.0f)
            score += std::log(p + 1.0e-12f) / std::sqrt(static_cast<float>(k)) + 0.12f;
    }
    out.f0 = f0;
    out.pitchClass = pitchClass(hzToMidi(f0));
    out.score = score;
    if (wantAlternatives)
    {
        // Only the named class is listed, with its weight floored at 0.25 as on the in-band path.
        out.alternatives[0] = {out.pitchClass, std::max(score, 0.25f)};
        out.count = 1;
    }
    return true;
}

//==============================================================================
bool PitchEstimator::estimateFramePitch(const float* frame, int n, int band, bool wantAlternatives,
                                        FramePitch& out, AboveCeiling aboveCeiling)
{
    // Output and per-frame state are reset first, so a false return leaves out empty and
    // supportBin at -1.
    out = {};
    numPeaks = 0;
    numCandidates = 0;
    supportBin = -1;
    // Frames under 512 samples or without a valid sample rate give no answer; longer frames are
    // cut to pitchFftSize.
    if (frame == nullptr || n < 512 || !(sampleRate >= 1.0))
        return false;
    n = std::min(n, pitchFftSize);
    if (frameRms(frame, n) < 0.003)
        return false;

    binHz = sampleRate / pitchFftSize;
    // Bands 1 and 2 raise bandLowerHz, which lowStrong and the bonuses compare against, and they
    // move the ceiling that bounds lastBin. firstBin always starts at lowestPitchHz.
    switch (band)
    {
    case 1:
        bandLowerHz = octave3LowerHz;
        ceilingHz = std::max(fullBandCeilingHz, octave3UpperHz);
        break;
    case 2:
        bandLowerHz = octave3LowerHz;
        ceilingHz = octave4UpperHz;
        break;
    default:
        bandLowerHz = lowestPitchHz;
        ceilingHz = fullBandCeilingHz;
        break;
    }
    // Example: binHz 3 gives firstBin = ceil(9.17) = 10 and, in the default band, lastBin =
    // floor(83.3) = 83.
    firstBin = std::max(static_cast<int>(std::ceil(lowestPitchHz / binHz)), 1);
    lastBin = std::min({static_cast<int>(std::floor(pitchSearchTopHz / binHz)), pitchFftSize / 2,
                        static_cast<int>(std::floor(ceilingHz / binHz))});
    if (firstBin >= lastBin)
        return false;

    applyWindow(frame, n, pitchWindow, pitchWindowLength, *pitchFft);
    // The search reads bins up to the fifth harmonic of its ceiling; the check for a note above
    // the ceiling reads up to the top of the pitched range.
    magnitudeEnd = std::min(pitchFftSize / 2,
                            std::max(5 * lastBin, static_cast<int>(std::floor(pitchSearchTopHz / binHz))) + 8);
    const auto* bins = pitchFft->freqData();
    for (int k = 0; k <= magnitudeEnd; ++k)
        magnitudes[static_cast<size_t>(k)] = std::sqrt(std::norm(bins[k]));

    // A note above the ceiling skips the in-band search entirely; with NoAnswer the frame reports
    // nothing at all.
    if (const float above = fundamentalAboveCeiling(); above > 0.0f)
    {
        if (aboveCeiling == AboveCeiling::NoAnswer)
            return false;
        return nameNoteAboveCeiling(above, n, wantAlternatives, out);
    }

    // The band's mean and top feed the thresholds in harmonicScore and the peak picker; topBin
    // later becomes a candidate of its own.
    double sum = 0.0;
    float top = 0.0f;
    int topBin = firstBin;
    for (int k = firstBin; k <= lastBin; ++k)
    {
        const float m = magnitudes[static_cast<size_t>(k)];
        sum += m;
        if (m > top)
        {
            top = m;
            topBin = k;
        }
    }
    meanMagnitude = static_cast<float>(sum / (lastBin - firstBin + 1));
    topMagnitude = top;
    if (top < 1.0e-12f)
        return false;

    // The thresholds below are relative to the search range alone, so in a range that holds
    // nothing but window leakage and rounding noise (a note above the band, a DC offset) they
    // would pick noise ripples as peaks and name a note that is not there. Whatever counts must
    // stand within 60 dB of the strongest bin of the whole frame.
    float frameStrongest = 0.0f;
    // frameStrongest holds a squared magnitude, so its square root is taken before the 1e-3
    // factor.
    for (int k = 0; k <= pitchFftSize / 2; ++k)
        frameStrongest = std::max(frameStrongest, std::norm(bins[k]));
    const float audibleFloor = 1.0e-3f * std::sqrt(frameStrongest);
    if (top < audibleFloor)
        return false;

    // Spectral peaks; a full table keeps the strongest, but lets low peaks (the likely
    // fundamentals of bass notes) displace upper ones more easily.
    const float lowThreshold = std::max(0.03f * top, 1.02f * meanMagnitude);
    const float highThreshold = std::max(0.08f * top, 1.35f * meanMagnitude);
    for (int k = firstBin + 1; k <= lastBin - 1; ++k)
    {
        const float m = magnitudes[static_cast<size_t>(k)];
        const bool low = k * binHz < 100.0;
        // A peak is a bin at least as large as both neighbours, so every bin of a flat run
        // qualifies.
        if (m < (low ? lowThreshold : highThreshold) || m < audibleFloor ||
            m < magnitudes[static_cast<size_t>(k - 1)] || m < magnitudes[static_cast<size_t>(k + 1)])
            continue;
        if (numPeaks < maxPeaks)
        {
            peaks[static_cast<size_t>(numPeaks++)] = {k, m};
            continue;
        }
        // With the table full, an upper peak replaces the weakest upper peak only if it is
        // stronger. If every held peak is low, the upper peak is dropped.
        int victim = -1;
        if (!low)
        {
            for (int i = 0; i < numPeaks; ++i)
                if (peaks[static_cast<size_t>(i)].bin * binHz >= 100.0 &&
                    (victim < 0 ||
                     peaks[static_cast<size_t>(i)].magnitude < peaks[static_cast<size_t>(victim)].magnitude))
                    victim = i;
            if (victim >= 0 && m > peaks[static_cast<size_t>(victim)].magnitude)
                peaks[static_cast<size_t>(victim)] = {k, m};
        }
        else
        {
            // A low peak looks for the entry with the smallest weighted magnitude, where upper
            // peaks count at a quarter. It replaces that entry once it exceeds half the entry's
            // raw magnitude.
            float weakest = std::numeric_limits<float>::max();
            for (int i = 0; i < numPeaks; ++i)
            {
                const auto& p = peaks[static_cast<size_t>(i)];
                const float weighted = p.bin * binHz < 100.0 ? p.magnitude : 0.25f * p.magnitude;
                if (weighted < weakest)
                {
                    weakest = weighted;
                    victim = i;
                }
            }
            if (victim >= 0 && m > 0.5f * peaks[static_cast<size_t>(victim)].magnitude)
                peaks[static_cast<size_t>(victim)] = {k, m};
        }
    }
    if (numPeaks == 0)
        return false;

    // Strongest first, so peaks[0] is the strongest peak; ties keep bin order.
    insertionSort(peaks.data(), numPeaks,
                  [](const Peak& a, const Peak& b) { return a.magnitude > b.magnitude; });
    strongestBin = peaks[0].bin;
    strongestMagnitude = peaks[0].magnitude;
    const float strongest = strongestMagnitude;
    // lowStrong is set when the strongest peak lies below bandLowerHz and stands at least four
    // times the band mean. It drives the 1.75 bonus and the final override.
    lowStrong = bandLowerHz > strongestBin * binHz && strongest >= 4.0f * meanMagnitude;

    std::array<Peak, maxPeaks> strong{};
    int numStrong = 0;
    // A strong peak lies within 28 dB of the strongest below 100 Hz, and within 18 dB above that.
    const float strongLow = std::pow(10.0f, -1.4f) * strongest;
    const float strongHigh = std::pow(10.0f, -0.9f) * strongest;
    for (int i = 0; i < numPeaks; ++i)
    {
        const auto& p = peaks[static_cast<size_t>(i)];
        if (p.magnitude >= (p.bin * binHz < 100.0 ? strongLow : strongHigh))
            strong[static_cast<size_t>(numStrong++)] = p;
    }
    // Ordered by bin, so strong[0] is the lowest strong peak.
    insertionSort(strong.data(), numStrong, [](const Peak& a, const Peak& b) { return a.bin < b.bin; });

    // Harmonic support: the strong peak with the most strong peaks at integer multiples.
    int support = -1;
    int bestCount = -1;
    float bestValue = -std::numeric_limits<float>::max();
    // For each strong peak, count the other strong peaks lying at 2 to 6 times its bin. Each other
    // peak counts at most once, at its first matching multiple.
    for (int j = 0; j < numStrong; ++j)
    {
        const auto& pj = strong[static_cast<size_t>(j)];
        const double fj = pj.bin * binHz;
        if (fj < lowestPitchHz || fj > ceilingHz)
            continue;
        int count = 0;
        float matched = 0.0f;
        for (int o = 0; o < numStrong; ++o)
        {
            if (o == j)
                continue;
            const auto& po = strong[static_cast<size_t>(o)];
            for (int k = 2; k <= 6; ++k)
                if (nearHarmonic(static_cast<float>(po.bin), static_cast<float>(pj.bin), k))
                {
                    ++count;
                    matched += po.magnitude;
                    break;
                }
        }
        const bool lowest = j == 0;
        // The lowest strong peak may win without any harmonic if it reaches 12% of the strongest.
        if (count > 0 || (lowest && pj.magnitude >= 0.12f * strongest))
        {
            // Mostly the count (2 per match). Lower frequency adds up to 0.5 and matched magnitude
            // a small log term, which together break ties between equal counts.
            const float value = 0.15f * std::log(matched + pj.magnitude + 1.0e-12f) + 2.0f * count +
                                0.5f * (1.0f - static_cast<float>(fj) / std::max(ceilingHz, 1.0f));
            if (count > bestCount || (count == bestCount && value > bestValue))
            {
                support = pj.bin;
                bestCount = count;
                bestValue = value;
            }
        }
        // A lowest strong peak with any harmonic ends the search, so higher peaks with more
        // matches cannot displace it.
        if (count > 0 && lowest)
            break;
    }
    if (numStrong >= 2 && support != strong[0].bin)
    {
        const int j0 = strong[0].bin;
        for (int o = 1; o < numStrong; ++o)
        {
            const auto above = static_cast<float>(strong[static_cast<size_t>(o)].bin);
            if (nearHarmonic(above, static_cast<float>(j0), 2) ||
                nearHarmonic(above, static_cast<float>(j0), 3) ||
                nearHarmonic(above, static_cast<float>(j0), 4))
            {
                support = j0;
                break;
            }
        }
    }
    supportBin = support;

    // Fundamental candidates: each peak and its subharmonics, the top bin and the supported peak.
    for (int i = 0; i < numPeaks; ++i)
        for (int divisor = 1; divisor <= 5; ++divisor)
        {
            // Every peak offers its bin divided by 1 to 5 wherever that lands in the band;
            // fractional values are kept, and insertCandidate merges them by class.
            const float x =
                static_cast<float>(peaks[static_cast<size_t>(i)].bin) / static_cast<float>(divisor);
            if (x >= static_cast<float>(firstBin) && x <= static_cast<float>(lastBin))
                insertCandidate(x);
        }
    insertCandidate(static_cast<float>(topBin));
    if (supportBin > 0)
        insertCandidate(static_cast<float>(supportBin));
    if (numCandidates == 0)
        return false;

    // Highest score first; near-equal scores put the lower bin first (the insertion sort keeps it
    // deterministic although "near-equal" is not transitive).
    insertionSort(candidates.data(), numCandidates,
                  [](const Candidate& a, const Candidate& b)
                  { return std::abs(a.score - b.score) <= 0.08f ? a.bin < b.bin : a.score > b.score; });

    // Prefer lower candidates of comparable score, but never a fifth above the choice.
    int choice = 0;
    for (int m = 1; m < numCandidates; ++m)
    {
        const auto& cc = candidates[static_cast<size_t>(choice)];
        const auto& cm = candidates[static_cast<size_t>(m)];
        if (cc.score - 0.35f > cm.score)
            continue;
        // If the choice is a fifth above a lower candidate within 0.65, the choice moves down.
        // Example: choice class 7 at bin 150 and class 0 at bin 100 scoring 0.3 less moves to
        // class 0.
        if (cc.pitchClass == (cm.pitchClass + 7) % 12 && cc.bin > cm.bin && cc.score - 0.65f <= cm.score)
        {
            choice = m;
            continue;
        }
        // A candidate a fifth above the current choice is never taken.
        if (cm.pitchClass == (cc.pitchClass + 7) % 12 && cm.bin > cc.bin)
            continue;
        // Otherwise m wins when it scores over 0.12 higher, or lies within 0.25 and is lower in
        // frequency.
        if (cm.score > cc.score + 0.12f || (std::abs(cm.score - cc.score) <= 0.25f && cc.bin > cm.bin))
            choice = m;
    }

    // A supported peak overrides the preference above. The best-scoring candidate within two bins
    // of it is chosen; if there is none and room remains, the support bin is appended with score
    // 10.
    if (supportBin > 0)
    {
        int supported = -1;
        for (int i = 0; i < numCandidates; ++i)
            if (std::abs(candidates[static_cast<size_t>(i)].bin - static_cast<float>(supportBin)) <= 2.0f &&
                (supported < 0 ||
                 candidates[static_cast<size_t>(i)].score > candidates[static_cast<size_t>(supported)].score))
                supported = i;
        if (supported >= 0)
            choice = supported;
        else if (numCandidates < maxCandidates)
        {
            candidates[static_cast<size_t>(numCandidates)] = {
                static_cast<float>(supportBin), 10.0f,
                pitchClass(hzToMidi(static_cast<float>(supportBin * binHz)))};
            choice = numCandidates++;
        }
    }
    else
    {
        // Without support, the strongest peak is taken if lowStrong holds, or if it has no
        // harmonics at 2 to 4 times its bin and exceeds 12 times the band mean. It is taken only
        // when a candidate sits within 1.5 bins of it.
        const float reach = std::max(0.06f * strongest, 1.4f * meanMagnitude);
        int harmonicsFound = 0;
        for (int k = 2; k <= 4; ++k)
            if (localMaximum(static_cast<float>(k * strongestBin)) >= reach)
                ++harmonicsFound;
        if (lowStrong || (harmonicsFound == 0 && strongest > 12.0f * meanMagnitude))
        {
            for (int i = 0; i < numCandidates; ++i)
                if (std::abs(candidates[static_cast<size_t>(i)].bin - static_cast<float>(strongestBin)) <=
                    1.5f)
                {
                    choice = i;
                    break;
                }
        }
    }

    const auto& chosen = candidates[static_cast<size_t>(choice)];
    // The chosen bin is snapped onto its spectral peak and refined, while the pitch class stays
    // the candidate's.
    const float x = refinedPeakNear(chosen.bin, n);
    out.f0 = static_cast<float>(x * binHz);
    out.pitchClass = chosen.pitchClass;
    out.score = chosen.score;

    if (wantAlternatives)
    {
        auto listed = [&out](int pc)
        {
            for (int k = 0; k < out.count; ++k)
                if (out.alternatives[static_cast<size_t>(k)].pitchClass == pc)
                    return true;
            return false;
        };
        // The chosen class is listed first with its weight floored at 0.25, and up to two more
        // classes may follow.
        out.alternatives[0] = {chosen.pitchClass, std::max(chosen.score, 0.25f)};
        out.count = 1;
        const int fifth = (chosen.pitchClass + 7) % 12;
        for (int k = 0; k < numCandidates && out.count < 3; ++k)
        {
            if (k == choice)
                continue;
            const auto& c = candidates[static_cast<size_t>(k)];
            if (listed(c.pitchClass))
                continue;
            // Another candidate is listed when it is the choice's fifth, scores within 0.6, or has
            // a multiple from 1 to 4 within 1.75 bins of the strongest peak.
            bool related = c.pitchClass == fifth || c.score >= chosen.score - 0.6f;
            for (int mul = 1; mul <= 4 && !related; ++mul)
                related =
                    std::abs(c.bin * static_cast<float>(mul) - static_cast<float>(strongestBin)) <= 1.75f;
            if (related)
                out.alternatives[static_cast<size_t>(out.count++)] = {c.pitchClass, c.score};
        }
        // The strongest peak's own class goes last if there is room, weighted by the log of its
        // magnitude.
        const int strongestClass = pitchClass(hzToMidi(static_cast<float>(strongestBin * binHz)));
        if (strongestClass != chosen.pitchClass && out.count < 3 && !listed(strongestClass))
            out.alternatives[static_cast<size_t>(out.count++)] = {strongestClass,
                                                                  std::log(strongest + 1.0e-12f)};
    }
    return true;
}

//==============================================================================
PitchEstimate PitchEstimator::estimateSingleNote(const float* samples, int numSamples, int band,
                                                 AboveCeiling aboveCeiling)
{
    PitchEstimate result;
    if (samples == nullptr || numSamples < 512 || !(sampleRate >= 1.0))
        return result;

    const int h = std::min(numSamples, pitchFftSize);
    // Hop is a quarter frame or 80 ms, whichever is longer. Example: 48 kHz and 16384 samples give
    // max(4096, 3840) = 4096.
    const int hop = std::max(h / 4, static_cast<int>(std::lround(0.08 * sampleRate)));

    std::array<float, 12> histogram{};
    std::array<float, 12> bestScore{};
    std::array<float, 12> bestF0{};
    bestScore.fill(-std::numeric_limits<float>::max());
    FramePitch frame, lastFrame;
    bool any = false;

    auto analyse = [&](int start)
    {
        if (!estimateFramePitch(samples + start, h, band, true, frame, aboveCeiling))
            return;
        const auto pc = static_cast<size_t>(frame.pitchClass);
        // Each frame adds score + 20 to its class, at least 0.05, so even very low scores count a
        // little.
        histogram[pc] += std::max(frame.score + 20.0f, 0.05f);
        if (frame.score > bestScore[pc])
        {
            bestScore[pc] = frame.score;
            bestF0[pc] = frame.f0;
        }
        lastFrame = frame;
        any = true;
    };
    int lastStart = -1;
    for (int start = 0; start + h <= numSamples; start += hop)
    {
        // A stop request abandons the estimate and returns an empty result.
        if (stopRequested(stopRequest))
            return {};
        analyse(start);
        lastStart = start;
    }
    // The tail is always covered; when the last hop already ended on it the frame is not counted
    // twice.
    if (lastStart != numSamples - h)
        analyse(numSamples - h);
    if (!any)
        return result;

    const auto firstLargest = [&histogram](auto accept)
    {
        int best = -1;
        for (int p = 0; p < 12; ++p)
            if (accept(p) &&
                (best < 0 || histogram[static_cast<size_t>(p)] > histogram[static_cast<size_t>(best)]))
                best = p;
        return best;
    };
    // e is the heaviest class and q the class a fifth below it. The answer moves to q when their
    // best frequencies stand near 3:1 or 3:2 and q holds at least 22% of e's weight, or when q
    // holds 72% of it at a lower frequency.
    const int e = firstLargest([](int) { return true; });
    const int q = (e + 5) % 12; // the class of which e is the fifth
    int u = e;
    const auto ue = static_cast<size_t>(e), uq = static_cast<size_t>(q);
    if (histogram[uq] > 1.0e-6f && bestF0[ue] > 1.0f && bestF0[uq] > 1.0f)
    {
        const float ratio = bestF0[ue] / bestF0[uq];
        const bool harmonicRatio = (ratio > 2.7f && ratio < 3.4f) || (ratio > 1.4f && ratio < 1.6f);
        if ((harmonicRatio && histogram[uq] >= 0.22f * histogram[ue]) ||
            (histogram[uq] >= 0.72f * histogram[ue] && bestF0[uq] < bestF0[ue]))
            u = q;
    }
    // If the chosen class never recorded an f0 above 1 Hz, the heaviest class that did is used
    // instead; if none did, the result stays invalid.
    if (bestF0[static_cast<size_t>(u)] <= 1.0f)
    {
        u = firstLargest([&bestF0](int p) { return bestF0[static_cast<size_t>(p)] > 1.0f; });
        if (u < 0)
            return result;
    }
    result.f0 = bestF0[static_cast<size_t>(u)];
    result.valid = true;

    // Ranking of the classes by histogram weight, with the chosen class in front.
    std::array<PitchAlternative, 12> ranking{};
    int ranked = 0;
    for (int p = 0; p < 12; ++p)
        if (histogram[static_cast<size_t>(p)] > 0.0f)
            ranking[static_cast<size_t>(ranked++)] = {p, histogram[static_cast<size_t>(p)]};
    insertionSort(ranking.data(), ranked,
                  [](const PitchAlternative& a, const PitchAlternative& b) { return a.weight > b.weight; });
    int at = -1;
    for (int k = 0; k < ranked; ++k)
        if (ranking[static_cast<size_t>(k)].pitchClass == u)
            at = k;
    // The chosen class is swapped to the front, so the class it displaces takes its old rank.
    if (at >= 0)
        std::swap(ranking[0], ranking[static_cast<size_t>(at)]);
    else
    {
        // Here u has no weight, so at most eleven classes are ranked; all of them shift right by
        // one to make room.
        std::move_backward(ranking.begin(), ranking.begin() + std::min(ranked, 11),
                           ranking.begin() + std::min(ranked, 11) + 1);
        ranking[0] = {u, std::max(histogram[static_cast<size_t>(u)], 0.2f)};
        ranked = std::min(ranked + 1, 12);
    }

    // Related means u itself or the classes 7, 4 and 10 semitones above it.
    auto related = [u](int pc)
    { return pc == u || pc == (u + 7) % 12 || pc == (u + 4) % 12 || pc == (u + 10) % 12; };
    auto listed = [&result](int pc)
    {
        for (int k = 0; k < result.count; ++k)
            if (result.alternatives[static_cast<size_t>(k)].pitchClass == pc)
                return true;
        return false;
    };
    // The first entry is always u; later ranks enter only if related.
    for (int k = 0; k < ranked && result.count < 3; ++k)
        if (k == 0 || related(ranking[static_cast<size_t>(k)].pitchClass))
            result.alternatives[static_cast<size_t>(result.count++)] = ranking[static_cast<size_t>(k)];
    // With fewer than two entries, related classes from the last analysed frame's alternatives
    // fill in, skipping any already listed.
    if (result.count < 2)
        for (int k = 0; k < lastFrame.count && result.count < 3; ++k)
        {
            const auto& alt = lastFrame.alternatives[static_cast<size_t>(k)];
            if (related(alt.pitchClass) && !listed(alt.pitchClass))
                result.alternatives[static_cast<size_t>(result.count++)] = alt;
        }
    return result;
}

//==============================================================================
BassEstimate PitchEstimator::estimateBassRoot(const float* samples, int numSamples, double rate,
                                              const BandLimits& band)
{
    BassEstimate result;
    // Cleared first, so any early return leaves it false.
    lastBassBalanced = false;
    if (samples == nullptr || numSamples < 1 || !(rate >= 1.0))
        return result;

    const int h = std::min(numSamples, bassFftSize);
    // Hop is a quarter frame or 100 ms, whichever is longer, and at least one sample.
    const int hop = std::max(std::max(h / 4, static_cast<int>(std::lround(0.1 * rate))), 1);
    // span turns a frame's start into a 0-to-1 position; the max keeps it nonzero when the clip is
    // exactly one frame long.
    const double span = std::max(numSamples - h, 1);
    // A limited band can only raise the search limit above bassUpperHz.
    const double upper =
        band.limited ? std::max(bassUpperHz, static_cast<double>(band.upperHz)) : bassUpperHz;
    const double b = rate / bassFftSize;
    // Example: with b = 11.7 Hz, k0 = ceil(2.35) = 3 and, for an upper limit of 250 Hz, kmax =
    // floor(21.4) = 21.
    const int k0 = std::max(static_cast<int>(std::ceil(27.5 / b)), 1);
    const int kmax = std::min(static_cast<int>(std::floor(upper / b)), 511);
    if (k0 >= kmax)
        return result;

    auto weightOf = [upper](double hz)
    {
        const double r = std::clamp((hz - 27.5) / std::max(upper - 27.5, 1.0), 0.0, 1.0);
        // Falls quadratically; halfway up the range it gives 3 * 0.25 + 1 = 1.75.
        return 3.0 * (1.0 - r) * (1.0 - r) + 1.0; // 4 at 27.5 Hz, 1 at the top
    };

    bassRecords.clear();
    bassRecords.reserve(static_cast<size_t>((numSamples - h) / hop + 1));
    // Magnitudes are filled up to 3 * kmax + 2, within the Nyquist bin, because each searched
    // bin's third harmonic is read below.
    const int magnitudeTop = std::min(bassFftSize / 2, 3 * kmax + 2);
    for (int start = 0; start + h <= numSamples; start += hop)
    {
        if (stopRequested(stopRequest))
            return {};
        // Quiet frames (RMS under 0.002) add no record.
        if (frameRms(samples + start, h) < 0.002)
            continue;
        applyWindow(samples + start, h, bassWindow, bassWindowLength, *bassFft);
        const auto* bins = bassFft->freqData();
        for (int k = 0; k <= magnitudeTop; ++k)
            bassMagnitudes[static_cast<size_t>(k)] = std::sqrt(std::norm(bins[k]));
        const auto* m = bassMagnitudes.data();

        double sum = 0.0;
        for (int k = k0; k <= kmax; ++k)
            sum += m[k];
        const float mean = static_cast<float>(sum / (kmax - k0 + 1));

        // The fundamental is taken where the bin and its second and third harmonics are strong
        // together; a missing third harmonic is only mildly penalised.
        int w = -1, f = k0;
        float hmax = -1.0f;
        double bestProduct = -1.0;
        for (int k = k0; k <= kmax; ++k)
        {
            if (m[k] > hmax)
            {
                hmax = m[k];
                w = k;
            }
            // Product of the bin, its second harmonic and its third harmonic, the third floored at
            // 0.15 of the mean. Example: magnitudes 4, 3 and 0 with mean 2 give 4 * 3 * 0.3 = 3.6.
            const double product = static_cast<double>(m[k]) * m[2 * k] *
                                   std::max(0.15 * static_cast<double>(mean), double(m[3 * k]));
            if (product > bestProduct)
            {
                bestProduct = product;
                f = k;
            }
        }

        BassRecord record;
        // If no product stands out, or the chosen bin is under 1.25 times the mean, the strongest
        // bin is used if it reaches twice the mean. Its squared magnitude becomes the strength;
        // otherwise the frame is skipped.
        if (bestProduct <= 1.0e-18 || m[f] < 1.25f * mean)
        {
            if (w < 1 || hmax < 2.0f * mean)
                continue;
            f = w;
            record.strength = hmax * hmax;
            record.fallback = true;
        }
        else
        {
            record.strength = static_cast<float>(bestProduct);
            // The octave counts as confirmed when the second harmonic clears 1.15 times the mean
            // and 12% of the fundamental.
            record.octaveConfirmed = 2 * f < 2049 && m[2 * f] >= 1.15f * mean && m[2 * f] >= 0.12f * m[f];
        }
        // Bins are wider than semitones down here (11.7 Hz at 48 kHz): 55 Hz would read as bin 5,
        // 58.6 Hz, an A#. The note is named from the refined position of the peak at (or next to)
        // the chosen bin.
        int peak = f;
        // Moves at most one bin; the lower neighbour wins if it beats both the chosen bin and the
        // upper neighbour.
        if (f >= 2 && f + 2 <= magnitudeTop)
        {
            if (m[f + 1] > m[peak])
                peak = f + 1;
            if (m[f - 1] > m[peak])
                peak = f - 1;
        }
        double position = f;
        // Only a local maximum is refined; otherwise the integer bin f stands.
        if (peak >= 1 && peak + 1 <= magnitudeTop && m[peak] >= m[peak - 1] && m[peak] >= m[peak + 1])
            position = refineHannPeak(m, peak, bassFftSize, h);
        record.hz = static_cast<float>(position * b);
        record.position = static_cast<float>(start / span);
        // The MIDI number comes from the refined frequency relative to 440 Hz at 69, rounded half
        // to even.
        record.pitchClass =
            pitchClass(static_cast<int>(roundHalfEven(12.0 * std::log2(record.hz / 440.0) + 69.0)));
        bassRecords.push_back(record);
    }
    const int n = static_cast<int>(bassRecords.size());
    if (n == 0)
        return result;

    // Which records count as low notes: within a fourth of the 10th percentile, or the lower
    // third of the range above it.
    sortedHz.resize(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        sortedHz[static_cast<size_t>(r)] = bassRecords[static_cast<size_t>(r)].hz;
    std::sort(sortedHz.begin(), sortedHz.end());
    // p10 is the element at index n / 10 of the sorted list. Example: 20 records give index 2.
    const double p10 = sortedHz[static_cast<size_t>(std::min(n / 10, n - 1))];
    const double highest = sortedHz.back();
    // The larger of two limits: 35% of the way from p10 to the highest, or a fourth above p10.
    // Example: p10 = 55 and highest = 110 give max(74.25, 73.4) = 74.25 Hz.
    const double lowLimit = std::max(p10 + 0.35 * (highest - p10), p10 * std::pow(2.0, 5.0 / 12.0));
    // The class of the lowest record; on ties the earliest record keeps it.
    int lowestNote = bassRecords[0].pitchClass;
    float lowestHz = bassRecords[0].hz;
    for (const auto& r : bassRecords)
        if (r.hz < lowestHz)
        {
            lowestHz = r.hz;
            lowestNote = r.pitchClass;
        }

    struct ClassStats
    {
        int count = 0, lowCount = 0, confirmed = 0, fallback = 0;
        double sumHz = 0, sumLowHz = 0, sumStrength = 0, sumLowStrength = 0;
    };
    std::array<ClassStats, 12> stats{};
    // Every record adds to count, confirmed, fallback and the full sums; only records at or under
    // lowLimit add to the low sums.
    for (const auto& r : bassRecords)
    {
        auto& s = stats[static_cast<size_t>(r.pitchClass)];
        ++s.count;
        s.confirmed += r.octaveConfirmed ? 1 : 0;
        s.fallback += r.fallback ? 1 : 0;
        s.sumHz += r.hz;
        s.sumStrength += r.strength;
        if (r.hz <= lowLimit)
        {
            ++s.lowCount;
            s.sumLowHz += r.hz;
            s.sumLowStrength += r.strength;
        }
    }

    struct BassCandidate
    {
        bool present = false, rare = false;
        double hz = 0, strength = 0, y = 0, score = 0;
        int uses = 0;
    };
    std::array<BassCandidate, 12> cands{};
    int lowestClass = -1, maxUses = 0;
    // Only classes with low records become candidates, and their hz and strength are averages over
    // those records. y rises from 0.85 by up to 0.55 with the share of octave-confirmed frames and
    // by up to 0.1 with the share of fallback frames.
    for (size_t p = 0; p < 12; ++p)
    {
        const auto& s = stats[p];
        if (s.lowCount == 0)
            continue;
        auto& c = cands[p];
        c.present = true;
        c.hz = s.sumLowHz / s.lowCount;
        c.strength = s.sumLowStrength / s.lowCount;
        c.uses = s.lowCount;
        c.y = 0.85 + 0.55 * s.confirmed / s.count + 0.1 * s.fallback / s.count;
        if (lowestClass < 0 || c.hz < cands[static_cast<size_t>(lowestClass)].hz)
            lowestClass = static_cast<int>(p);
        maxUses = std::max(maxUses, c.uses);
    }

    // rareUses is n / 6 once that reaches 4, and 3 below that. Example: n = 30 gives 5, n = 18
    // gives 3.
    const double rareUses = n / 6.0 >= 4.0 ? n / 6.0 : 3.0;
    int nonRare = 0, minUses = std::numeric_limits<int>::max(), maxNonRareUses = 0;
    for (int p = 0; p < 12; ++p)
    {
        auto& c = cands[static_cast<size_t>(p)];
        if (!c.present)
            continue;
        int others = -1;
        for (int o = 0; o < 12; ++o)
            if (o != p && cands[static_cast<size_t>(o)].present)
                others = std::max(others, cands[static_cast<size_t>(o)].uses);
        const int reference = others >= 0 ? others : maxUses;
        // Rare means: under 40% of the most-used other class, fewer uses than rareUses, and
        // neither the lowest candidate nor the class of the lowest record.
        c.rare = static_cast<double>(c.uses) / std::max(reference, 1) < 0.4 && c.uses < rareUses &&
                 p != lowestClass && p != lowestNote;
        if (!c.rare)
        {
            ++nonRare;
            minUses = std::min(minUses, c.uses);
            maxNonRareUses = std::max(maxNonRareUses, c.uses);
        }
    }
    // Balanced means at least two non-rare classes, with the least used reaching 72% of the most
    // used.
    const bool balanced = nonRare > 1 && minUses >= 0.72 * maxNonRareUses;
    lastBassBalanced = balanced;

    std::array<double, 12> total{};
    int best = -1;
    for (size_t p = 0; p < 12; ++p)
    {
        auto& c = cands[p];
        if (!c.present)
            continue;
        const double g = weightOf(c.hz);
        // Rare classes get a small use-weighted score. Balanced clips score by g squared and
        // barely by uses; otherwise uses enter squared over n. Example: a class in 10 of 20
        // records scores 5 * g * strength * y.
        if (c.rare)
            c.score = g * c.uses * c.strength * 0.05;
        else if (balanced)
            c.score = g * g * c.strength * (c.uses + 1) * c.y;
        else
            c.score = (static_cast<double>(c.uses) / n) * c.uses * g * c.strength * c.y;
        total[p] = 3.2 * c.score;
        // best is the highest-scoring non-rare class.
        if (!c.rare && (best < 0 || c.score > cands[static_cast<size_t>(best)].score))
            best = static_cast<int>(p);
    }

    // Time segments: in each, the class of the lowest notes wins a vote weighted by its strength.
    const int numSegments = std::clamp(n / 2, 4, 8);
    std::array<double, 8> segmentLowest{};
    segmentLowest.fill(std::numeric_limits<double>::max());
    auto segmentOf = [numSegments](float position)
    { return std::clamp(static_cast<int>(position * numSegments), 0, numSegments - 1); };
    for (const auto& r : bassRecords)
    {
        auto& lowest = segmentLowest[static_cast<size_t>(segmentOf(r.position))];
        lowest = std::min(lowest, static_cast<double>(r.hz));
    }
    std::array<std::array<int, 12>, 8> segCount{};
    std::array<std::array<double, 12>, 8> segStrength{}, segHz{};
    const double fourth = std::pow(2.0, 5.0 / 12.0);
    for (const auto& r : bassRecords)
    {
        const auto s = static_cast<size_t>(segmentOf(r.position));
        // Only records within a fourth of their segment's lowest frequency vote.
        if (r.hz > segmentLowest[s] * fourth)
            continue;
        const auto p = static_cast<size_t>(r.pitchClass);
        ++segCount[s][p];
        segStrength[s][p] += r.strength;
        segHz[s][p] += r.hz;
    }
    std::array<double, 12> votes{};
    for (size_t s = 0; s < static_cast<size_t>(numSegments); ++s)
    {
        const int q = *std::max_element(segCount[s].begin(), segCount[s].end());
        int winner = -1;
        double winnerScore = 0.0, winnerGain = 0.0;
        for (size_t p = 0; p < 12; ++p)
        {
            const int c = segCount[s][p];
            // Every class takes part when the top count is under 3; otherwise a class needs at
            // least half of the top count.
            if (c <= 0 || !(q < 3 || 2 * c >= q))
                continue;
            const double g = weightOf(segHz[s][p] / c);
            // Classes with at least 72% of the top count compare on g squared times mean strength,
            // the others on g times count times mean strength. The winner's gain is 1.35 times its
            // summed strength times g.
            const double score = (c >= 0.72 * q ? g * g : g * c) * (segStrength[s][p] / c);
            if (winner < 0 || score > winnerScore)
            {
                winner = static_cast<int>(p);
                winnerScore = score;
                winnerGain = 1.35 * segStrength[s][p] * g;
            }
        }
        if (winner >= 0)
        {
            total[static_cast<size_t>(winner)] += winnerGain;
            votes[static_cast<size_t>(winner)] += winnerGain;
        }
    }
    if (best >= 0)
    {
        // When the class with the top vote is also best, it gains its votes again at 0.75.
        const auto topVote = std::max_element(votes.begin(), votes.end());
        if (topVote - votes.begin() == best && *topVote > 0.0)
            total[static_cast<size_t>(best)] += 0.75 * votes[static_cast<size_t>(best)];
    }

    // The notes of the middle of the clip decide which scale (and so which root) fits.
    Chroma12 middle{};
    double middleTotal = 0.0;
    // Middle records (18% to 82% of the clip) build a chroma weighted by weightOf times strength.
    for (const auto& r : bassRecords)
        if (r.position >= 0.18f && r.position <= 0.82f)
        {
            const double add = weightOf(r.hz) * r.strength;
            middle[static_cast<size_t>(r.pitchClass)] += static_cast<float>(add);
            middleTotal += add;
        }
    const bool haveMiddle = middleTotal > 1.0e-18;
    float bestFit = -1.0f;
    bool bestFitMinor = false;
    for (int p = 0; p < 12; ++p)
    {
        const auto& c = cands[static_cast<size_t>(p)];
        if (!c.present || c.rare)
            continue;
        // Without middle energy every fit is 0.5. Each total is scaled by 1.3 * fit + 0.45, for
        // example 0.45 at fit 0 and 1.1 at fit 0.5.
        const auto fitted =
            haveMiddle ? KeyEstimator::bestScaleFit(middle, p) : KeyEstimator::ScaleFitResult{0.5f, false};
        const float fit = fitted.fit;
        const bool minor = fitted.fitsMinor;
        total[static_cast<size_t>(p)] *= 1.3 * fit + 0.45;
        if (fit > bestFit)
        {
            bestFit = fit;
            bestFitMinor = minor;
        }
    }

    double sum = 0.0;
    for (double t : total)
        sum += t;
    int root = -1;
    // The root is the non-rare present class with the largest total. If there is none, the largest
    // total of any class is used.
    for (int p = 0; p < 12; ++p)
        if (cands[static_cast<size_t>(p)].present && !cands[static_cast<size_t>(p)].rare &&
            (root < 0 || total[static_cast<size_t>(p)] > total[static_cast<size_t>(root)]))
            root = p;
    if (root < 0)
        root = static_cast<int>(std::max_element(total.begin(), total.end()) - total.begin());
    if (!(sum > 1.0e-18))
        return result;

    const auto rootFitted =
        haveMiddle ? KeyEstimator::bestScaleFit(middle, root) : KeyEstimator::ScaleFitResult{0.5f, false};
    const float rootFit = rootFitted.fit;
    const bool rootMinor = rootFitted.fitsMinor;
    // Example: a root holding 40% of the total with fit 0.6 gives 0.4 * 1.08 = 0.432.
    const double confidence = total[static_cast<size_t>(root)] / sum * (0.55 * rootFit + 0.75);
    result.root = root;
    for (size_t p = 0; p < 12; ++p)
        result.classFrames[p] = static_cast<std::uint16_t>(std::min(stats[p].count, 0xffff));
    result.confidence = static_cast<float>(std::clamp(confidence, 0.0, 1.0));
    // The minor flag comes from the root's own fit when middle energy exists and that fit reaches
    // 0.45, and from the best-fitting candidate otherwise.
    result.minor = haveMiddle && rootFit >= 0.45f ? rootMinor : bestFitMinor;
    // A root that is not also the best score needs the higher confidence of 0.22 to be valid.
    result.valid = result.confidence >= (root == best ? 0.16f : 0.22f);
    return result;
}

} // namespace tarvix
