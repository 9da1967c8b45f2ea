#pragma once

#include "ui/editor/DetectBinding.h"
#include "engine/TarvixAudioProcessor.h"
#include "ui/controls/DetectConfidenceStrip.h"
#include "ui/controls/DetectKeyButton.h"
#include "ui/controls/FuturisticLookAndFeel.h"
#include "ui/controls/HzReadoutComponent.h"
#include "ui/controls/ZezodazoAutomationToggle.h"
#include "ui/editor/EditorTooltipWindow.h"
#include "ui/editor/HoverHelp.h"
#include "ui/editor/KeyRowBinding.h"
#include "ui/editor/KeyRowView.h"
#include "ui/editor/KeyboardNavigation.h"
#include "ui/editor/KnobAreaBinding.h"
#include "ui/editor/KnobAreaView.h"
#include "ui/editor/MotionRecPanel.h"
#include "ui/editor/SettingsCard.h"
#include "ui/editor/SettingsPanelBinding.h"
#include "ui/editor/TitleRowView.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// Tarvix's window: a frame of views (the title row, the Hz glass, the key row, the knob area, the
// confidence strip, the MotionRec panel, the settings card) that lays them out in proportion to its
// size, paints the glass background and keeps them in step with the processor on a 41 ms timer.
// The views paint from plain state and report gestures; the frame holds no musical state of its
// own: every gesture becomes a command of the processor's MusicalStateController (or a detection
// operation), after which the views are handed the controller's state again. What changes without
// the editor (a MIDI note, a host's key step, a detection result) the controller announces; the
// next tick shows it.
//
// Construction, painting and the timer are in TarvixAudioProcessorEditor.cpp, the layout in
// TarvixAudioProcessorEditorLayout.cpp. Each view is bound to the controller by a class of its own
// (KeyRowBinding, KnobAreaBinding, DetectBinding, SettingsPanelBinding); what the frame hands them
// (the layout, the MotionRec touches, the settings card, the calls from one to another) is wired in
// TarvixAudioProcessorEditorSync.cpp.
class TarvixAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Timer,
                                   private tarvix::MusicalStateController::Listener
{
public:
    explicit TarvixAudioProcessorEditor(TarvixAudioProcessor&);
    ~TarvixAudioProcessorEditor() override;

    static constexpr int defaultWidth = 520;
    static constexpr int defaultHeight = 372;
    static constexpr int minWidth = 400;
    static constexpr int minHeight = 280;
    static constexpr int maxWidth = 1600;
    static constexpr int maxHeight = 1200;
    static constexpr int timerIntervalMs = 41;

    // A millisecond clock for the Detect button's hold timing; tests replace it to step time.
    using MillisecondClock = std::function<double()>;
    void setClock(MillisecondClock clock);

    // juce::Component
    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;

    // juce::Timer
    void timerCallback() override;

    // The layout's scale for the current reference size, and a length k scaled by it.
    float getLayoutScale() const noexcept { return layoutScale; }
    int px(float k) const noexcept;

    // Where the bottom strip and the detection progress bar went in the last layout.
    juce::Rectangle<int> getMotionRecStripBounds() const noexcept { return motionRecStripBounds; }
    juce::Rectangle<int> getProgressBarBounds() const noexcept { return progressBarBounds; }

    // The settings card: the title opens it, and closes it when it is open.
    SettingsCard& getSettingsCard() noexcept { return settingsCard; }

private:
    friend class TarvixEditorTestAccess;
    friend class SettingsTestAccess;

    //==============================================================================
    // Construction (TarvixAudioProcessorEditor.cpp)
    void configureChildren();
    void buildMotionRecPanel();
    void configureSettingsCard();
    void setKeyboardOrder();

    //==============================================================================
    // Layout (TarvixAudioProcessorEditorLayout.cpp)
    void layoutKeyRow(juce::Rectangle<int> keyRow);
    void layoutMotionRecPanel(float scale, juce::Rectangle<int> strip);
    bool centsRowShown() const;
    bool isStandalone() const;

    //==============================================================================
    // What the frame does between the views' bindings (TarvixAudioProcessorEditorSync.cpp)
    void wireControls();
    void showTitleRow();
    void followSettingsChange(tarvix::SettingsChange, bool on);

    void configureDetect();
    double nowMs() const;

    // The hover box follows the controls' scale, which keeps the size from before the settings opened.
    float tipScale() const;

    //==============================================================================
    TarvixAudioProcessor& tarvixProcessor;
    // The way to the musical state: plain values, commands, and the listener call below.
    tarvix::MusicalStateController& controller;
    tarvix::FuturisticLookAndFeel editorLookAndFeel;
    EditorTooltipWindow tooltipWindow{this};
    tarvix::TitleRowView titleRow;
    tarvix::HzReadoutComponent hzReadout;
    tarvix::DetectKeyButton detectButton;
    tarvix::DetectConfidenceStrip confidenceStrip;
    tarvix::KeyRowView keyRow;
    tarvix::KnobAreaView knobArea;
    tarvix::DetectBinding detect{tarvixProcessor, detectButton, confidenceStrip};

    SettingsCard settingsCard{*this, controller, editorLookAndFeel,
                              {minWidth, minHeight, maxWidth, maxHeight, defaultHeight}};

    tarvix::ZezodazoAutomationToggle automationToggle;
    // The arm strips, the file buttons and label, and the loop length box (MotionRecPanel.h).
    tarvix::MotionRecPanel motionRecPanel{*this, tarvixProcessor.getMotionRec(), automationToggle};

    tarvix::KeyRowBinding keys{controller, keyRow};
    tarvix::KnobAreaBinding knobs{controller, knobArea, hzReadout};

    juce::Rectangle<int> progressBarBounds;

    // Hover help state: the control under the mouse, its pending text and the box drawn for it.
    HoverHelp hoverHelp{*this};
    HoverHelp::MouseForwarder hoverForwarder{hoverHelp};
    // The focus ring and Space on the focused button.
    KeyboardNavigation keyboardNavigation{*this};

    //==============================================================================
    // The aspects the controller announced since the last timer tick.
    unsigned pendingAspects = 0;
    void musicalStateChanged(unsigned aspects) override;
    float layoutScale = 1.0f;
    juce::Rectangle<int> motionRecStripBounds;
    MillisecondClock clock;

    JUCE_DECLARE_WEAK_REFERENCEABLE(TarvixAudioProcessorEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TarvixAudioProcessorEditor)
};
