// The binding between the views and the processor: each view's state is read here from the key
// model, the detection job and the view settings (read*State), and each view's gestures become the
// model's operations here. After a gesture the views are handed the processor's state again, so
// what they show is always what the processor holds.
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
    showKeyRow();
    pushKnob();
}

void TarvixAudioProcessorEditor::touchLane(int lane)
{
    tarvixProcessor.getMotionRec().nudgeMotionRecLane(lane);
}

tarvix::KeyRowState TarvixAudioProcessorEditor::readKeyRowState() const
{
    tarvix::KeyRowState state;
    const bool custom = model.customKnobMode.load();
    const bool frozen = model.customKeyFrozen.load();
    const bool centsValid = model.detectedCentsValid.load();
    state.systemNote = model.detectedMidi.load();
    state.holdSystemKey = detectGesture.isAwaitingJob() || detection.detectRunning.load()
                          || detection.detectResultReady.load();
    state.showSystemCents = view.showDetectCents.load() && centsValid;
    state.systemCents = centsValid ? model.detectedCents.load() : 0.0f;
    state.targetNote = model.targetMidi.load();
    state.showTargetCents = model.setToKeyCentsEnabled.load();
    state.targetCents = model.targetCents.load();
    state.centsEditable = !(custom && frozen);
    state.showFreeze = custom;
    state.frozen = frozen;
    return state;
}

void TarvixAudioProcessorEditor::showKeyRow()
{
    const bool systemCentsWereVisible = keyRow.systemKeyCents.isVisible();
    const bool targetCentsWereVisible = keyRow.setToKeyCents.isVisible();
    const auto state = readKeyRowState();
    keyRow.setState(state);

    // What the row shows now is shown: followRestoredSettings need not redo it. A box being typed
    // in, or the system key held by a detection, shows nothing new yet.
    const auto keys = readShownKeys();
    if (!state.holdSystemKey && !keyRow.systemKeyEditor.isVisible())
        shownKeys.detectedMidi = keys.detectedMidi;
    if (!keyRow.setToKeyEditor.isVisible())
        shownKeys.targetMidi = keys.targetMidi;
    shownKeys.detectedCents = keys.detectedCents;
    shownKeys.targetCents = keys.targetCents;
    shownKeys.detectedCentsValid = keys.detectedCentsValid;
    shownKeys.showDetectCents = keys.showDetectCents;
    shownKeys.setToKeyCentsEnabled = keys.setToKeyCentsEnabled;

    keepSettingsAboveEditorChildren();

    if (keyRow.systemKeyCents.isVisible() != systemCentsWereVisible
        || keyRow.setToKeyCents.isVisible() != targetCentsWereVisible)
        resized(); // the gap under the key row depends on the cents row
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
    showKeyRow(); // the freeze button is Custom mode's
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
            confidenceStrip.toFront(false);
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
    showKeyRow();
    resized();
    repaint();
}

//==============================================================================
// Typed entry.

void TarvixAudioProcessorEditor::enterTypedSystemKey(const juce::String& text)
{
    const int note = tarvix::parseNoteName(text.toStdString());
    if (note < tarvix::minNote)
    {
        showKeyRow(); // the box shows the old key again
        return;
    }
    model.setSystemKeyMidi(note);
    hideConfidenceStrip();
    keyRefresh();
}

void TarvixAudioProcessorEditor::enterTypedTarget(const juce::String& text)
{
    const int note = tarvix::parseNoteName(text.toStdString());
    if (note >= tarvix::minNote)
    {
        model.setTargetMidi(std::min(note, tarvix::maxNote), true, true);
        showKeyRow();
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
    bracketDrags(knobArea);
    hzReadout.onDragStart = [this] { beginShiftDrag(); };
    hzReadout.onDragEnd = [this] { endShiftDrag(); };
    bracketDrags(keyRow);
    knobArea.onKnobModeChosen = [this](bool custom) { setKnobMode(custom); };
    knobArea.onKnobModeToggle = [this] { setKnobMode(!model.customKnobMode.load()); };
    knobArea.onKnobDoubleClick = [this]
    {
        model.resetTargetToSystemKey();
        keyRefresh();
    };

    keyRow.onSystemKeyChosen = [this](int note)
    {
        model.setSystemKeyMidi(note);
        hideConfidenceStrip();
        keyRefresh();
    };
    keyRow.canTypeSystemKey = [this]
    {
        return !(detectGesture.isAwaitingJob() || detection.detectRunning.load() || detection.detectResultReady.load());
    };
    keyRow.onSystemKeyTyped = [this](const juce::String& text) { enterTypedSystemKey(text); };
    keyRow.onSystemCentsChange = [this](float cents)
    {
        model.setDetectedCents(cents);
        showKeyRow();
        pushKnob();
    };
    keyRow.onTargetChosen = [this](int note)
    {
        model.setTargetMidi(note, true, true);
        keyRefresh();
    };
    keyRow.onTargetTyped = [this](const juce::String& text) { enterTypedTarget(text); };
    keyRow.onTargetCentsChange = [this](float cents)
    {
        model.setTargetCents(cents);
        keyRefresh();
    };
    keyRow.onKeyStep = [this](int step)
    {
        touchLane(tarvix::TargetNoteLane);
        model.pressKeyStep(step);
        keyRefresh();
    };
    keyRow.onFreezeChange = [this](bool frozen)
    {
        model.setCustomKeyFrozen(frozen);
        keyRefresh();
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
