#include "detect/TempoTracker.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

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
constexpr double onsetLimitLow = TempoTracker::slowestBpm;
constexpr double onsetLimitHigh = 178.0;

constexpr double acfFastestBpm = 186.0;
constexpr double acfSlowestBpm = 70.0;
constexpr float minPeriodicity = 0.12f;
constexpr double acfWeight = 0.72;
constexpr double acfLimitLow = TempoTracker::slowestBpm;
constexpr double acfLimitHigh = 180.0;

// A beat lifts the compressed level by whole units in every second even when the level is
// smoothed over a tenth of a second; a held tone's ripple, which the blocks sample unevenly, and
// a vibrato barely move it then. A second that rises less than this holds no beat.
constexpr double beatLevelSeconds = 0.1;
constexpr float minRisePerSecond = 0.5f;

// The onset strength: the low band (kick, bass) splits at 150 Hz from the rest (snare, hats,
// chords). Each band's energy is compressed against its recent peak (30 dB of range), so a
// quiet hat pattern still marks time next to a loud kick, and only rises count.
constexpr double bandSplitHz = 150.0;
constexpr float compression = 1000.0f;
constexpr double energyPeakSeconds = 4.0;
constexpr float highBandWeight = 0.7f;
// Each band's power is smoothed by two one-pole stages (of powerSeconds, below) before the block
// averages it: a bass note's power ripples at twice its frequency, and blocks shorter than a
// few of its cycles would otherwise read that ripple as a stream of small onsets.

// The autocorrelation runs every few blocks, and at most every 40 ms, rather than on each block:
// the tempo of a groove does not change in a few milliseconds, and the comb over bar-length lags
// costs more than a small block should carry every time.
constexpr int estimateEvery = 4;
constexpr double estimateIntervalSeconds = 0.04;
// Multiples of the beat period that must repeat as well (beat, two beats, three, the bar) and
// their weights: a pulse whose fourfold is the bar is a beat; one that only repeats itself (the
// dotted-eighth spacing of syncopated kicks, which reads as 4/3 of the tempo) is not.
constexpr std::array<float, 4> combWeights{1.0f, 0.3f, 0.3f, 1.0f};
// Between a tempo and its double the pulse alone rarely decides; listeners lean towards the
// livelier reading, so the preference is centred at 140 BPM and one octave wide.
constexpr double preferredBpm = 140.0;
constexpr double preferenceOctaves = 1.0;
// A reading an octave or a syncopation away from the current one takes over only after it has
// won this many estimates in a row, so the display does not flicker between metrical levels.
constexpr int votesToSwitch = 6;
constexpr float switchMargin = 1.1f;
constexpr double sameTempoRatio = 0.04;
// A beat repeats as a whole bar every four beats. When the bar of a slower reading (twice the
// period, 4/3 of it: the dotted-eighth kick spacing of syncopated patterns, or 3/2 of it: a
// shuffle's hits two triplets apart) repeats clearly better than four of the candidate's beats,
// the candidate is not the beat. On plain clicks six beats and four repeat equally and noise
// alone can tip them, so 3/2 needs a wider margin; a shuffle's bar stood 0.2 to 0.45 above.
struct SlowerReading
{
    double ratio;
    float margin;
};
constexpr std::array<SlowerReading, 3> slowerReadings{{{2.0, 0.1f}, {4.0 / 3.0, 0.1f}, {1.5, 0.15f}}};
// The backbeat: in a rock, funk or hip-hop groove the kick takes beats 1 and 3 and the snare or
// clap 2 and 4, so hits one beat apart are of opposite kinds and hits two beats apart of the
// same kind. When the hits two beats of a fast reading apart clearly anti-correlate in
// brightness, that fast reading counts eighth notes: the real beat is twice as long.
// Sampled kicks have a bright click and snares a deep body, so no band holds one kind alone;
// what tells them apart is each hit's share of brightness, which a kick band (below 90 Hz) and
// a snare band (above 1.5 kHz) measure. Each band's rises are summed over a hit's attack, as a
// hit's bright rise comes a block or two before its deep one.
constexpr double kickBandHz = 90.0;
constexpr double snareBandHz = 1500.0;
constexpr double attackSeconds = 0.03;
// Every band's power is smoothed over about a period of its slowest content, so a kick's 50 Hz
// does not ripple into rises of its own when blocks are shorter than its period.
constexpr double powerSeconds = 0.01;
// The normalised correlation of brightness two fast beats apart has to stay under this: clearly
// opposite hits, not merely unrelated ones (a true fast backbeat gives +0.4 and more there).
constexpr float backbeatCorrelation = -0.1f;
// The harmony: chords change on bar lines. In a band whose bass and comping fill every eighth
// note the pulse and the backbeat both point at the eighths, but the chords then change every
// eight of them and never four beats after a change. Drum kits have a chroma too, spread
// thin; a chord's strongest pitch class stands well out of its unit chroma.
constexpr float minChordTonality = 0.6f;
constexpr float unlikeAccentCorrelation = 0.3f;
constexpr float minChangeRegularity = 0.2f;
constexpr float changeRegularityMargin = 0.3f;

