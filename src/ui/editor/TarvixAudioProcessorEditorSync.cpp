// The binding between the views and the processor: each view's state is read here from the
// controller's plain values and the detection job's progress (read*State), and each view's
// gestures become the controller's commands here. After a gesture the views are handed the state
// again, so what they show is always what the processor holds.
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

// A custom range that no longer holds the shift: the shift is written again, and the model puts
// it inside the range. Only then: a write of an unchanged shift would reach the host as an edit.
void keepShiftInCustomRange(tarvix::MusicalStateController& controller)
{
    const float hz = controller.shiftHz();
    if (hz < controller.knobMap().customMinHz || hz > controller.knobMap().customMaxHz)
        controller.setShift(hz);
}
} // namespace

//==============================================================================
void TarvixAudioProcessorEditor::pushKnob()
{
    knobArea.showShift(controller.shiftHz());
}

void TarvixAudioProcessorEditor::keyRefresh()
{
    showKeyRow();
    pushKnob();
}

tarvix::KeyRowState TarvixAudioProcessorEditor::readKeyRowState() const
{
    const auto key = controller.keyState();
    const auto viewState = controller.viewState();
    const auto map = controller.knobMap();
    tarvix::KeyRowState state;
    const bool custom = map.customKnobMode;
    const bool frozen = key.customKeyFrozen;
    const bool centsValid = key.detectedCentsValid;
    state.systemNote = key.detectedMidi;
    state.holdSystemKey = detect.isBusy();
    state.showSystemCents = viewState.showDetectCents && centsValid;
    state.systemCents = centsValid ? key.detectedCents : 0.0f;
    state.targetNote = key.targetMidi;
    state.showTargetCents = key.setToKeyCentsEnabled;
    state.targetCents = key.targetCents;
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
    // The confidence strip's setting is followed by the strip's own sync.
    auto keys = readShownKeys();
    if (state.holdSystemKey || keyRow.systemKeyEditor.isVisible())
        keys.detectedMidi = shownKeys.detectedMidi;
    if (keyRow.setToKeyEditor.isVisible())
        keys.targetMidi = shownKeys.targetMidi;
    keys.showConfidenceKeys = shownKeys.showConfidenceKeys;
    shownKeys = keys;

    settingsCard.keepAboveSiblings();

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
    const bool custom = controller.knobMap().customKnobMode;
    knobArea.setState(readKnobAreaState());
    showKeyRow(); // the freeze button is Custom mode's
    pushKnob(); // a new range may have moved the knob's value
    if (custom)
        keepShiftInCustomRange(controller);
    shownKnob = readShownKnob();
}

tarvix::KnobAreaState TarvixAudioProcessorEditor::readKnobAreaState() const
{
    tarvix::KnobAreaState state;
    state.map = controller.knobMap();
    state.pitchRatioMode = controller.keyState().pitchRatioMode;
    state.showMainFreqSplitter = controller.viewState().showMainFreqSplitter;
    state.showCustomCurveWindows = controller.viewState().showCustomCurveWindows;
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
    if (controller.knobMap().customKnobMode)
        keepShiftInCustomRange(controller);
    keyRefresh();
}

//==============================================================================
// Changes made elsewhere.

void TarvixAudioProcessorEditor::followMotionRecPlayback()
{
    // Playback moves the range and the curves whether or not the MotionRec panel is open, so the
    // knob area follows it either way.
    if (motionRecPanel.isPlaying())
        showKnobArea();
}

TarvixAudioProcessorEditor::ShownKnob TarvixAudioProcessorEditor::readShownKnob() const
{
    ShownKnob k;
    k.area = readKnobAreaState();
    k.customKeyFrozen = controller.keyState().customKeyFrozen;
    return k;
}

TarvixAudioProcessorEditor::ShownKeys TarvixAudioProcessorEditor::readShownKeys() const
{
    const auto key = controller.keyState();
    const auto viewState = controller.viewState();
    ShownKeys k;
    k.detectedMidi = key.detectedMidi;
    k.targetMidi = key.targetMidi;
    k.detectedCents = key.detectedCents;
    k.targetCents = key.targetCents;
    k.detectedCentsValid = key.detectedCentsValid;
    k.showDetectCents = viewState.showDetectCents;
    k.setToKeyCentsEnabled = key.setToKeyCentsEnabled;
    k.showConfidenceKeys = viewState.showConfidenceKeys;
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
        if (!controller.viewState().showConfidenceKeys)
            detect.hideStrip();
        shownKeys.showConfidenceKeys = controller.viewState().showConfidenceKeys;
    }
}

void TarvixAudioProcessorEditor::followSettingsChange(tarvix::SettingsChange change, bool on)
{
    using C = tarvix::SettingsChange;
    switch (change)
    {
    case C::Tooltips:
        if (!on)
        {
            hoverHelp.clear();
            if (auto* card = settingsCard.getOverlay())
                card->getHoverHelp().clear();
        }
        break;
    case C::DetectCents:
        showKeyRow();
        break;
    case C::ConfidenceKeys:
        if (on)
            detect.refreshStrip();
        else
            detect.hideStrip();
        resized();
        break;
    case C::KnobParts:
        syncKnobMode();
        resized();
        break;
    case C::SetToKeyCents:
        showKeyRow();
        pushKnob();
        break;
    case C::Pitchshifters:
        pushKnob();
        break;
    }
}

//==============================================================================
// Knob mode.

