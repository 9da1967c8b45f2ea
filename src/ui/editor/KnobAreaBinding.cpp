// After a gesture the area is handed the controller's state again, so what it shows is always what
// the processor holds.
#include "ui/editor/KnobAreaBinding.h"

#include "motionrec/MotionRecTypes.h"

#include <cmath>

namespace tarvix
{

namespace
{
// A custom range that no longer holds the shift: the shift is written again, and the model puts
// it inside the range. Only then: a write of an unchanged shift would reach the host as an edit.
void keepShiftInCustomRange(MusicalStateController& controller)
{
    const float hz = controller.shiftHz();
    if (hz < controller.knobMap().customMinHz || hz > controller.knobMap().customMaxHz)
        controller.setShift(hz);
}
} // namespace

KnobAreaBinding::KnobAreaBinding(MusicalStateController& c, KnobAreaView& area, HzReadoutComponent& glass)
    : controller(c), knobArea(area), hzReadout(glass)
{
    wire();
}

void KnobAreaBinding::pushKnob()
{
    knobArea.showShift(controller.shiftHz());
}

void KnobAreaBinding::followShift()
{
    if (!hzReadout.isMouseButtonDown(true) && std::abs(knobArea.getShownShift() - controller.shiftHz()) > 0.0005)
        pushKnob();
}

void KnobAreaBinding::syncKnobMode()
{
    const bool custom = controller.knobMap().customKnobMode;
    knobArea.setState(readKnobAreaState());
    showKeyRow(); // the freeze button is Custom mode's
    pushKnob(); // a new range may have moved the knob's value
    if (custom)
        keepShiftInCustomRange(controller);
    shownKnob = readShownKnob();
}

KnobAreaState KnobAreaBinding::readKnobAreaState() const
{
    KnobAreaState state;
    state.map = controller.knobMap();
    state.pitchRatioMode = controller.keyState().pitchRatioMode;
    state.showMainFreqSplitter = controller.viewState().showMainFreqSplitter;
    state.showCustomCurveWindows = controller.viewState().showCustomCurveWindows;
    return state;
}

void KnobAreaBinding::showKnobArea()
{
    // Only a change of what is out (the mode, the optional parts) goes through syncKnobMode.
    const auto state = readKnobAreaState();
    if (knobArea.setState(state))
        pushKnob();
    auto& shown = shownKnob.area.map;
    const bool custom = shown.customKnobMode;
    shown = state.map;
    shown.customKnobMode = custom;
}

void KnobAreaBinding::keyRefresh()
{
    showKeyRow();
    pushKnob();
}

KnobAreaBinding::ShownKnob KnobAreaBinding::readShownKnob() const
{
    ShownKnob k;
    k.area = readKnobAreaState();
    k.customKeyFrozen = controller.keyState().customKeyFrozen;
    return k;
}

bool KnobAreaBinding::ShownKnob::operator!=(const ShownKnob& o) const
{
    return area != o.area || customKeyFrozen != o.customKeyFrozen;
}

void KnobAreaBinding::followRestoredSettings()
{
    // A state restore (host preset, "Load state", reset) or playback changes these without
    // telling anyone; when any differs from what the area shows, show it again.
    if (readShownKnob() != shownKnob)
    {
        syncKnobMode();
        pushKnob();
        relayout();
    }
}

void KnobAreaBinding::followSettingsChange(SettingsChange change)
{
    if (change == SettingsChange::KnobParts)
    {
        syncKnobMode();
        relayout();
    }
    else if (change == SettingsChange::Pitchshifters)
        pushKnob();
}

//==============================================================================
// Knob mode.

void KnobAreaBinding::setKnobMode(bool custom)
{
    auto map = controller.knobMap();
    map.customKnobMode = custom;
    controller.setKnobMap(map);
    afterKnobModeChange();
}

void KnobAreaBinding::afterKnobModeChange()
{
    syncKnobMode();
    pushKnob();
    showKeyRow();
    relayout();
    repaintFrame();
}

//==============================================================================
// The area's gestures.

std::function<void(float)> KnobAreaBinding::editsKnobMap(int lane, float KnobMapSettings::*field, MapEdit kind)
{
    return [this, lane, field, kind](float value)
    {
        touch(lane);
        auto map = controller.knobMap();
        map.*field = value;
        controller.setKnobMap(map);
        if (kind == MapEdit::Range)
        {
            syncKnobMode(); // which also moves a shift the new range no longer holds
            keyRefresh();
        }
        showKnobArea();
        if (kind == MapEdit::Curve)
            pushKnob(); // the knob's angle for the same shift
    };
}

void KnobAreaBinding::beginShiftDrag()
{
    ++openShiftDrags;
    controller.beginShiftGesture();
}

void KnobAreaBinding::endShiftDrag()
{
    if (openShiftDrags == 0)
        return;
    --openShiftDrags;
    controller.endShiftGesture();
}

void KnobAreaBinding::endOpenShiftDrags()
{
    while (openShiftDrags > 0)
        endShiftDrag();
}

void KnobAreaBinding::wire()
{
    hzReadout.getHz = [this] { return static_cast<float>(knobArea.getShownShift()); };
    hzReadout.onHzChange = [this](float hz)
    {
        holdTouch(HzGlassLane, true);
        touch(HzGlassLane);
        controller.setShift(hz);
        holdTouch(HzGlassLane, false);
        pushKnob();
    };
    hzReadout.onDragStart = [this] { beginShiftDrag(); };
    hzReadout.onDragEnd = [this] { endShiftDrag(); };

    knobArea.onShiftChange = [this](float hz)
    {
        touch(KnobLane);
        controller.setShift(hz);
    };
    bracketDrags(knobArea);
    knobArea.onKnobModeChosen = [this](bool custom) { setKnobMode(custom); };
    knobArea.onKnobModeToggle = [this] { setKnobMode(!controller.knobMap().customKnobMode); };
    knobArea.onKnobDoubleClick = [this]
    {
        controller.resetTargetToSystemKey();
        keyRefresh();
    };

    using M = KnobMapSettings;
    knobArea.onCustomMinEdited = editsKnobMap(RangeMinLane, &M::customMinHz, MapEdit::Range);
    knobArea.onCustomMaxEdited = editsKnobMap(RangeMaxLane, &M::customMaxHz, MapEdit::Range);
    knobArea.onFineNegEdited = editsKnobMap(FineNegLane, &M::originalFineNegHz, MapEdit::Fine);
    knobArea.onFinePosEdited = editsKnobMap(FinePosLane, &M::originalFinePosHz, MapEdit::Fine);
    knobArea.onNegCurveChanged = editsKnobMap(NegCurveLane, &M::customNegCurveAmount, MapEdit::Curve);
    knobArea.onPosCurveChanged = editsKnobMap(PosCurveLane, &M::customPosCurveAmount, MapEdit::Curve);
}

} // namespace tarvix
