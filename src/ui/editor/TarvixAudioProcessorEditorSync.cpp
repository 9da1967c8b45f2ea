// How the editor's controls follow the processor, and what each control's gesture does to it.
// Every gesture becomes a call of the key model; the controls are then re-read from the processor,
// so what they show is always what the processor holds.
#include "ui/editor/TarvixAudioProcessorEditor.h"

#include "model/NoteMath.h"
#include "motionrec/MotionRecTypes.h"

#include <tuple>

namespace
{
// Text typed into the glass that is no note is read as Hz only when it holds a number: "A#" or
// "abc" would otherwise read as 0 Hz and throw the user's shift away.
bool holdsNumber(const juce::String& text)
{
    const auto cut = text.trim().upToFirstOccurrenceOf(" ", false, false);
    return cut.containsAnyOf("0123456789");
}

int noteOfPitchClass(int pitchClass)
{
    return pitchClass < 0 ? tarvix::minNote : 48 + pitchClass % 12;
}

// A custom range that no longer holds the shift: the shift is written again, and the model puts
// it inside the range. Only then: a write of an unchanged shift would reach the host as an edit.
void keepShiftInCustomRange(tarvix::KeyShiftModel& model)
{
    const float hz = model.getKnobHz();
    if (hz < model.customMinHz.load() || hz > model.customMaxHz.load())
        model.setShiftHz(hz);
}
} // namespace

//==============================================================================
void TarvixAudioProcessorEditor::pushKnob()
{
    knobArea.showShift(model.getKnobHz());
}

void TarvixAudioProcessorEditor::keyRefresh()
{
    syncSetToKeyBox();
    syncSystemKeyControls();
    pushKnob();
}

void TarvixAudioProcessorEditor::touchLane(int lane)
{
    tarvixProcessor.getMotionRec().nudgeMotionRecLane(lane);
}

void TarvixAudioProcessorEditor::syncSetToKeyBox()
{
    if (setToKeyEditor.isVisible())
        return;
    const juce::ScopedValueSetter<bool> guard(updatingSetToKeyBox, true);
    shownKeys.targetMidi = model.targetMidi.load();
    setToKeyBox.setSelectedNote(shownKeys.targetMidi, juce::dontSendNotification);
}

void TarvixAudioProcessorEditor::syncSystemKeyControls()
{
    const bool running = detection.detectRunning.load();
    const bool ready = detection.detectResultReady.load();
    const bool systemCentsWereVisible = systemKeyCents.isVisible();
    const bool targetCentsWereVisible = setToKeyCents.isVisible();
    const bool centsLocked = model.customKnobMode.load() && model.customKeyFrozen.load();

    if (!systemKeyEditor.isVisible() && !detectGesture.isAwaitingJob() && !running && !ready)
    {
        const juce::ScopedValueSetter<bool> guard(updatingSystemKeyBox, true);
        shownKeys.detectedMidi = model.detectedMidi.load();
        systemKeyBox.setSelectedNote(shownKeys.detectedMidi, juce::dontSendNotification);
    }

    // While a detection runs the cents keep whatever state they had.
    if (!detectGesture.isAwaitingJob() && !running && !ready)
    {
        if (view.showDetectCents.load() && model.detectedCentsValid.load())
            showCents(systemKeyCents, !centsLocked, model.detectedCents.load() != shownKeys.detectedCents);
        else
            systemKeyCents.setVisible(false);
    }

    syncSetToKeyCents();
    const auto keys = readShownKeys();
    shownKeys.detectedCents = keys.detectedCents;
    shownKeys.detectedCentsValid = keys.detectedCentsValid;
    shownKeys.showDetectCents = keys.showDetectCents;
    shownKeys.setToKeyCentsEnabled = keys.setToKeyCentsEnabled;

    keepSettingsAboveEditorChildren();

    if (systemKeyCents.isVisible() != systemCentsWereVisible || setToKeyCents.isVisible() != targetCentsWereVisible)
        resized(); // the gap under the key row depends on the cents row
}