// The mean of x[k] * x[k + lag] over the part of a history of `count` values that overlaps
// itself after `lag`: its autocorrelation at that lag.
float meanLaggedProduct(const float* x, int count, int lag) noexcept
{
    float sum = 0.0f;
    for (int k = 0; k < count - lag; ++k)
        sum += x[k] * x[k + lag];
    return sum / static_cast<float>(count - lag);
}
} // namespace

double TempoTracker::foldBpm(double bpm) noexcept
{
    if (!(bpm > 0.0) || !std::isfinite(bpm))
        return slowestBpm;
    while (bpm > 190.0)
        bpm *= 0.5;
    // Doubled up to the slowest reading the readout holds: a beat just under it (70 BPM) is
    // shown as its double rather than pinned to the limit, which would be neither.
    while (bpm < slowestBpm)
        bpm *= 2.0;
    return std::min(bpm, 179.0);
}

void TempoTracker::reset() noexcept
{
    sampleCounter = 0;
    onsetFastEnv = 0.0f;
    onsetSlowEnv = 0.0f;
    onsetPeak = 1.0e-8f;
    onsetLatched = false;
    lastOnsetSample = -1;
    lowState = 0.0f;
    lowPower.fill(0.0f);
    highPower.fill(0.0f);
    lowEnergy = highEnergy = 0.0;
    energySamples = 0;
    energyPeak = 1.0e-12f;
    previousLowLevel = previousHighLevel = 0.0f;
    haveLevels = false;
    beatLevel = 0.0f;
    haveBeatLevel = false;
    secondRises.fill(0.0f);
    secondsFilled = secondWrite = 0;
    currentSecondRise = 0.0f;
    currentSecondElapsed = 0.0;
    deepState1 = deepState2 = brightState1 = brightState2 = 0.0f;
    deepPower = brightPower = 0.0f;
    previousDeepAmplitude = previousBrightAmplitude = 0.0f;
    deepAttack = brightAttack = 0.0f;
    blocksSinceEstimate = std::numeric_limits<int>::max() - 1; // the first full history is used at once
    autocorrelationLeads = false;
    acfBpm = 0.0;
    pendingVotes = 0;
    pendingBpm = 0.0;
    beatHeard.store(false);
    harmony.reset();
    levelHistory.fill(0.0f);
    deepHistory.fill(0.0f);
    brightHistory.fill(0.0f);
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
    energyPeak *= static_cast<float>(std::exp(-numSamples / (sampleRate * energyPeakSeconds)));
    const BlockOnsets onsets = blockOnsets();
    trackBeatRise(onsets.level, numSamples / sampleRate);
    const auto attackDecay = static_cast<float>(std::exp(-numSamples / (sampleRate * attackSeconds)));
    deepAttack = deepAttack * attackDecay + onsets.deepRise;
    brightAttack = brightAttack * attackDecay + onsets.brightRise;
    if (!std::isfinite(deepAttack) || !std::isfinite(brightAttack))
        deepAttack = brightAttack = 0.0f;

    const auto slot = static_cast<size_t>(levelHistoryWrite);
    levelHistory[slot] = std::isfinite(onsets.strength) ? onsets.strength : 0.0f;
    deepHistory[slot] = deepAttack;
    brightHistory[slot] = brightAttack;
    historySamples += numSamples - blockLengthHistory[slot]; // the overwritten entry's block leaves
    blockLengthHistory[slot] = numSamples;
    levelHistoryWrite = (levelHistoryWrite + 1) % historySize;
    levelHistoryCount = std::min(levelHistoryCount + 1, historySize);

    sampleCounter += numSamples;
    estimateFromAutocorrelation(static_cast<double>(historySamples) / levelHistoryCount / sampleRate);
}

