/*
 * Tests a cents readout control only through its hooks. The fixture feeds the current value
 * through getCents and records each value the control sends through onCentsChange. Typing, drags,
 * wheel and double-clicks are then driven with the synthetic mouse and key helpers. An empty
 * `sent` therefore means the gesture changed nothing. Number formatting is checked on the static
 * formatCents alone.
 */
#include "ui/bench/UiEvents.h"
#include "ui/controls/InteractiveCentsReadout.h"

#include <gtest/gtest.h>

using namespace tarvix;
using tarvix::uitest::MouseDriver;

namespace
{

// The cent sign, U+00A2. formatCents appends it, and typed entry accepts it.
const juce::String cent = juce::String::charToString((juce::juce_wchar) 0x00a2);

struct CentsFixture : ::testing::Test
{
    CentsFixture()
    {
        // `shown` is what the control reads as its current value, so each case sets it before
        // acting. The control never writes it back.
        field.getCents = [this] { return shown; };
        field.onCentsChange = [this](float c) { sent.push_back(c); };
        // 52 x 18, so the point (26, 9) used by every gesture below is its centre.
        field.setBounds(0, 0, 52, 18);
    }

    // Opens the editor by double-click, replaces its whole text, commits with Return and then
    // drops focus. This leaves the control out of editing before the next case runs.
    void typeAndReturn(const juce::String& text)
    {
        MouseDriver(field).doubleClick({26.0f, 9.0f});
        auto& editor = field.getEntryEditor();
        editor.setText("", false);
        uitest::typeText(editor, text);
        uitest::pressReturn(editor);
        uitest::loseFocus(editor);
    }

    InteractiveCentsReadout field;
    float shown = 0.0f;
    std::vector<float> sent;
};

// Halves go to the even whole cent (0.5 gives 0, 1.5 gives +2, 12.5 gives +12). Other values round
// to the nearest cent, so -3.6 gives -4. Positive results carry a plus sign, and zero has no sign.
TEST(CentsText, WholeCentsHalvesToEven)
{
    const std::pair<float, const char*> cases[] = {
        {0.4f, "0"},  {0.5f, "0"},   {-0.5f, "0"},    {1.5f, "+2"},
        {12.5f, "+12"}, {-3.6f, "-4"}, {100.0f, "+100"}, {-100.0f, "-100"},
    };
    for (const auto& [cents, number] : cases)
        EXPECT_EQ(InteractiveCentsReadout::formatCents(cents), juce::String(number) + cent) << cents;
}

// A trailing c, C or cent sign, spaces and a sign are accepted. The number is kept unrounded but
// clamped to 100. A word, empty text or a lone minus sends nothing, yet still closes the editor.
TEST_F(CentsFixture, TypedCentsAcceptTheCentSignAndCButNoWords)
{
    const std::pair<juce::String, std::optional<float>> cases[] = {
        {"15c", 15.0f},
        {"+15" + cent, 15.0f},
        {"15", 15.0f},
        {" 15 C ", 15.0f},
        {"-7.5", -7.5f},      // not rounded
        {"250", 100.0f},      // clamped
        {"15 cents", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
    {
        sent.clear();
        typeAndReturn(text);
        EXPECT_FALSE(field.isEditing());
        if (expected)
            EXPECT_EQ(sent, (std::vector<float>{*expected})) << text;
        else
            EXPECT_TRUE(sent.empty()) << text;
    }
}

// 20 px up is 20 / 3 = 6.67, sent as 7; with Shift the same 20 px gives only 1. Drags that go past
// the ends clamp to +100 or -100.
TEST_F(CentsFixture, DragUpRaisesByAThirdOfACentPerPixel)
{
    struct Case
    {
        float start, pixelsUp;
        bool shift;
        float expected;
    };
    const Case cases[] = {
        {0.0f, 20.0f, false, 7.0f},
        {0.0f, 20.0f, true, 1.0f},
        {0.0f, -10.0f, false, -4.0f}, // -3.5 rounds away from zero
        {95.0f, 100.0f, false, 100.0f},
        {-95.0f, -100.0f, false, -100.0f},
    };
    for (const auto& c : cases)
    {
        shown = c.start;
        sent.clear();
        MouseDriver mouse(field);
        mouse.press({26.0f, 9.0f});
        mouse.dragTo({26.0f, 9.0f - c.pixelsUp}, c.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys());
        mouse.release();
        EXPECT_EQ(sent, (std::vector<float>{c.expected})) << c.start << " by " << c.pixelsUp;
    }
}

// From 49.5, one wheel notch up sends 50 rather than 50.5. A long drag up also stops at 50, and
// typing -80 is raised to -50.
TEST_F(CentsFixture, OwnerLimitsBoundEveryGesture)
{
    field.minCents = -50.0f;
    field.maxCents = 50.0f;
    shown = 49.5f;
    MouseDriver mouse(field);
    mouse.wheel({26.0f, 9.0f}, 1.0f);
    mouse.press({26.0f, 9.0f});
    mouse.dragTo({26.0f, -400.0f});
    mouse.release();
    typeAndReturn("-80");
    EXPECT_EQ(sent, (std::vector<float>{50.0f, 50.0f, -50.0f}));
}

// Each wheel event steps one cent, whatever its size or sign, and keeps the fraction. `shown`
// stays 2.3, so each step starts from 2.3: +3 gives 3.3, -0.1 gives 1.3, and horizontal -1 counts
// as up and gives 3.3.
TEST_F(CentsFixture, WheelStepsOneCentPerEvent)
{
    shown = 2.3f;
    MouseDriver mouse(field);
    mouse.wheel({26.0f, 9.0f}, 3.0f);
    mouse.wheel({26.0f, 9.0f}, -0.1f);
    mouse.wheel({26.0f, 9.0f}, 0.0f, -1.0f); // horizontal, negated: up
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NEAR(sent[0], 3.3f, 1e-5f);
    EXPECT_NEAR(sent[1], 1.3f, 1e-5f);
    EXPECT_NEAR(sent[2], 3.3f, 1e-5f);
}

// The editor opens on whole cents, without the cent sign: -12.5 rounds half to even, to -12.
TEST_F(CentsFixture, DoubleClickShowsTheRoundedValue)
{
    shown = -12.5f;
    MouseDriver(field).doubleClick({26.0f, 9.0f});
    ASSERT_TRUE(field.isEditing());
    EXPECT_EQ(field.getEntryEditor().getText(), "-12");
}

// While editing, wheel and drag send nothing, and Escape closes the editor without sending. Once
// disabled, no gesture sends, and even a double-click leaves the editor closed.
TEST_F(CentsFixture, IgnoresGesturesWhileEditingOrDisabled)
{
    MouseDriver mouse(field);
    mouse.doubleClick({26.0f, 9.0f});
    ASSERT_TRUE(field.isEditing());
    mouse.wheel({26.0f, 9.0f}, 1.0f);
    mouse.press({26.0f, 9.0f});
    mouse.dragTo({26.0f, -40.0f});
    mouse.release();
    uitest::pressEscape(field.getEntryEditor());
    EXPECT_FALSE(field.isEditing());

    field.setEnabled(false);
    mouse.wheel({26.0f, 9.0f}, 1.0f);
    mouse.press({26.0f, 9.0f});
    mouse.dragTo({26.0f, -40.0f});
    mouse.release();
    mouse.doubleClick({26.0f, 9.0f});
    EXPECT_FALSE(field.isEditing());
    EXPECT_TRUE(sent.empty());
}

} // namespace
