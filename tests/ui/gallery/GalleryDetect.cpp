/*
 * Registers the detect-key button and confidence-strip sheets. Each button gets a fixed
 * millisecond clock, so whatever it draws from the clock comes out the same every run. The
 * detecting tiles at 0, 400 and 800 ms catch three points of it. The strip tiles feed up to three
 * key names and scores, vary which key is selected, and shrink the strip down to a width where no
 * chips are drawn.
 */
#include "ui/bench/UiEvents.h"
#include "ui/controls/DetectConfidenceStrip.h"
#include "ui/controls/DetectKeyButton.h"
#include "ui/gallery/Gallery.h"

namespace tarvix::gallery
{
namespace
{

// Defaults to a clock stuck at 0 ms.
std::unique_ptr<DetectKeyButton> detectButton(juce::uint32 clockMs = 0)
{
    auto b = std::make_unique<DetectKeyButton>();
    b->millisecondClock = [clockMs] { return clockMs; };
    return b;
}

std::vector<Tile> buttonTiles()
{
    std::vector<Tile> tiles;
    tiles.push_back(tile("idle", 140, 34, detectButton()));
    tiles.push_back(tile("held", 140, 34, detectButton(),
                         [](DetectKeyButton& b) { uitest::MouseDriver(b).press({70, 17}); }));
    tiles.push_back(tile("latched, hold text", 140, 34, detectButton(),
                         [](DetectKeyButton& b)
                         {
                             b.setButtonText(juce::String::fromUTF8("Detecting 3s \xc2\xb7"));
                             b.setLatched(true);
                         }));
    for (juce::uint32 ms : {0u, 400u, 800u})
        tiles.push_back(tile("detecting, " + juce::String(ms) + " ms", 140, 34, detectButton(ms),
                             [](DetectKeyButton& b) { b.setDetecting(true); }));
    // Detecting at the same 800 ms as the last enabled tile, so only the disabled look differs.
    tiles.push_back(tile("detecting, disabled", 140, 34, detectButton(800),
                         [](DetectKeyButton& b)
                         {
                             b.setDetecting(true);
                             b.setEnabled(false);
                         }));
    tiles.push_back(tile("small 90x22", 90, 22, detectButton()));
    // The 90-wide tile is 22 high and the others 32, matching the small idle tile above.
    for (const int width : {140, 110, 90})
        tiles.push_back(tile("no key found, " + juce::String(width) + " wide", width, width == 90 ? 22 : 32,
                             detectButton(), [](DetectKeyButton& b) { b.setButtonText("NO KEY FOUND"); }));
    return tiles;
}

// names always holds three entries; count sets how many names and scores are read, so scores needs
// at least count values, and selected indexes into them.
std::unique_ptr<DetectConfidenceStrip> strip(int count, int selected, std::vector<float> scores)
{
    const juce::String names[] = {"A", "C#", "F#"};
    auto s = std::make_unique<DetectConfidenceStrip>();
    s->setKeys(names, scores.data(), count, selected);
    return s;
}

std::vector<Tile> stripTiles()
{
    std::vector<Tile> tiles;
    // Three scores are passed, but with a count of 1 only the first is read.
    tiles.push_back(tile("one key", 140, 28, strip(1, 0, {0.9f, 0, 0})));
    tiles.push_back(tile("three, first selected (0.9/0.45/0.1)", 140, 28, strip(3, 0, {0.9f, 0.45f, 0.1f})));
    tiles.push_back(tile("three, last selected", 140, 28, strip(3, 2, {0.9f, 0.45f, 0.1f})));
    // With equal scores, only the selection tells the keys apart.
    tiles.push_back(tile("three, equal scores", 140, 28, strip(3, 1, {0.5f, 0.5f, 0.5f})));
    tiles.push_back(tile("large 220x44", 220, 44, strip(3, 0, {0.9f, 0.6f, 0.3f})));
    tiles.push_back(tile("narrow 40x28 (5 px chips)", 40, 28, strip(3, 0, {0.9f, 0.45f, 0.1f})));
    tiles.push_back(tile("too narrow 26x28 (no chips)", 26, 28, strip(3, 0, {0.9f, 0.45f, 0.1f})));
    return tiles;
}

const Registration buttonSheet{"detect-button", buttonTiles, 4};
const Registration stripSheet{"confidence-strip", stripTiles, 3};

} // namespace
} // namespace tarvix::gallery
