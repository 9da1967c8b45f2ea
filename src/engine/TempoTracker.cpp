/*
 * Estimates a tempo from the audio alone. Each process call runs an onset detector over a
 * decimated, rectified envelope of up to two channels, where the gap between beats nudges the
 * tempo. It then stores the block's slow envelope in a ring history and runs an autocorrelation
 * over that history, which nudges the tempo harder. Both estimators fold their candidate into one
 * octave band, blend it with the value read back from smoothedBpm, and publish the result. reset
 * clears the detector and history but leaves the published tempo as it was.
 */
#include "engine/TempoTracker.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{

namespace
{
// The onset stage looks at one sample in four: plenty for a level envelope, and a quarter of
// the work on the audio thread.
constexpr int onsetDecimation = 4;
constexpr float attackOmega = 659.7345f; // 2 pi x 105 Hz
constexpr float slowEnvCoeff = 0.03f;
constexpr float peakDecay = 0.99995f;
constexpr float peakScale = 0.25f;
// The onset threshold sits at this fraction of the recent envelope peak (sqrt(peak) is half the
// peak envelope, so 0.8 puts it at 40 %). A beat has to rise well above the decaying memory of
// the previous one, while quieter in-between hits (hats, ghost notes) stay below it.
constexpr float thresholdFactor = 0.8f;
constexpr float thresholdFloor = 0.002f;
constexpr float releaseFraction = 0.65f;

constexpr double minOnsetInterval = 0.25;
constexpr double maxOnsetInterval = 1.85;
constexpr double onsetBpmLow = 65.0;
constexpr double onsetBpmHigh = 185.0;
constexpr double onsetWeight = 0.18;
constexpr double onsetLimitLow = 72.0;
constexpr double onsetLimitHigh = 178.0;

constexpr double acfFastestBpm = 186.0;
constexpr double acfSlowestBpm = 70.0;
constexpr float minPeriodicity = 0.12f;
constexpr double acfWeight = 0.72;
constexpr double acfLimitLow = 72.0;
constexpr double acfLimitHigh = 180.0;
} // namespace

// Halves above 190 and doubles below 65, then clamps to 70..179; zero, negative, NaN or infinite
// input gives 70. For example, 200 gives 100, 40 gives 80, and 185 stays 185 but is clamped to
// 179.
double TempoTracker::foldBpm(double bpm) noexcept
{
    if (!(bpm > 0.0) || !std::isfinite(bpm))
        return 70.0;
    while (bpm > 190.0)
        bpm *= 0.5;
    while (bpm < 65.0)
        bpm *= 2.0;
    return std::clamp(bpm, 70.0, 179.0);
}

void TempoTracker::reset() noexcept
{
    sampleCounter = 0;
    onsetFastEnv = 0.0f;
    onsetSlowEnv = 0.0f;
    // Tiny rather than zero so the sqrt in the threshold stays defined; at first the 0.002 floor
    // sets the threshold, since sqrt(1e-8) x 0.8 is only 8e-5.
    onsetPeak = 1.0e-8f;
    onsetLatched = false;
    // Negative means no onset yet, so the first onset only sets the reference point.
    lastOnsetSample = -1;
    levelHistory.fill(0.0f);
    levelHistoryWrite = 0;
    levelHistoryCount = 0;
    blockLengthHistory.fill(0);
    historySamples = 0;
}

void TempoTracker::publish(double bpm) noexcept
{
    smoothedBpm.store(bpm);
    displayBpm.store(bpm);
}

void TempoTracker::process(const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate) noexcept
{
    if (sampleRate <= 0.0 || numSamples <= 0)
        return;

    trackOnsets(buffer, numSamples, sampleRate);

    // One history entry per block; historySamples holds the total length of the blocks still in
    // the ring, so blocks of any size give a true mean duration per entry.
    const auto slot = static_cast<size_t>(levelHistoryWrite);
    levelHistory[slot] = std::isfinite(onsetSlowEnv) ? onsetSlowEnv : 0.0f;
    historySamples += numSamples - blockLengthHistory[slot]; // the overwritten entry's block leaves
    blockLengthHistory[slot] = numSamples;
    levelHistoryWrite = (levelHistoryWrite + 1) % historySize;
    levelHistoryCount = std::min(levelHistoryCount + 1, historySize);

    sampleCounter += numSamples;
    // For 512-sample blocks at 48 kHz, one history step is about 0.0107 s.
    estimateFromAutocorrelation(static_cast<double>(historySamples) / levelHistoryCount / sampleRate);
}

