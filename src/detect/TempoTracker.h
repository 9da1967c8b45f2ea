#pragma once

#include "detect/HarmonicChangeHistory.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>

namespace tarvix
{

// Estimates the tempo of the input when there is no host to tell it (the standalone app).
// Two estimators feed one smoothed value: an onset-interval path that reacts to single beats
// and an autocorrelation path over a per-block history of onset strength (the rise of the
// compressed energy in a low and a high band), which takes over once enough history exists and
// from then on owns the estimate. The bar, the backbeat and where the chords change decide
// between a beat and its half. Runs on the audio thread once per block and never allocates;
// the estimate is read from any thread.
class TempoTracker
{
public:
    static constexpr int historySize = 1024;
    // Blocks of history the autocorrelation path waits for before it estimates anything.
    static constexpr int minHistoryForAutocorrelation = 160;

    // Clears the envelopes, the onset timing and the history. The estimate itself is kept: a
    // device restart should not throw away the tempo the user has been playing at.
    void reset() noexcept;
    void process(const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate) noexcept;

    double getSmoothedBpm() const noexcept { return smoothedBpm.load(); }
    double getDisplayBpm() const noexcept { return displayBpm.load(); }
    // Whether the latest history held a clear beat. Without one (before the history fills, in
    // silence, under a held tone) the estimate stays where it was and is not a measurement.
    bool hasBeat() const noexcept { return beatHeard.load(); }

    // The slowest tempo the readout shows; slower beats are read as their double.
    static constexpr double slowestBpm = 72.0;
    // Brings a raw beat rate into the tracked range by octaves: halve above 190, double below
    // 72, then limit to 179.
    static double foldBpm(double bpm) noexcept;

    int64_t getSampleCounter() const noexcept { return sampleCounter; }
    int getHistoryCount() const noexcept { return levelHistoryCount; }

private:
    void trackOnsets(const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate) noexcept;
    // What one block adds to the histories: the onset strength the tempo is read from, and the
    // rise of the kick band's and the snare band's amplitude that tell the two kinds of hit apart.
    struct BlockOnsets
    {
        float strength = 0.0f, deepRise = 0.0f, brightRise = 0.0f;
        float level = 0.0f; // the two bands' compressed levels together
    };
    BlockOnsets blockOnsets() noexcept;
    void trackBeatRise(float level, double blockSeconds) noexcept;
    // Whether every second the rises cover (at least two) lifted the level enough for a beat.
    bool risesCarryABeat() const noexcept;
    void estimateFromAutocorrelation(double blockSeconds) noexcept;
    // Weighs a beat period of `lag` blocks by how well its multiples up to the bar repeat too, and
    // by how likely a listener is to tap at that rate.
    float beatScore(int lag, int count, double blockSeconds) const noexcept;
    // The widened autocorrelation's peak near `multiple` beats of `lag` blocks, or NaN beyond
    // the part of the history that gives a fair average.
    float combPeak(int lag, int multiple, int count) const noexcept;
    // How well the history repeats after `span` blocks (the best correlation within `reach` lags
    // of it), or NaN when the history is too short to tell.
    float repetition(double span, int reach, int count) const noexcept;
    // The beat period the metre supports, starting from the candidate `lag`: the bar's choice
    // (metricalBeatFromBar), doubled when the backbeat or the chord changes show it counts eighth
    // notes and the double still lies within `maxLag`. Needs prepareAccentContrast first.
    int metricalBeat(int lag, int count, int maxLag, double blockSeconds) const noexcept;
    // Whether the chords change every eight beats of `lag` blocks and not after four: then `lag`
    // counts eighth notes.
    bool chordsChangeEveryOtherBar(int lag, double blockSeconds) const noexcept;
    // A slower beat whose bar repeats clearly better than the candidate's (the candidate being a
    // subdivision or a syncopated spacing of it) takes its place.
    int metricalBeatFromBar(int lag, int count) const noexcept;
    // Fills the accent contrast of the history: how much brighter each moment's hits are than
    // the history's average hit. Its power stays 0 when one of the bands has no hits.
    void prepareAccentContrast(int count, double blockSeconds) noexcept;
    // How alike the hits two beats of `lag` apart are in brightness, normalised: clearly negative
    // for opposite kinds (a dark kick answered by a bright snare or clap: `lag` is half the real
    // beat), positive for the same kind; NaN when the history cannot tell.
    float accentCorrelationAtDouble(int lag, int count) const noexcept;
    void publish(double bpm) noexcept;

    int64_t sampleCounter = 0;
    float onsetFastEnv = 0.0f;
    float onsetSlowEnv = 0.0f;
    float onsetPeak = 1.0e-8f;
    bool onsetLatched = false;
    int64_t lastOnsetSample = -1;

    // The two bands' power, each smoothed by two one-pole stages, their sums over the current
    // block, and the compressed levels of the previous block.
    float lowState = 0.0f;
    std::array<float, 2> lowPower{}, highPower{};
    double lowEnergy = 0.0, highEnergy = 0.0;
    int energySamples = 0;
    float energyPeak = 1.0e-12f;
    float previousLowLevel = 0.0f, previousHighLevel = 0.0f;
    bool haveLevels = false;
    // The compressed level smoothed over a tenth of a second, and how much it rose in each of
    // the last few seconds (the current second's sum so far apart): a beat lifts it in every
    // second, a held tone's attack in one, and its ripple hardly at all.
    float beatLevel = 0.0f;
    bool haveBeatLevel = false;
    std::array<float, 4> secondRises{};
    int secondsFilled = 0;
    int secondWrite = 0;
    float currentSecondRise = 0.0f;
    double currentSecondElapsed = 0.0;
    // The kick band (below ~90 Hz) and the snare band (above ~1.5 kHz), each through two one-pole
    // stages, their smoothed power, their amplitudes at the previous block's end, and each
    // band's rises summed over the attack of a hit.
    float deepState1 = 0.0f, deepState2 = 0.0f, brightState1 = 0.0f, brightState2 = 0.0f;
    float deepPower = 0.0f, brightPower = 0.0f;
    float previousDeepAmplitude = 0.0f, previousBrightAmplitude = 0.0f;
    float deepAttack = 0.0f, brightAttack = 0.0f;
    // The autocorrelation of the history (its own work buffers) and the blocks since it last ran.
    std::array<float, historySize> normalised{};
    std::array<float, historySize> acf{};
    std::array<float, historySize> acfSmoothed{};
    std::array<float, historySize> accentContrast{};
    float accentContrastPower = 0.0f;
    int accentReach = 1; // lags either side of two beats that the backbeat check averages over
    int blocksSinceEstimate = std::numeric_limits<int>::max() - 1; // the first full history is used at once
    bool autocorrelationLeads = false;
    double acfBpm = 0.0;
    int pendingVotes = 0;
    double pendingBpm = 0.0;

    // Where the chords change, which tells a bar of beats from a bar of eighth notes.
    HarmonicChangeHistory harmony;

    std::array<float, historySize> levelHistory{};
    std::array<float, historySize> deepHistory{};
    std::array<float, historySize> brightHistory{};
    int levelHistoryWrite = 0;
    int levelHistoryCount = 0;
    // Length of the block behind each history entry, and their sum over the valid entries: the
    // autocorrelation converts lags to seconds with the mean block length, so one short block (a
    // file's last, a device that varies its block size) does not rescale every lag.
    std::array<int, historySize> blockLengthHistory{};
    int64_t historySamples = 0;

    std::atomic<double> smoothedBpm{120.0};
    std::atomic<double> displayBpm{120.0};
    std::atomic<bool> beatHeard{false};
};

} // namespace tarvix