void TarvixAudioProcessorEditor::syncSetToKeyCents()
{
    const bool visible = model.setToKeyCentsEnabled.load();
    if (!visible)
    {
        setToKeyCents.setVisible(false);
        return;
    }
    const float cents = model.targetCents.load();
    showCents(setToKeyCents, !(model.customKnobMode.load() && model.customKeyFrozen.load()),
              cents != shownKeys.targetCents);
    shownKeys.targetCents = cents;
}

void TarvixAudioProcessorEditor::showCents(tarvix::InteractiveCentsReadout& cents, bool enabled, bool valueChanged)
{
    // This runs on every tick while nothing happens: only a readout that appears is brought to
    // the front, and only one whose value changed is repainted (enabling repaints by itself).
    const bool appearing = !cents.isVisible();
    cents.setVisible(true);
    cents.setEnabled(enabled);
    if (appearing && settingsPanel == nullptr)
        cents.toFront(false);
    if (appearing || valueChanged)
        cents.repaint();
}

void TarvixAudioProcessorEditor::showTitleRow()
{
    tarvix::TitleRowState state;
    state.showTempo = isStandalone();
    if (state.showTempo)
        state.bpm = tarvixProcessor.getDisplayBpm();
    titleRow.setState(state);
}

void TarvixAudioProcessorEditor::syncKnobMode()
{
    const bool custom = model.customKnobMode.load();
    knobArea.setState(readKnobAreaState());
    freezeButton.setVisible(custom);
    freezeButton.setToggleState(model.customKeyFrozen.load(), juce::dontSendNotification);
    pushKnob(); // a new range may have moved the knob's value
    if (custom)
        keepShiftInCustomRange(model);
    shownKnob = readShownKnob();
}

tarvix::KnobAreaState TarvixAudioProcessorEditor::readKnobAreaState() const
{
    tarvix::KnobAreaState state;
    state.map = model.knobMapSettings();
    state.pitchRatioMode = model.pitchRatioMode.load();
    state.showMainFreqSplitter = view.showMainFreqSplitter.load();
    state.showCustomCurveWindows = view.showCustomCurveWindows.load();
    return state;
}

void TarvixAudioProcessorEditor::showKnobArea()
{
    // An edit of the range, the curves or the fine zones, made here or by playback, is shown now;
    // only a change of what is out (the mode, the optional parts) goes through syncKnobMode.
    const auto state = readKnobAreaState();
    if (knobArea.setState(state))
        pushKnob();
    auto& shown = shownKnob.area.map;
    const bool custom = shown.customKnobMode;
    shown = state.map;
    shown.customKnobMode = custom;
}

void TarvixAudioProcessorEditor::clampKnobToCustomRange()
{
    if (model.customKnobMode.load())
        keepShiftInCustomRange(model);
    keyRefresh();
}

void TarvixAudioProcessorEditor::hideConfidenceStrip()
{
    model.confidenceKeyCount.store(0);
    model.selectedConfidenceKey.store(0);
    confidenceStrip.clearKeys();
    confidenceStrip.repaint();
}

void TarvixAudioProcessorEditor::refreshConfidenceStrip()
{
    const int count = juce::jlimit(0, 3, model.confidenceKeyCount.load());
    if (view.showConfidenceKeys.load() && count >= 1)
    {
        juce::String names[3];
        float scores[3] = {};
        for (int j = 0; j < count; ++j)
        {
            names[j] = tarvix::noteName(noteOfPitchClass(model.confidenceKeyPitchClass[static_cast<size_t>(j)].load()));
            scores[j] = model.confidenceKeyConfidence[static_cast<size_t>(j)].load();
        }
        confidenceStrip.setKeys(names, scores, count, model.selectedConfidenceKey.load());
        if (settingsPanel != nullptr)
            keepSettingsAboveEditorChildren();
        else
        {
            confidenceStrip.toFront(false);
            for (auto* cents : {&systemKeyCents, &setToKeyCents})
                if (cents->isVisible())
                    cents->toFront(false);
        }
        return;
    }
    if (!detectGesture.holdsConfidenceStrip() && !detectGesture.isAwaitingJob() && !detection.detectRunning.load()
        && !detection.detectResultReady.load())
        confidenceStrip.clearKeys();
}

//==============================================================================
// Changes made elsewhere.

