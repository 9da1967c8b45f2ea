#include "detect/KeyDetector.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{

void KeyDetector::prepareCapture(double seconds)
{
    const auto size = static_cast<size_t>(std::max(1.0, std::ceil(seconds * sampleRate)));
    captureRing.assign(size, 0.0f);
    captureWritePos.store(0);
    captureWrittenCount.store(0);
}

void KeyDetector::writeCapture(const float* samples, int numSamples) noexcept
{
    if (captureRing.empty() || numSamples <= 0)
        return;
    const int size = static_cast<int>(captureRing.size());
    int pos = captureWritePos.load(std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        captureRing[static_cast<size_t>(pos)] = samples[i];
        if (++pos >= size)
            pos = 0;
    }
    captureWritePos.store(pos);
    captureWrittenCount.fetch_add(numSamples);
}

bool KeyDetector::copyRecentAudio(double seconds, std::vector<float>& out) const
{
    out.clear();
    if (captureRing.empty())
        return false;
    const auto size = static_cast<std::int64_t>(captureRing.size());
    const std::int64_t available = std::min(captureWrittenCount.load(), size);
    const auto wanted = std::min<std::int64_t>(available, static_cast<std::int64_t>(seconds * sampleRate));
    if (wanted <= 0)
        return false;
    const std::int64_t end = captureWritePos.load();
    out.resize(static_cast<size_t>(wanted));
    for (std::int64_t i = 0; i < wanted; ++i)
        out[static_cast<size_t>(i)] = captureRing[static_cast<size_t>((end - wanted + i + size) % size)];
    return true;
}

KeyDetectResult KeyDetector::analyseRecentAudio(double, bool, int, int)
{
    return {};
}

} // namespace tarvix
