#include "detect/KeyEstimator.h"

#include "dsp/RealFft.h"
#include "model/NoteMath.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarvix
{

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int maxHeldPeaks = 60;
constexpr float frameFloorRatio = 1.0e-3f; // -60 dB
constexpr float rangeFloorRatio = 1.0e-2f; // -40 dB

int wrap12(int x) noexcept
{
    return ((x % 12) + 12) % 12;
}

float clampf(float x, float lo, float hi) noexcept
{
    return std::min(std::max(x, lo), hi);
}

// The first index holding the largest value.
template <typename Array>
int firstMaxIndex(const Array& values) noexcept
{
    int best = 0;
    for (int i = 1; i < static_cast<int>(values.size()); ++i)
        if (values[static_cast<size_t>(i)] > values[static_cast<size_t>(best)])
            best = i;
    return best;
}
} // namespace

const KeyEstimator::ScaleMask KeyEstimator::majorMask{1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
const KeyEstimator::ScaleMask KeyEstimator::naturalMinorMask{1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0};
const KeyEstimator::ScaleMask KeyEstimator::harmonicMinorMask{1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1};
const KeyEstimator::ScaleMask KeyEstimator::dorianMask{1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0};

KeyEstimator::KeyEstimator()
    : fft(std::make_unique<RealFft>(fftSize)), magnitudes(static_cast<size_t>(numBins), 0.0f),
      whitened(static_cast<size_t>(numBins), 0.0f)
{
}

KeyEstimator::~KeyEstimator() = default;

BandLimits KeyEstimator::bandLimits(int band) noexcept
{
    switch (band)
    {
    case Octave3:
        return {130.8128f, 246.9417f, true};
    case Octaves3And4:
        return {130.8128f, 493.8833f, true};
    default:
        return {27.5f, 3500.0f, false};
    }
}

// ---------------------------------------------------------------------------------------------
// Dispatch

KeyDetectResult KeyEstimator::resultFromPitch(const PitchEstimate& pitch)
{
    KeyDetectResult result;
    if (!pitch.valid || !(pitch.f0 > 1.0f))
        return result;

    const int r = pitchClass(hzToMidi(pitch.f0));
    result.root = r;
    result.hz = noteToHz(48 + r);
    result.valid = true;
    result.cents = centsFromHz(pitch.f0);
    result.centsValid = true;
    result.candidates[0] = {r, 1.0f};
    result.count = 1;

    const int numAlternatives = std::clamp(pitch.count, 0, 3);
    float largest = 1e-12f;
    for (int i = 0; i < numAlternatives; ++i)
        largest = std::max(largest, pitch.alternatives[static_cast<size_t>(i)].weight);

    for (int i = 0; i < numAlternatives && result.count < 3; ++i)
    {
        const auto& alt = pitch.alternatives[static_cast<size_t>(i)];
        if (alt.pitchClass < 0 || alt.pitchClass == r)
            continue;
        bool listed = false;
        for (int k = 0; k < result.count; ++k)
            listed = listed || result.candidates[static_cast<size_t>(k)].pitchClass == alt.pitchClass;
        if (!listed)
            result.candidates[static_cast<size_t>(result.count++)] = {
                alt.pitchClass, clampf(alt.weight / largest, 0.08f, 0.95f)};
    }
    return result;
}

KeyDetectResult KeyEstimator::combineResults(const KeyEstimate& chromaKey, const PitchEstimate& pitch,
                                             int band)
{
    if (band == Octave3 || band == Octaves3And4)
    {
        KeyDetectResult result = resultFromPitch(pitch);
        if (result.valid)
        {
            // The narrow bands are about the note in that range, so the pitch estimator owns the
            // root and cents; the chroma keys only fill the remaining places, below the root.
            if (chromaKey.valid)
            {
                for (int i = 0; i < std::clamp(chromaKey.count, 0, 3) && result.count < 3; ++i)
                {
                    const auto& c = chromaKey.candidates[static_cast<size_t>(i)];
                    bool listed = false;
                    for (int k = 0; k < result.count; ++k)
                        listed =
                            listed || result.candidates[static_cast<size_t>(k)].pitchClass == c.pitchClass;
                    if (!listed)
                        result.candidates[static_cast<size_t>(result.count++)] = {
                            c.pitchClass, clampf(c.confidence, 0.08f, 0.85f)};
                }
            }
            return result;
        }
    }

    return resultFromChromaKey(chromaKey);
}

KeyDetectResult KeyEstimator::resultFromChromaKey(const KeyEstimate& chromaKey)
{
    KeyDetectResult result;
    if (!chromaKey.valid)
        return result;
    result.root = chromaKey.root;
    result.hz = noteToHz(chromaKey.root + 48);
    result.valid = true;
    // A key read from chroma has no tuning of its own: the alignment only picked the nearest
    // third of a semitone. Report "in tune" rather than a made-up deviation.
    result.cents = 0.0f;
    result.centsValid = true;
    result.count = std::clamp(chromaKey.count, 0, 3);
    for (int i = 0; i < result.count; ++i)
        result.candidates[static_cast<size_t>(i)] = {chromaKey.candidates[static_cast<size_t>(i)].pitchClass,
                                                     chromaKey.candidates[static_cast<size_t>(i)].confidence};
    if (result.count == 0)
    {
        result.candidates[0] = {chromaKey.root, std::max(chromaKey.confidence, 0.06f)};
        result.count = 1;
    }
    return result;
}

KeyDetectResult KeyEstimator::analyseMixOrLoop(const float* samples, int numSamples, double rate,
                                               bool keyFromBass, int materialMode, int bandMode,
                                               PitchEstimator& pitch)
{
    if (samples == nullptr || numSamples < 512 || !(rate >= 1.0))
        return {};

    const KeyEstimate chromaKey =
        chromaKeyAnalysis(samples, numSamples, rate, keyFromBass, materialMode, bandMode, pitch);

    PitchEstimate note;
    if (bandMode == Octave3 || bandMode == Octaves3And4)
        note = pitch.estimateSingleNote(samples, numSamples, bandMode);
    return combineResults(chromaKey, note, bandMode);
}

// ---------------------------------------------------------------------------------------------
// Chroma

void KeyEstimator::setAnalysisContext(double rate, int materialMode, int bandMode) noexcept
{
    sampleRate = rate;
    material = materialMode;
    band = bandLimits(bandMode);
}

bool KeyEstimator::frameChroma(const float* frame, int numSamples, Chroma36& chroma)
{
    chroma.fill(0.0f);
    if (frame == nullptr || numSamples <= 0 || !(sampleRate >= 1.0))
        return false;

    double squares = 0.0;
    for (int i = 0; i < numSamples; ++i)
        squares += static_cast<double>(frame[i]) * frame[i];
    // Quiet frames say nothing about the key; frames holding infinities or NaNs (a misbehaving
    // plug-in upstream) would poison the whole average.
    const double rms = std::sqrt(squares / numSamples);
    if (!(rms >= 0.002) || !std::isfinite(rms))
        return false;

    const int n = std::min(numSamples, fftSize);
    const float* last = frame + (numSamples - n);
    if (static_cast<int>(window.size()) != n)
    {
        window.resize(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            window[static_cast<size_t>(k)] =
                n > 1 ? static_cast<float>(0.5 * (1.0 - std::cos(2.0 * pi * k / (n - 1)))) : 1.0f;
    }

    float* time = fft->timeData();
    for (int k = 0; k < n; ++k)
        time[k] = last[k] * window[static_cast<size_t>(k)];
    std::fill(time + n, time + fftSize, 0.0f);
    fft->forward();
    const auto* spectrum = fft->freqData();
    for (int k = 0; k < numBins; ++k)
        magnitudes[static_cast<size_t>(k)] = std::abs(spectrum[k]);

    return spectrumChroma(magnitudes.data(), sampleRate / fftSize, chroma);
}

bool KeyEstimator::spectrumChroma(const float* mags, double binWidth, Chroma36& chroma)
{
    chroma.fill(0.0f);
    if (mags == nullptr || !(binWidth > 0.0))
        return false;

    double lower = 27.5, upper = 3500.0;
    if (band.limited)
    {
        lower = band.lowerHz;
        upper = band.upperHz;
    }
    else if (material != SingleNote)
    {
        // Below 200 Hz a mix is mostly bass and kick, whose low partials would swamp the chroma;
        // the bass gets its own estimator.
        lower = 200.0;
    }
    const int first = std::max(static_cast<int>(std::ceil(lower / binWidth)), 1);
    const int last = std::min(static_cast<int>(std::floor(upper / binWidth)), 2047);
    if (first > last)
        return false;

    // Whitening flattens the spectral envelope so that a loud low note does not outweigh the
    // harmony above it. It reads the unmodified magnitudes; dividing in place would let each
    // bin see its already-whitened neighbours.
    const float* peaksFrom = mags;
    if (material != SingleNote)
    {
        for (int k = first; k <= last; ++k)
        {
            float localMax = 0.0f;
            for (int j = std::max(k - 5, 1); j <= std::min(k + 5, numBins - 1); ++j)
                localMax = std::max(localMax, mags[j]);
            whitened[static_cast<size_t>(k)] = mags[k] / (localMax + 1e-12f);
        }
        peaksFrom = whitened.data();
    }

    // Whitening lifts every local maximum to about 1, including float rounding noise, window
    // leakage of DC and the noise floor; those would then outvote the music (a pure tone or a
    // constant signal would yield a chroma of noise, and hiss, whose maxima fall on a fixed
    // grid of bins, would pull every clip towards the same few keys). So a peak must also stand
    // within 40 dB of the strongest bin of the analysed range and within 60 dB of the strongest
    // bin of the frame, measured before whitening.
    float strongest = 0.0f, strongestInRange = 0.0f;
    for (int k = 0; k < numBins; ++k)
        strongest = std::max(strongest, mags[k]);
    for (int k = first; k <= last; ++k)
        strongestInRange = std::max(strongestInRange, mags[k]);
    const float floor = std::max(strongest * frameFloorRatio, strongestInRange * rangeFloorRatio);

    std::array<float, maxHeldPeaks> peakHz{}, peakMag{};
    int held = 0;
    for (int k = first + 1; k <= last - 1; ++k)
    {
        const float m = peaksFrom[k];
        if (!(m >= 1e-5f) || !(m > peaksFrom[k - 1]) || m < peaksFrom[k + 1] || !(mags[k] >= floor))
            continue;
        const float hz = static_cast<float>(k * binWidth);
        if (held < maxHeldPeaks)
        {
            peakHz[static_cast<size_t>(held)] = hz;
            peakMag[static_cast<size_t>(held)] = m;
            ++held;
            continue;
        }
        int weakest = 0;
        for (int i = 1; i < held; ++i)
            if (peakMag[static_cast<size_t>(i)] < peakMag[static_cast<size_t>(weakest)])
                weakest = i;
        if (m > peakMag[static_cast<size_t>(weakest)])
        {
            peakHz[static_cast<size_t>(weakest)] = hz;
            peakMag[static_cast<size_t>(weakest)] = m;
        }
    }
    if (held == 0)
        return false;

    // Each peak is spread over +-1.5 thirds of a semitone with a raised cosine, so a slightly
    // mistuned partial still lands mostly in its own third.
    for (int i = 0; i < held; ++i)
    {
        const double f = peakHz[static_cast<size_t>(i)];
        if (f < 27.5 || f > 3500.0)
            continue;
        double semis = std::fmod(12.0 * std::log2(f / 261.6256), 12.0);
        if (semis < 0.0)
            semis += 12.0;
        const double q = 3.0 * semis;
        for (int j = static_cast<int>(std::floor(q - 1.5)); j <= static_cast<int>(std::ceil(q + 1.5)); ++j)
        {
            double d = std::fmod(std::abs(j - q), 36.0);
            d = std::min(d, 36.0 - d);
            if (d <= 1.5)
                chroma[static_cast<size_t>(((j % 36) + 36) % 36)] += static_cast<float>(
                    peakMag[static_cast<size_t>(i)] * (0.5 + 0.5 * std::cos(pi * d / 1.5)));
        }
    }

    const float top = *std::max_element(chroma.begin(), chroma.end());
    if (top > 1e-12f)
        for (auto& v : chroma)
            v /= top;
    return true;
}

void KeyEstimator::alignTuning(Chroma36& chroma) noexcept
{
    const int u = tuningShift(chroma);
    if (u == 0)
        return;
    const Chroma36 old = chroma;
    for (int j = 0; j < 36; ++j)
        chroma[static_cast<size_t>(j)] = old[static_cast<size_t>((j + u) % 36)];
}

int KeyEstimator::tuningShift(const Chroma36& chroma) noexcept
{
    std::array<double, 3> e{};
    for (int p = 0; p < 12; ++p)
        for (int k = 0; k < 3; ++k)
            e[static_cast<size_t>(k)] += chroma[static_cast<size_t>(3 * p + k)];
    // Energy in the first third above the grid is music tuned a third of a semitone sharp: move
    // it down one bin. Energy in the second third is closer to the semitone above, so it is
    // music tuned a third flat and moves up one bin; moving it down two bins instead would name
    // every note of flat-tuned material (A = 432 Hz and the like) a semitone too low.
    int u = 0;
    if (e[2] > std::max(e[0], e[1]))
        u = 35; // -1
    else if (e[1] > e[0])
        u = 1;
    return u;
}

void KeyEstimator::normaliseAndGate(Chroma36& chroma) noexcept
{
    const float top = *std::max_element(chroma.begin(), chroma.end());
    if (top > 1e-12f)
        for (auto& v : chroma)
            v /= top;
    for (auto& v : chroma)
        if (v < 0.2f)
            v = 0.0f;
}

Chroma12 KeyEstimator::fold(const Chroma36& chroma) noexcept
{
    // Centred on the semitone: the thirds just below and just above a pitch class belong to it.
    // Folding 3p..3p+2 instead would hand a quarter of every aligned note to the class below.
    Chroma12 out{};
    for (size_t p = 0; p < 12; ++p)
        out[p] = chroma[(3 * p + 35) % 36] + chroma[3 * p] + chroma[3 * p + 1];
    return out;
}

bool KeyEstimator::isDominated(const Chroma12& chroma12) noexcept
{
    double total = 0.0;
    for (float v : chroma12)
        total += v;
    const float top = chroma12[static_cast<size_t>(firstMaxIndex(chroma12))];
    return total > 1e-12 && top / total >= 0.42;
}

bool KeyEstimator::captureChroma(const float* samples, int numSamples, double rate, int materialMode, int bandMode,
                                 Chroma36& chroma)
{
    if (samples == nullptr || numSamples < 512 || !(rate >= 1.0))
        return false;
    setAnalysisContext(rate, materialMode, bandMode);

    const int h = std::min(numSamples, fftSize);
    const int hop = std::max(h / 4, static_cast<int>(std::lround(0.1 * rate)));
    std::array<double, 36> sum{};
    int accepted = 0;
    Chroma36 frame{};
    std::vector<Chroma36> raw;
    raw.reserve(static_cast<size_t>((numSamples - h) / hop + 1));
    for (int start = 0; start + h <= numSamples; start += hop)
    {
        if (stopRequested(stopRequest))
            return false;
        if (!frameChroma(samples + start, h, frame))
        {
            raw.push_back({});
            continue;
        }
        raw.push_back(frame);
        for (size_t k = 0; k < 36; ++k)
            sum[k] += frame[k];
        ++accepted;
    }
    if (accepted == 0)
        return false;

    for (size_t k = 0; k < 36; ++k)
        chroma[k] = static_cast<float>(sum[k] / accepted);
    const int shift = tuningShift(chroma);
    alignTuning(chroma);
    normaliseAndGate(chroma);
    lastHop = hop;
    frames12.clear();
    frames12.reserve(raw.size());
    for (const auto& f : raw)
    {
        Chroma36 aligned{};
        for (int j = 0; j < 36; ++j)
            aligned[static_cast<size_t>(j)] = f[static_cast<size_t>((j + shift) % 36)];
        frames12.push_back(fold(aligned));
    }
    return true;
}

Chroma12 KeyEstimator::bassLine(const float* samples, int numSamples, double rate)
{
    lastBassHop = BassChroma::hopFor(rate);
    return bassChroma.analyse(samples, numSamples, rate, stopRequest);
}

std::vector<KeyEvidence::Frame> KeyEstimator::captureFrames(int numSamples) const
{
    // A chroma frame is centred half a transform after its start, a bass frame one hop after.
    const auto& bass = bassChroma.frameClasses();
    const auto& notes = bassChroma.frameNotes();
    const double centreOffset = 0.5 * std::min(numSamples, fftSize);
    std::vector<KeyEvidence::Frame> out(frames12.size());
    for (size_t k = 0; k < frames12.size(); ++k)
    {
        out[k].chroma = frames12[k];
        if (bass.empty() || lastBassHop <= 0)
            continue;
        const double centre = static_cast<double>(k) * lastHop + centreOffset;
        const auto j = std::lround(centre / lastBassHop - 1.0);
        const auto at = static_cast<size_t>(std::clamp(j, 0L, static_cast<long>(bass.size()) - 1));
        out[k].bass = bass[at];
        out[k].bassNote = notes[at];
    }
    return out;
}

KeyEstimate KeyEstimator::chromaKeyAnalysis(const float* samples, int numSamples, double rate,
                                            bool keyFromBass, int materialMode, int bandMode,
                                            PitchEstimator& pitch)
{
    if (samples == nullptr || numSamples < 512 || !(rate >= 1.0))
        return {};

    Chroma36 chroma{};
    if (!captureChroma(samples, numSamples, rate, materialMode, bandMode, chroma))
        return {};

    // The bass estimator is costly and deterministic: ask it once however often it is needed.
    std::optional<BassEstimate> bass;
    const BandLimits limits = band;
    auto bassSource = [&]() -> BassEstimate
    {
        if (!bass)
            bass = pitch.estimateBassRoot(samples, numSamples, rate, limits);
        return *bass;
    };
    KeyEstimate key = decideKey(chroma, materialMode, keyFromBass, bassSource);

    // The bass line's own statistics, read at a resolution that names each bass note, and the
    // chords the frames hold decide the tonic: a capture cut from the middle of a progression
    // may hold only IV and V, or a ii-V without its I, and the qualities of the chords on each
    // degree name the key the pitch content alone leaves tied with its dominant or subdominant.
    // Between a key and its relative, the bass the music opens on. A drone or held note
    // (dominated chroma) keeps the fallback's answer, and the narrow bands stay about their range.
    const bool bassAllowed = materialMode != Auto || keyFromBass;
    const Chroma12 chroma12 = fold(chroma);
    if (key.valid && bassAllowed && !band.limited && !isDominated(chroma12))
    {
        const Chroma12 line = bassLine(samples, numSamples, rate);
        if (stopRequested(stopRequest))
            return {};
        const auto scores = evidenceScores(KeyEvidence::gather(chroma12, line, captureFrames(numSamples)));
        if (!scores)
            return key;
        const KeyEstimate weighted = bestKey(*scores);
        const int opening = openingBass(samples, numSamples, rate);
        if (stopRequested(stopRequest))
            return {};
        const auto [root, minor] = keyFromOpening(*scores, weighted.root, weighted.minor, opening);
        if (root != key.root)
        {
            key.root = root;
            key.minor = minor;
            key.confidence = std::max(key.confidence, weighted.confidence);
            addCandidate(key, root, minor, key.confidence);
            finishCandidates(key);
        }
    }
    return key;
}

namespace
{
// Weights fitted to captures of sampled instruments (tests/accuracy/KeyProfileFit.cpp: a softmax
// over the 24 keys, trained on 2-bar to 8-second captures that start and end anywhere in their
// progressions, and on whole clips counted three times, of the tuning sound font). A key's score
// weighs the evidence read from its tonic (KeyEvidence::from: chroma, bass line, triads, chords
// held, dominant sevenths, the lowest bass note) by its mode's weights. What they learned: the
// tonic's own triad counts most, then the chords held on IV, V, ii and vi in the major and on
// iv, V, III and VI in the minor (a major chord on II counts against the major), a bass line
// that touches the tonic at all, and a dominant seventh on the tonic (more so beside one on the
// fourth, as in a blues) over one on the fifth. The lowest bass note counts for little.
constexpr double minorOffset = -0.1105;
constexpr KeyEvidence::Features majorWeights{0.771f, -0.330f, -0.478f, -0.044f, -0.466f, -0.080f, -0.624f, 0.401f, -0.462f, 0.983f, -0.298f, 0.563f,
    1.898f, 0.082f, 0.117f, -0.228f, -0.824f, -0.505f, -0.579f, -1.035f, -0.702f, 0.235f, 1.287f, 0.148f,
    1.677f, -0.970f, 0.012f, -1.574f, 0.566f, 0.638f, -0.939f, 1.107f, -0.048f, 0.271f, -1.020f, 0.148f,
    3.329f, -1.195f, -0.869f, -0.776f, -0.021f, 1.454f, -0.992f, 2.341f, -0.630f, -0.311f, -1.061f, -0.678f,
    0.055f, -0.137f, 1.202f, -1.086f, 1.283f, -0.627f, -1.496f, -1.739f, -0.606f, 1.921f, -0.419f, 1.383f,
    3.871f, -0.188f, -4.015f, 0.586f, -1.317f, 2.104f, -0.192f, 2.798f, -1.356f, -0.703f, 1.352f, -1.011f,
    -1.809f, 0.071f, 2.262f, -0.077f, 1.085f, -1.250f, -0.307f, -2.152f, -0.223f, 1.770f, -0.654f, -0.855f,
    1.215f, -0.702f, 0.992f, -0.297f, -0.031f, 0.448f, -0.578f, -0.722f, 0.546f, 0.434f, -0.252f, -0.757f,
    0.161f, 0.071f, 0.173f, -0.048f, -0.077f, -0.078f, 0.037f, -0.002f, 0.017f, -0.416f, 0.350f, -0.257f,
    0.749f};
constexpr KeyEvidence::Features minorWeights{0.204f, -0.832f, 0.158f, 0.568f, -0.289f, 0.561f, -0.362f, 0.251f, -0.221f, -0.183f, 0.241f, -0.031f,
    1.875f, -0.531f, -0.970f, 0.421f, -0.343f, -0.078f, -0.273f, 0.544f, 0.000f, -0.752f, 0.374f, -0.146f,
    2.415f, -0.918f, -1.309f, 0.737f, -0.595f, 0.468f, -0.884f, 0.821f, 1.294f, -1.607f, -0.371f, 0.017f,
    0.148f, -1.412f, -1.024f, 2.316f, -0.576f, 0.149f, -1.699f, 0.091f, 0.537f, -0.384f, 1.012f, -0.106f,
    3.368f, -0.033f, 0.750f, -0.660f, -0.442f, 0.528f, -1.338f, 0.435f, -0.507f, -0.272f, -1.398f, -0.256f,
    -1.652f, -1.678f, -1.533f, 1.420f, -0.200f, -0.451f, -0.516f, 1.559f, 1.052f, -0.143f, 0.387f, -0.429f,
    3.093f, -0.104f, -0.643f, -0.648f, -0.369f, 2.664f, -0.170f, 0.686f, -0.219f, 0.195f, -2.284f, -0.016f,
    1.300f, -0.280f, -0.801f, -0.286f, -0.543f, 1.459f, -0.856f, 1.336f, -0.237f, -0.059f, -1.085f, -0.212f,
    0.439f, -0.014f, -0.466f, 0.244f, 0.049f, 0.152f, 0.119f, 0.130f, 0.133f, -0.578f, 0.242f, -0.382f,
    1.766f};
} // namespace

std::optional<KeyEstimator::KeyScores> KeyEstimator::bassWeightedScores(const Chroma12& chroma12,
                                                                        const Chroma12& bassLine)
{
    return evidenceScores(KeyEvidence::gather(chroma12, bassLine, {}));
}

std::optional<KeyEstimator::KeyScores> KeyEstimator::evidenceScores(const KeyEvidence& evidence) noexcept
{
    if (!evidence.hasBassLine() || !evidence.hasChroma())
        return std::nullopt;
    KeyScores scores{};
    for (int root = 0; root < 12; ++root)
    {
        const auto features = evidence.from(root);
        for (const bool minor : {false, true})
        {
            const auto& weights = minor ? minorWeights : majorWeights;
            double score = minor ? minorOffset : 0.0;
            for (size_t i = 0; i < features.size(); ++i)
                score += static_cast<double>(weights[i]) * features[i];
            scores[static_cast<size_t>(keyIndex(root, minor))] = score;
        }
    }
    return scores;
}

KeyEstimate KeyEstimator::bassWeightedKey(const Chroma12& chroma12, const Chroma12& bassLine)
{
    const auto scores = bassWeightedScores(chroma12, bassLine);
    return scores ? bestKey(*scores) : KeyEstimate{};
}

KeyEstimate KeyEstimator::bestKey(const KeyScores& scores) noexcept
{
    KeyEstimate out;
    double best = -1e300, second = -1e300;
    for (int root = 0; root < 12; ++root)
    {
        for (const bool minor : {false, true})
        {
            const double score = scores[static_cast<size_t>(keyIndex(root, minor))];
            if (score > best)
            {
                if (out.valid && out.root != root)
                    second = best;
                best = score;
                out.root = root;
                out.minor = minor;
                out.valid = true;
            }
            else if (score > second && root != out.root)
            {
                second = score;
            }
        }
    }
    // The scores are the logits of the fitted softmax: the confidence is the best key's share of
    // the likelihood, the margin what the best root leads the runner-up root by in that share.
    double total = 0.0;
    for (const double score : scores)
        total += std::exp(score - best);
    const double share = total > 0.0 ? 1.0 / total : 0.0;
    out.confidence = clampf(static_cast<float>(share), 0.0f, 1.0f);
    out.margin = clampf(static_cast<float>(share * (1.0 - std::exp(second - best))), 0.0f, 1.0f);
    return out;
}

int KeyEstimator::musicStart(const float* samples, int numSamples, double rate) noexcept
{
    if (samples == nullptr || numSamples <= 0 || !(rate >= 1.0))
        return -1;
    // The level the silence is judged against: the loudest of the first ten seconds is enough
    // (a capture that stays silent longer has no beginning worth reading), and keeps this cheap
    // on two minutes of audio. NaNs are passed over; an infinity makes every sample "quiet" and
    // so finds no start.
    const int scanned = std::min(numSamples, static_cast<int>(10.0 * rate));
    float loudest = 0.0f;
    for (int i = 0; i < scanned; ++i)
        loudest = std::max(loudest, std::abs(samples[i]));
    if (!(loudest > 0.0f))
        return -1;
    const float floor = loudest * 1.0e-3f; // -60 dB
    int start = 0;
    while (start < scanned && !(std::abs(samples[start]) > floor))
        ++start;
    return start >= static_cast<int>(std::ceil(0.001 * rate)) && start < scanned ? start : -1;
}

int KeyEstimator::openingBass(const float* samples, int numSamples, double rate)
{
    const int start = musicStart(samples, numSamples, rate);
    if (start < 0)
        return -1;
    // The first beat or so: three bass frames, short enough that a walking line or the next
    // chord has not taken over yet. Two of the three must agree.
    const int length = std::min(numSamples - start, static_cast<int>(0.8 * rate));
    const Chroma12 bass = bassChroma.analyse(samples + start, length, rate, stopRequest);
    const int root = firstMaxIndex(bass);
    return bass[static_cast<size_t>(root)] > 0.5f ? root : -1;
}

std::pair<int, bool> KeyEstimator::keyFromOpening(const KeyScores& scores, int root, bool minor,
                                                  int openingRoot) noexcept
{
    // A key and its relative share every note, and a loop over their common chords (I-V-vi-IV
    // against i-VI-III-VII) gives the same statistics whichever of them it is in: only where the
    // music starts tells them apart, and most music starts on its tonic. So when the capture
    // holds the beginning and that begins on the relative's tonic, the relative is the key,
    // unless the whole capture leans clearly the other way (a bass that keeps returning to the
    // first key's tonic). On the fitted scores, whole loops on the shared chords lie up to about
    // 2 apart on sampled instruments and 3.3 on plain harmonic tones; a bass resting on one tonic
    // takes the gap beyond 4.
    constexpr double evenLoopGap = 3.5;
    const std::pair<int, bool> current{root, minor};
    const std::pair<int, bool> relative{minor ? wrap12(root + 3) : wrap12(root + 9), !minor};
    if (openingRoot < 0 || relative.first != openingRoot)
        return current;
    const double held = scores[static_cast<size_t>(keyIndex(root, minor))];
    const double offered = scores[static_cast<size_t>(keyIndex(relative.first, relative.second))];
    return offered >= held - evenLoopGap ? relative : current;
}

// ---------------------------------------------------------------------------------------------
// Decision

KeyEstimate KeyEstimator::decideKey(const Chroma36& chroma, int materialMode, bool keyFromBass,
                                    const BassSource& bassSource) const
{
    const Chroma12 chroma12 = fold(chroma);

    KeyEstimate p = keyProfileAnalysis(chroma);
    bool useBass = p.valid;
    if (!p.valid && materialMode == Auto)
    {
        if (isDominated(chroma12))
        {
            p = tonalFallback(chroma12, bassSource ? bassSource() : BassEstimate{});
            useBass = p.valid;
        }
        if (!keyFromBass)
            useBass = false;
    }
    if (p.valid && materialMode == Auto && !keyFromBass)
        useBass = false;

    if (!useBass || !bassSource)
        return p;

    const BassEstimate b = bassSource();
    if (!b.valid || b.root < 0 || b.root > 11)
        return p;

    int u = b.root;
    float bc = b.confidence;
    bool mode = b.minor;
    // The bass root is the strongest and lowest class of the line, which on a I-IV-V line is as
    // often the IV or the V as the I (a bass kept within one octave puts the IV or V lowest in
    // half the keys; a IV doubled by the chord outweighs a single I). Taken as the root it moves
    // the key onto the IV, where a chroma key on the I, the bass's fifth, reads as the usual
    // dominant confusion and gives way. The shape of the line names the I.
    if (const int c = cadenceRoot(chroma12, b); c != u)
    {
        u = c;
        mode = bestScaleFit(chroma12, c).fitsMinor;
    }
    // The bass root may move the key away from the chroma key only when the line itself stays on
    // it at least as long as on the chroma key's tonic. On sampled instruments the chords reach
    // down into the bass range and the bass note is often faint, so the strongest low class of a
    // frame is as often a chord tone or an overtone as the bass; taken as the root, it turned
    // I-V-vi-IV into its vi or IV and i-iv-v into a class the line barely touched.
    if (p.valid && u != p.root &&
        b.classFrames[static_cast<size_t>(p.root)] > b.classFrames[static_cast<size_t>(u)])
        return p;
    const auto [s, modeS] = relativeKeyCheck(chroma12, u, bc);

    if (s == u)
    {
        bc = std::min(bc + 0.15f, 1.0f);
        mode = modeS;
    }
    else
    {
        const ScaleFitResult fitU = bestScaleFit(chroma12, u);
        const ScaleFitResult fitS = bestScaleFit(chroma12, s);
        if ((u == (s + 3) % 12 && fitS.fitsMinor) || (s == (u + 3) % 12 && fitU.fitsMinor) ||
            fitU.fit + 0.04f <= fitS.fit)
        {
            u = s;
            bc = std::min(std::max(fitS.fit, bc), 1.0f);
            mode = modeS;
        }
        else if (fitU.fit + 0.06f >= fitS.fit)
        {
            mode = fitU.fitsMinor;
        }
    }

    KeyEstimate k = combineWithBass(chroma, p, u, bc, mode);
    if (k.valid && (s == u || u == k.root))
    {
        k.root = u;
        k.minor = mode;
        k.confidence = std::max(bc, k.confidence);
        addCandidate(k, u, mode, std::max(bc, 0.14f));
        finishCandidates(k);
    }
    return k;
}

KeyEstimate KeyEstimator::profileScan(const Chroma36& chroma) const
{
    double mean = 0.0, spread = 0.0;
    KeyTemplates::meanAndSpread(chroma, mean, spread);

    KeyEstimate a;
    for (int r = 0; r < 36; ++r)
    {
        const int pc = KeyTemplates::rotationPitchClass(r);
        auto corr = [&](KeyTemplates::Index t)
        { return static_cast<float>(templates.correlationAtRotation(chroma, mean, spread, t, r)); };
        addCandidate(a, pc, false, corr(KeyTemplates::MajorKey));
        addCandidate(a, pc, true, corr(KeyTemplates::MinorKey));
        addCandidate(a, pc, true, corr(KeyTemplates::DominantColour));
        addCandidate(a, pc, true, corr(KeyTemplates::RootOnly));
    }
    if (a.count == 0)
        return a;
    a.root = a.candidates[0].pitchClass;
    a.minor = a.candidates[0].minor;
    a.confidence = a.candidates[0].confidence;
    a.margin = (a.count >= 2 && a.confidence > 1e-9f)
                   ? (a.confidence - a.candidates[1].confidence) / a.confidence
                   : 1.0f;
    a.valid = a.confidence > 0.05f;
    return a;
}

KeyEstimate KeyEstimator::chordTemplateScan(const Chroma36& chroma) const
{
    double mean = 0.0, spread = 0.0;
    KeyTemplates::meanAndSpread(chroma, mean, spread);

    struct Best
    {
        double best = -1e300, second = -1e300;
        int rotation = 0;
    };
    Best major, minor;
    auto track = [](Best& b, double v, int r)
    {
        if (v > b.best)
        {
            b.second = b.best;
            b.best = v;
            b.rotation = r;
        }
        else if (v > b.second)
        {
            b.second = v;
        }
    };
    for (int r = 0; r < 36; ++r)
    {
        track(major, templates.correlationAtRotation(chroma, mean, spread, KeyTemplates::MajorChord, r), r);
        track(minor, templates.correlationAtRotation(chroma, mean, spread, KeyTemplates::MinorChord, r), r);
    }

    const bool isMinor = minor.best >= major.best;
    const Best& chosen = isMinor ? minor : major;
    KeyEstimate b;
    b.root = KeyTemplates::rotationPitchClass(chosen.rotation);
    b.minor = isMinor;
    b.confidence = static_cast<float>(chosen.best);
    b.margin = chosen.best > 1e-9 ? static_cast<float>((chosen.best - chosen.second) / chosen.best) : 0.0f;
    b.valid = chosen.best > 0.05;
    return b;
}

KeyEstimate KeyEstimator::rootProfileScore(const Chroma36& chroma, int root) const
{
    double mean = 0.0, spread = 0.0;
    KeyTemplates::meanAndSpread(chroma, mean, spread);
    const int r = 3 * wrap12(root);
    const double g = templates.correlationAtRotation(chroma, mean, spread, KeyTemplates::MajorKey, r);
    const double o =
        std::max({templates.correlationAtRotation(chroma, mean, spread, KeyTemplates::RootOnly, r),
                  templates.correlationAtRotation(chroma, mean, spread, KeyTemplates::DominantColour, r),
                  templates.correlationAtRotation(chroma, mean, spread, KeyTemplates::MinorKey, r)});
    KeyEstimate s;
    s.root = wrap12(root);
    s.minor = g <= o;
    s.confidence = static_cast<float>(std::max(g, o));
    s.margin = static_cast<float>(std::abs(g - o) / std::max(std::max(g, o), 1e-9));
    s.valid = s.confidence > 0.05f;
    return s;
}

KeyEstimate KeyEstimator::keyProfileAnalysis(const Chroma36& chroma) const
{
    KeyEstimate a = profileScan(chroma);
    if (a.valid && a.margin >= 0.1f)
    {
        finishCandidates(a);
        return a;
    }

    // The profiles hesitate between two keys: let the chord templates, which know which triads
    // the harmony is built from, have a say.
    KeyEstimate b = chordTemplateScan(chroma);
    if (!b.valid)
    {
        finishCandidates(a);
        return a;
    }
    for (int i = 0; i < a.count; ++i)
    {
        const auto& c = a.candidates[static_cast<size_t>(i)];
        addCandidate(b, c.pitchClass, c.minor, c.confidence);
    }

    if (a.valid && b.root == a.root)
    {
        KeyEstimate out = a;
        out.confidence = std::max(a.confidence, b.confidence);
        out.minor = b.confidence > a.confidence ? b.minor : a.minor;
        finishCandidates(out);
        return out;
    }
    if (a.valid && (b.margin <= a.margin + 0.04f || b.confidence < a.confidence - 0.02f))
    {
        finishCandidates(a);
        return a;
    }
    finishCandidates(b);
    return b;
}

KeyEstimate KeyEstimator::combineWithBass(const Chroma36& chroma, const KeyEstimate& p, int u, float bc,
                                          bool mode) const
{
    u = wrap12(u);
    KeyEstimate s = rootProfileScore(chroma, u);
    if (s.valid && bc >= 0.25f)
        s.minor = mode;

    KeyEstimate out;
    if (p.root == u)
    {
        out = p;
        out.minor = s.valid ? s.minor : mode;
        out.confidence = std::max(s.confidence, p.confidence) + 0.05f * bc;
    }
    else if (p.root == (u + 7) % 12 && s.valid)
    {
        // The profile settled on the bass's fifth, the classic confusion of key profiles.
        out = s;
    }
    else if ((p.root + (p.minor ? 3 : 9)) % 12 == u && s.valid && bc >= 0.28f)
    {
        out = s; // the bass plays the relative key
    }
    else if (bc >= 0.16f)
    {
        if (s.valid)
        {
            out = s;
        }
        else
        {
            out = p;
            out.root = u;
            out.minor = mode;
            out.confidence = std::max(bc, 0.12f);
            out.valid = true;
        }
    }
    else if (!s.valid)
    {
        out = p;
    }
    else if (s.confidence >= 0.7f * p.confidence)
    {
        out = s;
    }
    else
    {
        out = (p.margin < 0.12f && bc >= 0.22f && s.confidence >= p.confidence - 0.08f) ? s : p;
    }

    for (int i = 0; i < p.count; ++i)
    {
        const auto& c = p.candidates[static_cast<size_t>(i)];
        addCandidate(out, c.pitchClass, c.minor, c.confidence);
    }
    if (s.valid)
        addCandidate(out, u, s.minor, std::max(0.08f, (0.35f * bc + 0.65f) * s.confidence));
    else
        addCandidate(out, u, mode, std::max(0.08f, 0.45f * bc));
    addCandidate(out, out.root, out.minor, std::max(out.confidence, 0.06f));
    finishCandidates(out);
    return out;
}

KeyEstimate KeyEstimator::tonalFallback(const Chroma12& chroma12, const BassEstimate& bass)
{
    KeyEstimate k;
    const int topPc = firstMaxIndex(chroma12);
    const float top = chroma12[static_cast<size_t>(topPc)];
    double totalD = 0.0;
    for (float v : chroma12)
        totalD += v;
    const float total = static_cast<float>(totalD);

    if (bass.valid && bass.root >= 0 && bass.root < 12 && bass.confidence >= 0.14f)
    {
        k.root = bass.root;
        k.confidence = std::max(bass.confidence, 0.2f);
        k.valid = true;
        addCandidate(k, k.root, false, k.confidence);

        std::array<int, 12> order{};
        for (int i = 0; i < 12; ++i)
            order[static_cast<size_t>(i)] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](int x, int y)
                         { return chroma12[static_cast<size_t>(x)] > chroma12[static_cast<size_t>(y)]; });
        for (int pc : order)
        {
            if (k.count >= 3)
                break;
            const float v = chroma12[static_cast<size_t>(pc)];
            if (v <= 1e-12f || pc == k.root)
                continue;
            addCandidate(k, pc, false, clampf(v / std::max(top, 1e-12f), 0.08f, 0.85f));
        }
        finishCandidates(k);
        return k;
    }

    int e = -1;
    float v = -1.0f;
    for (int i = 0; i < 12; ++i)
    {
        if (i == topPc)
            continue;
        if (chroma12[static_cast<size_t>(i)] > v)
        {
            v = chroma12[static_cast<size_t>(i)];
            e = i;
        }
    }
    // A drone on the fifth of the key: a strong class a fourth above the loudest names the key.
    k.root = (e == (topPc + 5) % 12 && v >= 0.35f * top) ? e : topPc;
    k.confidence = total > 1e-12f ? chroma12[static_cast<size_t>(k.root)] / total : 0.0f;
    if (!(total > 1e-12f))
        return k;
    k.valid = true;
    addCandidate(k, k.root, false, k.confidence);
    if (k.root != topPc)
        addCandidate(k, topPc, false, clampf(top / total, 0.08f, 0.9f));
    if (e != k.root && e != topPc && v > 1e-12f)
        addCandidate(k, e, false, clampf(v / total, 0.08f, 0.85f));
    finishCandidates(k);
    return k;
}