void TarvixAudioProcessorEditor::followMotionRecPlayback()
{
    // Playback moves the range and the curves whether or not the MotionRec panel is open, so the
    // knob area follows it either way.
    if (tarvixProcessor.getMotionRec().masterPower.load())
        showKnobArea();
}

TarvixAudioProcessorEditor::ShownKnob TarvixAudioProcessorEditor::readShownKnob() const
{
    ShownKnob k;
    k.area = readKnobAreaState();
    k.customKeyFrozen = model.customKeyFrozen.load();
    return k;
}

TarvixAudioProcessorEditor::ShownKeys TarvixAudioProcessorEditor::readShownKeys() const
{
    ShownKeys k;
    k.detectedMidi = model.detectedMidi.load();
    k.targetMidi = model.targetMidi.load();
    k.detectedCents = model.detectedCents.load();
    k.targetCents = model.targetCents.load();
    k.detectedCentsValid = model.detectedCentsValid.load();
    k.showDetectCents = view.showDetectCents.load();
    k.setToKeyCentsEnabled = model.setToKeyCentsEnabled.load();
    k.showConfidenceKeys = view.showConfidenceKeys.load();
    return k;
}

bool TarvixAudioProcessorEditor::ShownKnob::operator!=(const ShownKnob& o) const
{
    return area != o.area || customKeyFrozen != o.customKeyFrozen;
}

bool TarvixAudioProcessorEditor::ShownKeys::operator!=(const ShownKeys& o) const
{
    return std::tie(detectedMidi, targetMidi, detectedCents, targetCents, detectedCentsValid, showDetectCents,
                    setToKeyCentsEnabled, showConfidenceKeys)
           != std::tie(o.detectedMidi, o.targetMidi, o.detectedCents, o.targetCents, o.detectedCentsValid,
                       o.showDetectCents, o.setToKeyCentsEnabled, o.showConfidenceKeys);
}

void TarvixAudioProcessorEditor::followRestoredSettings()
{
    // A state restore (host preset, "Load state", reset) or playback changes these without
    // telling anyone; when any differs from what the controls show, show it again.
    if (readShownKnob() != shownKnob)
    {
        syncKnobMode();
        pushKnob();
        resized();
    }
    if (readShownKeys() != shownKeys)
    {
        keyRefresh();
        if (!view.showConfidenceKeys.load())
            hideConfidenceStrip();
        shownKeys.showConfidenceKeys = view.showConfidenceKeys.load();
    }
}

//==============================================================================
// Knob mode.

void TarvixAudioProcessorEditor::setKnobMode(bool custom)
{
    model.setCustomKnobMode(custom);
    afterKnobModeChange();
}

void TarvixAudioProcessorEditor::afterKnobModeChange()
{
    syncKnobMode();
    pushKnob();
    syncSetToKeyBox();
    syncSystemKeyControls();
    resized();
    repaint();
}

//==============================================================================
// Typed entry.

void TarvixAudioProcessorEditor::openTypedEntry(tarvix::NoteKeyComboBox& box, juce::TextEditor& editor, int note)
{
    editor.setText(tarvix::noteName(note), juce::dontSendNotification);
    box.setVisible(false);
    editor.setVisible(true);
    editor.toFront(true);
    editor.grabKeyboardFocus();
    editor.selectAll();
    typedEntryOpenedMs = nowMs();
}

void TarvixAudioProcessorEditor::typedEntryLostFocus(tarvix::NoteKeyComboBox& box, juce::TextEditor& editor)
{
    // The click that opened the entry closed the box's list, and the window manager, taking the
    // pointer for that click, took the window's keyboard for a moment too. When it hands the
    // keyboard back the window gives it to the control that had it, which is the box now hidden
    // under the entry, and so to the window itself. That is no move of the user's: the entry
    // takes the keyboard back. Any other loss (a click elsewhere, another control) commits.
    auto* now = juce::Component::getCurrentlyFocusedComponent();
    const bool toThisWindow = now != nullptr && (now == this || now->isParentOf(this));
    if (editor.isVisible() && toThisWindow && nowMs() - typedEntryOpenedMs < typedEntryFocusGraceMs
        && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        editor.grabKeyboardFocus();
        return;
    }
    closeTypedEntry(box, editor, true);
}

