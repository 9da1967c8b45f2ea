/*
 * Tests HzReadoutComponent, which lays out one cell per character of the Hz text, through
 * formatting, layout, drag, wheel, hover, repaint and typed entry. The fixture supplies the value
 * through getHz and records each onHzChange in sent; onHzChange never writes back to shown, so
 * every gesture starts from the value last passed to show. show and centreOfStep call updateLayout
 * so the cells exist before a test looks them up by place value. The constructor stops the timer,
 * and the repaint test calls timerCallback by hand.
 */
#include "ui/bench/Snapshot.h"
#include "ui/bench/RepaintCounter.h"
#include "ui/bench/UiEvents.h"
#include "ui/controls/HzReadoutComponent.h"

#include <gtest/gtest.h>


using namespace tarvix;
using tarvix::uitest::MouseDriver;

namespace
{

struct ReadoutFixture : ::testing::Test
{
    ReadoutFixture()
    {
        readout.stopTimer(); // nothing here waits for the timer
        // The readout pulls its value from here, and only show changes it.
        readout.getHz = [this] { return shown; };
        readout.onHzChange = [this](float hz) { sent.push_back(hz); };
        readout.setBounds(0, 0, 260, 84);
    }

    void show(float hz)
    {
        shown = hz;
        readout.updateLayout();
    }

    // Returns the centre of the first cell with the given place value, and fails the test if the
    // layout has none.
    juce::Point<float> centreOfStep(double step)
    {
        readout.updateLayout();
        for (const auto& c : readout.getCells())
            if (c.step == step)
                return {c.x + c.width / 2.0f, c.top + c.height / 2.0f};
        ADD_FAILURE() << "no cell with step " << step;
        return {};
    }

