/*
 * Tests three small controls. An automation toggle flips on any mouse button and paints its state.
 * A file label shows a name without its .more extension and hides when that name is empty. A title
 * label narrows its hit area to its text when clickable. Pixel checks use the snapshot helpers,
 * and clicks use the synthetic mouse driver.
 */
#include "ui/bench/Snapshot.h"
#include "ui/bench/UiEvents.h"
#include "ui/controls/BrandTitleLabel.h"
#include "ui/controls/MotionRecFileLabel.h"
#include "ui/controls/ZezodazoAutomationToggle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvix
{
namespace
{

using Rect = juce::Rectangle<int>;

TEST(ZezodazoAutomationToggle, EveryButtonFlipsItBeforeTheReport)
{
    ZezodazoAutomationToggle toggle;
    toggle.setBounds(0, 0, 24, 24);
    std::vector<bool> seen;
    // toggledOn is read inside the callback, so `seen` shows that the flip happens before each
    // report.
    toggle.onToggle = [&] { seen.push_back(toggle.toggledOn); };
    uitest::MouseDriver mouse(toggle);
    mouse.click({12, 12});
    mouse.click({12, 12}, juce::ModifierKeys::rightButtonModifier);
    mouse.click({12, 12}, juce::ModifierKeys::middleButtonModifier);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

TEST(ZezodazoAutomationToggle, RingAndGlyphShowTheState)
{
    ZezodazoAutomationToggle toggle;
    toggle.setBounds(0, 0, 33, 33);
    // (cx, cy) = (16.5, 16.5) and m = 30: the left leg runs from (16.5, 14.1) to (9.9, 26.1).
    const juce::Point<int> leg{12, 22};
    const juce::Colour glyphOff{0xff70a0a8u}, glyphOn{0xffb8fff0u};
    auto image = uitest::snapshot(toggle);
    EXPECT_TRUE(uitest::containsColour(image, Rect(leg.x - 1, leg.y - 1, 3, 3), glyphOff, 30));
    // The field is set directly, and the next snapshot paints the new state.
    toggle.toggledOn = true;
    image = uitest::snapshot(toggle);
    EXPECT_TRUE(uitest::containsColour(image, Rect(leg.x - 1, leg.y - 1, 3, 3), glyphOn, 30));
}

TEST(MotionRecFileLabel, ShowsTheFileNameWithoutItsExtension)
{
    struct Case
    {
        const char* path;
        const char* shown;
    };
    // The extension is matched in any letter case, and only a final .more is removed. A name that
    // is just ".more" leaves empty text.
    const Case cases[] = {
        {"/home/u/Documents/Tarvix.more", "Tarvix"},
        {"/home/u/Documents/Loop take 2.MORE", "Loop take 2"},
        {"/home/u/Tarvix.More", "Tarvix"},
        {"/home/u/notes.txt", "notes.txt"},
        {"/home/u/archive.more.bak", "archive.more.bak"},
        {"Tarvix.more", "Tarvix"},
        {"/home/u/.more", ""},
        {"/home/u/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        MotionRecFileLabel label;
        label.showFile(c.path);
        EXPECT_EQ(label.getText(), juce::String(c.shown)) << c.path;
        // The label is visible exactly when the shown text is non-empty.
        EXPECT_EQ(label.isVisible(), juce::String(c.shown).isNotEmpty()) << c.path;
    }
}

TEST(MotionRecFileLabel, AnEmptyNameHidesItAgainAndClicksPassThrough)
{
    MotionRecFileLabel label;
    EXPECT_FALSE(label.isVisible());
    label.showFile("/tmp/a.more");
    EXPECT_TRUE(label.isVisible());
    label.showFile({});
    EXPECT_FALSE(label.isVisible());
    bool selfClicks = true, childClicks = true;
    // Both flags false means every click passes through to what lies beneath.
    label.getInterceptsMouseClicks(selfClicks, childClicks);
    EXPECT_FALSE(selfClicks);
    EXPECT_FALSE(childClicks);
}

struct TitleFixture : ::testing::Test
{
    TitleFixture()
    {
        label.setBounds(0, 0, 200, 40);
        label.setFont(juce::Font(20.0f));
        label.setText("TARVIX", juce::dontSendNotification);
        label.onClick = [this] { ++clicks; };
    }

    // The text's box, as wide as the text plus 4 and centred in the label.
    juce::Rectangle<float> textBox() const
    {
        const float width = label.getFont().getStringWidthFloat(label.getText()) + 4.0f;
        // With a 20 px font the band is 34 px high, so it spans y = 3 to 37 and y = 0 misses it.
        const float height = juce::jmax(0.85f * 40.0f, label.getFont().getHeight());
        return {100.0f - width / 2.0f, 20.0f - height / 2.0f, width, height};
    }

    BrandTitleLabel label;
    int clicks = 0;
};

TEST_F(TitleFixture, ClickableLabelHitsOnlyOnItsText)
{
    label.clickable = true;
    const auto box = textBox();
    EXPECT_TRUE(label.hitTest(100, 20));
    // ceil and floor keep each probe just inside or just outside the fractional edges of the box.
    EXPECT_TRUE(label.hitTest((int) std::ceil(box.getX()), 20));
    EXPECT_FALSE(label.hitTest((int) std::floor(box.getX()) - 1, 20));
    EXPECT_FALSE(label.hitTest((int) std::ceil(box.getRight()), 20));
    EXPECT_FALSE(label.hitTest(5, 20));
    EXPECT_FALSE(label.hitTest(100, 0)); // above the 0.85 x height band

    // Empty text leaves no hit area, not even at the centre.
    label.setText({}, juce::dontSendNotification);
    EXPECT_FALSE(label.hitTest(100, 20));
}

TEST_F(TitleFixture, LabelThatIsNotClickableHitsEverywhere)
{
    // A label that is not clickable hits anywhere, and any click reports.
    EXPECT_TRUE(label.hitTest(1, 1));
    EXPECT_TRUE(label.hitTest(199, 39));
    uitest::MouseDriver(label).click({2, 2});
    EXPECT_EQ(clicks, 1);
}

TEST_F(TitleFixture, AClickReportsButADragDoesNot)
{
    label.clickable = true;
    uitest::MouseDriver mouse(label);
    mouse.click({100, 20});
    mouse.click({100, 20}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(clicks, 2);

    // A press moved away and back before release counts as neither a click nor the start of an
    // edit.
    mouse.press({100, 20});
    mouse.dragTo({110, 22});
    mouse.dragTo({100, 20});
    mouse.release();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(label.isBeingEdited());
}

} // namespace
} // namespace tarvix
