#include "detect/KeyEvidence.h"

#include <algorithm>
#include <cmath>

namespace tarvix
{

namespace
{
size_t wrap12(int x) noexcept
{
    return static_cast<size_t>(((x % 12) + 12) % 12);
}

// The best of the 24 triads in a frame, as 2 * root + (minor ? 1 : 0), or -1 for a silent
// frame. Energy outside the triad counts against it; the bass on the root tips near-ties.
int frameChord(const KeyEvidence::Frame& f) noexcept
{
    double sum = 0.0;
    for (float v : f.chroma)
        sum += v;
    if (!(sum > 0.0))
        return -1;
    double best = -1e300;
    int chord = -1;
    for (int root = 0; root < 12; ++root)
        for (int minor = 0; minor < 2; ++minor)
        {
            const double in = f.chroma[wrap12(root)] + f.chroma[wrap12(root + (minor != 0 ? 3 : 4))] +
                              f.chroma[wrap12(root + 7)];
            double v = in - (sum - in) / 3.0;
            if (f.bass == root)
                v += 0.3 * sum / 12.0;
            if (v > best)
            {
                best = v;
                chord = 2 * root + minor;
            }
        }
    return chord;
}
} // namespace

KeyEvidence KeyEvidence::gather(const Chroma12& chroma12, const Chroma12& bassLine,
                                const std::vector<Frame>& frames)
{
    KeyEvidence e;
    for (size_t i = 0; i < 12; ++i)
    {
        e.chroma[i] = std::isfinite(chroma12[i]) ? std::max(chroma12[i], 0.0f) : 0.0f;
        e.bass[i] = std::isfinite(bassLine[i]) ? std::max(bassLine[i], 0.0f) : 0.0f;
        e.chromaTotal += e.chroma[i];
        e.bassTotal += e.bass[i];
    }
    if (e.chromaTotal > 0.0)
        for (auto& v : e.chroma)
            v = static_cast<float>(v / e.chromaTotal);

    std::vector<Frame> single;
    const std::vector<Frame>* source = &frames;
    if (frames.empty())
    {
        Frame f;
        f.chroma = e.chroma;
        if (e.bassTotal > 0.0)
            f.bass = static_cast<int>(std::max_element(e.bass.begin(), e.bass.end()) - e.bass.begin());
        single.push_back(f);
        source = &single;
    }

    // Triads: how fully each sounds in each frame (its weakest tone against the frame's loudest
    // class), averaged over the sounding frames.
    int sounding = 0;
    for (const auto& f : *source)
    {
        const float top = *std::max_element(f.chroma.begin(), f.chroma.end());
        if (!(top > 0.0f))
            continue;
        ++sounding;
        for (int root = 0; root < 12; ++root)
        {
            const float r = f.chroma[wrap12(root)], fifth = f.chroma[wrap12(root + 7)];
            const float both = std::min(r, fifth);
            e.triads[static_cast<size_t>(2 * root)] += std::min(both, f.chroma[wrap12(root + 4)]) / top;
            e.triads[static_cast<size_t>(2 * root + 1)] += std::min(both, f.chroma[wrap12(root + 3)]) / top;
            e.sevenths[static_cast<size_t>(root)] +=
                std::min({both, f.chroma[wrap12(root + 4)], f.chroma[wrap12(root + 10)]}) / top;
        }
    }
    if (sounding > 0)
    {
        for (auto& v : e.triads)
            v /= static_cast<float>(sounding);
        for (auto& v : e.sevenths)
            v /= static_cast<float>(sounding);
    }

    // The lowest bass note the line holds for at least heldFrames frames in all (a stray low
    // frame is no note of the line).
    std::array<int, 128> noteFrames{};
    for (const auto& f : *source)
        if (f.bassNote >= 0 && f.bassNote < 128)
            ++noteFrames[static_cast<size_t>(f.bassNote)];
    for (size_t n = 0; n < noteFrames.size(); ++n)
        if (noteFrames[n] >= heldFrames)
        {
            e.lowest[n % 12] = 1.0f;
            break;
        }

    // Chords heard: runs of the same frame chord at least heldFrames long (passing tones and
    // strums in between drop out), each change of chord counted once.
    std::vector<int> held;
    int last = -1, run = 0;
    auto close = [&]
    {
        if (last >= 0 && (run >= heldFrames || source == &single) && (held.empty() || held.back() != last))
            held.push_back(last);
    };
    for (const auto& f : *source)
    {
        const int c = frameChord(f);
        if (c < 0)
            continue;
        if (c == last)
        {
            ++run;
            continue;
        }
        close();
        last = c;
        run = 1;
    }
    close();
    for (const int c : held)
        e.chords[static_cast<size_t>(c)] += 1.0f / static_cast<float>(held.size());
    return e;
}

KeyEvidence::Features KeyEvidence::from(int tonic) const noexcept
{
    Features f{};
    for (int i = 0; i < 12; ++i)
    {
        const size_t pc = wrap12(tonic + i), k = static_cast<size_t>(i);
        const float share = bassTotal > 0.0 ? static_cast<float>(bass[pc] / bassTotal) : 0.0f;
        f[k] = chroma[pc];
        f[12 + k] = share;
        f[24 + k] = std::sqrt(share);
        f[36 + k] = triads[2 * pc];
        f[48 + k] = triads[2 * pc + 1];
        f[60 + k] = chords[2 * pc];
        f[72 + k] = chords[2 * pc + 1];
        f[84 + k] = sevenths[pc];
        f[96 + k] = lowest[pc];
    }
    f[108] = std::min(sevenths[wrap12(tonic)], sevenths[wrap12(tonic + 5)]);
    return f;
}

} // namespace tarvix
