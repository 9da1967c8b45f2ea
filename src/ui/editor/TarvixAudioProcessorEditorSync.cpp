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
    // A drag on the knob owns its value: what the timer learns meanwhile waits for the release.
    if (knobDragActive || freqKnob.isMouseButtonDown())
        return;
    freqKnob.setValue(model.getKnobHz(), juce::dontSendNotification);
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

juce::String TarvixAudioProcessorEditor::knobTooltip() const
{
    const bool custom = model.customKnobMode.load();
    const bool pitch = model.pitchRatioMode.load();
    const auto arrow = juce::String::fromUTF8(" \xe2\x86\x92 ");
    const auto splitHint = "Fine split boxes: Settings" + arrow + "Visibility" + arrow + "Main freq splitter.\n";
    if (!custom && !pitch)
        return "Frequency knob (Original)\nDrag to shift frequency (-5000 to +5000 Hz).\n" + splitHint
               + "Right-click to switch Original or Custom.";
    if (!custom)
        return "Frequency knob (Original + Pitchshifters)\nDrag to change pitch around the system key.\n" + splitHint
               + "Right-click to switch Original or Custom.";
    if (!pitch)
        return "Frequency knob (Custom)\nDrag to shift between the left and right range fields.\nRight-click to "
               "switch Original or Custom.\nCurve windows: Settings"
               + arrow + "Visibility.";
    return "Frequency knob (Custom + Pitchshifters)\nDrag to change pitch. Limited by the left and right range "
           "fields.\nRight-click to switch Original or Custom.";
}

void TarvixAudioProcessorEditor::syncKnobMode()
{
    const bool custom = model.customKnobMode.load();

    freqKnob.getProperties().set("uvMode", custom);
    freqKnob.customKnobMode = custom;
    freqKnob.repaint();
    knobModeLabel.setColour(juce::Label::textColourId, juce::Colour(custom ? 0xffc8a0ff : 0xffa8c4cc));

    if (custom)
    {
        freqKnob.setKnobRange(model.customMinHz.load(), model.customMaxHz.load());
        refreshKnobCurves();
        customMinField.setVisible(true);
        customMaxField.setVisible(true);
        splitNegField.setVisible(false);
        splitPosField.setVisible(false);
        const bool curves = view.showCustomCurveWindows.load();
        negCurvePane.setVisible(curves);
        posCurvePane.setVisible(curves);
        negCurvePane.setCurve(juce::jlimit(-1.0f, 1.0f, model.customNegCurveAmount.load()));
        posCurvePane.setCurve(juce::jlimit(-1.0f, 1.0f, model.customPosCurveAmount.load()));
    }
    else
    {
        refreshFineZones();
        for (juce::Component* c : std::initializer_list<juce::Component*>{&customMinField, &customMaxField,
                                                                           &negCurvePane, &posCurvePane})
            c->setVisible(false);
        const bool split = view.showMainFreqSplitter.load();
        splitNegField.setVisible(split);
        splitPosField.setVisible(split);
    }

    freezeButton.setVisible(custom);
    freezeButton.setToggleState(model.customKeyFrozen.load(), juce::dontSendNotification);

    refreshCustomRange();
    for (juce::Component* c : std::initializer_list<juce::Component*>{&splitNegField, &splitPosField, &negCurvePane,
                                                                       &posCurvePane})
        c->repaint();

    if (custom)
        keepShiftInCustomRange(model);

    freqKnob.setTooltip(knobTooltip());
    freqKnob.setDescription(knobTooltip().fromFirstOccurrenceOf("\n", false, false));
    shownKnob = readShownKnob();
}

void TarvixAudioProcessorEditor::refreshCustomRange()
{
    customMinField.repaint();
    customMaxField.repaint();
    if (model.customKnobMode.load())
    {
        shownKnob.map.customMinHz = model.customMinHz.load();
        shownKnob.map.customMaxHz = model.customMaxHz.load();
        freqKnob.setKnobRange(shownKnob.map.customMinHz, shownKnob.map.customMaxHz);
        pushKnob();
    }
}

void TarvixAudioProcessorEditor::refreshKnobCurves()
{
    shownKnob.map.customNegCurveAmount = model.customNegCurveAmount.load();
    shownKnob.map.customPosCurveAmount = model.customPosCurveAmount.load();
    freqKnob.customNegCurveAmount = juce::jlimit(-1.0f, 1.0f, shownKnob.map.customNegCurveAmount);
    freqKnob.customPosCurveAmount = juce::jlimit(-1.0f, 1.0f, shownKnob.map.customPosCurveAmount);
    freqKnob.repaint();
}

