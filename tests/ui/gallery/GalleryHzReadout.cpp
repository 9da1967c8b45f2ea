// The Hz glass: values, a hovered digit, a digit drag, typing, and degenerate sizes.
#include "ui/bench/UiEvents.h"
#include "ui/controls/HzReadoutComponent.h"
#include "ui/gallery/Gallery.h"

namespace tarvix::gallery
{
namespace
{
// The value is fixed and edits go nowhere, so gestures in prepare change nothing. The component's
// timer is stopped before the snapshot.
std::unique_ptr<HzReadoutComponent> readout(float hz)
{
    auto r = std::make_unique<HzReadoutComponent>();
    r->getHz = [hz] { return hz; };
    r->onHzChange = [](float) {};
    r->stopTimer();
    return r;
}

// Index of the cell with the given place value.
juce::Point<float> cellCentre(HzReadoutComponent& r, double step)
{
    // Lays out first so the cells match the tile's size. Steps are compared exactly, so callers
    // pass the same literal place values; if no cell matches, the point (0, 0) comes back.
    r.updateLayout();
    for (const auto& c : r.getCells())
        if (c.step == step)
            return {c.x + c.width / 2.0f, c.top + c.height / 2.0f};
    return {};
}

std::vector<Tile> readouts()
{
    std::vector<Tile> tiles;
    tiles.push_back(tile("idle, +1234.5", 484, 62, readout(1234.5f)));
    tiles.push_back(tile("idle, 0", 484, 62, readout(0.0f)));
    tiles.push_back(tile("idle, -12.5", 484, 62, readout(-12.5f)));
    tiles.push_back(tile("idle, -5000", 484, 62, readout(-5000.0f)));
    tiles.push_back(tile("hover over tens", 484, 62, readout(1234.5f), [](HzReadoutComponent& r) {
        uitest::MouseDriver(r).move(cellCentre(r, 10.0));
    }));
    tiles.push_back(tile("hover over 0.01", 484, 62, readout(48.0f), [](HzReadoutComponent& r) {
        uitest::MouseDriver(r).move(cellCentre(r, 0.01));
    }));
    // Pressed and never released, so the snapshot shows the drag on the hundreds digit in
    // progress.
    tiles.push_back(tile("digit drag on hundreds", 484, 62, readout(-480.25f), [](HzReadoutComponent& r) {
        uitest::MouseDriver(r).press(cellCentre(r, 100.0));
    }));
    tiles.push_back(tile("typing", 484, 62, readout(25.0f), [](HzReadoutComponent& r) {
        // A double click near the left edge opens typing.
        uitest::MouseDriver(r).doubleClick({20.0f, 20.0f});
    }));
    tiles.push_back(tile("narrow 200 x 50, +1234.5", 200, 50, readout(1234.5f)));
    // 18 by 18, small enough for the caption to expect only the glass.
    tiles.push_back(tile("18 x 18: glass only", 18, 18, readout(1234.5f)));
    return tiles;
}

// Two columns, since most tiles are 484 wide.
const Registration readoutSheet{"hz-glass", readouts, 2};
} // namespace
} // namespace tarvix::gallery
