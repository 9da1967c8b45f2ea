#pragma once

#include <array>
#include <cstddef>

namespace tarvix
{

// 36 values: one per third of a semitone, C at index 0, pitch class p at 3p.
using Chroma36 = std::array<float, 36>;
using Chroma12 = std::array<float, 12>;

// The six reference shapes the chroma of a clip is correlated with, built once. Each is a
// 12-value profile over the intervals from a root, interpolated to the 36-bin grid so that a
// slightly mistuned clip still correlates smoothly.
class KeyTemplates
{
public:
    enum Index
    {
        MajorKey = 0,
        MinorKey,
        DominantColour,
        RootOnly,
        MajorChord,
        MinorChord,
        NumTemplates
    };

    struct Template
    {
        std::array<double, 36> values{};
        double mean = 0.0;
        double spread = 0.0; // root of the summed squared deviations (not divided by the count)
    };

    KeyTemplates();

    const Template& get(Index index) const noexcept { return templates[static_cast<std::size_t>(index)]; }

    // The 12-value shape a template was built from (intervals 0..11 from its root).
    const std::array<double, 12>& base(Index index) const noexcept
    {
        return bases[static_cast<std::size_t>(index)];
    }

    // Pearson correlation between the chroma and the template with its root moved to bin
    // `rotation` (0..35); 0 when either has no spread.
    double correlationAtRotation(const Chroma36& chroma, Index index, int rotation) const noexcept;

    // The same with the chroma's mean and spread computed once by the caller.
    double correlationAtRotation(const Chroma36& chroma, double chromaMean, double chromaSpread, Index index,
                                 int rotation) const noexcept;

    static void meanAndSpread(const Chroma36& chroma, double& mean, double& spread) noexcept;

    // The pitch class a rotation stands for: the nearest semitone, half a semitone up rounding up.
    static int rotationPitchClass(int rotation) noexcept;

private:
    std::array<std::array<double, 12>, NumTemplates> bases{};
    std::array<Template, NumTemplates> templates{};
};

} // namespace tarvix
