/*
 * Tests a numeric digit whose editor takes typing while drags and wheel steps on it change the
 * value within minValue..maxValue. The fixture sets the range to 0..59, starts at 30 and counts
 * onChange calls. EditorWithListener receives the synthetic events and passes each one to both the
 * editor and the digit's mouseForwarder. Cases cover clamping, parsing, drag slack and step size,
 * wheel steps, typing limits, and commits on Return or focus loss.
 */
#include "ui/PostedMessages.h"
#include "ui/bench/UiEvents.h"
#include "ui/controls/SettingsTimeDigit.h"

#include <gtest/gtest.h>

namespace tarvix
{
namespace
{

// JUCE hands a mouse event on the editor to the editor and then to its mouse listeners, where the
// digit's forwarder sits. The synthetic driver calls one component's handlers, so it drives this
// stand-in, which lies exactly over the editor and passes every event on to both.
class EditorWithListener : public juce::Component
{
public:
    // Takes the editor's bounds, so event positions line up with the editor's own.
    explicit EditorWithListener(SettingsTimeDigit& digit) : digit(digit) { setBounds(digit.digitEditor.getBounds()); }

    void mouseDown(const juce::MouseEvent& e) override
    {
        digit.digitEditor.mouseDown(e);
        digit.mouseForwarder.mouseDown(e);
    }
    void mouseDrag(const juce::MouseEvent& e) override
    {
        digit.digitEditor.mouseDrag(e);
        digit.mouseForwarder.mouseDrag(e);
    }
    void mouseUp(const juce::MouseEvent& e) override
    {
        digit.digitEditor.mouseUp(e);
        digit.mouseForwarder.mouseUp(e);
    }
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        digit.digitEditor.mouseWheelMove(e, wheel);
        digit.mouseForwarder.mouseWheelMove(e, wheel);
    }

private:
    SettingsTimeDigit& digit;
};

struct DigitFixture : ::testing::Test
{
    DigitFixture()
    {
        digit.setBounds(0, 0, 30, 20);
        // The limits come first, because setValue clamps to them.
        digit.minValue = 0;
        digit.maxValue = 59;
        digit.setValue(30);
        digit.onChange = [this] { ++changes; };
    }