void TempoTracker::trackOnsets(const juce::AudioBuffer<float>& buffer, int numSamples,
                               double sampleRate) noexcept
{
    const float attack =
        std::clamp(1.0f - std::exp(-attackOmega / static_cast<float>(sampleRate)), 0.0005f, 0.45f);
    const auto onePole = [sampleRate](double hz)
    {
        return static_cast<float>(
            1.0 - std::exp(-2.0 * 3.14159265358979323846 * hz * onsetDecimation / sampleRate));
    };
    const float lowCoeff = onePole(bandSplitHz);
    const float deepCoeff = onePole(kickBandHz);
    const float brightCoeff = onePole(snareBandHz);
    const auto powerCoeff =
        static_cast<float>(1.0 - std::exp(-onsetDecimation / (sampleRate * powerSeconds)));
    const int channels = std::min(buffer.getNumChannels(), 2);
    const int available = std::min(numSamples, buffer.getNumSamples());

    for (int i = 0; i < numSamples; i += onsetDecimation)
    {
        float mono = 0.0f;
        if (channels > 0 && i < available)
        {
            for (int ch = 0; ch < channels; ++ch)
                mono += buffer.getReadPointer(ch)[i];
            mono /= static_cast<float>(channels);
        }
        // The chroma's filters take the mean of the four samples (a little protection from
        // aliasing for one add each).
        float mean = mono;
        if (channels > 0 && i + onsetDecimation <= available)
        {
            mean = 0.0f;
            for (int ch = 0; ch < channels; ++ch)
                for (int k = 0; k < onsetDecimation; ++k)
                    mean += buffer.getReadPointer(ch)[i + k];
            mean /= static_cast<float>(onsetDecimation * channels);
        }
        harmony.push(mean, sampleRate / onsetDecimation);
        const float x = std::abs(mono);
        lowState += (mono - lowState) * lowCoeff;
        const float high = mono - lowState;
        lowPower[0] += (lowState * lowState - lowPower[0]) * powerCoeff;
        lowPower[1] += (lowPower[0] - lowPower[1]) * powerCoeff;
        highPower[0] += (high * high - highPower[0]) * powerCoeff;
        highPower[1] += (highPower[0] - highPower[1]) * powerCoeff;
        lowEnergy += lowPower[1];
        highEnergy += highPower[1];
        deepState1 += (mono - deepState1) * deepCoeff;
        deepState2 += (deepState1 - deepState2) * deepCoeff;
        brightState1 += (mono - brightState1) * brightCoeff;
        const float brightOnce = mono - brightState1;
        brightState2 += (brightOnce - brightState2) * brightCoeff;
        const float bright = brightOnce - brightState2;
        deepPower += (deepState2 * deepState2 - deepPower) * powerCoeff;
        brightPower += (bright * bright - brightPower) * powerCoeff;
        ++energySamples;

        onsetFastEnv += (x - onsetFastEnv) * attack;
        onsetSlowEnv = onsetFastEnv * slowEnvCoeff + onsetSlowEnv * (1.0f - slowEnvCoeff);
        onsetPeak = std::max(onsetPeak * peakDecay, onsetSlowEnv * onsetSlowEnv * peakScale);
        const float threshold =
            std::max(std::sqrt(std::max(onsetPeak, 1.0e-12f)) * thresholdFactor, thresholdFloor);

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

            if (dt <= maxOnsetInterval && !autocorrelationLeads)
            {
                const double bpm = foldBpm(60.0 / dt);
                if (bpm >= onsetBpmLow && bpm <= onsetBpmHigh)
                {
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

void TempoTracker::trackBeatRise(float level, double blockSeconds) noexcept
{
    if (!std::isfinite(level))
        return;
    const float previous = beatLevel;
    beatLevel += (level - beatLevel) * static_cast<float>(1.0 - std::exp(-blockSeconds / beatLevelSeconds));
    if (haveBeatLevel) // the start of the material is no rise
        currentSecondRise += std::max(beatLevel - previous, 0.0f);
    haveBeatLevel = true;
    currentSecondElapsed += blockSeconds;
    if (currentSecondElapsed < 1.0)
        return;
    secondRises[static_cast<size_t>(secondWrite)] = currentSecondRise;
    secondWrite = (secondWrite + 1) % static_cast<int>(secondRises.size());
    secondsFilled = std::min(secondsFilled + 1, static_cast<int>(secondRises.size()));
    currentSecondRise = 0.0f;
    currentSecondElapsed -= 1.0;
}

bool TempoTracker::risesCarryABeat() const noexcept
{
    if (secondsFilled < 2)
        return false;
    for (int k = 0; k < secondsFilled; ++k)
        if (secondRises[static_cast<size_t>(k)] < minRisePerSecond)
            return false;
    return true;
}

TempoTracker::BlockOnsets TempoTracker::blockOnsets() noexcept
{
    if (energySamples == 0)
        return {};
    const auto low = static_cast<float>(lowEnergy / energySamples);
    const auto high = static_cast<float>(highEnergy / energySamples);
    const float deep = std::sqrt(deepPower);
    const float bright = std::sqrt(brightPower);
    lowEnergy = highEnergy = 0.0;
    energySamples = 0;
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(deep) || !std::isfinite(bright))
    {
        // A non-finite input sample must not silence the filters for good.
        lowState = deepState1 = deepState2 = brightState1 = brightState2 = deepPower = brightPower = 0.0f;
        lowPower.fill(0.0f);
        highPower.fill(0.0f);
        previousDeepAmplitude = previousBrightAmplitude = 0.0f;
        return {};
    }
    BlockOnsets onsets;
    onsets.deepRise = std::max(deep - previousDeepAmplitude, 0.0f);
    onsets.brightRise = std::max(bright - previousBrightAmplitude, 0.0f);
    previousDeepAmplitude = deep;
    previousBrightAmplitude = bright;
    energyPeak = std::max({energyPeak, low, high});
    const float lowLevel = std::log1p(compression * low / energyPeak);
    const float highLevel = std::log1p(compression * high / energyPeak);
    if (haveLevels)
        onsets.strength = std::max(lowLevel - previousLowLevel, 0.0f) +
                          highBandWeight * std::max(highLevel - previousHighLevel, 0.0f);
    onsets.level = lowLevel + highBandWeight * highLevel;
    previousLowLevel = lowLevel;
    previousHighLevel = highLevel;
    haveLevels = true;
    return onsets;
}

float TempoTracker::combPeak(int lag, int multiple, int count) const noexcept
{
    // The largest lag whose sum still averages over a fair part of the history.
    const int longest = count - count / 4;
    const int centre = multiple * lag;
    const int reach = multiple / 2;
    if (centre + reach > longest)
        return std::numeric_limits<float>::quiet_NaN();
    float peak = acfSmoothed[static_cast<size_t>(centre)];
    for (int j = centre - reach; j <= centre + reach; ++j)
        peak = std::max(peak, acfSmoothed[static_cast<size_t>(j)]);
    return peak;
}

float TempoTracker::beatScore(int lag, int count, double blockSeconds) const noexcept
{
    float score = 0.0f, weights = 0.0f;
    for (int k = 1; k <= static_cast<int>(combWeights.size()); ++k)
    {
        const float peak = combPeak(lag, k, count);
        if (!std::isfinite(peak))
            break;
        score += combWeights[static_cast<size_t>(k - 1)] * peak;
        weights += combWeights[static_cast<size_t>(k - 1)];
    }
    if (weights <= 0.0f)
        return -1.0e30f;
    const double octaves = std::log2(60.0 / (lag * blockSeconds) / preferredBpm) / preferenceOctaves;
    return static_cast<float>(score / weights * std::exp(-0.5 * octaves * octaves));
}

float TempoTracker::repetition(double span, int reach, int count) const noexcept
{
    // Only spans that leave at least half the history overlapping: beyond, the correlation
    // averages over too few beats to tell one bar from another.
    const int centre = static_cast<int>(std::lround(span));
    if (centre - reach < 2 || centre + reach + 1 > count / 2)
        return std::numeric_limits<float>::quiet_NaN();
    // Widened by the same three taps as the beat score's correlation, so a span that falls
    // between two whole blocks counts as much as one that does not.
    auto correlation = [this, count](int lag) { return meanLaggedProduct(normalised.data(), count, lag); };
    float previous = correlation(centre - reach - 1);
    float current = correlation(centre - reach);
    float best = -1.0e30f;
    for (int lag = centre - reach; lag <= centre + reach; ++lag)
    {
        const float next = correlation(lag + 1);
        best = std::max(best, 0.25f * previous + 0.5f * current + 0.25f * next);
        previous = current;
        current = next;
    }
    return best;
}

void TempoTracker::prepareAccentContrast(int count, double blockSeconds) noexcept
{
    // Two beats are read averaged over half an attack either side (see accentCorrelationAtDouble).
    accentReach = std::max(1, static_cast<int>(std::lround(0.5 * attackSeconds / blockSeconds)));
    // The brightness of the history's average hit, in the bands' own units, so what remains is
    // positive for hits brighter than that (snare, clap, hats) and negative for darker ones (kick).
    const int start = (levelHistoryWrite - count + historySize) % historySize;
    double deepSum = 0.0, brightSum = 0.0;
    for (int k = 0; k < count; ++k)
    {
        const auto slot = static_cast<size_t>((start + k) % historySize);
        deepSum += deepHistory[slot];
        brightSum += brightHistory[slot];
    }
    accentContrastPower = 0.0f;
    if (!(deepSum > 0.0) || !(brightSum > 0.0))
        return; // a band without hits (clicks, a bass line alone) has no backbeat to show
    const double brightShare = brightSum / (deepSum + brightSum);
    double mean = 0.0;
    for (int k = 0; k < count; ++k)
    {
        const auto slot = static_cast<size_t>((start + k) % historySize);
        const double value = (1.0 - brightShare) * brightHistory[slot] - brightShare * deepHistory[slot];
        accentContrast[static_cast<size_t>(k)] = static_cast<float>(value);
        mean += value;
    }
    mean /= count;
    double power = 0.0;
    for (int k = 0; k < count; ++k)
    {
        auto& value = accentContrast[static_cast<size_t>(k)];
        value = static_cast<float>(value - mean);
        power += static_cast<double>(value) * value;
    }
    accentContrastPower = static_cast<float>(power / count);
}

float TempoTracker::accentCorrelationAtDouble(int lag, int count) const noexcept
{
    // Two beats are twice a rounded lag: read where the history's own periodicity peaks next to
    // it, averaged over the spread of a hit's attack (a kick's rise builds up later than a
    // snare's, so the kick-to-snare and snare-to-kick spacings differ by a block or two).
    if (!(accentContrastPower > 0.0f) || 2 * lag + 1 + accentReach > count / 2)
        return std::numeric_limits<float>::quiet_NaN();
    int twoBeats = 2 * lag;
    for (int at = 2 * lag - 1; at <= 2 * lag + 1; ++at)
        if (acfSmoothed[static_cast<size_t>(at)] > acfSmoothed[static_cast<size_t>(twoBeats)])
            twoBeats = at;
    float sum = 0.0f;
    for (int at = twoBeats - accentReach; at <= twoBeats + accentReach; ++at)
        sum += meanLaggedProduct(accentContrast.data(), count, at);
    return sum / static_cast<float>(2 * accentReach + 1) / accentContrastPower;
}

int TempoTracker::metricalBeat(int lag, int count, int maxLag, double blockSeconds) const noexcept
{
    int beat = metricalBeatFromBar(lag, count);
    // Hits of opposite kinds two fast beats apart are a backbeat: the fast reading counts
    // eighths. Where the bass and comping blur the kick against the snare, hits that are at least
    // not alike count when the chords change every eight fast beats (hits alike two beats apart,
    // kick and kick, are real beats under chords that change every other bar).
    const float accents = accentCorrelationAtDouble(beat, count);
    const bool eighths = accents < backbeatCorrelation || (beat == lag && accents < unlikeAccentCorrelation &&
                                                           chordsChangeEveryOtherBar(lag, blockSeconds));
    if (2 * beat <= maxLag && eighths)
        beat *= 2;
    return beat;
}

bool TempoTracker::chordsChangeEveryOtherBar(int lag, double blockSeconds) const noexcept
{
    if (harmony.tonality() < minChordTonality)
        return false;
    const float atBar = harmony.changeRegularity(4.0 * lag * blockSeconds);
    const float atTwoBars = harmony.changeRegularity(8.0 * lag * blockSeconds);
    return std::isfinite(atBar) && std::isfinite(atTwoBars) && atBar < 0.0f &&
           atTwoBars > minChangeRegularity && atTwoBars > atBar + changeRegularityMargin;
}

int TempoTracker::metricalBeatFromBar(int lag, int count) const noexcept
{
    const float ownBar = repetition(4.0 * lag, 2, count);
    if (!std::isfinite(ownBar))
        return lag;
    int beat = lag;
    float strongest = -1.0e30f;
    for (const auto& reading : slowerReadings)
    {
        const double bar = 4.0 * reading.ratio * lag;
        const float repeat = repetition(bar, static_cast<int>(std::ceil(2.0 * reading.ratio)), count);
        if (std::isfinite(repeat) && repeat > ownBar + reading.margin && repeat > strongest)
        {
            strongest = repeat;
            beat = static_cast<int>(std::lround(reading.ratio * lag));
        }
    }
    return beat;
}

void TempoTracker::estimateFromAutocorrelation(double blockSeconds) noexcept
{
    const int count = levelHistoryCount;
    if (count < minHistoryForAutocorrelation || blockSeconds <= 0.0)
        return;
    const int interval =
        std::max(estimateEvery, static_cast<int>(std::ceil(estimateIntervalSeconds / blockSeconds)));
    if (++blocksSinceEstimate < interval)
        return;
    blocksSinceEstimate = 0;

    int minLag = static_cast<int>(std::ceil(60.0 / (blockSeconds * acfFastestBpm)));
    minLag = minLag < 2 ? 2 : std::min(minLag, count - 3);
    const int maxLag =
        std::min(static_cast<int>(std::floor(60.0 / (blockSeconds * acfSlowestBpm))), count - 2);
    if (maxLag < minLag + 2)
        return;

    auto& h = normalised;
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
    variance /= std::max(count - 1, 1);
    const double sigma = std::sqrt(std::max(variance, 1.0e-18));
    // A flat history (silence, a steady tone) has no beat. The floor above makes sigma exactly
    // 1e-9 for a history of zeros, so the comparison has to include it. A held tone is not quite
    // flat: the blocks cut its cycles unevenly and vibrato moves its level a little, and once
    // normalised that ripple can look as periodic as a beat; too little smoothed rise means no
    // beat at all.
    if (sigma <= 1.0e-9 || !risesCarryABeat())
    {
        beatHeard.store(false);
        return;
    }
    for (int k = 0; k < count; ++k)
        h[static_cast<size_t>(k)] = static_cast<float>((h[static_cast<size_t>(k)] - mean) / sigma);

    const int longest = std::min(count - count / 4, static_cast<int>(combWeights.size()) * maxLag + 2);
    for (int lag = 0; lag <= std::max(longest, maxLag + 1); ++lag)
        acf[static_cast<size_t>(lag)] = meanLaggedProduct(h.data(), count, lag);

    // The history holds one value per block, so a beat period that falls between two lags splits
    // its peak across them; the score reads a slightly widened correlation, or a tempo whose
    // period happens to be a whole number of blocks would win over its double for that alone.
    acfSmoothed[0] = acf[0];
    const int lastLag = std::max(longest, maxLag + 1);
    for (int lag = 1; lag < lastLag; ++lag)
        acfSmoothed[static_cast<size_t>(lag)] = 0.25f * acf[static_cast<size_t>(lag - 1)] +
                                                0.5f * acf[static_cast<size_t>(lag)] +
                                                0.25f * acf[static_cast<size_t>(lag + 1)];
    acfSmoothed[static_cast<size_t>(lastLag)] = acf[static_cast<size_t>(lastLag)];

    int best = -1;
    float bestScore = -1.0e30f;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const float score = beatScore(lag, count, blockSeconds);
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    if (best < 0)
        return;

    // A beat whose period falls between two blocks, or whose own pulse is weak next to its
    // multiples (a shuffle's straight half-beat), shows its periodicity in the comb's strongest
    // peak rather than at the single lag.
    float periodicity = -1.0e30f;
    for (int k = 1; k <= static_cast<int>(combWeights.size()); ++k)
        if (const float peak = combPeak(best, k, count); std::isfinite(peak))
            periodicity = std::max(periodicity, peak);
    const float r0 = acf[0];
    if (r0 > 1.0e-9f && periodicity / r0 < minPeriodicity)
    {
        beatHeard.store(false); // no clear periodicity
        return;
    }
    beatHeard.store(true);

    // The bar and the backbeat decide between the candidate and the slower beats it may be part
    // of. A slower beat's lag is a multiple of a rounded one, so it is re-centred on the best
    // score next to it. A beat slower than the tracked range is read as its double, the octave
    // the range holds.
    prepareAccentContrast(count, blockSeconds);
    const int candidate = best;
    best = metricalBeat(best, count, maxLag, blockSeconds);
    if (best != candidate && best <= maxLag)
    {
        const int multiple = best;
        float score = beatScore(best, count, blockSeconds);
        for (int near = std::max(multiple - 1, minLag); near <= std::min(multiple + 1, maxLag); ++near)
            if (const float nearScore = beatScore(near, count, blockSeconds); nearScore > score)
            {
                score = nearScore;
                best = near;
            }
    }
    while (best > maxLag)
        best = (best + 1) / 2;
    bestScore = beatScore(best, count, blockSeconds);

    // The period is read where it is measured most finely: the peak at the longest multiple of
    // the beat the history covers, refined between its neighbouring lags.
    double lag = best;
    for (int k = static_cast<int>(combWeights.size()); k >= 1; --k)
    {
        const int centre = k * best;
        const int reach = std::max(k / 2, 1);
        if (centre + reach + 1 > longest)
            continue;
        int peak = centre;
        for (int j = centre - reach; j <= centre + reach; ++j)
            if (acf[static_cast<size_t>(j)] > acf[static_cast<size_t>(peak)])
                peak = j;
        const double g = acf[static_cast<size_t>(peak - 1)];
        const double m = acf[static_cast<size_t>(peak)];
        const double hh = acf[static_cast<size_t>(peak + 1)];
        const double d = g - 2.0 * m + hh;
        const double offset = std::abs(d) > 1.0e-7 ? std::clamp(0.5 * (g - hh) / d, -0.5, 0.5) : 0.0;
        lag = (peak + offset) / k;
        break;
    }
    if (lag * blockSeconds <= 0.0)
        return;

    const double bpm = foldBpm(60.0 / (lag * blockSeconds));
    if (autocorrelationLeads && std::abs(bpm - acfBpm) > sameTempoRatio * acfBpm)
    {
        // Another metrical level: it has to win clearly, and keep winning, before the readout
        // follows it.
        const int currentLag = static_cast<int>(std::lround(60.0 / (acfBpm * blockSeconds)));
        if (currentLag >= minLag && currentLag <= maxLag &&
            bestScore < switchMargin * beatScore(currentLag, count, blockSeconds) &&
            metricalBeat(currentLag, count, maxLag, blockSeconds) == currentLag)
        {
            pendingVotes = 0;
            return;
        }
        if (pendingVotes > 0 && std::abs(bpm - pendingBpm) <= sameTempoRatio * pendingBpm)
            ++pendingVotes;
        else
            pendingVotes = 1;
        pendingBpm = bpm;
        if (pendingVotes < votesToSwitch)
            return;
    }
    pendingVotes = 0;
    autocorrelationLeads = true;
    acfBpm = bpm;
    const double next = smoothedBpm.load() * (1.0 - acfWeight) + bpm * acfWeight;
    publish(std::clamp(next, acfLimitLow, acfLimitHigh));
}

} // namespace tarvix
