/*
 * Turns decimated mono samples into a 12-class chroma every frameLength samples and keeps circular
 * histories of those chromas and of a novelty value per frame. push drives the work: it
 * re-prepares the filters when the rate changes, advances one Goertzel recurrence per note, and
 * calls finishFrame when a frame is full. finishFrame reads and clears the filter states,
 * normalises the chroma, and compares the newest noveltyReach frames with the ones before them.
 * changeRegularity and tonality only read the histories.
 */
#include "detect/HarmonicChangeHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvix
{

namespace
{
constexpr double pi = 3.14159265358979323846;
// A frame whose chroma power is this far under the loudest recent frame is silence, not a chord.
constexpr float silentFraction = 1.0e-4f;
constexpr float chromaPeakDecay = 0.995f; // per frame: the memory of the loudest frame lasts ~15 s
// A history whose novelty hardly varies (one held chord, silence) says nothing about changes.
constexpr float minNoveltyVariance = 1.0e-4f;
} // namespace

void HarmonicChangeHistory::reset() noexcept
{
    state1.fill(0.0f);
    state2.fill(0.0f);
    frameFill = 0;
    for (auto& frame : chroma)
        frame.fill(0.0f);
    novelty.fill(0.0f);
    write = 0;
    framesFilled = 0;
    noveltyFilled = 0;
    chromaPeak = 1.0e-12f;
}

void HarmonicChangeHistory::prepareFor(double newRate) noexcept
{
    rate = newRate;
    for (int n = 0; n < noteCount; ++n)
    {
        // MIDI note to Hz with A4 = 440: n = 0 is note 60, about 261.6 Hz; 2cos(2πf/rate) is the
        // Goertzel coefficient for that frequency.
        const double hz = 440.0 * std::pow(2.0, (firstNote + n - 69) / 12.0);
        coefficients[static_cast<size_t>(n)] = static_cast<float>(2.0 * std::cos(2.0 * pi * hz / rate));
    }
    // Filter states and stored frames were made with the old coefficients, so the history starts
    // over.
    reset();
}

void HarmonicChangeHistory::push(float sample, double sampleRate) noexcept
{
    if (sampleRate != rate)
        prepareFor(sampleRate);
    // A NaN or infinity would stay in the recurrence states until the frame ends and spoil every
    // note.
    if (!std::isfinite(sample))
        sample = 0.0f;
    for (size_t n = 0; n < static_cast<size_t>(noteCount); ++n)
    {
        const float s = sample + coefficients[n] * state1[n] - state2[n];
        state2[n] = state1[n];
        state1[n] = s;
    }
    if (++frameFill == frameLength)
        finishFrame();
}

void HarmonicChangeHistory::finishFrame() noexcept
{
    frameFill = 0;
    std::array<float, 12> frame{};
    float total = 0.0f;
    for (size_t n = 0; n < static_cast<size_t>(noteCount); ++n)
    {
        // Goertzel power from the last two states: s1² + s2² − c·s1·s2.
        const float power = state1[n] * state1[n] + state2[n] * state2[n] - coefficients[n] * state1[n] * state2[n];
        // Cleared so each frame measures only its own samples.
        state1[n] = state2[n] = 0.0f;
        const float p = std::isfinite(power) ? std::max(power, 0.0f) : 0.0f;
        // With firstNote 60 the class is n % 12, so C4, C5 and C6 all add to class 0.
        frame[(static_cast<size_t>(firstNote) + n) % 12] += p;
        total += p;
    }
    // The peak decays per frame, so after 100 quiet frames it is about 0.61 of its old value
    // (0.995^100).
    chromaPeak = std::max(chromaPeak * chromaPeakDecay, total);
    // Passing this test makes total, and so the norm below, positive, which keeps the division
    // finite.
    if (total > silentFraction * chromaPeak)
    {
        float norm = 0.0f;
        for (float& v : frame)
        {
            v = std::sqrt(v); // magnitudes: one loud note should not stand for the whole chord
            norm += v * v;
        }
        norm = std::sqrt(norm);
        for (float& v : frame)
            v /= norm;
    }
    else
    {
        frame.fill(0.0f);
    }
    chroma[static_cast<size_t>(write)] = frame;
    framesFilled = std::min(framesFilled + 1, historyFrames);

    // The change between the reach frames before the newest reach frames and those frames.
    float value = 0.0f;
    // Novelty needs 2 × noveltyReach = 8 frames; before that it stays 0 and noveltyFilled does not
    // grow.
    if (framesFilled >= 2 * noveltyReach)
    {
        std::array<float, 12> before{}, after{};
        for (int k = 0; k < noveltyReach; ++k)
        {
            // Newer covers write..write−3 and older write−4..write−7; adding historyFrames
            // multiples keeps the operand non-negative before %.
            const auto& newer = chroma[static_cast<size_t>((write - k + historyFrames) % historyFrames)];
            const auto& older = chroma[static_cast<size_t>((write - k - noveltyReach + 2 * historyFrames) % historyFrames)];
            for (size_t c = 0; c < 12; ++c)
            {
                after[c] += newer[c];
                before[c] += older[c];
            }
        }
        float dot = 0.0f, a2 = 0.0f, b2 = 0.0f;
        for (size_t c = 0; c < 12; ++c)
        {
            dot += before[c] * after[c];
            a2 += after[c] * after[c];
            b2 += before[c] * before[c];
        }
        // Cosine distance: 0 when both blocks point the same way, 1 when they share no class; a
        // silent block leaves 0.
        if (a2 > 0.0f && b2 > 0.0f)
            value = 1.0f - dot / std::sqrt(a2 * b2);
        noveltyFilled = std::min(noveltyFilled + 1, historyFrames);
    }
    novelty[static_cast<size_t>(write)] = value;
    write = (write + 1) % historyFrames;
}

float HarmonicChangeHistory::noveltyAt(int framesBack) const noexcept
{
    // write has already moved past the newest frame, so framesBack 0 is the newest.
    return novelty[static_cast<size_t>((write - 1 - framesBack + 2 * historyFrames) % historyFrames)];
}

float HarmonicChangeHistory::changeRegularity(double periodSeconds) const noexcept
{
    const double frames = frameSeconds();
    const int count = noveltyFilled;
    if (!(frames > 0.0) || !(periodSeconds > 0.0))
        return std::numeric_limits<float>::quiet_NaN();
    // Example: 2 s at 12 kHz gives 1024/12000 ≈ 0.0853 s frames, lag ≈ 23.4, whole 23, fraction ≈
    // 0.44, and needs count ≥ 48.
    const double lag = periodSeconds / frames;
    const auto whole = static_cast<int>(std::floor(lag));
    // At least half the novelty history has to overlap itself at that lag.
    if (whole < 1 || whole + 1 > count / 2)
        return std::numeric_limits<float>::quiet_NaN();

    float mean = 0.0f;
    for (int k = 0; k < count; ++k)
        mean += noveltyAt(k);
    mean /= static_cast<float>(count);
    float variance = 0.0f;
    for (int k = 0; k < count; ++k)
        variance += (noveltyAt(k) - mean) * (noveltyAt(k) - mean);
    variance /= static_cast<float>(count);
    // Also keeps the division by variance below away from zero.
    if (variance < minNoveltyVariance)
        return std::numeric_limits<float>::quiet_NaN();

    auto correlation = [this, count, mean](int at)
    {
        float sum = 0.0f;
        for (int k = 0; k + at < count; ++k)
            sum += (noveltyAt(k) - mean) * (noveltyAt(k + at) - mean);
        // Averaged over the count − at pairs that overlap at this lag.
        return sum / static_cast<float>(count - at);
    };
    const auto fraction = static_cast<float>(lag - whole);
    // Linear interpolation between the two whole lags, divided by the variance so lag 0 would give
    // 1.
    return ((1.0f - fraction) * correlation(whole) + fraction * correlation(whole + 1)) / variance;
}

} // namespace tarvix

namespace tarvix
{
float HarmonicChangeHistory::tonality() const noexcept
{
    if (framesFilled == 0)
        return 0.0f;
    float sum = 0.0f;
    for (int k = 0; k < framesFilled; ++k)
    {
        const auto& frame = chroma[static_cast<size_t>((write - 1 - k + 2 * historyFrames) % historyFrames)];
        // A silent frame adds 0; a unit chroma's largest class lies between about 0.29 (all even)
        // and 1 (one class).
        sum += *std::max_element(frame.begin(), frame.end());
    }
    return sum / static_cast<float>(framesFilled);
}
} // namespace tarvix
