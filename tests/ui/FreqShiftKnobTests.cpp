/*
 * Checks FreqShiftKnob against the freqShift parameter mapping and against its own mouse handling.
 * Each test uses a 150 by 150 fixture knob whose value-change callback appends to sent, so a test
 * can tell whether a change notified. The mapping test sets knob.map and the knob range together
 * before sweeping positions, because the slider's proportion conversions must agree with
 * mapFromKnob and mapToKnob. The remaining tests cover range limits, wheel steps, drag scaling,
 * right-button isolation and double-click reset.
 */
#include "model/FreqShiftNormMap.h"
#include "ui/bench/UiEvents.h"
#include "ui/controls/FreqShiftKnob.h"

#include <gtest/gtest.h>

using namespace tarvix;
using tarvix::uitest::MouseDriver;

namespace
{

// Shared knob whose every notified value change is recorded in sent.
struct KnobFixture : ::testing::Test
{
    KnobFixture()
    {
        knob.setBounds(0, 0, 150, 150);
        knob.onValueChange = [this] { sent.push_back(knob.getValue()); };
    }
    FreqShiftKnob knob;
    std::vector<double> sent;
};

// The knob and the freqShift parameter must agree on every position, or automation recorded
// from the knob would replay somewhere else.
TEST_F(KnobFixture, PositionAndSentHzFollowTheParameterMappingInEveryMode)
{
    struct Mode
    {
        const char* name;
        KnobMapSettings settings;
    };
    // Builds Original-mode settings with the given fine-zone widths; in this mode the knob range
    // stays at ±5000 Hz.
    auto original = [](float neg, float pos) {
        KnobMapSettings s;
        s.originalFineNegHz = neg;
        s.originalFinePosHz = pos;
        return s;
    };
    // Builds Custom-mode settings; the curve amounts used below span -1..1 and the knob range is
    // set to the custom limits.
    auto custom = [](float lo, float hi, float negCurve, float posCurve) {
        KnobMapSettings s;
        s.customKnobMode = true;
        s.customMinHz = lo;
        s.customMaxHz = hi;
        s.customNegCurveAmount = negCurve;
        s.customPosCurveAmount = posCurve;
        return s;
    };
    const Mode modes[] = {
        {"original, fine zones 250/250", original(250.0f, 250.0f)},
        {"original, fine zones 40/1800", original(40.0f, 1800.0f)},
        {"original, unsplit", original(0.0f, 5000.0f)},
        {"custom linear -20..20", custom(-20.0f, 20.0f, 0.0f, 0.0f)},
        {"custom linear -3000..800", custom(-3000.0f, 800.0f, 0.0f, 0.0f)},
        {"custom curved +0.7/-0.4", custom(-200.0f, 500.0f, 0.7f, -0.4f)},
        {"custom curved -1/+1", custom(-50.0f, 50.0f, -1.0f, 1.0f)},
    };

    for (const auto& mode : modes)
    {
        SCOPED_TRACE(mode.name);
        const auto& s = mode.settings;
        knob.map = s;
        if (s.customKnobMode)
            knob.setKnobRange(s.customMinHz, s.customMaxHz);
        else
            knob.setKnobRange(-5000.0f, 5000.0f);

        for (int i = 0; i < 1000; ++i)
        {
            // 1000 evenly spaced positions from 0 to 1 inclusive, so both ends of the travel are
            // checked.
            const double position = i / 999.0;
            const double expectedHz = mapFromKnob(s, (float) position);
            // Moves the knob through the slider's own proportion-to-value conversion, with a
            // synchronous notification.
            knob.setValue(knob.proportionOfLengthToValue(position), juce::sendNotificationSync);
            ASSERT_FALSE(sent.empty());
            const double hz = knob.getValue();
            // The slider snaps to 0.001 Hz; the parameter computes in single precision.
            ASSERT_NEAR(hz, expectedHz, 0.0006 + 1e-6 * std::abs(expectedHz)) << "position " << position;
            // The reverse direction must match too, so a recorded Hz value lands back on the same
            // knob position within 2e-4 of the travel.
            ASSERT_NEAR(knob.valueToProportionOfLength(hz), mapToKnob(s, (float) hz), 2e-4)
                << "position " << position << ", " << hz << " Hz";
        }
    }
}

TEST_F(KnobFixture, RangeReachesAtLeastOneHertzOnEachSide)
{
    // A range narrower than ±1 Hz is widened to exactly ±1 Hz, both on the slider and in the
    // stored range fields.
    knob.setKnobRange(-0.5f, 0.5f);
    EXPECT_DOUBLE_EQ(knob.getMinimum(), -1.0);
    EXPECT_DOUBLE_EQ(knob.getMaximum(), 1.0);
    EXPECT_DOUBLE_EQ(knob.rangeMinHz, -1.0);
    EXPECT_DOUBLE_EQ(knob.rangeMaxHz, 1.0);
}

TEST_F(KnobFixture, NarrowingTheRangeClampsTheValueSilently)
{
    knob.setValue(300.0, juce::dontSendNotification);
    // 300 Hz lies outside ±20 Hz and is clamped to 20 without a notification.
    knob.setKnobRange(-20.0f, 20.0f);
    EXPECT_DOUBLE_EQ(knob.getValue(), 20.0);
    EXPECT_TRUE(sent.empty());
}

TEST_F(KnobFixture, WheelStepsInHertzWithinTheRange)
{
    struct Case
    {
        double start;
        float deltaY, deltaX;
        bool shift;
        double expected;
    };
    // Each wheel event moves exactly 1 Hz (0.01 Hz with Shift), upward for positive vertical
    // deltas, and stops at the range ends.
    const Case cases[] = {
        {20.0, 1.0f, 0.0f, false, 20.0},    // at the top of the range: stays
        {20.0, -0.1f, 0.0f, false, 19.0},   // one step whatever the delta's size
        {0.0, 5.0f, 0.0f, true, 0.01},      // Shift: 0.01 Hz
        {0.0, 0.0f, 1.0f, false, -1.0},     // horizontal delta counts negated
        {0.0, 0.0f, 0.0f, false, -1.0},     // no delta at all steps down
        {-20.0, -1.0f, 0.0f, false, -20.0}, // bottom of the range
    };
    knob.setKnobRange(-20.0f, 20.0f);
    for (const auto& c : cases)
    {
        knob.setValue(c.start, juce::dontSendNotification);
        MouseDriver(knob).wheel({75.0f, 75.0f}, c.deltaY, c.deltaX,
                                c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        EXPECT_NEAR(knob.getValue(), c.expected, 1e-9) << "from " << c.start << " delta " << c.deltaY;
    }
}

TEST_F(KnobFixture, ShiftDragIsEightTimesFiner)
{
    // Unsplit Original mapping: linear, 0.5 of the travel per 5000 Hz.
    knob.map.originalFineNegHz = knob.map.originalFinePosHz = 0.0f;
    for (const bool shift : {false, true})
    {
        knob.setValue(0.0, juce::dontSendNotification);
        MouseDriver mouse(knob);
        mouse.press({75.0f, 75.0f});
        // Drags 20 px upward from the centre.
        mouse.dragTo({75.0f, 55.0f}, shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        mouse.release();
        // 20 px of 250 (or 2000) for the whole travel of 10000 Hz.
        EXPECT_NEAR(knob.getValue(), shift ? 100.0 : 800.0, 1e-6) << (shift ? "shift" : "plain");
    }
}

TEST_F(KnobFixture, RightButtonNeverMovesTheKnobEvenAfterALeftDrag)
{
    int rightClicks = 0, dragEnds = 0;
    knob.onRightClick = [&](const juce::MouseEvent&) { ++rightClicks; };
    knob.onDragEnd = [&] { ++dragEnds; };

    MouseDriver mouse(knob);
    mouse.press({75.0f, 75.0f});
    mouse.dragTo({75.0f, 60.0f});
    mouse.release();
    const double afterLeftDrag = knob.getValue();
    ASSERT_NE(afterLeftDrag, 0.0);
    ASSERT_EQ(dragEnds, 1);

    // A right press followed by drags upward and sideways must leave the value where the left drag
    // put it.
    mouse.press({75.0f, 75.0f}, juce::ModifierKeys::rightButtonModifier);
    mouse.dragTo({75.0f, 10.0f});
    mouse.dragTo({140.0f, 10.0f});
    mouse.release();

    EXPECT_EQ(knob.getValue(), afterLeftDrag);
    EXPECT_EQ(rightClicks, 1);
    EXPECT_EQ(dragEnds, 1) << "the right-click's release must not end a drag";
}

TEST_F(KnobFixture, DoubleClickReturnsToZeroAndAlwaysReports)
{
    int doubleClicks = 0;
    knob.onDoubleClick = [&] { ++doubleClicks; };

    knob.setValue(123.0, juce::dontSendNotification);
    MouseDriver(knob).doubleClick({75.0f, 75.0f});
    EXPECT_EQ(knob.getValue(), 0.0);
    EXPECT_EQ(doubleClicks, 1);

    knob.setValue(123.0, juce::dontSendNotification);
    // A disabled knob still calls onDoubleClick on a double-click but must not reset its value.
    knob.setEnabled(false);
    MouseDriver(knob).doubleClick({75.0f, 75.0f});
    EXPECT_EQ(knob.getValue(), 123.0) << "a disabled knob keeps its value";
    EXPECT_EQ(doubleClicks, 2);
}

} // namespace
