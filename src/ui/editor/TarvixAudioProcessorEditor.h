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
#include "ui/editor/KeyRowView.h"
#include "ui/editor/KeyboardNavigation.h"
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
// The code is spread over several files named after what they do: construction, painting and the
// timer here; the layout in TarvixAudioProcessorEditorLayout.cpp; the binding (each view's state
// read from the controller, each view's gestures turned into its commands) in
// TarvixAudioProcessorEditorSync.cpp. The Detect button and the confidence strip are bound in
// DetectBinding, the settings card placed by SettingsCard.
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

    // Typed entry, also reached from the Hz glass: a note name sets Set to Key, a number the shift.
    void enterTypedTarget(const juce::String& text);
    void enterTypedSystemKey(const juce::String& text);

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
    void layoutSettingsOverlays();
    bool centsRowShown() const;
    bool isStandalone() const;

    //==============================================================================
    // The binding: views' state from the controller, views' gestures to its commands
    // (TarvixAudioProcessorEditorSync.cpp)
    void showKeyRow();
    tarvix::KeyRowState readKeyRowState() const;
    void syncKnobMode();
    void showKnobArea();
    tarvix::KnobAreaState readKnobAreaState() const;
    void clampKnobToCustomRange();
    void pushKnob();
    void keyRefresh();
    void followMotionRecPlayback();
    void followRestoredSettings();
    void setKnobMode(bool custom);
    void afterKnobModeChange();
    void wireControls();
    // An edit of one field of the knob mapping in the knob area, recorded on its MotionRec lane.
    enum class MapEdit
    {
        Range,
        Fine,
        Curve
    };
    std::function<void(float)> editsKnobMap(int lane, float tarvix::KnobMapSettings::*field, MapEdit kind);
    // A drag on a control that moves the shift is one host gesture, from press to release.
    void beginShiftDrag();
    void endShiftDrag();
    template <typename View>
    void bracketDrags(View& v)
    {
        v.onGestureStart = [this] { beginShiftDrag(); };
        v.onGestureEnd = [this] { endShiftDrag(); };
    }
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
    // Drags begun and not yet ended, ended by the destructor if the editor goes mid-drag.
    int openShiftDrags = 0;
    MillisecondClock clock;

    // The processor's settings as the controls last showed them. A change made elsewhere (a state
    // restore, MotionRec playback) changes no version counter, so the timer compares these. Each
    // sync step records the part it has just shown.
    struct ShownKnob
    {
        tarvix::KnobAreaState area;
        bool customKeyFrozen = false;
        bool operator!=(const ShownKnob&) const;
    };
    struct ShownKeys
    {
        int detectedMidi = 0, targetMidi = 0;
        float detectedCents = 0, targetCents = 0;
        bool detectedCentsValid = false, showDetectCents = false, setToKeyCentsEnabled = false;
        bool showConfidenceKeys = false;
        bool operator!=(const ShownKeys&) const;
    };
    ShownKnob readShownKnob() const;
    ShownKeys readShownKeys() const;
    ShownKnob shownKnob;
    ShownKeys shownKeys;

    JUCE_DECLARE_WEAK_REFERENCEABLE(TarvixAudioProcessorEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TarvixAudioProcessorEditor)
};
