#include "ui/bench/Snapshot.h"
#include "ui/bench/StyledStage.h"
#include "ui/controls/FuturisticColours.h"
#include "ui/controls/FuturisticLookAndFeel.h"
#include "ui/controls/FuturisticPushLookAndFeel.h"
#include "ui/controls/GlassAutoButtonLookAndFeel.h"

#include <gtest/gtest.h>

using namespace tarvix;
using tarvix::uitest::containsColour;
using tarvix::uitest::countColour;
using tarvix::uitest::snapshot;

namespace
{

juce::Slider& rotary(uitest::StyledStage& stage, juce::Slider& s, double value, bool uvMode)
{
    s.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    s.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    s.setRotaryParameters(1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    s.setRange(-1.0, 1.0);
    s.setValue(value, juce::dontSendNotification);
    s.getProperties().set(FuturisticLookAndFeel::uvModeProperty, uvMode);
    stage.hold(s, {0, 0, 112, 112});
    return s;
}

TEST(FuturisticLookAndFeel, RotaryBodyIsLitFromTheUpperLeft)
{
    uitest::StyledStage stage;
    juce::Slider knob;
    const auto image = snapshot(rotary(stage, knob, 0.0, false));
    // R = 50 around (56, 56); the body's radial gradient starts at (cx - 0.4 R, cy - 0.7 R).
    EXPECT_TRUE(containsColour(image, {34, 19, 5, 5}, juce::Colour(0xffd8dee4), 6));
}

TEST(FuturisticLookAndFeel, ValueArcFollowsThePaletteAndSkipsTheMiddle)
{
    struct Case
    {
        double value;
        bool uvMode;
        bool expectCyanCore, expectVioletCore;
    };
    const Case cases[] = {
        {0.0, false, false, false}, // middle of the sweep: no arc
        {0.0, true, false, false},
        {0.8, false, true, false},
        {-0.8, false, true, false},
        {0.8, true, false, true},
    };
    for (const auto& c : cases)
    {
        uitest::StyledStage stage;
        juce::Slider knob;
        const auto image = snapshot(rotary(stage, knob, c.value, c.uvMode));
        // The pointer also uses the core colour; look only along the arc above the knob's centre line
        // and outside the cap (radius 0.72 R = 36).
        juce::Rectangle<int> upperRing{0, 0, 112, 18};
        SCOPED_TRACE(juce::String(c.value) + (c.uvMode ? " violet" : " cyan"));
        EXPECT_EQ(containsColour(image, upperRing, juce::Colour(0xff1ec4b8), 12), c.expectCyanCore);
        EXPECT_EQ(containsColour(image, upperRing, juce::Colour(0xff7a28d8), 12), c.expectVioletCore);
    }
}

TEST(FuturisticLookAndFeel, FreezeButtonShowsTheSnowflakeWhateverItsText)
{
    for (const bool on : {false, true})
    {
        uitest::StyledStage stage;
        juce::TextButton freeze("Freeze the step");
        freeze.setComponentID(FuturisticLookAndFeel::freezeKeyId);
        freeze.setToggleState(on, juce::dontSendNotification);
        stage.hold(freeze, {0, 0, 60, 40});
        const auto image = snapshot(freeze);
        const auto glyphColour = juce::Colour(on ? FuturisticColours::buttonTextOn : FuturisticColours::buttonTextOff);
        // A typeface without U+2744 gives an empty path and no glyph pixels at all.
        EXPECT_GT(countColour(image, {10, 4, 40, 32}, glyphColour, 40), 20) << (on ? "on" : "off");
    }
}

TEST(FuturisticLookAndFeel, FreezeRingOnlyWhenOn)
{
    // The ice ring runs 2.5 px inside the body; on the left edge at mid-height it is the only
    // stroke besides the outline at 1 px.
    auto ringPixel = [](bool on) {
        uitest::StyledStage stage;
        juce::TextButton freeze;
        freeze.setComponentID(FuturisticLookAndFeel::freezeKeyId);
        freeze.setToggleState(on, juce::dontSendNotification);
        stage.hold(freeze, {0, 0, 60, 40});
        return uitest::pixel(snapshot(freeze), 2, 20);
    };
    const auto off = ringPixel(false);
    const auto on = ringPixel(true);
    // The ring is a pale ice blue: it raises blue well above the dark body.
    EXPECT_GT((int) on.getBlue(), (int) off.getBlue() + 40);
}

TEST(ArmButtonLooks, PowerGlyphColourFollowsTheToggle)
{
    struct Case
    {
        bool glass;
        bool on;
        juce::uint32 colour;
    };
    const Case cases[] = {{true, false, 0xff708088}, {true, true, 0xffb8fff0},
                          {false, false, 0xff708088}, {false, true, 0xffb8fff0}};
    for (const auto& c : cases)
    {
        GlassAutoButtonLookAndFeel glass(ArmButtonRole::Power);
        FuturisticPushLookAndFeel push(ArmButtonRole::Power);
        juce::TextButton power;
        power.setToggleState(c.on, juce::dontSendNotification);
        power.setLookAndFeel(c.glass ? static_cast<juce::LookAndFeel*>(&glass) : &push);
        power.setBounds(0, 0, 40, 40);
        const auto image = snapshot(power);
        power.setLookAndFeel(nullptr);
        SCOPED_TRACE(juce::String(c.glass ? "glass " : "push ") + (c.on ? "on" : "off"));
        EXPECT_GT(countColour(image, {8, 8, 24, 24}, juce::Colour(c.colour), 10), 4);
    }
}

TEST(ArmButtonLooks, PowerGlyphDisappearsBelowFivePixels)
{
    GlassAutoButtonLookAndFeel glass(ArmButtonRole::Power);
    for (const int side : {4, 12})
    {
        juce::TextButton power;
        power.setToggleState(true, juce::dontSendNotification);
        power.setLookAndFeel(&glass);
        power.setBounds(0, 0, 30, side);
        const auto image = snapshot(power, 4.0f);
        power.setLookAndFeel(nullptr);
        EXPECT_EQ(containsColour(image, image.getBounds(), juce::Colour(0xffb8fff0), 24), side >= 5) << side;
    }
}

TEST(FuturisticLookAndFeel, OnlyTheSystemKeyEntryGetsTheGlassBody)
{
    // The glass body is a vertical gradient under a gloss; LookAndFeel_V4's editor is flat.
    auto topMinusBottom = [](const char* id) {
        uitest::StyledStage stage;
        juce::TextEditor editor;
        editor.setComponentID(id);
        stage.hold(editor, {0, 0, 90, 34});
        const auto image = snapshot(editor);
        return uitest::pixel(image, 45, 5).getPerceivedBrightness()
               - uitest::pixel(image, 45, 29).getPerceivedBrightness();
    };
    EXPECT_GT(topMinusBottom(FuturisticLookAndFeel::systemKeyBoxId), 0.05f);
    EXPECT_NEAR(topMinusBottom(FuturisticLookAndFeel::setToKeyBoxId), 0.0f, 0.01f);
}

TEST(ArmButtonLooks, PushStyleRingAppearsOnHoverOnly)
{
    // The Read button's accent ring is green; sample its left stroke at mid-height (4x scale).
    auto ringGreenness = [](juce::Button::ButtonState state) {
        FuturisticPushLookAndFeel push(ArmButtonRole::Read);
        juce::TextButton read("R");
        read.setLookAndFeel(&push);
        read.setBounds(0, 0, 26, 22);
        read.setState(state);
        const auto image = snapshot(read, 4.0f);
        read.setLookAndFeel(nullptr);
        const auto c = uitest::pixel(image, 6, 44);
        return (int) c.getGreen() - (int) c.getRed();
    };
    EXPECT_GT(ringGreenness(juce::Button::buttonOver), ringGreenness(juce::Button::buttonNormal) + 5);
}

} // namespace