// ---------------------------------------------------------------------------------------------
// Scale fits

float KeyEstimator::scaleFit(const Chroma12& chroma12, int root, const ScaleMask& mask) noexcept
{
    double in = 0.0, out = 0.0;
    for (int p = 0; p < 12; ++p)
    {
        const double v = chroma12[static_cast<size_t>(p)];
        if (mask[static_cast<size_t>(wrap12(p - root))] != 0)
            in += v;
        else
            out += v;
    }
    if (in + out <= 1e-18)
        return 0.5f;
    return static_cast<float>(in / (out * 1.35 + in + 1e-18));
}

namespace
{
float bestMinorFit(const Chroma12& chroma12, int root) noexcept
{
    return std::max({KeyEstimator::scaleFit(chroma12, root, KeyEstimator::naturalMinorMask),
                     KeyEstimator::scaleFit(chroma12, root, KeyEstimator::harmonicMinorMask),
                     KeyEstimator::scaleFit(chroma12, root, KeyEstimator::dorianMask)});
}
} // namespace

KeyEstimator::ScaleFitResult KeyEstimator::bestScaleFit(const Chroma12& chroma12, int root) noexcept
{
    const float major = scaleFit(chroma12, root, majorMask);
    const float minor = bestMinorFit(chroma12, root);
    return {std::max(major, minor), minor >= major};
}

