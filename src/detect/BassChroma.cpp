#include "detect/BassChroma.h"

#include "dsp/RealFft.h"
#include "model/NoteMath.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double targetRate = 6000.0;
constexpr int hop = BassChroma::fftSize / 2;
constexpr int numNotes = BassChroma::highestNote - BassChroma::lowestNote + 1;
// Harmonic weights: a note is only as strong as its fundamental and first overtones together,
// so the note an octave and a fifth below the bass (whose third harmonic the bass is) stays weak.
constexpr float harmonicWeights[] = {1.0f, 0.6f, 0.4f, 0.3f};
// A bass note must hold this share of the frame's strongest note to count as the lowest.
constexpr float lowestShare = 0.5f;
// A note whose fundamental is under this share of its octave's is taken an octave up.
constexpr float subOctaveShare = 0.25f;
// Frames far quieter than the clip's loudest say nothing (release tails, breaks).
constexpr float quietShare = 0.05f;
// The fourth harmonic of the highest note.
constexpr double maxPeakHz = 900.0;
} // namespace

BassChroma::BassChroma()
    : fft(std::make_unique<RealFft>(fftSize)), window(static_cast<size_t>(fftSize)),
      magnitudes(static_cast<size_t>(fftSize / 2 + 1))
{
    for (int k = 0; k < fftSize; ++k)
        window[static_cast<size_t>(k)] = static_cast<float>(0.5 * (1.0 - std::cos(2.0 * pi * k / (fftSize - 1))));
}

BassChroma::~BassChroma() = default;

void BassChroma::findPeaks(double binWidth) noexcept
{
    // Local maxima with their frequency refined between bins (a parabola through the log
    // magnitudes): at 3 Hz bins the bass notes of the lowest octave lie closer together than one
    // bin, so the bin index alone cannot name them.
    numPeaks = 0;
    const int top = std::min(static_cast<int>(maxPeakHz / binWidth), fftSize / 2 - 1);
    for (int k = 1; k < top && numPeaks < maxPeaks; ++k)
    {
        const float m = magnitudes[static_cast<size_t>(k)];
        if (!(m > magnitudes[static_cast<size_t>(k - 1)] && m >= magnitudes[static_cast<size_t>(k + 1)]) ||
            m <= 1.0e-9f)
            continue;
        const double a = std::log(magnitudes[static_cast<size_t>(k - 1)] + 1.0e-12f);
        const double b = std::log(m + 1.0e-12f);
        const double c = std::log(magnitudes[static_cast<size_t>(k + 1)] + 1.0e-12f);
        const double d = a - 2.0 * b + c;
        const double offset = d < -1.0e-12 ? std::clamp(0.5 * (a - c) / d, -0.5, 0.5) : 0.0;
        peaks[static_cast<size_t>(numPeaks++)] = {static_cast<float>((k + offset) * binWidth), m};
    }
}

float BassChroma::peakNear(double hz) const noexcept
{
    // Within half a semitone: the clip may be tuned off the 440 Hz grid. The peaks are in
    // ascending frequency.
    const auto lower = static_cast<float>(hz * 0.9715), upper = static_cast<float>(hz * 1.0293);
    const auto* first = std::lower_bound(peaks.data(), peaks.data() + numPeaks, lower,
                                         [](const Peak& p, float f) { return p.hz <= f; });
    float peak = 0.0f;
    for (const auto* p = first; p != peaks.data() + numPeaks && p->hz < upper; ++p)
        peak = std::max(peak, p->magnitude);
    return peak;
}

int BassChroma::hopFor(double rate) noexcept
{
    return hop * std::max(static_cast<int>(std::lround(rate / targetRate)), 1);
}

Chroma12 BassChroma::analyse(const float* samples, int numSamples, double rate, const AnalysisStop* stop)
{
    Chroma12 chroma{};
    if (samples == nullptr || numSamples <= 0 || !(rate >= 1.0))
        return chroma;

    // Two cascaded moving averages as the anti-alias filter: their nulls sit on the multiples of
    // the new rate, exactly where content would fold onto the bass register.
    const int factor = std::max(static_cast<int>(std::lround(rate / targetRate)), 1);
    const double lowRate = rate / factor;
    decimated.assign(static_cast<size_t>(numSamples / factor), 0.0f);
    {
        // Running sums over the last `factor` inputs, then over the last `factor` averages.
        std::vector<double> ring1(static_cast<size_t>(factor), 0.0), ring2(static_cast<size_t>(factor), 0.0);
        double first = 0.0, second = 0.0;
        const double scale = 1.0 / factor;
        int slot = 0, out = 0;
        const int outputs = static_cast<int>(decimated.size());
        for (int n = 0; n < numSamples && out < outputs; ++n)
        {
            const double x = std::isfinite(samples[n]) ? samples[n] : 0.0;
            first += x - ring1[static_cast<size_t>(slot)];
            ring1[static_cast<size_t>(slot)] = x;
            const double y = first * scale;
            second += y - ring2[static_cast<size_t>(slot)];
            ring2[static_cast<size_t>(slot)] = y;
            if (++slot == factor)
            {
                slot = 0;
                decimated[static_cast<size_t>(out++)] = static_cast<float>(second * scale);
            }
        }
    }

    const int length = static_cast<int>(decimated.size());
    const double binWidth = lowRate / fftSize;
    frames.clear();
    classes.clear();
    notes.clear();
    float loudest = 0.0f;
    std::array<float, numNotes> strength{};
    for (int start = 0; start + fftSize <= length; start += hop)
    {
        if (stopRequested(stop))
            return {};
        float* time = fft->timeData();
        for (int k = 0; k < fftSize; ++k)
            time[k] = decimated[static_cast<size_t>(start + k)] * window[static_cast<size_t>(k)];
        fft->forward();
        const auto* spectrum = fft->freqData();
        for (int k = 0; k <= fftSize / 2; ++k)
            magnitudes[static_cast<size_t>(k)] = std::abs(spectrum[k]);

        findPeaks(binWidth);
        float strongest = 0.0f;
        for (int i = 0; i < numNotes; ++i)
        {
            const double f0 = noteToHz(lowestNote + i);
            float s = 0.0f;
            for (int h = 0; h < 4; ++h)
                s += harmonicWeights[h] * peakNear(f0 * (h + 1));
            strength[static_cast<size_t>(i)] = s;
            strongest = std::max(strongest, s);
        }
        if (!(strongest > 0.0f))
        {
            frames.push_back({-1, 0.0f});
            continue;
        }
        int lowest = 0;
        while (strength[static_cast<size_t>(lowest)] < lowestShare * strongest)
            ++lowest;
        // An octave below the bass, a note without a fundamental of its own still gathers
        // enough from the bass's harmonics to count: the pitch class is the same, the register
        // is the octave whose fundamental sounds.
        int note = lowestNote + lowest;
        while (note + 12 <= highestNote &&
               peakNear(noteToHz(note)) < subOctaveShare * peakNear(noteToHz(note + 12)))
            note += 12;
        frames.push_back({note, strongest});
        loudest = std::max(loudest, strongest);
    }

    float total = 0.0f;
    for (const auto& f : frames)
    {
        const bool counts = f.note >= 0 && f.strength >= quietShare * loudest;
        classes.push_back(counts ? pitchClass(f.note) : -1);
        notes.push_back(counts ? f.note : -1);
        if (counts)
        {
            chroma[static_cast<size_t>(pitchClass(f.note))] += 1.0f;
            total += 1.0f;
        }
    }
    if (total > 0.0f)
        for (auto& v : chroma)
            v /= total;
    return chroma;
}

} // namespace tarvix
