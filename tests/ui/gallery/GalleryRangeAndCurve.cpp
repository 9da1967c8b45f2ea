/*
 * Builds two gallery sheets, one of compact range fields and one of mapping curve panes. Each
 * factory makes a control fed by a fixed value, with no-op edit callbacks so nothing changes. The
 * control is then wrapped in a captioned tile of a given size. Some tiles add an action that runs
 * on the control, such as a mouse press or double-click, to show a pressed or typing state.
 */
#include "ui/bench/UiEvents.h"
#include "ui/controls/CompactRangeField.h"
#include "ui/controls/MappingCurvePane.h"
#include "ui/gallery/Gallery.h"

namespace tarvix::gallery
{
namespace
{

// The entry editor's text colour depends only on kind: freqSplit gets one colour and every other
// kind gets the other.
std::unique_ptr<CompactRangeField> field(float value, float lo, float hi, bool negative, RangeFieldKind kind)
{
    auto f = std::make_unique<CompactRangeField>();
    f->minValue = lo;
    f->maxValue = hi;
    f->alwaysNegative = negative;
    f->kind = kind;
    f->getValue = [value] { return value; };
    f->onValueEdited = [](float) {};
    f->entryEditor.setColour(juce::TextEditor::textColourId,
                             juce::Colour(kind == RangeFieldKind::freqSplit ? 0xffc0f8f0u : 0xffe0c0ffu));
    return f;
}

std::vector<Tile> rangeTiles()
{
    using K = RangeFieldKind;
    std::vector<Tile> tiles;
    tiles.push_back(tile("custom min -1200", 84, 26, field(-1200.0f, -5000.0f, -1.0f, true, K::customRange)));
    tiles.push_back(tile("custom max +2000", 84, 26, field(2000.0f, 1.0f, 5000.0f, false, K::customRange)));
    tiles.push_back(tile("split neg 250", 84, 26, field(250.0f, -5000.0f, 0.0f, true, K::freqSplit)));
    tiles.push_back(tile("split pos +12.5", 84, 26, field(12.5f, 0.0f, 5000.0f, false, K::freqSplit)));
    tiles.push_back(tile("custom 0", 84, 26, field(0.0f, -5000.0f, 5000.0f, false, K::customRange)));
    // Pressing near the middle of the 84x26 field without releasing leaves it held in its dragging
    // state.
    tiles.push_back(tile("dragging (bright outline)", 84, 26, field(-40.0f, -5000.0f, 0.0f, true, K::customRange),
                         [](CompactRangeField& f) { uitest::MouseDriver(f).press({40, 13}); }));
    tiles.push_back(tile("split dragging", 84, 26, field(250.0f, 0.0f, 5000.0f, false, K::freqSplit),
                         [](CompactRangeField& f) { uitest::MouseDriver(f).press({40, 13}); }));
    // A double-click at the same point opens the typed-entry state instead of a drag.
    tiles.push_back(tile("typing (double-clicked)", 84, 26, field(-250.0f, -5000.0f, -1.0f, true, K::customRange),
                         [](CompactRangeField& f) { uitest::MouseDriver(f).doubleClick({40, 13}); }));
    // The value 4999.5 sits just below the 5000 maximum, so the wider, taller tile shows a
    // near-limit number.
    tiles.push_back(tile("tall 120x40", 120, 40, field(4999.5f, 0.0f, 5000.0f, false, K::freqSplit)));
    return tiles;
}

std::unique_ptr<MappingCurvePane> pane(float amount)
{
    auto p = std::make_unique<MappingCurvePane>();
    p->setCurve(amount);
    return p;
}

std::vector<Tile> curveTiles()
{
    std::vector<Tile> tiles;
    // The seven amounts are zero and three positive and negative steps. juce::String(amount, 1)
    // gives one decimal place, so -0.7 is captioned "curve -0.7".
    for (float amount : {0.0f, 0.3f, 0.7f, 1.0f, -0.3f, -0.7f, -1.0f})
        tiles.push_back(tile("curve " + juce::String(amount, 1), 44, 44, pane(amount)));
    tiles.push_back(tile("7x7, smallest drawn", 7, 7, pane(0.5f)));
    tiles.push_back(tile("6x6, too small: nothing", 6, 6, pane(0.5f)));
    // tiles.back() is the 6x6 tile just pushed, and the flag marks it as expected to draw nothing.
    tiles.back().paintsNothing = true;
    tiles.push_back(tile("wide 90x40, 0.5", 90, 40, pane(0.5f)));
    return tiles;
}

const Registration rangeSheet{"range-fields", rangeTiles, 3};
const Registration curveSheet{"curve-panes", curveTiles, 5};

} // namespace
} // namespace tarvix::gallery
