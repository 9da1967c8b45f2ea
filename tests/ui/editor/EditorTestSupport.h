/*
 * Gives the editor tests a way into the editor's private children, a way to make a processor that
 * reports the standalone wrapper, and a fixture that owns one prepared processor with an editor on
 * it. SetUp prepares the processor, then opens the editor. TearDown destroys the editor before
 * stopping the key-detect thread. Tests reach controls through ui(), step the editor with tick(),
 * and feed audio and MIDI with processBlock(), so each sync happens exactly when the test calls
 * it.
 */
#pragma once

#include "engine/TarvixAudioProcessor.h"
#include "ui/editor/TarvixAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <memory>

// Reaches the editor's children and its timer step, which the editor keeps private.
class TarvixEditorTestAccess
{
public:
    explicit TarvixEditorTestAccess(TarvixAudioProcessorEditor& e) : editor(e) {}

    // Calls the timer step directly, so the editor picks up model changes only when a test asks,
    // once per call, never from a running message loop.
    void tick() { editor.timerCallback(); }

    tarvix::HzReadoutComponent& hzReadout() { return editor.hzReadout; }
    tarvix::DetectKeyButton& detectButton() { return editor.detectButton; }
    juce::Label& bpmLabel() { return editor.titleRow.bpmLabel; }
    tarvix::DetectConfidenceStrip& confidenceStrip() { return editor.confidenceStrip; }
    tarvix::NoteKeyComboBox& systemKeyBox() { return editor.keyRow.systemKeyBox; }
    tarvix::InteractiveCentsReadout& systemKeyCents() { return editor.keyRow.systemKeyCents; }
    juce::TextEditor& systemKeyEditor() { return editor.keyRow.systemKeyEditor; }
    tarvix::NoteKeyComboBox& setToKeyBox() { return editor.keyRow.setToKeyBox; }
    juce::TextEditor& setToKeyEditor() { return editor.keyRow.setToKeyEditor; }
    tarvix::InteractiveCentsReadout& setToKeyCents() { return editor.keyRow.setToKeyCents; }
    juce::TextButton& keyMinusButton() { return editor.keyRow.keyMinusButton; }
    juce::TextButton& keyPlusButton() { return editor.keyRow.keyPlusButton; }
    tarvix::CompactRangeField& customMinField() { return editor.knobArea.customMinField; }
    tarvix::CompactRangeField& customMaxField() { return editor.knobArea.customMaxField; }
    tarvix::CompactRangeField& splitNegField() { return editor.knobArea.splitNegField; }
    tarvix::CompactRangeField& splitPosField() { return editor.knobArea.splitPosField; }
    tarvix::MappingCurvePane& negCurvePane() { return editor.knobArea.negCurvePane; }
    tarvix::MappingCurvePane& posCurvePane() { return editor.knobArea.posCurvePane; }
    tarvix::FreqShiftKnob& knob() { return editor.knobArea.knob; }
    tarvix::BrandTitleLabel& knobModeLabel() { return editor.knobArea.modeLabel; }
    juce::Label& setKeyLabel() { return editor.keyRow.setKeyLabel; }
    juce::TextButton& freezeButton() { return editor.keyRow.freezeButton; }
    tarvix::BrandTitleLabel& titleLabel() { return editor.titleRow.titleLabel; }
    tarvix::ZezodazoAutomationToggle& automationToggle() { return editor.automationToggle; }
    tarvix::MotionRecPanel& motionRecPanel() { return editor.motionRecPanel; }
    KeyboardNavigation& keyboardNavigation() { return editor.keyboardNavigation; }

    bool detectPressed() const { return editor.detect.gesture().isPressed(); }
    bool detectLatched() const { return editor.detect.gesture().isLatched(); }
    bool awaitingDetection() const { return editor.detect.gesture().isAwaitingJob(); }
    void applyKnobModeChoice(int id) { editor.knobArea.chooseKnobMode(id); }
    tarvix::KnobAreaView& knobArea() { return editor.knobArea; }

    // Where a control lies in the editor, whichever view holds it.
    juce::Rectangle<int> boundsInEditor(const juce::Component& c) const
    {
        const auto r = c.getBounds();
        // A control whose parent is the editor, or whose bounds are empty, is returned as it is;
        // any other control is mapped from its parent's space, e.g. (10, 5) inside a view placed
        // at (100, 200) gives (110, 205). An empty rectangle is kept unmapped so a control with no
        // bounds stays empty rather than taking on the view's offset.
        return c.getParentComponent() == &editor || r == juce::Rectangle<int>() ? r : editor.getLocalArea(c.getParentComponent(), r);
    }

private:
    TarvixAudioProcessorEditor& editor;
};

// A processor as the standalone app makes it: its editor shows the tempo.
inline std::unique_ptr<TarvixAudioProcessor> makeStandaloneProcessor()
{
    // The wrapper type applies to the next processor constructed, so it is set just before
    // make_unique and put back to Undefined right after, which keeps later processors in the same
    // test run from also reporting standalone.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<TarvixAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// A prepared processor and an editor on it whose Detect timing runs on a clock the test moves.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay(sampleRate, blockSize);
        open();
    }

    void TearDown() override
    {
        // The editor holds a reference to the processor, so it is destroyed first, and only then
        // is the key-detect thread stopped.
        editor.reset();
        processor.getDetectionJob().stopKeyDetectThread();
    }

    void open()
    {
        editor = std::make_unique<TarvixAudioProcessorEditor>(processor);
        // The lambda reads clockMs at each call rather than copying it, so a test moves the
        // editor's Detect timing just by changing clockMs; the fixture must outlive the editor.
        editor->setClock([this] { return clockMs; });
    }

    // Each call builds a new access object holding a reference to the current editor, so one kept
    // across open() or TearDown would point at a destroyed editor.
    TarvixEditorTestAccess ui() { return TarvixEditorTestAccess(*editor); }
    tarvix::KeyShiftModel& model() { return processor.getKeyModel(); }
    tarvix::DetectionJob& job() { return processor.getDetectionJob(); }
    tarvix::ViewSettings& view() { return processor.getViewSettings(); }

    // Runs one audio block, with an optional MIDI note-on, as the audio thread would.
    void processBlock(int noteOn = -1)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        // Cleared so the processor hears silence; only the MIDI can move anything.
        buffer.clear();
        juce::MidiBuffer midi;
        // The default of -1 sends no MIDI; e.g. 64 adds an E4 note-on on channel 1 at sample 0
        // with velocity 0.8.
        if (noteOn >= 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, noteOn, 0.8f), 0);
        processor.processBlock(buffer, midi);
    }

    static constexpr double sampleRate = 48000.0;
    // 512 samples at 48 kHz is about 10.7 ms of audio per block.
    static constexpr int blockSize = 512;

    TarvixAudioProcessor processor;
    std::unique_ptr<TarvixAudioProcessorEditor> editor;
    double clockMs = 1000.0;
};
