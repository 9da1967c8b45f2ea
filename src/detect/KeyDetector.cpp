#include "detect/KeyDetector.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace tarvix
{

namespace
{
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

KeyDetector::KeyDetector()
{
    analyser.setStopRequest(&analysisStop);
}

KeyDetector::~KeyDetector()
{
    delete captureRing.exchange(nullptr);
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
KeyDetectResult KeyDetector::analyseRecentAudio(double seconds, bool keyFromBass, DetectMaterial material,
                                                DetectBand band)
{
    if (!copyRecentAudio(seconds, analysisSamples))
        return {};
    return analyser.analyse(analysisSamples.data(), static_cast<int>(analysisSamples.size()), sampleRate.load(),
                            keyFromBass, material, band);
}

} // namespace tarvix
