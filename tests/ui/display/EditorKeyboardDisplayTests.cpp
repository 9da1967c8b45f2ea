// The editor from the keyboard, in a real window (keyboard focus needs one): Tab goes through the
// controls in the order they are laid out, the focused control wears a ring, and Space and Return
// act on it. Keys are handed to the window's peer as the X server's key events arrive there.
#include "ScreenInput.h"
#include "ui/bench/Snapshot.h"
#include "ui/editor/SettingsTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
using tarvix::screen::pumpFor;
using tarvix::screen::pumpUntil;

class EditorKeyboard : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setTopLeftPosition(200, 150);
        editor->setVisible(true);
        editor->toFront(true);
        ASSERT_TRUE(pumpUntil([this] { return editor->isShowing(); }));
        // The keys below are handed to the window directly, so they could arrive before the window
        // manager has answered the raise: its late focus-out and focus-in would then hand the
        // keyboard back to whatever had it before the keys (seen as a Tab round that bounces back to
        // the window). A person's keys reach the window only once it holds the X focus; so do these.
        ASSERT_TRUE(tarvix::screen::giveKeyboardToWindowOf(*editor));
        ASSERT_TRUE(focusHeldFor(300));
        editor->grabKeyboardFocus();
        ASSERT_TRUE(pumpUntil([this] { return editor->hasKeyboardFocus(false); }));
    }

    void TearDown() override
    {
        if (editor != nullptr && editor->isOnDesktop())
            editor->removeFromDesktop();
        EditorTest::TearDown();
    }

    // True once the window has held the X focus without a break for the given time.
    bool focusHeldFor(double ms)
    {
        auto* peer = editor->getPeer();
        auto heldSince = juce::Time::getMillisecondCounterHiRes();
        return pumpUntil(
            [&] {
                const auto now = juce::Time::getMillisecondCounterHiRes();
                if (!peer->isFocused())
                    heldSince = now;
                return now - heldSince >= ms;
            },
            5000);
    }

    void press(const juce::KeyPress& key)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE(peer, nullptr);
        peer->handleKeyPress(key);
        pumpFor(20); // clicks and relayouts arrive as messages
    }

    void tab() { press(juce::KeyPress(juce::KeyPress::tabKey)); }

    static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

    // The editor with the ring on a control, for a person to look at (<build>/artefacts/editor).
    void pictureOfTheRing(juce::Component& control, const juce::String& name)
    {
        control.grabKeyboardFocus();
        tab();
        press(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
        ASSERT_EQ(focused(), &control);
        tarvix::uitest::writePng(tarvix::uitest::snapshot(*editor),
                                 tarvix::screen::artefactsFolder("editor").getChildFile(name + ".png"));
    }

    // Tabs from the editor itself until the focus comes round to the first control again.
    std::vector<juce::Component*> tabCycle()
    {
        editor->grabKeyboardFocus();
        std::vector<juce::Component*> seen;
        for (int i = 0; i < 60; ++i)
        {
            tab();
            auto* now = focused();
            if (!seen.empty() && now == seen.front())
                break;
            seen.push_back(now);
        }
        return seen;
    }

    std::string names(const std::vector<juce::Component*>& components)
    {
        std::string text;
        for (auto* c : components)
            text += (c == nullptr ? std::string("nothing") : c->getTitle().toStdString()) + " | ";
        return text;
    }
};