    SettingsTimeDigit digit;
    // Declared after `digit`, so it is built after the digit and can read its editor.
    EditorWithListener editorArea{digit};
    int changes = 0;
};

TEST_F(DigitFixture, SetValueClampsAndStaysSilent)
{
    struct Case
    {
        int value, shown;
    };
    // 75 clamps to 59 and -3 to 0. The editor shows the clamped number, and setValue never calls
    // onChange.
    for (const auto& c : {Case{75, 59}, Case{-3, 0}, Case{7, 7}})
    {
        digit.setValue(c.value);
        EXPECT_EQ(digit.digitEditor.getText(), juce::String(c.shown));
        EXPECT_EQ(digit.getValue(), c.shown);
    }
    EXPECT_EQ(changes, 0);
}

TEST_F(DigitFixture, GetValueReadsTheLeadingNumber)
{
    struct Case
    {
        const char* text;
        int value;
    };
    // Leading spaces and a sign are skipped and the leading integer is read, then clamped. "4x"
    // gives 4, "99" gives 59 and "-5" gives 0. Empty text gives 0.
    for (const auto& c : {Case{"", 0}, Case{" 12", 12}, Case{"4x", 4}, Case{"99", 59}, Case{"-5", 0}, Case{"+8", 8}})
    {
        digit.digitEditor.setText(c.text, false);
        EXPECT_EQ(digit.getValue(), c.value) << c.text;
    }
}

// Drags go to the editor, which covers the digit; one step per 6 px after 3 px of slack.
TEST_F(DigitFixture, DragStepsEverySixPixelsAfterASlack)
{
    struct Case
    {
        float pixelsUp;
        int value;
        int changes;
    };
    // The first step comes at 3 px and each further one 6 px later. So 2 px does nothing, 3 and 8
    // px give 31, and 9 px (3 + 6) gives 32. A drag reports once however many steps it moved, and
    // large drags clamp to 0 or 59.
    const Case cases[] = {{2, 30, 0}, {3, 31, 1}, {8, 31, 1}, {9, 32, 1}, {-3, 29, 1}, {-200, 0, 1}, {400, 59, 1}};
    for (const auto& c : cases)
    {
        digit.setValue(30);
        changes = 0;
        uitest::MouseDriver mouse(editorArea);
        mouse.press({15, 10});
        mouse.dragTo({15, 10.0f - c.pixelsUp});
        mouse.release();
        EXPECT_EQ(digit.getValue(), c.value) << c.pixelsUp;
        EXPECT_EQ(changes, c.changes) << c.pixelsUp;
    }
}

TEST_F(DigitFixture, DraggingBackKeepsTheLastValueAndAClickSelectsAll)
{
    uitest::MouseDriver mouse(editorArea);
    mouse.press({15, 10});
    // Up 12 px: 9 px reached the second step and 15 px would reach a third, so the value is 32.
    mouse.dragTo({15, -2}); // 12 px: +2
    mouse.dragTo({15, 9});  // back within the slack
    mouse.release();
    // Moving back into the slack does not undo the steps.
    EXPECT_EQ(digit.getValue(), 32);
    EXPECT_EQ(changes, 1);

    digit.digitEditor.setHighlightedRegion({});
    mouse.press({15, 10});
    mouse.dragTo({15, 8}); // 2 px: still a click
    mouse.release();
    // A 2 px move is still a click. The click selects both characters of "32" and changes nothing.
    EXPECT_EQ(digit.digitEditor.getHighlightedRegion(), juce::Range<int>(0, 2));
    EXPECT_EQ(digit.getValue(), 32);
}

TEST_F(DigitFixture, RightPressDoesNotDrag)
{
    uitest::MouseDriver mouse(editorArea);
    // Right-button drags do not step at all.
    mouse.press({15, 10}, juce::ModifierKeys::rightButtonModifier);
    mouse.dragTo({15, -50});
    mouse.release();
    EXPECT_EQ(digit.getValue(), 30);
    EXPECT_EQ(changes, 0);
}

TEST_F(DigitFixture, WheelStepsByOneOrFiveAndAlwaysReports)
{
    struct Case
    {
        int start;
        float deltaY, deltaX;
        bool shift;
        int value;
    };
    // Each wheel event is one step, or five with Shift, and the result clamps. Horizontal deltas
    // step the other way: +0.2 goes from 10 to 9. onChange fires even when the value was already
    // at a limit.
    const Case cases[] = {
        {58, 0.1f, 0, false, 59}, {59, 0.1f, 0, false, 59}, {3, -0.1f, 0, true, 0},
        {10, 0.1f, 0, true, 15},  {10, 0, 0.2f, false, 9},   {10, 0, -0.2f, false, 11},
    };
    for (const auto& c : cases)
    {
        digit.setValue(c.start);
        changes = 0;
        uitest::MouseDriver(editorArea)
            .wheel({15, 10}, c.deltaY, c.deltaX, c.shift ? juce::ModifierKeys::shiftModifier : 0);
        EXPECT_EQ(digit.getValue(), c.value) << c.start;
        EXPECT_EQ(changes, 1) << c.start; // also when the value stayed at a limit
    }
}

TEST_F(DigitFixture, TypingIsLimitedToThreeDigitsAndClampedOnCommit)
{
    digit.digitEditor.selectAll();
    // Only digits are kept, so "7a5-" becomes "75". Nothing is reported until Return commits it,
    // clamped to 59.
    uitest::typeText(digit.digitEditor, "7a5-");
    EXPECT_EQ(digit.digitEditor.getText(), "75");
    EXPECT_EQ(changes, 0);
    uitest::pressReturn(digit.digitEditor);
    EXPECT_EQ(digit.digitEditor.getText(), "59");
    EXPECT_EQ(changes, 1);

    digit.digitEditor.selectAll();
    // Input stops at three digits.
    uitest::typeText(digit.digitEditor, "12345");
    EXPECT_EQ(digit.digitEditor.getText(), "123");
}

TEST_F(DigitFixture, ReturnAndTheFocusLossAfterItCommitOnce)
{
    digit.digitEditor.selectAll();
    uitest::typeText(digit.digitEditor, "12");
    uitest::pressReturn(digit.digitEditor);
    uitest::loseFocus(digit.digitEditor);
    // The editor reports focus loss through the message queue, so the queue is drained before
    // counting. Return already committed, and the later focus loss does not count a second time.
    uitest::deliverPostedMessages();
    EXPECT_EQ(changes, 1);

    // A new edit commits again, on focus loss alone.
    digit.digitEditor.moveCaretToEnd();
    // With the caret at the end, "12" becomes "123".
    uitest::typeText(digit.digitEditor, "3");
    uitest::loseFocus(digit.digitEditor);
    uitest::deliverPostedMessages();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(digit.getValue(), 59); // "123" clamped
}

} // namespace
} // namespace tarvix
