#include "ui/bench/Snapshot.h"
#include "ui/PostedMessages.h"
#include "ui/bench/UiEvents.h"
#include "ui/controls/CompactRangeField.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tarvix
{
namespace
{

// A field wired like the editor wires one: it shows `value` and records what it sends.
struct FieldFixture
{
    explicit FieldFixture(float initial, float lo, float hi, bool negative = false,
                          RangeFieldKind kind = RangeFieldKind::customRange)
        : value(initial)
    {
        field.minValue = lo;
        field.maxValue = hi;
        field.alwaysNegative = negative;
        field.kind = kind;
        field.getValue = [this] { return value; };
        field.onValueEdited = [this](float v) { sent.push_back(v); };
        field.setBounds(0, 0, 80, 24);
    }

    std::optional<float> lastSent() const
    {
        return sent.empty() ? std::nullopt : std::optional<float>(sent.back());
    }

    float value;
    std::vector<float> sent;
    CompactRangeField field;
};

TEST(CompactRangeField, TextCarriesSignAndDecimalsByMagnitude)
{
    struct Case
    {
        float value;
        bool alwaysNegative;
        const char* text;
    };
    const Case cases[] = {
        {250.0f, false, "+250.0"}, {250.0f, true, "-250.0"}, {-20.0f, false, "-20.00"}, {0.0f, false, "0.00"},
        {0.0f, true, "-0.00"},     {99.994f, false, "+99.99"}, {-5000.0f, true, "-5000.0"},
    };
    for (const auto& c : cases)
    {
        CompactRangeField field;
        field.alwaysNegative = c.alwaysNegative;
        EXPECT_EQ(field.formatValue(c.value), juce::String(c.text)) << c.value;
    }
}

TEST(CompactRangeField, VerticalDragAcceleratesAndSnapsToItsStep)
{
    struct Case
    {
        float pixelsUp;
        bool shift;
        float expected;
    };
    const Case cases[] = {
        {100.0f, false, 445.0f}, // offset about 195 Hz: past 80, so whole hertz
        {10.0f, false, 257.9f},  // offset about 7.9 Hz: tenths
        {100.0f, true, 296.4f},  // Shift: factor 10 and always tenths
        {-10.0f, false, 242.1f}, // downwards mirrors upwards
        {200.0f, false, 1544.0f},
    };
    for (const auto& c : cases)
    {
        FieldFixture f(250.0f, 0.0f, 5000.0f);
        uitest::MouseDriver mouse(f.field);
        mouse.press({40, 12});
        mouse.dragTo({40, 12.0f - c.pixelsUp}, c.shift ? juce::ModifierKeys::shiftModifier : 0);
        mouse.release();
        ASSERT_TRUE(f.lastSent().has_value()) << c.pixelsUp;
        EXPECT_NEAR(*f.lastSent(), c.expected, 0.01f) << c.pixelsUp << (c.shift ? " with Shift" : "");
    }
}

TEST(CompactRangeField, DragIsMeasuredFromThePressAndClampedToTheLimits)
{
    FieldFixture f(-100.0f, -5000.0f, -1.0f, true);
    uitest::MouseDriver mouse(f.field);
    mouse.press({40, 12});
    f.value = 0.0f; // what the owner shows meanwhile must not move the drag's origin
    mouse.dragTo({40, -300});
    EXPECT_FLOAT_EQ(*f.lastSent(), -1.0f);
    mouse.dragTo({40, 500});
    EXPECT_FLOAT_EQ(*f.lastSent(), -5000.0f);
    mouse.release();

    f.sent.clear();
    mouse.dragTo({40, 100}); // no press: nothing
    EXPECT_TRUE(f.sent.empty());
}

TEST(CompactRangeField, WheelStepsByOneOrATenthAndStaysInRange)
{
    struct Case
    {
        float start, deltaY, deltaX;
        bool shift;
        float expected;
    };
    const Case cases[] = {
        {100.0f, 0.2f, 0.0f, false, 101.0f}, {100.0f, -0.2f, 0.0f, false, 99.0f},
        {100.0f, 0.2f, 0.0f, true, 100.1f},  {100.0f, 0.0f, 0.3f, false, 99.0f}, // horizontal counts negated
        {100.0f, 0.0f, -0.3f, false, 101.0f}, {5000.0f, 0.5f, 0.0f, false, 5000.0f},
    };
    for (const auto& c : cases)
    {
        FieldFixture f(c.start, 1.0f, 5000.0f);
        uitest::MouseDriver(f.field).wheel({40, 12}, c.deltaY, c.deltaX,
                                           c.shift ? juce::ModifierKeys::shiftModifier : 0);
        ASSERT_TRUE(f.lastSent().has_value());
        EXPECT_NEAR(*f.lastSent(), c.expected, 0.001f) << c.start << " " << c.deltaY << " " << c.deltaX;
    }
}

TEST(CompactRangeField, TypedEntryIsReadAsHertz)
{
    struct Case
    {
        const char* typed;
        bool alwaysNegative;
        float lo, hi;
        std::optional<float> expected;
    };
    const Case cases[] = {
        {"2k", false, 1.0f, 5000.0f, 2000.0f},
        {"2 k", false, 1.0f, 5000.0f, 2.0f}, // cut at the space
        {"440Hz", false, 1.0f, 5000.0f, 440.0f},
        {"300", true, -5000.0f, -1.0f, -300.0f},
        {"-300", true, -5000.0f, -1.0f, -300.0f},
        {"9k", false, 1.0f, 5000.0f, 5000.0f},
        {"abc", false, 1.0f, 5000.0f, 1.0f}, // no number reads 0, then clamped
        {"   ", false, 1.0f, 5000.0f, std::nullopt},
    };
    for (const auto& c : cases)
    {
        FieldFixture f(100.0f, c.lo, c.hi, c.alwaysNegative);
        uitest::MouseDriver(f.field).doubleClick({40, 12});
        ASSERT_TRUE(f.field.entryEditor.isVisible());
        f.field.entryEditor.setText(c.typed, true);
        uitest::pressReturn(f.field.entryEditor);
        EXPECT_FALSE(f.field.entryEditor.isVisible());
        EXPECT_EQ(f.lastSent(), c.expected) << c.typed;
    }
}

TEST(CompactRangeField, DoubleClickFillsTheEditorAndEscapeCancels)
{
    FieldFixture f(250.0f, -5000.0f, -1.0f, true);
    uitest::MouseDriver mouse(f.field);
    mouse.doubleClick({40, 12});
    EXPECT_EQ(f.field.entryEditor.getText(), "-250.00");

    // While the editor is open, presses and the wheel do not edit the value.
    mouse.press({40, 12});
    mouse.dragTo({40, -50});
    mouse.release();
    mouse.wheel({40, 12}, 0.5f);
    EXPECT_TRUE(f.sent.empty());

    uitest::pressEscape(f.field.entryEditor);
    EXPECT_FALSE(f.field.entryEditor.isVisible());
    uitest::loseFocus(f.field.entryEditor);
    uitest::deliverPostedMessages();
    EXPECT_TRUE(f.sent.empty());
}

TEST(CompactRangeField, FocusLossCommitsOnce)
{
    FieldFixture f(100.0f, 1.0f, 5000.0f);
    uitest::MouseDriver(f.field).doubleClick({40, 12});
    f.field.entryEditor.setText("1.5k", true);
    uitest::loseFocus(f.field.entryEditor);
    uitest::deliverPostedMessages();
    uitest::loseFocus(f.field.entryEditor);
    uitest::deliverPostedMessages();
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_FLOAT_EQ(f.sent[0], 1500.0f);
}

TEST(CompactRangeField, WithoutCallbacksGesturesAreHarmless)
{
    CompactRangeField field;
    field.setBounds(0, 0, 80, 24);
    uitest::MouseDriver mouse(field);
    mouse.press({40, 12});
    mouse.dragTo({40, -100});
    mouse.release();
    mouse.wheel({40, 12}, 0.5f);
    mouse.doubleClick({40, 12});
    EXPECT_EQ(field.entryEditor.getText(), "0.00");
    field.entryEditor.setText("12", true);
    uitest::pressReturn(field.entryEditor);
    EXPECT_FALSE(field.entryEditor.isVisible());
}

TEST(CompactRangeField, PaintsTheBodyOfItsKind)
{
    struct Case
    {
        RangeFieldKind kind;
        juce::uint32 textColour;
    };
    for (const auto& c : {Case{RangeFieldKind::customRange, 0xffe0c0ff}, Case{RangeFieldKind::freqSplit, 0xffc0f8f0}})
    {
        FieldFixture f(250.0f, 0.0f, 5000.0f, false, c.kind);
        f.field.setSize(90, 28);
        const auto image = uitest::snapshot(f.field);
        EXPECT_TRUE(uitest::containsColour(image, {4, 2, 82, 24}, juce::Colour(c.textColour), 8));
        // The other kind's text colour never appears.
        const juce::uint32 other = c.kind == RangeFieldKind::customRange ? 0xffc0f8f0 : 0xffe0c0ff;
        EXPECT_FALSE(uitest::containsColour(image, {4, 2, 82, 24}, juce::Colour(other), 8));
    }
}

} // namespace
} // namespace tarvix
