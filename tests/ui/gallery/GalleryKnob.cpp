// The frequency knob in both palettes, across the travel and in both fine zones.
#include "ui/controls/FreqShiftKnob.h"
#include "ui/controls/FuturisticLookAndFeel.h"
#include "ui/gallery/Gallery.h"

namespace tarvix::gallery
{
namespace
{
std::unique_ptr<FreqShiftKnob> knob(double hz, bool uvMode)
{
    auto k = std::make_unique<FreqShiftKnob>();
    k->setValue(hz, juce::dontSendNotification);
    // The palette is chosen through a component property under FuturisticLookAndFeel's
    // uvModeProperty key, not through a setter.
    k->getProperties().set(FuturisticLookAndFeel::uvModeProperty, uvMode);
    return k;
}

std::vector<Tile> knobs()
{
    struct State
    {
        double hz;
        bool uvMode;
        const char* caption;
    };
    // Each palette runs from -5000 to +5000 Hz, including values inside and at the edge of a fine
    // zone.
    const State states[] = {
        {0.0, false, "cyan, 0 Hz"},
        {-120.0, false, "cyan, -120 Hz (fine zone)"},
        {250.0, false, "cyan, +250 Hz (zone edge)"},
        {2625.0, false, "cyan, +2625 Hz"},
        {-5000.0, false, "cyan, -5000 Hz"},
        {5000.0, false, "cyan, +5000 Hz"},
        {0.0, true, "violet, 0 Hz"},
        {40.0, true, "violet, +40 Hz (fine zone)"},
        {-1500.0, true, "violet, -1500 Hz"},
        {5000.0, true, "violet, +5000 Hz"},
    };
    std::vector<Tile> tiles;
    for (const auto& s : states)
        tiles.push_back(tile(s.caption, 150, 150, knob(s.hz, s.uvMode)));

    auto custom = knob(10.0, false);
    custom->map.customKnobMode = true;
    custom->map.customPosCurveAmount = 0.6f;
    custom->setKnobRange(-20.0f, 20.0f);
    // Set again after setKnobRange, so +10 Hz is placed within -20..20 on the curved map.
    custom->setValue(10.0, juce::dontSendNotification);
    tiles.push_back(tile("custom -20..20, curved, +10 Hz", 150, 150, std::move(custom)));
    // 60 by 60, to see the knob at a small size.
    tiles.push_back(tile("small, +700 Hz", 60, 60, knob(700.0, false)));
    return tiles;
}

const Registration knobSheet{"knob", knobs};
} // namespace
} // namespace tarvix::gallery