void TarvixAudioProcessorEditor::closeTypedEntry(tarvix::NoteKeyComboBox& box, juce::TextEditor& editor, bool apply)
{
    if (!editor.isVisible())
        return; // focus loss after Return or Escape already closed it
    const auto text = editor.getText();
    editor.setVisible(false);
    box.setVisible(true);

    const bool isSystemKey = &box == &systemKeyBox;
    if (apply)
    {
        if (isSystemKey)
            enterTypedSystemKey(text);
        else
            enterTypedTarget(text);
    }
    if (isSystemKey)
        syncSystemKeyControls();
    else
        syncSetToKeyBox();
}

void TarvixAudioProcessorEditor::enterTypedSystemKey(const juce::String& text)
{
    const int note = tarvix::parseNoteName(text.toStdString());
    if (note < tarvix::minNote)
    {
        syncSystemKeyControls(); // the box shows the old key again
        return;
    }
    model.setSystemKeyMidi(note);
    hideConfidenceStrip();
    syncSetToKeyBox();
    syncSystemKeyControls();
    pushKnob();
}

void TarvixAudioProcessorEditor::enterTypedTarget(const juce::String& text)
{
    const int note = tarvix::parseNoteName(text.toStdString());
    if (note >= tarvix::minNote)
    {
        model.setTargetMidi(std::min(note, tarvix::maxNote), true, true);
        syncSetToKeyBox();
        syncSystemKeyControls();
    }
    else if (holdsNumber(text))
    {
        const float hz = tarvix::parseHzText(text.toStdString());
        touchLane(tarvix::HzGlassLane);
        model.setShiftHz(hz); // the model keeps it inside the custom range
    }
    pushKnob();
}

//==============================================================================
// Control callbacks.

void TarvixAudioProcessorEditor::beginShiftDrag()
{
    ++openShiftDrags;
    model.beginShiftGesture();
}

void TarvixAudioProcessorEditor::endShiftDrag()
{
    if (openShiftDrags == 0)
        return;
    --openShiftDrags;
    model.endShiftGesture();
}

