// Where the settings card goes: inside a wide editor (grown to fit the card, as it was last
// closed) or in its own window beside a narrow one, kept on the display.
#include "ui/editor/SettingsPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>

using tarvix::SettingsPlacement;

namespace
{
// The width given to contentFor for a card that is not laid out large.
constexpr int compactWidth = 320;

// 640 px is the threshold: the card opens inside when the editor width or the remembered width
// reaches it, so 639 with nothing remembered opens outside and 400 with 640 remembered opens
// inside.
TEST(SettingsPlacement, OpensInsideTheEditorWhenEitherWidthHasRoom)
{
    struct Row
    {
        int editorWidth, rememberedWidth;
        bool inEditor;
    };
    for (const auto& row : {Row{639, 0, false}, Row{640, 0, true}, Row{400, 639, false}, Row{400, 640, true},
                            Row{900, 900, true}})
        EXPECT_EQ(SettingsPlacement::opensInEditor(row.editorWidth, row.rememberedWidth), row.inEditor)
            << row.editorWidth << " / " << row.rememberedWidth;
}

// Builds an editor frame whose present size equals its size before the card, with the title ending
// at 40, a 900 px display, 360 x 420 minimum and a 560 px default height.
SettingsPlacement::EditorFrame frame(int width, int height)
{
    SettingsPlacement::EditorFrame f;
    f.width = f.widthBefore = width;
    f.height = f.heightBefore = height;
    f.titleBottom = 40;
    f.displayHeight = 900;
    f.minWidth = 360;
    f.minHeight = 420;
    f.defaultHeight = 560;
    return f;
}

TEST(SettingsPlacement, NarrowCardFollowsTheEditorAndGrowsItToTheContent)
{
    const auto editor = frame(700, 500);
    const SettingsPlacement::Remembered never; // never closed in a wide editor
    auto fit = SettingsPlacement::cardInEditor(editor, never);
    // The card starts 6 px below the title's bottom at 40, and takes the editor's whole width and
    // height.
    EXPECT_EQ(fit.cardTop, 46);
    EXPECT_EQ(fit.cardWidth, 700);
    EXPECT_EQ(fit.cardHeight, 500);
    // A font scale of 0 means none is fixed and the scale follows the room.
    EXPECT_EQ(fit.fontScale, 0.0f) << "the font follows the room";

    const auto content = SettingsPlacement::contentFor(fit, compactWidth);
    EXPECT_TRUE(content.large) << "a 700 px card is laid out large";
    // A 700 px card is large, and its content never goes below 640 px wide.
    EXPECT_EQ(content.width, 640) << "never narrower than 640 px";
    EXPECT_FLOAT_EQ(content.scale, 1.0f);

    SettingsPlacement::growEditor(fit, editor, never, content, 600);
    EXPECT_EQ(fit.editorWidth, 700) << "wide enough already";
    // Only the height grows: 600 of content + 46 card top + editorCardMargin.
    EXPECT_EQ(fit.editorHeight, 600 + 46 + SettingsPlacement::editorCardMargin);
}

TEST(SettingsPlacement, RememberedCardComesBackAtItsSizeAndFontScale)
{
    const auto editor = frame(500, 450);
    SettingsPlacement::Remembered remembered;
    remembered.width = 1000;
    remembered.height = 700;
    // The font scale is stored in thousandths, so 1500 comes back as 1.5.
    remembered.fontScaleX1000 = 1500;
    auto fit = SettingsPlacement::cardInEditor(editor, remembered);
    EXPECT_EQ(fit.cardWidth, 1000);
    EXPECT_EQ(fit.cardHeight, 700);
    EXPECT_FLOAT_EQ(fit.fontScale, 1.5f);

    const auto content = SettingsPlacement::contentFor(fit, compactWidth);
    // Sides of 24.5 px scaled by 1000 / 640, plus 20.
    EXPECT_EQ(content.width, 1000 - 2 * 38 - 20);
    EXPECT_FLOAT_EQ(content.scale, 1.5f) << "the remembered scale, not the room";

    SettingsPlacement::growEditor(fit, editor, remembered, content, 300);
    EXPECT_EQ(fit.editorWidth, 1000);
    // 300 of content needs less than the remembered 700, which is kept.
    EXPECT_EQ(fit.editorHeight, 700) << "the remembered height when the content is shorter";
}

TEST(SettingsPlacement, GrowingKeepsATallEditorAndStopsAtTheDisplay)
{
    const SettingsPlacement::Remembered never;
    auto tall = frame(700, 800);
    auto fit = SettingsPlacement::cardInEditor(tall, never);
    auto content = SettingsPlacement::contentFor(fit, compactWidth);
    SettingsPlacement::growEditor(fit, tall, never, content, 200);
    // 200 + 46 + 12 = 258 is below 800, so the taller editor keeps its height.
    EXPECT_EQ(fit.editorHeight, 800) << "making room never takes room away";

    auto small = frame(700, 500);
    small.displayHeight = 700;
    fit = SettingsPlacement::cardInEditor(small, never);
    content = SettingsPlacement::contentFor(fit, compactWidth);
    SettingsPlacement::growEditor(fit, small, never, content, 2000);
    // A 2000 px card on a 700 px display stops at 700 - 32 = 668.
    EXPECT_EQ(fit.editorHeight, 700 - 32) << "a long card stops 32 px short of the display";

    small.displayHeight = 400; // below the default height, the default wins
    SettingsPlacement::growEditor(fit, small, never, content, 2000);
    // When that cap falls below the 560 px default height, 560 is used instead.
    EXPECT_EQ(fit.editorHeight, 560);
}

TEST(SettingsPlacement, ARepeatedFitGrowsFromTheSizeBeforeTheCard)
{
    // Fitted again while open: the card takes the editor's present size, the growth starts from
    // the size it had before the card.
    auto editor = frame(700, 500);
    // 760 x 658 stands for the editor already grown for the card from its 700 x 500 before-size.
    editor.width = 760;
    editor.height = 658;
    const SettingsPlacement::Remembered never;
    auto fit = SettingsPlacement::cardInEditor(editor, never);
    EXPECT_EQ(fit.cardWidth, 760);
    EXPECT_EQ(fit.cardHeight, 658);
    const auto content = SettingsPlacement::contentFor(fit, compactWidth);
    SettingsPlacement::growEditor(fit, editor, never, content, 400);
    EXPECT_EQ(fit.editorWidth, std::max(700, content.width + 36));
    // The card fills the present 760 x 658, but growth starts over from 700 x 500: 400 + 46 + 12 =
    // 458 stays under 500.
    EXPECT_EQ(fit.editorHeight, 500) << "400 + 46 + 12 is less than the height before";
}

TEST(SettingsPlacement, CompactContentInANarrowCard)
{
    // 600 px is below 640, so the content is compact at 320 px and the editor stays 600 x 500.
    const auto editor = frame(600, 500);
    const SettingsPlacement::Remembered never;
    auto fit = SettingsPlacement::cardInEditor(editor, never);
    const auto content = SettingsPlacement::contentFor(fit, compactWidth);
    EXPECT_FALSE(content.large);
    EXPECT_EQ(content.width, compactWidth);
    SettingsPlacement::growEditor(fit, editor, never, content, 400);
    EXPECT_EQ(fit.editorWidth, 600);
    EXPECT_EQ(fit.editorHeight, 500);
}

TEST(SettingsPlacement, AUserResizeHandsTheFontBackToTheRoom)
{
    // A change of up to 8 px in both width and height keeps the fixed scale; 9 px in either one
    // drops it to 0, and a scale of 0 stays 0.
    EXPECT_FLOAT_EQ(SettingsPlacement::fontScaleAfterResize(1.5f, 1008, 708, 1000, 700), 1.5f) << "8 px is no resize";
    EXPECT_FLOAT_EQ(SettingsPlacement::fontScaleAfterResize(1.5f, 1009, 700, 1000, 700), 0.0f);
    EXPECT_FLOAT_EQ(SettingsPlacement::fontScaleAfterResize(1.5f, 1000, 691, 1000, 700), 0.0f);
    EXPECT_FLOAT_EQ(SettingsPlacement::fontScaleAfterResize(0.0f, 1200, 900, 1000, 700), 0.0f);
}

TEST(SettingsPlacement, OwnWindowIsCentredOverTheEditorAndKeptOnTheDisplay)
{
    const juce::Rectangle<int> display(0, 0, 1440, 900);
    struct Row
    {
        juce::Rectangle<int> editor;
        int height;
        juce::Rectangle<int> expected;
    };
    // The editor from 500 to 900 centres a 320 px window at x = 540, with the top at the display
    // top + 10. An editor at 0 gives x = -10, raised to 8, and one at 1300 gives 1290, lowered to
    // 1440 - 8 - 320 = 1112. A height of 883 ending at 893 passes 892, so the top rises to 900 - 8
    // - 883 = 9; at 890 the top stops at 8.
    const Row rows[]{
        {{500, 200, 400, 300}, 600, {540, 10, 320, 600}},   // centred, near the top
        {{0, 200, 300, 300}, 600, {8, 10, 320, 600}},       // kept 8 px from the left edge
        {{1300, 200, 300, 300}, 600, {1112, 10, 320, 600}}, // and from the right edge
        {{500, 200, 400, 300}, 890, {540, 8, 320, 890}},    // taller than the display allows
        {{500, 200, 400, 300}, 883, {540, 9, 320, 883}},    // raised to end 8 px above the bottom
    };
    for (const auto& row : rows)
        EXPECT_EQ(SettingsPlacement::windowBounds(row.editor, display, 320, row.height), row.expected)
            << row.editor.toString() << ", height " << row.height;

    const juce::Rectangle<int> second(1440, 100, 1280, 800);
    // On the display starting at x = 1440, the editor from 1500 to 1900 centres the window at
    // 1540, and the top is 100 + 10 = 110.
    EXPECT_EQ(SettingsPlacement::windowBounds({1500, 300, 400, 300}, second, 320, 500),
              juce::Rectangle<int>(1540, 110, 320, 500))
        << "on a second display";
}
} // namespace