TEST_F(EditorKeyboard, TabGoesThroughTheControlsRowByRowAndComesRound)
{
    SettingsTestAccess access(*editor);
    const std::vector<juce::Component*> original{&ui().titleLabel(),     &ui().detectButton(), &ui().systemKeyBox(),
                                                 &ui().automationToggle(), &ui().setToKeyBox(),  &ui().keyMinusButton(),
                                                 &ui().keyPlusButton(),  &ui().knobModeLabel()};
    const auto cycle = tabCycle();
    EXPECT_EQ(cycle, original) << names(cycle);

    // In custom mode the freeze button sits between Set to Key and "-".
    model().setCustomKnobMode(true);
    ui().tick();
    editor->resized();
    auto custom = original;
    custom.insert(custom.begin() + 5, &ui().freezeButton());
    const auto customCycle = tabCycle();
    EXPECT_EQ(customCycle, custom) << names(customCycle);

    // Shift+Tab goes back.
    editor->grabKeyboardFocus();
    press(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ(focused(), &ui().knobModeLabel());
    press(juce::KeyPress(juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ(focused(), &ui().keyPlusButton());
}

TEST_F(EditorKeyboard, TheOpenMotionRecPanelJoinsTheRoundWhereItsStripsLie)
{
    press(juce::KeyPress(juce::KeyPress::tabKey));
    ui().automationToggle().grabKeyboardFocus();
    press(juce::KeyPress(juce::KeyPress::spaceKey));
    ASSERT_TRUE(ui().motionRecPanel().isOpen());
    auto& panel = ui().motionRecPanel();
    const auto cycle = tabCycle();
    const auto at = [&](juce::Component& c) { return std::find(cycle.begin(), cycle.end(), &c) - cycle.begin(); };
    // The glass's strip lies in the glass, above the key row; the master strip is last.
    EXPECT_LT(at(ui().titleLabel()), at(panel.hzGlassArm.readButton));
    EXPECT_LT(at(panel.hzGlassArm.powerButton), at(ui().detectButton()));
    EXPECT_LT(at(ui().keyPlusButton()), at(panel.knobArm.readButton));
    EXPECT_LT(at(panel.knobArm.powerButton), at(ui().knobModeLabel()));
    EXPECT_LT(at(ui().knobModeLabel()), at(panel.importButton));
    EXPECT_EQ(cycle.back(), &panel.masterArm.powerButton) << names(cycle);
}

// Each control the round reaches shows the ring round itself (a label round its text), drawn in the
// accent colour over the editor; a mouse press takes it away.
TEST_F(EditorKeyboard, EveryFocusedControlWearsARing)
{
    model().setCustomKnobMode(true);
    ui().tick();
    editor->resized();
    const auto cycle = tabCycle();
    ASSERT_GE(cycle.size(), 9u) << names(cycle);
    const auto navigation = [this]() -> KeyboardNavigation& { return ui().keyboardNavigation(); };
    editor->grabKeyboardFocus();
    for (auto* control : cycle)
    {
        SCOPED_TRACE(control->getTitle().toStdString());
        tab();
        ASSERT_EQ(focused(), control);
        const auto ring = navigation().getRingBounds();
        ASSERT_FALSE(ring.isEmpty());
        const auto bounds = editor->getLocalArea(control, control->getLocalBounds());
        EXPECT_EQ(ring.getCentreY(), bounds.getCentreY());
        EXPECT_LE(ring.getY(), bounds.getY() - 1);
        EXPECT_GE(ring.getBottom(), bounds.getBottom() + 1);
        const auto image = tarvix::uitest::snapshot(*editor);
        const juce::Colour ringColour(KeyboardNavigation::ringColour);
        EXPECT_GE(tarvix::uitest::countColour(image, {ring.getCentreX() - 2, ring.getY(), 5, 3}, ringColour, 60), 3)
            << "the ring's top edge";
        EXPECT_GE(tarvix::uitest::countColour(image, {ring.getCentreX() - 2, ring.getBottom() - 3, 5, 3}, ringColour, 60), 3)
            << "the ring's bottom edge";
    }
    pictureOfTheRing(ui().keyPlusButton(), "editor-focus-ring-default");
    editor->setSize(TarvixAudioProcessorEditor::minWidth, TarvixAudioProcessorEditor::minHeight);
    pictureOfTheRing(ui().automationToggle(), "editor-focus-ring-minimum-size");
}

TEST_F(EditorKeyboard, SpaceAndReturnActOnTheFocusedControl)
{
    struct Case
    {
        const char* name;
        std::function<juce::Component&()> control;
        std::function<void()> before;
        std::function<bool()> done;
    };
    const std::vector<Case> cases{
        {"+", [&]() -> juce::Component& { return ui().keyPlusButton(); },
         [&] { model().setTargetMidi(60, true, true); },
         [&] { return model().state().key.targetMidi == 61; }},
        {"-", [&]() -> juce::Component& { return ui().keyMinusButton(); },
         [&] { model().setTargetMidi(60, true, true); },
         [&] { return model().state().key.targetMidi == 59; }},
        {"MotionRec toggle", [&]() -> juce::Component& { return ui().automationToggle(); },
         [&]
         {
             if (ui().motionRecPanel().isOpen())
                 ui().automationToggle().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
         },
         [&] { return ui().motionRecPanel().isOpen(); }},
        {"FREQ SHIFT", [&]() -> juce::Component& { return ui().knobModeLabel(); },
         [&] { model().setCustomKnobMode(false); }, [&] { return model().state().knobMap.customKnobMode; }},
        {"DETECT KEY", [&]() -> juce::Component& { return ui().detectButton(); },
         [&]
         {
             job().stopKeyDetectThread();
             ui().tick();
             ui().tick();
             ASSERT_FALSE(ui().awaitingDetection());
         },
         [&] { return ui().awaitingDetection(); }},
    };
    for (const auto key : {juce::KeyPress::spaceKey, juce::KeyPress::returnKey})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (key == juce::KeyPress::spaceKey ? " with Space" : " with Return"));
            c.before();
            ui().tick();
            c.control().grabKeyboardFocus();
            ASSERT_TRUE(c.control().hasKeyboardFocus(false));
            press(juce::KeyPress(key));
            EXPECT_TRUE(pumpUntil(c.done, 1000));
            job().stopKeyDetectThread();
            ui().tick();
        }

    // The title opens the settings.
    ui().titleLabel().grabKeyboardFocus();
    press(juce::KeyPress(juce::KeyPress::spaceKey));
    EXPECT_TRUE(editor->getSettingsCard().isOpen());
    editor->getSettingsCard().close();
}
} // namespace