void TarvixAudioProcessorEditor::wireControls()
{

    titleRow.onTitleClick = [this] { openSettings(); };

    hzReadout.getHz = [this] { return static_cast<float>(knobArea.getShownShift()); };
    hzReadout.onHzChange = [this](float hz)
    {
        tarvixProcessor.getMotionRec().setLaneTouched(tarvix::HzGlassLane, true);
        touchLane(tarvix::HzGlassLane);
        model.setShiftHz(hz);
        tarvixProcessor.getMotionRec().setLaneTouched(tarvix::HzGlassLane, false);
        pushKnob();
    };
    hzReadout.onTextEntered = [this](const juce::String& text) { enterTypedTarget(text); };

    detectButton.onPress = [this] { detectButtonPressed(); };
    detectButton.onRelease = [this]
    {
        // A latched hold outlives the left button; only the next press ends it.
        if (!detectGesture.isLatched())
            detectButtonReleased();
    };
    detectButton.onRightClick = [this] { latchDetect(); };

    knobArea.onShiftChange = [this](float hz)
    {
        touchLane(tarvix::KnobLane);
        model.setShiftHz(hz);
    };
    knobArea.onGestureStart = [this] { beginShiftDrag(); };
    knobArea.onGestureEnd = [this] { endShiftDrag(); };
    bracketDrags(hzReadout);
    bracketDrags(systemKeyCents);
    bracketDrags(setToKeyCents);
    knobArea.onKnobModeChosen = [this](bool custom) { setKnobMode(custom); };
    knobArea.onKnobModeToggle = [this] { setKnobMode(!model.customKnobMode.load()); };
    knobArea.onKnobDoubleClick = [this]
    {
        model.resetTargetToSystemKey();
        keyRefresh();
    };

    systemKeyBox.onChange = [this]
    {
        if (updatingSystemKeyBox)
            return;
        const auto note = systemKeyBox.getSelectedNote();
        if (!note)
            return;
        model.setSystemKeyMidi(*note);
        hideConfidenceStrip();
        keyRefresh();
    };
    systemKeyBox.onTypeRequest = [this]
    {
        if (detectGesture.isAwaitingJob() || detection.detectRunning.load() || detection.detectResultReady.load())
            return;
        openTypedEntry(systemKeyBox, systemKeyEditor, model.detectedMidi.load());
    };
    systemKeyEditor.onReturnKey = [this] { closeTypedEntry(systemKeyBox, systemKeyEditor, true); };
    systemKeyEditor.onFocusLost = [this] { typedEntryLostFocus(systemKeyBox, systemKeyEditor); };
    systemKeyEditor.onEscapeKey = [this] { closeTypedEntry(systemKeyBox, systemKeyEditor, false); };

    systemKeyCents.getCents = [this] { return model.detectedCentsValid.load() ? model.detectedCents.load() : 0.0f; };
    systemKeyCents.onCentsChange = [this](float cents)
    {
        model.setDetectedCents(cents);
        syncSystemKeyControls();
        syncSetToKeyCents();
        pushKnob();
    };

    setToKeyBox.onChange = [this]
    {
        if (updatingSetToKeyBox)
            return;
        const auto note = setToKeyBox.getSelectedNote();
        if (!note)
            return;
        model.setTargetMidi(*note, true, true);
        keyRefresh();
    };
    setToKeyBox.onTypeRequest = [this] { openTypedEntry(setToKeyBox, setToKeyEditor, model.targetMidi.load()); };
    setToKeyEditor.onReturnKey = [this] { closeTypedEntry(setToKeyBox, setToKeyEditor, true); };
    setToKeyEditor.onFocusLost = [this] { typedEntryLostFocus(setToKeyBox, setToKeyEditor); };
    setToKeyEditor.onEscapeKey = [this] { closeTypedEntry(setToKeyBox, setToKeyEditor, false); };

    setToKeyCents.getCents = [this] { return model.targetCents.load(); };
    setToKeyCents.onCentsChange = [this](float cents)
    {
        model.setTargetCents(cents);
        keyRefresh();
        syncSetToKeyCents();
    };

    keyMinusButton.onClick = [this]
    {
        touchLane(tarvix::TargetNoteLane);
        model.pressKeyStep(-1);
        keyRefresh();
    };
    keyPlusButton.onClick = [this]
    {
        touchLane(tarvix::TargetNoteLane);
        model.pressKeyStep(+1);
        keyRefresh();
    };
    freezeButton.onClick = [this]
    {
        model.setCustomKeyFrozen(freezeButton.getToggleState());
        keyRefresh();
        syncSetToKeyCents();
    };

    confidenceStrip.onSelect = [this](int index)
    {
        if (detectGesture.holdsConfidenceStrip())
            return;
        model.selectConfidenceKey(index);
        confidenceStrip.repaint(); // the strip has selected the chip itself
        keyRefresh();
    };
    confidenceStrip.onTick = [this]
    {
        if (detectGesture.holdsConfidenceStrip())
            return;
        hideConfidenceStrip();
    };

    knobArea.onCustomMinEdited = [this](float value)
    {
        touchLane(tarvix::RangeMinLane);
        model.setCustomMinHz(value);
        syncKnobMode();
        clampKnobToCustomRange();
        showKnobArea();
    };
    knobArea.onCustomMaxEdited = [this](float value)
    {
        touchLane(tarvix::RangeMaxLane);
        model.setCustomMaxHz(value);
        syncKnobMode();
        clampKnobToCustomRange();
        showKnobArea();
    };
    knobArea.onFineNegEdited = [this](float value)
    {
        touchLane(tarvix::FineNegLane);
        model.setOriginalFineNegHz(value);
        showKnobArea();
    };
    knobArea.onFinePosEdited = [this](float value)
    {
        touchLane(tarvix::FinePosLane);
        model.setOriginalFinePosHz(value);
        showKnobArea();
    };
    knobArea.onNegCurveChanged = [this](float amount)
    {
        touchLane(tarvix::NegCurveLane);
        model.setCustomNegCurveAmount(amount);
        showKnobArea();
        pushKnob();
    };
    knobArea.onPosCurveChanged = [this](float amount)
    {
        touchLane(tarvix::PosCurveLane);
        model.setCustomPosCurveAmount(amount);
        showKnobArea();
        pushKnob();
    };
}
