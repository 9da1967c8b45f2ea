/*
 * Checks the panel's loop-length box against the engine. Nine bar counts with item ids 1 to 9
 * select engine loop selectors 0 to 8. A tenth item opens a custom-time dialog, and its answer in
 * minutes puts the engine in a custom loop that the box then shows by the engine's own label.
 */
#include "ui/editor/MotionRecPanelTestSupport.h"

TEST_F(MotionRecPanelTest, TheLoopLengthBoxOffersEveryBarChoiceAndACustomTime)
{
    auto& box = panel->loopLengthBox;
    const juce::StringArray expected{"1 bar",   "2 bars",   "4 bars",   "8 bars",  "16 bars",
                                     "32 bars", "64 bars", "128 bars", "256 bars"};
    ASSERT_EQ(box.getNumItems(), 10);
    for (int i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(box.getItemText(i), expected[i]);
        EXPECT_EQ(box.getItemId(i), i + 1);
    }
    EXPECT_EQ(box.getItemText(9), "Custom time...");
    EXPECT_EQ(box.getItemId(9), tarvix::MotionRecPanel::customTimeItemId);

    // The engine starts at 4 bars.
    EXPECT_EQ(box.getSelectedId(), 3);
}

TEST_F(MotionRecPanelTest, ChoosingABarCountSetsTheEnginesSelector)
{
    struct Case
    {
        int itemId, selector;
    };
    // Each item id maps to selector id - 1: id 5, which is 16 bars, gives selector 4.
    for (const auto c : {Case{5, 4}, Case{1, 0}, Case{9, 8}, Case{3, 2}})
    {
        engine.setCustomLoopMinutes(2.0); // a bar choice also ends a custom length
        panel->loopLengthBox.setSelectedId(c.itemId, juce::sendNotificationSync);
        EXPECT_EQ(engine.status().loopSelector, c.selector) << c.itemId;
        EXPECT_FALSE(engine.status().customLoop);
        EXPECT_EQ(panel->loopLengthBox.getSelectedId(), c.itemId);
    }
}

TEST_F(MotionRecPanelTest, ACustomTimeOfOneAndAHalfMinutesShowsTheEnginesLabel)
{
    auto& box = panel->loopLengthBox;
    box.setSelectedId(tarvix::MotionRecPanel::customTimeItemId, juce::sendNotificationSync);
    ASSERT_TRUE(dialogs->loopDialogInitialText.has_value());
    // The dialog opens with the engine's custom length in force, written with two decimals; the
    // default here is 30 minutes.
    EXPECT_EQ(*dialogs->loopDialogInitialText, "30.00");

    dialogs->answerLoop(true, "1.5");
    EXPECT_TRUE(engine.status().customLoop);
    EXPECT_DOUBLE_EQ(engine.status().customLoopMinutes, 1.5);
    // A custom length matches no item, so the box selects id 0 and shows the engine's label as its
    // text.
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_EQ(box.getText(), "1.5m");
    EXPECT_EQ(box.getText(), engine.loopLengthLabel());

    // The next dialog starts from the length in force.
    box.setSelectedId(tarvix::MotionRecPanel::customTimeItemId, juce::sendNotificationSync);
    EXPECT_EQ(*dialogs->loopDialogInitialText, "1.50");
}

TEST_F(MotionRecPanelTest, CancellingTheCustomLoopDialogRestoresWhatTheBoxShowed)
{
    auto& box = panel->loopLengthBox;
    box.setSelectedId(6, juce::sendNotificationSync); // 32 bars
    box.setSelectedId(tarvix::MotionRecPanel::customTimeItemId, juce::sendNotificationSync);
    // Cancelling puts back the 32 bars the box showed before the custom item was picked, and
    // leaves the engine on selector 5.
    dialogs->answerLoop(false, {});
    EXPECT_FALSE(engine.status().customLoop);
    EXPECT_EQ(engine.status().loopSelector, 5);
    EXPECT_EQ(box.getSelectedId(), 6);
    EXPECT_EQ(box.getText(), "32 bars");

    engine.setCustomLoopMinutes(12.0);
    // syncLoopLengthBox picks up a length set on the engine directly, and cancelling the dialog
    // after that keeps showing 12m.
    panel->syncLoopLengthBox();
    box.setSelectedId(tarvix::MotionRecPanel::customTimeItemId, juce::sendNotificationSync);
    dialogs->answerLoop(false, {});
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_EQ(box.getText(), "12m");
}

TEST_F(MotionRecPanelTest, CustomLoopTextWithoutANumberGivesTheShortestLoop)
{
    panel->loopLengthBox.setSelectedId(tarvix::MotionRecPanel::customTimeItemId, juce::sendNotificationSync);
    // Text with no number gives 0.01 minutes, the shortest loop.
    dialogs->answerLoop(true, "soon");
    EXPECT_TRUE(engine.status().customLoop);
    EXPECT_DOUBLE_EQ(engine.status().customLoopMinutes, 0.01);
    EXPECT_EQ(panel->loopLengthBox.getText(), engine.loopLengthLabel());
}

TEST_F(MotionRecPanelTest, ALoopDialogAnsweredAfterThePanelIsGoneDoesNothing)
{
    panel->loopLengthBox.setSelectedId(tarvix::MotionRecPanel::customTimeItemId, juce::sendNotificationSync);
    panel.reset();
    // The engine keeps its default 30 minutes and stays out of custom mode.
    dialogs->answerLoop(true, "3");
    EXPECT_FALSE(engine.status().customLoop);
    EXPECT_DOUBLE_EQ(engine.status().customLoopMinutes, 30.0);
}