void TempoTracker::trackOnsets(const juce::AudioBuffer<float>& buffer, int numSamples,
                               double sampleRate) noexcept
{
    // A one-pole coefficient: at 48 kHz it is 1 - exp(-0.01374), about 0.0137.
    const float attack =
        std::clamp(1.0f - std::exp(-attackOmega / static_cast<float>(sampleRate)), 0.0005f, 0.45f);
    const int channels = std::min(buffer.getNumChannels(), 2);
    const int available = std::min(numSamples, buffer.getNumSamples());

    for (int i = 0; i < numSamples; i += onsetDecimation)
    {
        float x = 0.0f;
        // Sample positions beyond the buffer's own length count as silence, yet they still advance
        // the envelopes.
        if (channels > 0 && i < available)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                sum += buffer.getReadPointer(ch)[i];
            // The channels are summed before rectifying, so opposite-phase channels cancel each
            // other.
            x = std::abs(sum / static_cast<float>(channels));
        }

        onsetFastEnv += (x - onsetFastEnv) * attack;
        onsetSlowEnv = onsetFastEnv * slowEnvCoeff + onsetSlowEnv * (1.0f - slowEnvCoeff);
        onsetPeak = std::max(onsetPeak * peakDecay, onsetSlowEnv * onsetSlowEnv * peakScale);
        const float threshold =
            std::max(std::sqrt(std::max(onsetPeak, 1.0e-12f)) * thresholdFactor, thresholdFloor);

        // Hysteresis: after firing, the detector stays latched until the envelope drops below 65 %
        // of the threshold, so one hit fires only once.
        if (onsetSlowEnv > threshold && !onsetLatched)
        {
            onsetLatched = true;
            const int64_t position = sampleCounter + i;
            if (lastOnsetSample < 0)
            {
                lastOnsetSample = position;
                continue;
            }

            const double dt = static_cast<double>(position - lastOnsetSample) / sampleRate;
            // A second hit sooner than a quarter second (an off-beat, a flam) is no beat: keep
            // measuring from the earlier one.
            if (dt < minOnsetInterval)
                continue;

            // A longer gap yields no tempo, but it still becomes the new reference at the end.
            if (dt <= maxOnsetInterval)
            {
                const double bpm = foldBpm(60.0 / dt);
                if (bpm >= onsetBpmLow && bpm <= onsetBpmHigh)
                {
                    // For example, a smoothed 120 and a 0.6 s gap (100 bpm) give 120 x 0.82 + 100
                    // x 0.18 = 116.4.
                    const double next = smoothedBpm.load() * (1.0 - onsetWeight) + bpm * onsetWeight;
                    publish(std::clamp(next, onsetLimitLow, onsetLimitHigh));
                }
            }
            lastOnsetSample = position;
        }
        else if (onsetSlowEnv < threshold * releaseFraction)
        {
            onsetLatched = false;
        }
    }
}

void TempoTracker::estimateFromAutocorrelation(double blockSeconds) noexcept
{
    const int count = levelHistoryCount;
    if (count < minHistoryForAutocorrelation || blockSeconds <= 0.0)
        return;

    // Lags are counted in history steps. With 0.0107 s steps, 186 bpm gives a minimum lag of
    // ceil(30.2) = 31 and 70 bpm gives a maximum of floor(80.4) = 80; the history count narrows
    // both.
    int minLag = static_cast<int>(std::ceil(60.0 / (blockSeconds * acfFastestBpm)));
    minLag = minLag < 2 ? 2 : std::min(minLag, count - 3);
    const int maxLag =
        std::min(static_cast<int>(std::floor(60.0 / (blockSeconds * acfSlowestBpm))), count - 2);
    if (maxLag < minLag + 2)
        return;

    std::array<float, historySize> h;
    // The oldest entry sits count places behind the write index; the ring is copied out in time
    // order.
    const int start = (levelHistoryWrite - count + historySize) % historySize;
    for (int k = 0; k < count; ++k)
        h[static_cast<size_t>(k)] = levelHistory[static_cast<size_t>((start + k) % historySize)];

    double mean = 0.0;
    for (int k = 0; k < count; ++k)
        mean += h[static_cast<size_t>(k)];
    mean /= count;
    double variance = 0.0;
    for (int k = 0; k < count; ++k)
    {
        const double d = h[static_cast<size_t>(k)] - mean;
        variance += d * d;
    }
    // After z-scoring with the sample variance, r(0) equals (count - 1) / count.
    variance /= std::max(count - 1, 1);
    const double sigma = std::sqrt(std::max(variance, 1.0e-18));
    // A flat envelope (silence, a steady tone) has no beat. The floor above makes sigma exactly
    // 1e-9 for a history of zeros, so the comparison has to include it.
    if (sigma <= 1.0e-9)
        return;
    for (int k = 0; k < count; ++k)
        h[static_cast<size_t>(k)] = static_cast<float>((h[static_cast<size_t>(k)] - mean) / sigma);

    // Each lag is normalised by its overlap length; a lag outside the history scores so low it can
    // never win.
    const auto r = [&h, count](int lag) -> float
    {
        if (lag < 0 || lag >= count)
            return -1.0e30f;
        float sum = 0.0f;
        for (int k = 0; k < count - lag; ++k)
            sum += h[static_cast<size_t>(k)] * h[static_cast<size_t>(k + lag)];
        return sum / static_cast<float>(count - lag);
    };

    int best = minLag;
    float bestValue = r(minLag);
    for (int lag = minLag + 1; lag <= maxLag; ++lag)
    {
        const float value = r(lag);
        if (value > bestValue)
        {
            bestValue = value;
            best = lag;
        }
    }

    const float r0 = r(0);
    // The best lag must correlate at no less than 0.12 of r(0), or the tempo stays as it is.
    if (r0 > 1.0e-9f && bestValue / r0 < minPeriodicity)
        return; // no clear periodicity

    double lag = best;
    // Parabolic interpolation between neighbours. For g = 0.3, m = 0.5 and hh = 0.4, d = -0.3 and
    // the lag moves by +0.167 toward the larger neighbour.
    if (best > minLag && best < maxLag)
    {
        const double g = r(best - 1);
        const double m = bestValue;
        const double hh = r(best + 1);
        const double d = g - 2.0 * m + hh;
        if (std::abs(d) > 1.0e-7)
            lag = best + 0.5 * (g - hh) / d;
    }
    if (lag * blockSeconds <= 0.0)
        return;

    const double bpm = foldBpm(60.0 / (lag * blockSeconds));
    // The autocorrelation weighs much more than an onset: a smoothed 116.4 and a candidate of 120
    // give 116.4 x 0.28 + 120 x 0.72, about 119.0.
    const double next = smoothedBpm.load() * (1.0 - acfWeight) + bpm * acfWeight;
    publish(std::clamp(next, acfLimitLow, acfLimitHigh));
}

} // namespace tarvix
