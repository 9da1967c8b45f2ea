#include "engine/TempoTracker.h"

namespace tarvix
{

// Placeholder until the tracker lands: the estimate stays at its initial 120 BPM.
void TempoTracker::reset() noexcept {}

void TempoTracker::process(const juce::AudioBuffer<float>&, int, double) noexcept {}

} // namespace tarvix
