#include "detect/KeyTemplates.h"

#include <cmath>

namespace tarvix
{

namespace
{
using Profile = std::array<double, 12>;

int wrap12(int x) noexcept
{
    return ((x % 12) + 12) % 12;
}

// Three tone profiles per mode, mixed so that none of their individual biases dominates: a dense
// one, a sparse in-scale one and one whose root is scaled to 1 at mixing time.
constexpr Profile t1{1.0, 0.29, 0.5, 0.4, 0.6, 0.56, 0.32, 0.8, 0.31, 0.45, 0.42, 0.39};
constexpr Profile t2{1.0, 0, 0.42, 0, 0.53, 0.37, 0, 0.77, 0, 0.38, 0.21, 0.3};
constexpr Profile t3{6.6, 2.0, 3.5, 2.3, 4.6, 4.0, 2.5, 5.2, 2.4, 3.7, 2.3, 3.4};
constexpr Profile t4{1.0, 0.31, 0.44, 0.58, 0.33, 0.49, 0.29, 0.78, 0.43, 0.29, 0.53, 0.32};
constexpr Profile t5{1.0, 0, 0.36, 0.39, 0, 0.38, 0, 0.74, 0.27, 0, 0.42, 0.23};
constexpr Profile t6{6.5, 2.7, 3.5, 5.4, 2.6, 3.5, 2.5, 5.2, 4.0, 2.7, 4.3, 3.2};

// A seventh-chord flavoured profile: clips that sit on a dominant chord would otherwise pull
// the major profile a fifth away.
constexpr Profile dominantColour{1.0, 0.08, 0.28, 0.32, 0.58, 0.30, 0.08, 0.78, 0.22, 0.28, 0.42, 0.18};

// The energy of a triad's first four harmonics folded onto pitch classes: harmonic h sits
// 12*log2(h) semitones above the note and is shared between the two nearest classes.
void addHarmonics(Profile& t, int pitchClass, double weight) noexcept
{
    constexpr double halfPi = 1.5707963267948966;
    double x = weight;
    for (int h = 1; h <= 4; ++h)
    {
        const double y = pitchClass + 12.0 * std::log2(static_cast<double>(h));
        const double lo = std::floor(y);
        const double hi = std::ceil(y);
        const int pcLo = wrap12(static_cast<int>(lo));
        const int pcHi = wrap12(static_cast<int>(hi));
        if (pcLo == pcHi)
        {
            t[static_cast<size_t>(pcLo)] += x;
        }
        else
        {
            const double c0 = std::cos((y - lo) * halfPi);
            const double c1 = std::cos((hi - y) * halfPi);
            t[static_cast<size_t>(pcLo)] += x * c0 * c0;
            t[static_cast<size_t>(pcHi)] += x * c1 * c1;
        }
        x *= 0.6;
    }
}

void addTriad(Profile& t, int a, int b, int c, double weight) noexcept
{
    addHarmonics(t, a, weight);
    addHarmonics(t, b, weight);
    addHarmonics(t, c, weight);
}
} // namespace

KeyTemplates::KeyTemplates()
{
    Profile major{}, minor{};
    for (size_t i = 0; i < 12; ++i)
    {
        major[i] = 0.45 * t1[i] + 0.4 * t2[i] + 0.15 * t3[i] / 6.6;
        minor[i] = 0.45 * t4[i] + 0.4 * t5[i] + 0.15 * t6[i] / 6.5;
    }

    Profile rootOnly{};
    rootOnly[0] = 1.0;

    // Tonic, subdominant and dominant triads with their harmonics, weighted by how strongly the
    // key profile holds each degree. The minor key borrows the major dominant (leading tone).
    Profile majorChord{}, minorChord{};
    addTriad(majorChord, 0, 4, 7, major[0]);
    addTriad(majorChord, 5, 9, 0, major[5]);
    addTriad(majorChord, 7, 11, 2, major[7]);
    addTriad(minorChord, 0, 3, 7, minor[0]);
    addTriad(minorChord, 5, 8, 0, minor[5]);
    addTriad(minorChord, 7, 11, 2, minor[7]);

    bases = {major, minor, dominantColour, rootOnly, majorChord, minorChord};

    for (size_t n = 0; n < templates.size(); ++n)
    {
        const Profile& t = bases[n];
        Template& out = templates[n];
        for (size_t p = 0; p < 12; ++p)
        {
            const double next = t[(p + 1) % 12];
            out.values[3 * p] = t[p];
            out.values[3 * p + 1] = t[p] - (t[p] - next) / 3.0;
            out.values[3 * p + 2] = t[p] - 2.0 * (t[p] - next) / 3.0;
        }
        double sum = 0.0;
        for (double v : out.values)
            sum += v;
        out.mean = sum / 36.0;
        double squares = 0.0;
        for (double v : out.values)
            squares += (v - out.mean) * (v - out.mean);
        out.spread = std::sqrt(squares);
    }
}

void KeyTemplates::meanAndSpread(const Chroma36& chroma, double& mean, double& spread) noexcept
{
    double sum = 0.0;
    for (float v : chroma)
        sum += v;
    mean = sum / 36.0;
    double squares = 0.0;
    for (float v : chroma)
        squares += (v - mean) * (v - mean);
    spread = std::sqrt(squares);
}

double KeyTemplates::correlationAtRotation(const Chroma36& chroma, Index index, int rotation) const noexcept
{
    double mean = 0.0, spread = 0.0;
    meanAndSpread(chroma, mean, spread);
    return correlationAtRotation(chroma, mean, spread, index, rotation);
}

double KeyTemplates::correlationAtRotation(const Chroma36& chroma, double chromaMean, double chromaSpread,
                                           Index index, int rotation) const noexcept
{
    const Template& t = get(index);
    if (chromaSpread <= 1e-12 || t.spread <= 1e-12)
        return 0.0;
    const int r = ((rotation % 36) + 36) % 36;
    double sum = 0.0;
    for (int k = 0; k < 36; ++k)
    {
        const int ti = (k - r + 36) % 36;
        sum += (t.values[static_cast<size_t>(ti)] - t.mean) * (chroma[static_cast<size_t>(k)] - chromaMean);
    }
    return sum / (chromaSpread * t.spread);
}

int KeyTemplates::rotationPitchClass(int rotation) noexcept
{
    // Rotations are non-negative, so rounding half away from zero is rounding half up.
    const int r = ((rotation % 36) + 36) % 36;
    const int semitone = static_cast<int>(std::floor(r / 3.0 + 0.5));
    return semitone % 12;
}

} // namespace tarvix