    HzReadoutComponent readout;
    float shown = 0.0f;
    std::vector<float> sent;
};

TEST(HzReadoutText, ThreeDecimalsAndASignForPositiveValues)
{
    // Positive values get a '+' but zero does not, and -0.0004 also comes out as "0.000" with no
    // minus sign.
    const std::pair<float, const char*> cases[] = {
        {0.0004f, "0.000"}, {-0.0004f, "0.000"},      {0.0006f, "+0.001"},
        {-12.5f, "-12.500"}, {1234.5f, "+1234.500"}, {-5000.0f, "-5000.000"},
    };
    for (const auto& [hz, text] : cases)
        EXPECT_EQ(HzReadoutComponent::formatHz(hz), juce::String(text)) << hz;
}

TEST_F(ReadoutFixture, EachDigitCarriesItsPlaceValue)
{
    show(1234.5f);
    // In "+1234.500" the sign and the point have step 0, and each digit's step is its place value.
    const double expected[] = {0, 1000, 100, 10, 1, 0, 0.1, 0.01, 0.001};
    const auto& cells = readout.getCells();
    ASSERT_EQ(cells.size(), std::size(expected));
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_DOUBLE_EQ(cells[i].step, expected[i]) << "cell " << i;
    EXPECT_EQ(cells[0].character, '+');
    EXPECT_EQ(cells[5].character, '.');
}

TEST_F(ReadoutFixture, LargeValuesCentreTheirDigitsAndLetTheSignHangOut)
{
    // The inner area is inset 6 px on each side: 6 + 248 / 2 = 130.
    const float innerCentre = 6.0f + (260.0f - 12.0f) / 2.0f;
    auto centreFrom = [this](size_t first) {
        const auto& cells = readout.getCells();
        // Midpoint between the left edge of cell first and the right edge of the last cell.
        return (cells[first].x + cells.back().x + cells.back().width) / 2.0f;
    };
    show(1234.5f);
    // With a four-digit integer part the digits alone are centred and the '+' sits outside them;
    // with 12.5 the whole text, sign included, is centred.
    EXPECT_NEAR(centreFrom(1), innerCentre, 0.5f);
    show(12.5f);
    EXPECT_NEAR(centreFrom(0), innerCentre, 0.5f);
}

TEST_F(ReadoutFixture, DigitDragMovesByWholeSnappedSteps)
{
    struct Case
    {
        float start;
        double step;
        float pixelsUp;
        bool shift;
        std::vector<float> expected;
    };
    // The step counts match floor(pixelsUp / 14), or / 28 with Shift, and the result is rounded to
    // a multiple of the dragged step: 48 + 2 * 10 = 68 snaps to 70, 48 - 10 = 38 snaps to 40, 4500
    // + 1000 is clamped to 5000, and -20 px is -2 steps, giving -4992.
    const Case cases[] = {
        {48.0f, 10.0, 28.0f, false, {70.0f}},   // two steps, then snapped to the tens
        {48.0f, 10.0, -1.0f, false, {40.0f}},   // one pixel down is already a step
        {48.0f, 10.0, 13.0f, false, {}},        // not yet a step up
        {48.0f, 10.0, 28.0f, true, {60.0f}},    // Shift: 28 px per step
        {4500.0f, 1000.0, 14.0f, false, {5000.0f}}, // clamped at +5000
        {-4990.0f, 1.0, -20.0f, false, {-4992.0f}},
    };
    for (const auto& c : cases)
    {
        show(c.start);
        sent.clear();
        MouseDriver mouse(readout);
        const auto at = centreOfStep(c.step);
        mouse.press(at);
        // Screen y grows downward, so a positive pixelsUp moves the mouse up.
        mouse.dragTo(at.translated(0.0f, -c.pixelsUp),
                     c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        mouse.release();
        ASSERT_EQ(sent.size(), c.expected.size()) << c.start << " by " << c.pixelsUp << " px";
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_NEAR(sent[i], c.expected[i], 1e-4) << c.start << " by " << c.pixelsUp << " px";
    }
}

TEST_F(ReadoutFixture, DigitDragSendsOnlyWhenTheStepCountChanges)
{
    show(48.0f);
    MouseDriver mouse(readout);
    const auto at = centreOfStep(1.0);
    mouse.press(at);
    // 5 px is no step, 14 px is one (49), 20 and 27 px stay at one and send nothing, and 28 px is
    // two (50).
    for (const float up : {5.0f, 14.0f, 20.0f, 27.0f, 28.0f})
        mouse.dragTo(at.translated(0.0f, -up));
    mouse.release();
    EXPECT_EQ(sent, (std::vector<float>{49.0f, 50.0f}));
}

TEST_F(ReadoutFixture, FreeDragAwayFromTheDigits)
{
    for (const bool shift : {false, true})
    {
        show(0.0f);
        sent.clear();
        MouseDriver mouse(readout);
        // x 3 lies inside the 6 px inset, outside every cell.
        mouse.press({3.0f, 60.0f}); // on the frame, not on a digit
        mouse.dragTo({3.0f, 50.0f}, shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        mouse.release();
        ASSERT_EQ(sent.size(), 1u);
        // 10 px up gives 4 Hz, i.e. 0.4 Hz per pixel, or 0.025 Hz per pixel with Shift.
        EXPECT_NEAR(sent[0], shift ? 0.25f : 4.0f, 1e-6f);
    }
}

TEST_F(ReadoutFixture, WheelStepsTheHoveredDigitAndSnaps)
{
    show(1.234f);
    const auto hundredths = centreOfStep(0.01);
    MouseDriver mouse(readout);
    // Each event moves the hovered digit by one step, whatever the delta's size, and then snaps:
    // 1.234 + 0.01 snaps to 1.24 and 1.234 - 0.01 to 1.22.
    mouse.wheel(hundredths, 0.5f);
    mouse.wheel(hundredths, -0.5f);
    mouse.wheel(hundredths, 0.5f, 0.0f, juce::ModifierKeys::shiftModifier); // Shift changes nothing
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NEAR(sent[0], 1.24f, 1e-6f);
    EXPECT_NEAR(sent[1], 1.22f, 1e-6f);
    EXPECT_NEAR(sent[2], 1.24f, 1e-6f);

    sent.clear();
    // The point cell has step 0, so the wheel over it changes nothing.
    const auto& point = readout.getCells()[2]; // "+1.234": the point has no step
    ASSERT_EQ(point.character, '.');
    mouse.wheel({point.x + point.width / 2.0f, point.top + point.height / 2.0f}, 1.0f);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ReadoutFixture, HoverFollowsTheDigitsAndClearsOnExit)
{
    show(1234.5f);
    MouseDriver mouse(readout);
    mouse.move(centreOfStep(100.0));
    // The hover index is the cell index: 2 is the hundreds digit of "+1234.500" and 8 is the
    // thousandths.
    EXPECT_EQ(readout.getHoverDigit(), 2);
    mouse.move({3.0f, 3.0f});
    EXPECT_EQ(readout.getHoverDigit(), -1);
    mouse.move(centreOfStep(0.001));
    EXPECT_EQ(readout.getHoverDigit(), 8);
    mouse.exit({300.0f, 40.0f});
    EXPECT_EQ(readout.getHoverDigit(), -1);
}

TEST_F(ReadoutFixture, HoveredDigitIsDrawnBright)
{
    show(8888.0f);
    auto brightPixels = [this] {
        // Counts pixels within 3 of the hover colour over the whole readout.
        return uitest::countColour(uitest::snapshot(readout), readout.getLocalBounds(), juce::Colour(0xffa8fff0), 3);
    };
    EXPECT_EQ(brightPixels(), 0);
    MouseDriver(readout).move(centreOfStep(100.0));
    EXPECT_GT(brightPixels(), 20);
}

TEST_F(ReadoutFixture, TheTimerRepaintsOnlyChangesAndIsNotFooledByAClippedPaint)
{
    // The test keeps its own shared_ptr to the count, so repaints stays valid while the component
    // holds the counter.
    const auto count = std::make_shared<int>(0);
    int& repaints = *count;
    readout.setVisible(true);
    readout.setCachedComponentImage(new tarvix::uitest::RepaintCounter(count)); // the component owns it
    auto& timer = static_cast<juce::Timer&>(readout);
    show(0.0f);
    // The first callback after show picks up the new value, and the count is reset after it.
    timer.timerCallback();
    repaints = 0;
    timer.timerCallback();
    EXPECT_EQ(repaints, 0) << "an unchanged glass is left alone";

    // A button lying on the glass repaints itself: the glass paints only under it, already with
    // the new value. The rest of the glass still shows the old one, so the timer must repaint.
    show(200.0f);
    juce::Image image(juce::Image::ARGB, 260, 84, true);
    juce::Graphics g(image);
    // The clip limits the paint to a 20 by 20 square, as a sibling button's own repaint would.
    g.reduceClipRegion(10, 10, 20, 20);
    readout.paint(g);
    timer.timerCallback();
    EXPECT_EQ(repaints, 1);
    timer.timerCallback();
    // Once the timer has repainted the new value, it does not repaint again.
    EXPECT_EQ(repaints, 1);
}

TEST_F(ReadoutFixture, TypedEntryCommitsOnceAndPassesTrimmedText)
{
    std::vector<juce::String> texts;
    readout.onTextEntered = [&](const juce::String& t) { texts.push_back(t); };
    show(25.0f);

    MouseDriver(readout).doubleClick({20.0f, 20.0f});
    ASSERT_TRUE(readout.isEditing());
    // The editor opens on the current value without the '+' that formatHz adds to positive values.
    EXPECT_EQ(readout.getEntryEditor().getText(), "25.000");

    auto& editor = readout.getEntryEditor();
    editor.setText("", false);
    uitest::typeText(editor, "  440 ");
    uitest::pressReturn(editor);
    // Return commits, and the focus loss that follows must not commit a second time.
    uitest::loseFocus(editor); // the focus leaves the hidden editor afterwards

    EXPECT_FALSE(readout.isEditing());
    EXPECT_EQ(texts, (std::vector<juce::String>{"440"}));
    EXPECT_TRUE(sent.empty()) << "with onTextEntered set the readout does not parse";
}

TEST_F(ReadoutFixture, TypedNumberGoesToOnHzChangeWithoutATextHandler)
{
    show(25.0f);
    MouseDriver(readout).doubleClick({20.0f, 20.0f});
    auto& editor = readout.getEntryEditor();
    editor.setText("-312.5", false);
    // Losing focus without Return also commits; the text is parsed into onHzChange because no
    // onTextEntered is set.
    uitest::loseFocus(editor); // clicking elsewhere commits too
    EXPECT_EQ(sent, (std::vector<float>{-312.5f}));
}

TEST_F(ReadoutFixture, EscapeCancelsAndEditingBlocksOtherGestures)
{
    int texts = 0;
    readout.onTextEntered = [&](const juce::String&) { ++texts; };
    show(48.0f);
    MouseDriver mouse(readout);
    mouse.doubleClick({20.0f, 20.0f});
    ASSERT_TRUE(readout.isEditing());
    sent.clear();

    const auto tens = centreOfStep(10.0);
    // While the editor is open, the wheel and a digit drag over the tens digit must send nothing.
    mouse.wheel(tens, 1.0f);
    mouse.press(tens);
    mouse.dragTo(tens.translated(0.0f, -40.0f));
    mouse.release();
    EXPECT_TRUE(sent.empty());

    // Escape followed by a focus loss ends editing without calling onTextEntered.
    uitest::pressEscape(readout.getEntryEditor());
    uitest::loseFocus(readout.getEntryEditor());
    EXPECT_FALSE(readout.isEditing());
    EXPECT_EQ(texts, 0);
}

TEST_F(ReadoutFixture, ATinyReadoutOnlyFreeDrags)
{
    readout.setBounds(0, 0, 18, 18);
    show(0.0f);
    // At 18 by 18 the layout has no cells, so only the free drag works: 10 px up gives 4 Hz, as on
    // the frame.
    EXPECT_TRUE(readout.getCells().empty());
    MouseDriver mouse(readout);
    mouse.press({9.0f, 9.0f});
    mouse.dragTo({9.0f, -1.0f});
    mouse.release();
    EXPECT_EQ(sent, (std::vector<float>{4.0f}));
}

} // namespace
