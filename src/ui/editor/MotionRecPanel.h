#pragma once

#include "ui/controls/AutomationArmComponent.h"
#include "ui/controls/MotionRecFileLabel.h"
#include "ui/controls/ZezodazoAutomationToggle.h"
#include "ui/editor/MotionRecDialogs.h"
#include "ui/editor/MotionRecFileCommands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace tarvix
{

class MotionRecEngine;

// Where the controls whose moves MotionRec records were placed in the same layout pass, and the
// settings that decide which of them are on screen. The panel lays its strips next to them.
struct MotionRecPanelAnchors
{
    juce::Rectangle<int> hzReadout, freqKnob, customMinField, customMaxField, splitNegField, splitPosField,
        negCurvePane, posCurvePane, keyMinusButton, keyPlusButton;
    bool customKnobMode = false;
    bool showMainFreqSplitter = false;
    bool showCustomCurveWindows = false;
    bool standalone = false;
    bool settingsOpen = false;
};

// The MotionRec panel of the editor: an arm strip (Read, Write, Clear, Power) beside each control
// whose moves MotionRec records, a master strip, and in the bottom strip the import and export
// buttons, the current file's name and, in the standalone app, the loop length box. The editor's
// automation toggle shows and hides it.
//
// The panel keeps no MotionRec state: clicks become calls of the engine, and the strips show the
// engine's arm flags as of the last sync (on opening, after every strip action, after an import).
// Its components are children of the host (the editor), added in build() after the controls they
// annotate, so that they lie above them.
class MotionRecPanel
{
public:
    MotionRecPanel(juce::Component& host, MotionRecEngine& engine, ZezodazoAutomationToggle& toggle);
    ~MotionRecPanel();

    // Runs the host's layout (which calls layout() below).
    std::function<void()> onLayoutNeeded;
    // Applies the last MotionRec output through the processor's ordinary setters.
    std::function<void()> onCommitOutputs;
    // Whether the settings panel covers the editor.
    std::function<bool()> isSettingsOpen;

    void build();
    void layout(float scale, juce::Rectangle<int> strip, const MotionRecPanelAnchors& anchors);

    void syncArms();
    void syncLoopLengthBox();

    // Whether MotionRec runs: playback may be moving the controls.
    bool isPlaying() const;
    // A control was edited: its lane records the edit (MotionRecTypes names the lanes).
    void touch(int lane);
    // A control is held through an edit: playback leaves its lane alone meanwhile.
    void holdTouch(int lane, bool held);

    bool isOpen() const noexcept { return open; }
    const juce::String& getFilePath() const noexcept { return filePath; }
    MotionRecFileCommands& getFileCommands() noexcept { return fileCommands; }

    // Replaces the desktop dialogs (tests answer the choosers and alerts themselves).
    void setDialogs(std::unique_ptr<MotionRecDialogs> newDialogs);

    static constexpr int customTimeItemId = 100;

    // The strips in construction order, then the bottom strip's controls.
    AutomationArmComponent hzGlassArm{AutomationArmComponent::glassStyle, 2};
    AutomationArmComponent negCurveArm{0, AutomationArmComponent::rowLayout};
    AutomationArmComponent customMinArm{0, AutomationArmComponent::rowLayout};
    AutomationArmComponent knobArm{0, AutomationArmComponent::rowLayout};
    AutomationArmComponent customMaxArm{0, AutomationArmComponent::rowLayout};
    AutomationArmComponent posCurveArm{0, AutomationArmComponent::rowLayout};
    AutomationArmComponent splitNegArm{0, AutomationArmComponent::rowLayout};
    AutomationArmComponent splitPosArm{0, AutomationArmComponent::rowLayout};
    AutomationArmComponent setToKeyArm{0, AutomationArmComponent::rowLayout};
    AutomationArmComponent masterArm{0, AutomationArmComponent::rowLayout};
    juce::TextButton importButton{"v"};
    juce::TextButton exportButton{"^"};
    MotionRecFileLabel fileLabel;
    juce::ComboBox loopLengthBox;

private:
    struct LaneStrip
    {
        AutomationArmComponent& strip;
        int lane;
    };

    void laneArmChanged(const LaneStrip& laneStrip);
    void masterArmChanged();
    void clearLane(int lane);
    void clearAll();
    void toggled();
    void loopLengthChosen();
    void customLoopChosen(bool accepted, const juce::String& text);
    void showFile(const juce::File& file, bool importedTimelines);
    void hideAll();

    juce::Component& host;
    MotionRecEngine& engine;
    ZezodazoAutomationToggle& toggle;

    // Lane strips in the order they are built and synced.
    const std::array<LaneStrip, 9> laneStrips;

    std::unique_ptr<MotionRecDialogs> dialogs;
    MotionRecFileCommands fileCommands;

    juce::String filePath;
    bool open = false;
    bool armSyncInProgress = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE(MotionRecPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MotionRecPanel)
};

} // namespace tarvix
