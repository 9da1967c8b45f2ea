#pragma once

#include "dsp/AnalyticFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

namespace tarvix
{

// Single-sideband frequency shifter: every partial moves by the same number of Hz.
// A fourth-order high-pass (two Butterworth sections) removes what a downward shift would push
// through 0 Hz, a 12-pole complex filter makes the analytic signal, and a complex oscillator at
// the shift frequency moves it; the real part is the output.
class FrequencyShifter
{
public:
    FrequencyShifter();
    ~FrequencyShifter();

    // Not for the audio thread: builds the analytic filter for the current channel count.
    void prepare(double sampleRate);
    // As above, for a known channel count, so that the first block does not have to rebuild the
    // filter on the audio thread (a mono bus would otherwise allocate there).
    void prepare(double sampleRate, int numChannels);
    // In place. Builds a new filter only when the channel count changes.
    void process(juce::AudioBuffer<float>& buffer) noexcept;
    // Clears the filter states and jumps to the target shift (no glide after an engine switch).
    void reset() noexcept;
    void setCutoff(double hz) noexcept;

    void setTargetShiftHz(float hz) noexcept { targetShiftHz = hz; }
    float getTargetShiftHz() const noexcept { return targetShiftHz; }
    double getCurrentShiftHz() const noexcept { return currentShiftHz; }
    double getCurrentCutoffHz() const noexcept { return currentCutoffHz; }
    int getLatencySamples() const noexcept { return latencySamples; }
    int getNumChannels() const noexcept { return numChannels; }
    // How many analytic filters were built so far (prepare and channel-count changes).
    int getFilterBuildCount() const noexcept { return filterBuildCount; }

    // Samples handled per pass: the oscillator and the smoothed controls are computed for this
    // many samples at once, then each channel runs through its filters.
    static constexpr int chunkSize = 64;

private:
    using HighPassCoefficients = AnalyticFilter::PreFilterCoefficients;

    void buildFilter();
    bool runControls(int numSamples, double* phases, HighPassCoefficients* perSample,
                     double& steadyIncrement) noexcept;

    std::unique_ptr<AnalyticFilter> filter;
    std::vector<float> highPassStates; // 4 per channel: two TDF-II states for each of two sections
    int numChannels = 2;
    int latencySamples = 35;
    int filterBuildCount = 0;
    double sampleRate = 44100.0;
    double phase = 0.0;
    double shiftSmoothing = 0.01;
    double cutoffSmoothing = 0.005;
    double currentShiftHz = 0.0;
    double currentCutoffHz = 5.0;
    double appliedCutoffHz = -1.0;
    float targetShiftHz = 0.0f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

} // namespace tarvix
