// The key row on its own: it shows the keys it is given, keeps the system key while a detection
// holds it, repaints only for a new state, and reports picks, typing and steps to its owner.
#include "ui/editor/KeyRowView.h"

#include "ui/bench/RepaintCounter.h"
#include "ui/bench/UiEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
tarvix::KeyRowState keys(int system, int target)
{
    tarvix::KeyRowState s;
    s.systemNote = system;
    s.targetNote = target;
    s.showSystemCents = true;
    s.systemCents = 12.0f;
    return s;
}
} // namespace

class KeyRowViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        row.setVisible(true); // repaints reach a visible component only
        row.layout({134, 106, 368, 32}, 1.0f, 260);
    }

    tarvix::KeyRowView row;
};

TEST_F(KeyRowViewTest, ShowsTheKeysAndKeepsTheSystemKeyWhileADetectionHoldsIt)
{
    ASSERT_TRUE(row.setState(keys(57, 60)));
    EXPECT_EQ(row.systemKeyBox.getSelectedNote(), 57);
    EXPECT_EQ(row.setToKeyBox.getSelectedNote(), 60);
    EXPECT_TRUE(row.systemKeyCents.isVisible());
    EXPECT_FLOAT_EQ(row.systemKeyCents.getCents(), 12.0f);
    EXPECT_FALSE(row.setToKeyCents.isVisible());
    EXPECT_FALSE(row.freezeButton.isVisible());

    row.showSystemKeyPending();
    auto held = keys(62, 64);
    held.holdSystemKey = true;
    ASSERT_TRUE(row.setState(held));
    EXPECT_EQ(row.systemKeyBox.getText(), "...");
    EXPECT_FALSE(row.systemKeyCents.isVisible());
    EXPECT_EQ(row.setToKeyBox.getSelectedNote(), 64); // the target is not held

    held.holdSystemKey = false;
    ASSERT_TRUE(row.setState(held));
    EXPECT_EQ(row.systemKeyBox.getSelectedNote(), 62);
    EXPECT_TRUE(row.systemKeyCents.isVisible());
}

TEST_F(KeyRowViewTest, RepaintsOnlyForAStateThatDiffers)
{
    ASSERT_TRUE(row.setState(keys(57, 60)));
    const auto count = std::make_shared<int>(0);
    row.setCachedComponentImage(new tarvix::uitest::RepaintCounter(count)); // the row owns it
    *count = 0;
    EXPECT_FALSE(row.setState(keys(57, 60)));
    EXPECT_EQ(*count, 0);

    auto detuned = keys(57, 60);
    detuned.systemCents = -8.0f;
    EXPECT_TRUE(row.setState(detuned));
    EXPECT_GT(*count, 0);
}

TEST_F(KeyRowViewTest, ReportsStepsPicksAndTypingAndShowsTheStateAgainAfterTyping)
{
    ASSERT_TRUE(row.setState(keys(57, 60)));
    std::vector<std::string> heard;
    row.onKeyStep = [&](int step) { heard.push_back(step < 0 ? "down" : "up"); };
    row.onTargetChosen = [&](int note) { heard.push_back("target " + std::to_string(note)); };
    row.onSystemKeyTyped = [&](const juce::String& text) { heard.push_back("typed " + text.toStdString()); };
    bool typingAllowed = false;
    row.canTypeSystemKey = [&] { return typingAllowed; };

    tarvix::uitest::MouseDriver(row.keyMinusButton).click({10.0f, 10.0f});
    tarvix::uitest::MouseDriver(row.keyPlusButton).click({10.0f, 10.0f});
    row.setToKeyBox.setSelectedNote(65, juce::sendNotificationSync);

    row.systemKeyBox.onTypeRequest();
    EXPECT_FALSE(row.systemKeyEditor.isVisible()) << "a running detection keeps the entry shut";
    typingAllowed = true;
    row.systemKeyBox.onTypeRequest();
    ASSERT_TRUE(row.systemKeyEditor.isVisible());
    EXPECT_EQ(row.systemKeyEditor.getText(), "A3");
    row.systemKeyEditor.setText("Eb4", juce::dontSendNotification);
    row.systemKeyEditor.onReturnKey();
    EXPECT_FALSE(row.systemKeyEditor.isVisible());
    EXPECT_TRUE(row.systemKeyBox.isVisible());
    // The owner has not answered with a new state: the box shows the old key.
    EXPECT_EQ(row.systemKeyBox.getSelectedNote(), 57);

    EXPECT_EQ(heard, (std::vector<std::string>{"down", "up", "target 65", "typed Eb4"}));
}