int KeyEstimator::cadenceRoot(const Chroma12& chroma12, const BassEstimate& bass) noexcept
{
    const int u = wrap12(bass.root);
    int most = 0;
    for (const auto frames : bass.classFrames)
        most = std::max(most, static_cast<int>(frames));
    auto framesOf = [&bass](int pc)
    { return static_cast<int>(bass.classFrames[static_cast<size_t>(wrap12(pc))]); };
    // A class the line keeps returning to, not a passing note.
    auto plays = [&](int pc) { return framesOf(pc) >= 2 && framesOf(pc) >= 0.25 * most; };

    const float bassFit = bestScaleFit(chroma12, u).fit;
    int root = u;
    float rootFit = -1.0f;
    // c = u + 5 has u as its fifth, c = u + 7 has u as its fourth.
    for (const int c : {wrap12(u + 5), wrap12(u + 7)})
    {
        if (!plays(c) || !plays(c + 5) || !plays(c + 7))
            continue;
        // A line that dwells on u and only visits c (I-bVII-IV-I, whose notes are exactly the
        // scale of its IV) keeps u: the tonic of a cadence is heard at least as often as its IV
        // or V.
        if (framesOf(c) < framesOf(u))
            continue;
        const float fit = bestScaleFit(chroma12, c).fit;
        if (fit >= bassFit && fit > rootFit)
        {
            root = c;
            rootFit = fit;
        }
    }
    return root;
}