void TarvixAudioProcessorEditor::setKnobMode(bool custom)
{
    auto map = controller.knobMap();
    map.customKnobMode = custom;
    controller.setKnobMap(map);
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
    controller.setSystemKey(note);
    detect.hideStrip();
    keyRefresh();
}

void TarvixAudioProcessorEditor::enterTypedTarget(const juce::String& text)
{
    const int note = tarvix::parseNoteName(text.toStdString());
    if (note >= tarvix::minNote)
    {
        controller.setTarget(std::min(note, tarvix::maxNote), true, true);
        showKeyRow();
    }
    else if (holdsNumber(text))
    {
        const float hz = tarvix::parseHzText(text.toStdString());
        motionRecPanel.touch(tarvix::HzGlassLane);
        controller.setShift(hz); // the model keeps it inside the custom range
    }
    pushKnob();
}

//==============================================================================
// Control callbacks.

std::function<void(float)> TarvixAudioProcessorEditor::editsKnobMap(int lane, float tarvix::KnobMapSettings::*field,
                                                                    MapEdit kind)
{
    return [this, lane, field, kind](float value)
    {
        motionRecPanel.touch(lane);
        auto map = controller.knobMap();
        map.*field = value;
        controller.setKnobMap(map);
        if (kind == MapEdit::Range)
        {
            syncKnobMode();
            clampKnobToCustomRange(); // a range that no longer holds the shift moves it
        }
        showKnobArea();
        if (kind == MapEdit::Curve)
            pushKnob(); // the knob's angle for the same shift
    };
}

void TarvixAudioProcessorEditor::beginShiftDrag()
{
    ++openShiftDrags;
    controller.beginShiftGesture();
}

void TarvixAudioProcessorEditor::endShiftDrag()
{
    if (openShiftDrags == 0)
        return;
    --openShiftDrags;
    controller.endShiftGesture();
}

void TarvixAudioProcessorEditor::wireControls()
{

    titleRow.onTitleClick = [this] { settingsCard.toggle(); };

    hzReadout.getHz = [this] { return static_cast<float>(knobArea.getShownShift()); };
    hzReadout.onHzChange = [this](float hz)
    {
        motionRecPanel.holdTouch(tarvix::HzGlassLane, true);
        motionRecPanel.touch(tarvix::HzGlassLane);
        controller.setShift(hz);
        motionRecPanel.holdTouch(tarvix::HzGlassLane, false);
        pushKnob();
    };
    hzReadout.onTextEntered = [this](const juce::String& text) { enterTypedTarget(text); };

    knobArea.onShiftChange = [this](float hz)
    {
        motionRecPanel.touch(tarvix::KnobLane);
        controller.setShift(hz);
    };
    bracketDrags(knobArea);
    hzReadout.onDragStart = [this] { beginShiftDrag(); };
    hzReadout.onDragEnd = [this] { endShiftDrag(); };
    bracketDrags(keyRow);
    knobArea.onKnobModeChosen = [this](bool custom) { setKnobMode(custom); };
    knobArea.onKnobModeToggle = [this] { setKnobMode(!controller.knobMap().customKnobMode); };
    knobArea.onKnobDoubleClick = [this]
    {
        controller.resetTargetToSystemKey();
        keyRefresh();
    };

    keyRow.onSystemKeyChosen = [this](int note)
    {
        controller.setSystemKey(note);
        detect.hideStrip();
        keyRefresh();
    };
    keyRow.canTypeSystemKey = [this] { return !detect.isBusy(); };
    keyRow.onSystemKeyTyped = [this](const juce::String& text) { enterTypedSystemKey(text); };
    keyRow.onSystemCentsChange = [this](float cents)
    {
        controller.setDetectedCents(cents);
        showKeyRow();
        pushKnob();
    };
    keyRow.onTargetChosen = [this](int note)
    {
        controller.setTarget(note, true, true);
        keyRefresh();
    };
    keyRow.onTargetTyped = [this](const juce::String& text) { enterTypedTarget(text); };
    keyRow.onTargetCentsChange = [this](float cents)
    {
        controller.setTargetCents(cents);
        keyRefresh();
    };
    keyRow.onKeyStep = [this](int step)
    {
        motionRecPanel.touch(tarvix::TargetNoteLane);
        controller.stepKey(step);
        keyRefresh();
    };
    keyRow.onFreezeChange = [this](bool frozen)
    {
        controller.setCustomKeyFrozen(frozen);
        keyRefresh();
    };

    using M = tarvix::KnobMapSettings;
    knobArea.onCustomMinEdited = editsKnobMap(tarvix::RangeMinLane, &M::customMinHz, MapEdit::Range);
    knobArea.onCustomMaxEdited = editsKnobMap(tarvix::RangeMaxLane, &M::customMaxHz, MapEdit::Range);
    knobArea.onFineNegEdited = editsKnobMap(tarvix::FineNegLane, &M::originalFineNegHz, MapEdit::Fine);
    knobArea.onFinePosEdited = editsKnobMap(tarvix::FinePosLane, &M::originalFinePosHz, MapEdit::Fine);
    knobArea.onNegCurveChanged = editsKnobMap(tarvix::NegCurveLane, &M::customNegCurveAmount, MapEdit::Curve);
    knobArea.onPosCurveChanged = editsKnobMap(tarvix::PosCurveLane, &M::customPosCurveAmount, MapEdit::Curve);
}
