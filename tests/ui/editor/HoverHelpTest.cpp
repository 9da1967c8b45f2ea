/*
 * Checks the hover help box on its own: placeTip positions a box of a given size around an anchor
 * inside an area, and attributedText and layOutText build the coloured, centred text the box
 * shows. Placement is compared against a table of worked rectangles. Text is checked by collecting
 * each coloured run and by counting laid-out lines.
 */
#include "ui/editor/HoverHelp.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
//==============================================================================
// Placement, on its own.
TEST(HoverHelpPlacement, BoxGoesBelowAboveOrBesideTheAnchor)
{
    // The area sits 2 px inside the editor's edges, and the box keeps a further 2 px inside the
    // area unless it is larger than the area.
    const juce::Rectangle<int> area(2, 2, 516, 368); // a 520 x 372 editor
    struct Case
    {
        const char* what;
        juce::Rectangle<int> anchor;
        int w, h;
        juce::Rectangle<int> expected;
    };
    // First case worked through: the anchor's centre is 18 + 110 / 2 = 73, so x = 73 - 80 / 2 = 33
    // and y = 106 + 32 + 6 = 144. In the second case 350 + 6 + 40 passes the area's bottom of 370,
    // so the box goes above at 320 - 6 - 40 = 274.
    const Case cases[] = {
        {"centred 6 px below", {18, 106, 110, 32}, 80, 40, {33, 144, 80, 40}},
        {"above when no room below", {200, 320, 100, 30}, 80, 40, {210, 274, 80, 40}},
        {"kept 2 px from the left edge", {2, 50, 10, 10}, 100, 20, {4, 66, 100, 20}},
        {"kept 2 px from the right edge", {500, 50, 10, 10}, 100, 20, {416, 66, 100, 20}},
        {"a point anchor may be covered", {100, 100, 1, 1}, 50, 20, {75, 107, 50, 20}},
        {"too tall for either side: stays clamped", {10, 10, 500, 350}, 100, 300, {210, 4, 100, 300}},
        {"larger than the area: cut to it", {10, 10, 5, 5}, 600, 400, {2, 2, 516, 368}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoverHelp::placeTip(c.anchor, c.w, c.h, area), c.expected) << c.what;
}

TEST(HoverHelpPlacement, BoxSqueezedOntoATallAnchorTakesTheClearSide)
{
    // Not quite room below, so it goes above, where the screen's top pushes it onto the anchor;
    // below, pushed up to the bottom edge, it is clear of the anchor.
    const juce::Rectangle<int> area(2, 2, 516, 368);
    const juce::Rectangle<int> anchor(200, 20, 100, 300);
    // Below would end at 326 + 46 = 372, past 370, so above is tried first. There 20 - 6 - 46 is
    // clamped up to 4, which lands on the anchor, so the box goes below instead, pushed up to 370
    // - 2 - 46 = 322.
    const auto box = HoverHelp::placeTip(anchor, 80, 46, area);
    EXPECT_EQ(box, juce::Rectangle<int>(210, 322, 80, 46));
    EXPECT_FALSE(box.intersects(anchor));
}

//==============================================================================
// The text.
TEST(HoverHelpText, MotionRecWordsAreColouredOnlyAsWholeWords)
{
    const auto text = HoverHelp::attributedText("Power\nRead, Write or Clear. Ready Rewrite Powered", 13.0f);
    std::map<juce::String, juce::uint32> colours;
    // Each run is keyed by its own substring, so a word coloured inside a longer word would appear
    // under a different key. A key that is missing reads as zero and fails its check.
    for (int i = 0; i < text.getNumAttributes(); ++i)
    {
        const auto& attribute = text.getAttribute(i);
        const auto piece = text.getText().substring(attribute.range.getStart(), attribute.range.getEnd());
        colours[piece] = attribute.colour.getARGB();
    }
    EXPECT_EQ(colours["Power"], 0xff40e8d0u);
    EXPECT_EQ(colours["Read"], 0xff40f080u);
    EXPECT_EQ(colours["Write"], 0xffff5050u);
    EXPECT_EQ(colours["Clear"], 0xffc0c8d0u);
    EXPECT_EQ(colours[". Ready Rewrite Powered"], 0xffffffffu);
    EXPECT_EQ(text.getJustification(), juce::Justification::centred);
}

TEST(HoverHelpText, LinesBreakAtNewlinesAndWrapAtTheLimit)
{
    const auto twoLines = HoverHelp::layOutText("Title\nExplanation", 400.0f, 13.0f);
    EXPECT_EQ(twoLines.getNumLines(), 2);
    const auto wrapped = HoverHelp::layOutText("a long line of words that cannot fit a narrow box", 60.0f, 13.0f);
    EXPECT_GT(wrapped.getNumLines(), 2);
    EXPECT_LE(wrapped.getWidth(), 60.0f);
}
} // namespace