std::pair<int, bool> KeyEstimator::relativeKeyCheck(const Chroma12& chroma12, int root, float bc) noexcept
{
    root = wrap12(root);
    std::array<float, 12> mj{}, mn{};
    for (int i = 0; i < 12; ++i)
    {
        mj[static_cast<size_t>(i)] = scaleFit(chroma12, i, majorMask);
        mn[static_cast<size_t>(i)] = bestMinorFit(chroma12, i);
    }
    const int a = firstMaxIndex(mj);
    const float d = mj[static_cast<size_t>(a)];
    const int b = firstMaxIndex(mn);
    const float e = mn[static_cast<size_t>(b)];
    const int r3 = (root + 3) % 12;
    const float mnRoot = mn[static_cast<size_t>(root)];
    const float mjRoot = mj[static_cast<size_t>(root)];
    const float mjR3 = mj[static_cast<size_t>(r3)];

    // The bass sits on a minor tonic whose relative major fits as well: trust the bass.
    if (bc >= 0.1f && mnRoot >= 0.4f && std::abs(mnRoot - mjR3) <= 0.12f &&
        (b == root || a == r3 || e <= mnRoot + 0.06f || d <= mjR3 + 0.06f))
        return {root, true};

    // A minor scale that fits as well as its relative major, with the bass on its tonic (or no
    // bass worth the name): the minor key. A bass on the relative major's tonic is no reason for
    // minor; taking it as one turned plain major progressions into their relative minor
    // whenever that minor came first among equally fitting minor scales.
    const int q = (b + 3) % 12;
    if (std::abs(e - mj[static_cast<size_t>(q)]) <= 0.1f && e >= 0.42f && (root == b || bc < 0.12f))
        return {b, true};

    if (bc >= 0.12f && std::max(mnRoot, mjRoot) + 0.05f >= std::max(e, d))
        return {root, mjRoot <= mnRoot};

    // A diatonic chroma fits its major scale and its relative minor exactly alike, so a tie says
    // nothing about the mode. Resolving ties towards minor moved plain major progressions onto
    // their relative minor whenever the bass sat on another degree; only a strictly better
    // minor fit (a raised seventh, say) now reads as minor.
    if (e > d)
        return {b, true};
    return {a, false};
}

} // namespace tarvix
