#include "detect/KeyDetector.h"

#include "model/NoteMath.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace tarvix
{

namespace
{
constexpr int singleNoteMaterial = 1;
constexpr int octave3Band = 1;
constexpr int octaves3And4Band = 2;

// The one place where a reader meets the audio thread's writes without synchronisation: the
// newest block may be half old, half new in the copy. Kept in its own function so race checkers
// can be told about exactly this overlap and nothing else.
void copyFromRingTolerantly(const float* ring, std::int64_t capacity, std::int64_t writePos, float* out,
                            std::int64_t n) noexcept
{
    const std::int64_t first = (writePos + capacity - n) % capacity;
    const std::int64_t headLength = std::min(n, capacity - first);
    std::copy(ring + first, ring + first + headLength, out);
    std::copy(ring, ring + (n - headLength), out + headLength);
}

double clampSeconds(double s, double lo, double hi) noexcept
{
    return s >= lo ? std::min(s, hi) : lo; // NaN ends up at the lower limit
}
} // namespace

KeyDetector::KeyDetector() = default;

KeyDetector::~KeyDetector()
{
    delete captureRing.exchange(nullptr);
}

BandLimits KeyDetector::bandLimitsFor(int band) noexcept
{
    switch (band)
    {
    case octave3Band:
        return {130.8128f, 246.9417f, true};
    case octaves3And4Band:
        return {130.8128f, 493.8833f, true};
    default:
        return {27.5f, 3500.0f, false};
    }
}

void KeyDetector::prepareCapture(double seconds)
{
    const double rate = sampleRate.load();
    const auto wanted = static_cast<size_t>(std::max<double>(
        std::round(clampSeconds(seconds, 3.0, 120.0) * std::max(rate, 1.0)), minimumCaptureSamples));

    const std::lock_guard<std::mutex> lock(reallocationMutex);
    const auto* current = captureRing.load();
    if (current != nullptr && current->samples.size() >= wanted)
        return;

    auto* old = captureRing.exchange(new CaptureRing(wanted));
    // A writer or reader that picked up the old ring before the exchange finishes within one
    // block or one copy; only then may the memory go.
    while (ringUsers.load() != 0)
        std::this_thread::yield();
    delete old;
}

void KeyDetector::writeCapture(const float* samples, int numSamples) noexcept
{
    const RingUse use(*this);
    auto* ring = use.get();
    if (ring == nullptr || numSamples <= 0 || samples == nullptr)
        return;
    const int size = static_cast<int>(ring->samples.size());
    float* data = ring->samples.data();
    int pos = ring->writePos.load(std::memory_order_relaxed);
    int done = 0;
    while (done < numSamples)
    {
        const int chunk = std::min(numSamples - done, size - pos);
        std::copy(samples + done, samples + done + chunk, data + pos);
        done += chunk;
        pos += chunk;
        if (pos >= size)
            pos = 0;
    }
    ring->writePos.store(pos);
    ring->writtenCount.fetch_add(numSamples);
}

bool KeyDetector::copyRecentAudio(double seconds, std::vector<float>& out) const
{
    out.clear();
    const RingUse use(*this);
    const auto* ring = use.get();
    if (ring == nullptr || ring->samples.empty())
        return false;
    const double rate = sampleRate.load();
    if (ring->writtenCount.load() < static_cast<std::int64_t>(0.2 * rate))
        return false;

    const auto capacity = static_cast<std::int64_t>(ring->samples.size());
    const double wanted = std::round(rate * (seconds > 0.0 ? seconds : 0.0));
    const std::int64_t n =
        wanted >= static_cast<double>(capacity) ? capacity : static_cast<std::int64_t>(wanted);
    if (n <= 0)
        return false;
    out.resize(static_cast<size_t>(n));
    copyFromRingTolerantly(ring->samples.data(), capacity, ring->writePos.load(), out.data(), n);
    return true;
}

int KeyDetector::getCaptureCapacity() const noexcept
{
    const RingUse use(*this);
    return use.get() != nullptr ? static_cast<int>(use.get()->samples.size()) : 0;
}

std::int64_t KeyDetector::getCapturedCount() const noexcept
{
    const RingUse use(*this);
    return use.get() != nullptr ? use.get()->writtenCount.load() : 0;
}

//==============================================================================
KeyDetectResult KeyDetector::resultFromPitch(const PitchEstimate& pitch) const
{
    KeyDetectResult result;
    const int root = pitchClass(hzToMidi(pitch.f0));
    result.root = root;
    result.hz = noteToHz(48 + root);
    result.valid = true;
    result.cents = centsFromHz(pitch.f0);
    result.centsValid = true;
    result.candidates[0] = {root, 1.0f};
    result.count = 1;

    float largest = 1.0e-12f;
    for (int k = 0; k < pitch.count; ++k)
        largest = std::max(largest, pitch.alternatives[static_cast<size_t>(k)].weight);
    for (int k = 0; k < pitch.count && result.count < 3; ++k)
    {
        const auto& alt = pitch.alternatives[static_cast<size_t>(k)];
        if (alt.pitchClass == root || alt.pitchClass < 0)
            continue;
        bool listed = false;
        for (int c = 0; c < result.count; ++c)
            listed = listed || result.candidates[static_cast<size_t>(c)].pitchClass == alt.pitchClass;
        if (!listed)
            result.candidates[static_cast<size_t>(result.count++)] = {
                alt.pitchClass, std::clamp(alt.weight / largest, 0.08f, 0.95f)};
    }
    return result;
}

KeyDetectResult KeyDetector::analyseRecentAudio(double seconds, bool keyFromBass, int material, int band)
{
    KeyDetectResult invalid;
    const double rate = sampleRate.load();
    if (!copyRecentAudio(seconds, analysisSamples) || analysisSamples.size() < 512 || !(rate >= 1.0))
        return invalid;
    const int n = static_cast<int>(analysisSamples.size());
    pitchEstimator.setSampleRate(rate);

    if (material == singleNoteMaterial)
    {
        const auto pitch = pitchEstimator.estimateSingleNote(analysisSamples.data(), n, band);
        if (!pitch.valid || !(pitch.f0 > 1.0f))
            return invalid;
        return resultFromPitch(pitch);
    }

    // ---- Chroma route ("Auto" and "Mix / loop" material) ------------------------------------
    // TODO(key estimation): the chroma key estimate M comes from KeyEstimator's
    // chromaKeyAnalysis(samples, rate, keyFromBass, material, band), converted to a result with
    // root M.root, hz f(48 + M.root), cents 0 (flagged valid) and M's candidates (or the single
    // candidate (M.root, max(M.confidence, 0.06)) when M has none). Until it lands M is invalid,
    // so only the narrow bands (through the pitch estimator) give an answer here.
    static_cast<void>(keyFromBass);
    KeyDetectResult chroma; // invalid for now
    // ------------------------------------------------------------------------------------------

    if (band == octave3Band || band == octaves3And4Band)
    {
        const auto pitch = pitchEstimator.estimateSingleNote(analysisSamples.data(), n, band);
        if (pitch.valid && pitch.f0 > 1.0f)
        {
            auto result = resultFromPitch(pitch);
            if (chroma.valid)
                for (int k = 0; k < chroma.count && result.count < 3; ++k)
                {
                    const auto& c = chroma.candidates[static_cast<size_t>(k)];
                    bool listed = false;
                    for (int r = 0; r < result.count; ++r)
                        listed =
                            listed || result.candidates[static_cast<size_t>(r)].pitchClass == c.pitchClass;
                    if (!listed)
                        result.candidates[static_cast<size_t>(result.count++)] = {
                            c.pitchClass, std::clamp(c.confidence, 0.08f, 0.85f)};
                }
            return result;
        }
    }
    if (!chroma.valid)
        return invalid;
    return chroma;
}

} // namespace tarvix
