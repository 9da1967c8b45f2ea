// The knob area on its own: it shows the state it is given, repaints only for a new one, and
// reports gestures without acting on them.
#include "ui/editor/KnobAreaView.h"

#include "ui/bench/RepaintCounter.h"
#include "ui/bench/UiEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
tarvix::KnobAreaState customState()
{
    tarvix::KnobAreaState s;
    s.map.customKnobMode = true;
    s.map.customMinHz = -300.0f;
    s.map.customMaxHz = 800.0f;
    s.showCustomCurveWindows = true;
    return s;
}
} // namespace

class KnobAreaViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.setVisible(true); // repaints reach a visible component only
        view.layout({18, 146, 484, 168}, 1.0f, 520);
    }

    tarvix::KnobAreaView view;
};

TEST_F(KnobAreaViewTest, ShowsTheStateItIsGiven)
{
    EXPECT_FALSE(view.customMinField.isVisible());
    EXPECT_FALSE(view.splitNegField.isVisible());

    auto original = view.getState();
    original.showMainFreqSplitter = true;
    original.map.originalFineNegHz = 400.0f;
    ASSERT_TRUE(view.setState(original));
    EXPECT_TRUE(view.splitNegField.isVisible());
    EXPECT_FLOAT_EQ(view.splitNegField.getValue(), -400.0f);
    EXPECT_DOUBLE_EQ(view.knob.getMinimum(), -5000.0);

    ASSERT_TRUE(view.setState(customState()));
    EXPECT_FALSE(view.splitNegField.isVisible());
    EXPECT_TRUE(view.customMinField.isVisible());
    EXPECT_TRUE(view.negCurvePane.isVisible());
    EXPECT_FLOAT_EQ(view.customMaxField.getValue(), 800.0f);
    EXPECT_DOUBLE_EQ(view.knob.getMinimum(), -300.0);
    EXPECT_TRUE(view.knob.getTooltip().startsWith("Frequency knob (Custom)"));

    // A shift outside the new range is shown at its end, as the knob can reach no further.
    view.showShift(-1000.0f);
    EXPECT_DOUBLE_EQ(view.getShownShift(), -300.0);
}

TEST_F(KnobAreaViewTest, RepaintsOnlyForAStateThatDiffers)
{
    ASSERT_TRUE(view.setState(customState()));
    const auto count = std::make_shared<int>(0);
    view.setCachedComponentImage(new tarvix::uitest::RepaintCounter(count)); // the view owns it
    *count = 0; // installing it repaints once

    EXPECT_FALSE(view.setState(customState()));
    EXPECT_EQ(*count, 0);

    auto curved = customState();
    curved.map.customNegCurveAmount = 0.5f;
    EXPECT_TRUE(view.setState(curved));
    EXPECT_GT(*count, 0);
    EXPECT_FLOAT_EQ(view.negCurvePane.getCurve(), 0.5f);
}

TEST_F(KnobAreaViewTest, ReportsGesturesAndLeavesTheirMeaningToTheOwner)
{
    ASSERT_TRUE(view.setState(customState()));
    std::vector<std::string> heard;
    float edited = 0.0f;
    view.onGestureStart = [&] { heard.push_back("start"); };
    view.onGestureEnd = [&] { heard.push_back("end"); };
    view.onCustomMaxEdited = [&](float hz)
    {
        heard.push_back("max");
        edited = hz;
    };
    view.onKnobModeToggle = [&] { heard.push_back("toggle"); };
    view.onKnobModeChosen = [&](bool custom) { heard.push_back(custom ? "custom" : "original"); };

    tarvix::uitest::MouseDriver field(view.customMaxField);
    field.press({35.0f, 14.0f});
    field.dragTo({35.0f, 4.0f}); // upwards: more
    field.release();
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front(), "start");
    EXPECT_EQ(heard[1], "max");
    EXPECT_EQ(heard.back(), "end");
    EXPECT_GT(edited, 800.0f);
    // The field shows what the owner hands back, not what was dragged.
    EXPECT_FLOAT_EQ(view.customMaxField.getValue(), 800.0f);

    heard.clear();
    tarvix::uitest::MouseDriver(view.modeLabel).click({10.0f, 5.0f});
    view.chooseKnobMode(1);
    view.chooseKnobMode(0); // the menu dismissed
    EXPECT_EQ(heard, (std::vector<std::string>{"toggle", "original"}));
}

TEST_F(KnobAreaViewTest, ADraggedKnobKeepsItsValueUntilReleased)
{
    float reported = 0.0f;
    view.onShiftChange = [&](float hz) { reported = hz; };
    tarvix::uitest::MouseDriver knob(view.knob);
    knob.press({64.0f, 64.0f});
    knob.dragTo({64.0f, 40.0f});
    const double dragged = view.getShownShift();
    EXPECT_NE(dragged, 0.0);
    EXPECT_FLOAT_EQ(reported, static_cast<float>(dragged));

    view.showShift(0.0f); // the owner's older value arrives mid-drag
    EXPECT_DOUBLE_EQ(view.getShownShift(), dragged);
    knob.release();
    view.showShift(0.0f);
    EXPECT_DOUBLE_EQ(view.getShownShift(), 0.0);
}
