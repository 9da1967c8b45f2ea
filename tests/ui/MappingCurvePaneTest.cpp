/*
 * Tests a pane whose curve amount, held in -1..1, is bent by vertical drags and reset to linear by
 * a double-click. The fixture records each amount the pane sends through onCurveChange. Cases
 * cover the drag scale, that only changes are sent, that setCurve clamps without sending, and
 * where the curve is painted.
 */
#include "ui/bench/Snapshot.h"
#include "ui/bench/UiEvents.h"
#include "ui/controls/MappingCurvePane.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvix
{
namespace
{

struct PaneFixture
{
    // The height sets the drag scale, and the width stays 40.
    explicit PaneFixture(int height = 40)
    {
        pane.setBounds(0, 0, 40, height);
        pane.onCurveChange = [this](float amount) { sent.push_back(amount); };
    }

    std::vector<float> sent;
    MappingCurvePane pane;
};

TEST(MappingCurvePane, DragThrowCoversTheWholeRange)
{
    struct Case
    {
        int height;
        float start, pixelsDown, expected;
    };
    // At 40 high the range of 2 takes 220 px. From 0, 110 px up reaches +1 and 55 px down reaches
    // -0.5. In the last case 22.4 px counts as 22, so 22 / 220 x 2 = 0.2, and 0.5 - 0.2 = 0.3.
    const Case cases[] = {
        {40, 0.0f, -110.0f, 1.0f},   // 40 high: the range takes 220 px
        {40, 0.0f, -300.0f, 1.0f},   // clamped
        {40, 0.0f, 55.0f, -0.5f},
        {100, 0.0f, -175.0f, 1.0f},  // 3.5 x 100 = 350 px for the range
        {40, 0.5f, 22.4f, 0.3f},     // rounded to whole pixels: 22 px
    };
    for (const auto& c : cases)
    {
        PaneFixture f(c.height);
        f.pane.setCurve(c.start);
        uitest::MouseDriver mouse(f.pane);
        mouse.press({20, 20});
        mouse.dragTo({20, 20.0f + c.pixelsDown});
        mouse.release();
        // Asserted first because back() on an empty vector is undefined.
        ASSERT_FALSE(f.sent.empty()) << c.pixelsDown;
        EXPECT_NEAR(f.sent.back(), c.expected, 1.0e-5f) << c.pixelsDown;
        EXPECT_NEAR(f.pane.getCurve(), c.expected, 1.0e-5f);
    }
}

// From (20, 20), the move to y = -90 is 110 px up, which is 1.0. Going further up clamps at 1.0,
// and coming back to -90 gives the same value, so neither sends again.
TEST(MappingCurvePane, SendsOnlyChangesAndNothingAtTheLimit)
{
    PaneFixture f;
    uitest::MouseDriver mouse(f.pane);
    mouse.press({20, 20});
    mouse.dragTo({20, -90}); // 1.0
    mouse.dragTo({20, -120}); // still 1.0: no second send
    mouse.dragTo({20, -90});
    mouse.release();
    EXPECT_EQ(f.sent, (std::vector<float>{1.0f}));
}

TEST(MappingCurvePane, DoubleClickResetsToLinearAndSendsZero)
{
    PaneFixture f;
    f.pane.setCurve(0.7f);
    uitest::MouseDriver(f.pane).doubleClick({20, 20});
    EXPECT_FLOAT_EQ(f.pane.getCurve(), 0.0f);
    ASSERT_FALSE(f.sent.empty());
    EXPECT_FLOAT_EQ(f.sent.back(), 0.0f);
}

TEST(MappingCurvePane, SetCurveClampsAndStaysSilent)
{
    PaneFixture f;
    f.pane.setCurve(3.0f);
    EXPECT_FLOAT_EQ(f.pane.getCurve(), 1.0f);
    f.pane.setCurve(-2.0f);
    EXPECT_FLOAT_EQ(f.pane.getCurve(), -1.0f);
    EXPECT_TRUE(f.sent.empty());
}

// With no onCurveChange set, the drag still changes the curve: 55 px up from 0 is 0.5.
TEST(MappingCurvePane, WithoutCallbackTheDragStillBendsTheCurve)
{
    MappingCurvePane pane;
    pane.setBounds(0, 0, 40, 40);
    uitest::MouseDriver mouse(pane);
    mouse.press({20, 20});
    mouse.dragTo({20, -35});
    EXPECT_NEAR(pane.getCurve(), 0.5f, 1.0e-5f);
}

// The curve colour sits on the diagonal when linear and leaves it when bent.
TEST(MappingCurvePane, LinearCurveLiesOnTheDiagonal)
{
    const juce::Colour curveColour{0xffe8d0ffu};
    auto curveNear = [&](const juce::Image& image, int x, int y)
    { return uitest::containsColour(image, {x - 1, y - 1, 3, 3}, curveColour, 40); };

    // A square 61 x 61 pane puts pixel (30, 30) at the centre of the diagonal.
    PaneFixture f(61);
    f.pane.setSize(61, 61);
    f.pane.setCurve(1.0f);
    // The double-click resets the bend of 1.0 to linear before the first snapshot.
    uitest::MouseDriver(f.pane).doubleClick({30, 30});
    const auto linear = uitest::snapshot(f.pane);
    EXPECT_TRUE(curveNear(linear, 30, 30));

    f.pane.setCurve(1.0f);
    const auto bent = uitest::snapshot(f.pane);
    EXPECT_FALSE(curveNear(bent, 30, 30));
    // A full positive bend rises steeply: at x = 5 (t = 0.075) it is already 71 % up, at y = 17.7.
    EXPECT_TRUE(curveNear(bent, 5, 18));
    // On the linear curve, x = 5 lies near the bottom, far from y = 18.
    EXPECT_FALSE(curveNear(linear, 5, 18));
}

} // namespace
} // namespace tarvix