void TarvixAudioProcessorEditor::refreshFineZones()
{
    freqKnob.setKnobRange(-5000.0f, 5000.0f);
    shownKnob.map.originalFineNegHz = model.originalFineNegHz.load();
    shownKnob.map.originalFinePosHz = model.originalFinePosHz.load();
    freqKnob.originalFineNegHz = std::abs(shownKnob.map.originalFineNegHz);
    freqKnob.originalFinePosHz = std::abs(shownKnob.map.originalFinePosHz);
    freqKnob.repaint();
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
    // knob's range and curves follow it either way.
    const auto& rec = tarvixProcessor.getMotionRec();
    if (!rec.masterPower.load())
        return;
    const auto reading = [&rec](int lane) { return rec.laneRead[static_cast<size_t>(lane)].load(); };
    const auto touched = [&rec](int lane) { return rec.laneTouched[static_cast<size_t>(lane)].load(); };

    if (reading(tarvix::NegCurveLane) && !touched(tarvix::NegCurveLane))
        negCurvePane.setCurve(model.customNegCurveAmount.load());
    if (reading(tarvix::PosCurveLane) && !touched(tarvix::PosCurveLane))
        posCurvePane.setCurve(model.customPosCurveAmount.load());
    if (reading(tarvix::RangeMinLane) || reading(tarvix::RangeMaxLane))
        refreshCustomRange();
    if (reading(tarvix::FineNegLane) || reading(tarvix::FinePosLane))
    {
        splitNegField.repaint();
        splitPosField.repaint();
    }
    refreshKnobCurves();
}

TarvixAudioProcessorEditor::ShownKnob TarvixAudioProcessorEditor::readShownKnob() const
{
    ShownKnob k;
    k.map = model.knobMapSettings();
    k.customKeyFrozen = model.customKeyFrozen.load();
    k.pitchRatioMode = model.pitchRatioMode.load();
    k.showMainFreqSplitter = view.showMainFreqSplitter.load();
    k.showCustomCurveWindows = view.showCustomCurveWindows.load();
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
    return map != o.map
           || std::tie(customKeyFrozen, pitchRatioMode, showMainFreqSplitter, showCustomCurveWindows)
                  != std::tie(o.customKeyFrozen, o.pitchRatioMode, o.showMainFreqSplitter, o.showCustomCurveWindows);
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

void TarvixAudioProcessorEditor::showKnobModeMenu()
{
    const bool custom = model.customKnobMode.load();
    juce::PopupMenu menu;
    menu.addItem(1, "Original", true, !custom);
    menu.addItem(2, "Custom", true, custom);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&freqKnob),
                       [safe = juce::Component::SafePointer<TarvixAudioProcessorEditor>(this)](int id)
                       {
                           if (safe != nullptr)
                               safe->applyKnobModeChoice(id);
                       });
}

void TarvixAudioProcessorEditor::applyKnobModeChoice(int id)
{
    if (id != 1 && id != 2)
        return; // dismissed
    model.setCustomKnobMode(id == 2);
    afterKnobModeChange();
}

void TarvixAudioProcessorEditor::toggleKnobMode()
{
    model.setCustomKnobMode(!model.customKnobMode.load());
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

    titleLabel.onClick = [this] { openSettings(); };

    hzReadout.getHz = [this] { return static_cast<float>(freqKnob.getValue()); };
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

    freqKnob.onValueChange = [this]
    {
        touchLane(tarvix::KnobLane);
        model.setShiftHz(static_cast<float>(freqKnob.getValue()));
    };
    freqKnob.onDragStart = [this]
    {
        knobDragActive = true;
        beginShiftDrag();
    };
    freqKnob.onDragEnd = [this]
    {
        knobDragActive = false;
        endShiftDrag();
    };
    bracketDrags(hzReadout);
    for (auto* field : {&customMinField, &customMaxField, &splitNegField, &splitPosField})
        bracketDrags(*field);
    bracketDrags(negCurvePane);
    bracketDrags(posCurvePane);
    bracketDrags(systemKeyCents);
    bracketDrags(setToKeyCents);
    freqKnob.onRightClick = [this](const juce::MouseEvent&) { showKnobModeMenu(); };
    freqKnob.onDoubleClick = [this]
    {
        model.resetTargetToSystemKey();
        keyRefresh();
    };
    knobModeLabel.onClick = [this] { toggleKnobMode(); };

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

    customMinField.getValue = [this] { return model.customMinHz.load(); };
    customMinField.onValueEdited = [this](float value)
    {
        touchLane(tarvix::RangeMinLane);
        model.setCustomMinHz(value);
        syncKnobMode();
        clampKnobToCustomRange();
        refreshCustomRange();
    };
    customMaxField.getValue = [this] { return model.customMaxHz.load(); };
    customMaxField.onValueEdited = [this](float value)
    {
        touchLane(tarvix::RangeMaxLane);
        model.setCustomMaxHz(value);
        syncKnobMode();
        clampKnobToCustomRange();
        refreshCustomRange();
    };
    splitNegField.getValue = [this] { return -std::abs(model.originalFineNegHz.load()); };
    splitNegField.onValueEdited = [this](float value)
    {
        touchLane(tarvix::FineNegLane);
        model.setOriginalFineNegHz(value);
        refreshFineZones();
        splitNegField.repaint();
        splitPosField.repaint();
    };
    splitPosField.getValue = [this] { return std::abs(model.originalFinePosHz.load()); };
    splitPosField.onValueEdited = [this](float value)
    {
        touchLane(tarvix::FinePosLane);
        model.setOriginalFinePosHz(value);
        refreshFineZones();
        splitNegField.repaint();
        splitPosField.repaint();
    };
    negCurvePane.onCurveChange = [this](float amount)
    {
        touchLane(tarvix::NegCurveLane);
        model.setCustomNegCurveAmount(amount);
        refreshKnobCurves();
        pushKnob();
    };
    posCurvePane.onCurveChange = [this](float amount)
    {
        touchLane(tarvix::PosCurveLane);
        model.setCustomPosCurveAmount(amount);
        refreshKnobCurves();
        pushKnob();
    };
}
