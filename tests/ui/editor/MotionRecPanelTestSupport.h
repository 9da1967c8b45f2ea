#pragma once

#include "motionrec/MotionRecEngine.h"
#include "ui/bench/UiEvents.h"
#include "ui/controls/FuturisticLookAndFeel.h"
#include "ui/editor/MotionRecPanel.h"
#include "ui/editor/FakeMotionRecDialogs.h"

#include <gtest/gtest.h>

// Where the editor puts the recorded controls at 520 x 372 (scale 1) with no cents row; the
// cents row moves everything from the knob down by 14 pixels.
inline tarvix::MotionRecPanelAnchors defaultEditorAnchors(bool centsRow = false)
{
    const int dy = centsRow ? 14 : 0;
    tarvix::MotionRecPanelAnchors a;
    a.hzReadout = {18, 34, 484, 62};
    a.freqKnob = {196, 159 + dy, 128, 128};
    a.customMinField = a.splitNegField = {118, 209 + dy, 70, 28};
    a.customMaxField = a.splitPosField = {332, 209 + dy, 70, 28};
    a.negCurvePane = {41, 193 + dy, 72, 60};
    a.posCurvePane = {407, 193 + dy, 72, 60};
    a.keyMinusButton = {428, 106, 34, 32};
    a.keyPlusButton = {468, 106, 34, 32};
    a.standalone = true;
    return a;
}

// A panel on a plain host component, laid out as the editor lays it out at its default size, with
// dialogs the test answers.
class MotionRecPanelTest : public ::testing::Test
{
protected:
    MotionRecPanelTest()
    {
        // The editor's look: the loop length box is sized to the text in its font.
        host.setLookAndFeel(&lookAndFeel);
        host.setBounds(0, 0, 520, 372);
        host.setVisible(true);
        host.addAndMakeVisible(toggle);
        toggle.setBounds(210, 111, 22, 22);

        panel = std::make_unique<tarvix::MotionRecPanel>(host, engine, toggle);
        panel->setDialogs(std::make_unique<FakeMotionRecDialogs>(dialogs));
        panel->onLayoutNeeded = [this] { layout(); };
        panel->onCommitOutputs = [this] { ++commits; };
        panel->isSettingsOpen = [this] { return anchors.settingsOpen; };
        panel->build();
    }

    void layout()
    {
        ++layouts;
        if (panel != nullptr)
            panel->layout(1.0f, strip, anchors);
    }

    void openPanel()
    {
        if (!panel->isOpen())
            tarvix::uitest::MouseDriver(toggle).click({11.0f, 11.0f});
    }

    static void click(juce::Component& c)
    {
        tarvix::uitest::MouseDriver(c).click(c.getLocalBounds().getCentre().toFloat());
    }

    // Runs blocks of the standalone clock with the given live values, as the audio thread would.
    void runBlocks(int count, const tarvix::MotionRecSnapshot& snapshot)
    {
        for (int i = 0; i < count; ++i)
            engine.processMotionRecBlock(512, 48000.0, 120.0, true, 0.0, 0.0, 0.0, false, snapshot);
    }

    tarvix::FuturisticLookAndFeel lookAndFeel;
    struct Host : juce::Component
    {
        ~Host() override { setLookAndFeel(nullptr); }
    } host;
    tarvix::ZezodazoAutomationToggle toggle;
    tarvix::MotionRecEngine engine;
    std::shared_ptr<MotionRecDialogRecord> dialogs = std::make_shared<MotionRecDialogRecord>();
    tarvix::MotionRecPanelAnchors anchors = defaultEditorAnchors();
    juce::Rectangle<int> strip{18, 324, 484, 34};
    std::unique_ptr<tarvix::MotionRecPanel> panel;
    int commits = 0, layouts = 0;
};
