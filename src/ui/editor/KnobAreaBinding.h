#pragma once

#include "engine/MusicalStateController.h"
#include "ui/controls/HzReadoutComponent.h"
#include "ui/editor/KnobAreaView.h"
#include "ui/editor/SettingsPanelBinding.h"

#include <functional>

namespace tarvix
{

// The knob area and the Hz glass, the two views of the shift, bound to the controller: the area's
// state read from the controller's knob mapping and view settings, the knob mode, the mapping edits
// of its range fields and curve panes, the shift the knob and the glass show and set, and the drags
// that move the shift bracketed as host gestures. It keeps the
// mapping it last showed, so that a change made elsewhere (a state restore, playback) is noticed
// by comparison. What belongs to the frame it reaches through the hooks below.
class KnobAreaBinding
{
public:
    KnobAreaBinding(MusicalStateController& controller, KnobAreaView& area, HzReadoutComponent& glass);

    // A MotionRec lane was written by hand; one held touched stays so until released.
    std::function<void(int lane)> touch;
    std::function<void(int lane, bool held)> holdTouch;
    // The key row shows the controller's state again (its freeze button is Custom mode's).
    std::function<void()> showKeyRow;
    std::function<void()> relayout;
    std::function<void()> repaintFrame;

    // The knob shows the controller's shift.
    void pushKnob();
    // The knob follows a shift changed elsewhere, unless the glass is being dragged.
    void followShift();
    // The mode or the optional parts changed: the area, the key row and the knob follow.
    void syncKnobMode();
    // An edit of the range, the curves or the fine zones, made here or by playback, is shown.
    void showKnobArea();
    // Shows the area again when a change made elsewhere left it behind what it shows.
    void followRestoredSettings();
    // A setting of the knob's parts or of what the knob shows changed.
    void followSettingsChange(SettingsChange change);

    // A drag on a control that moves the shift is one host gesture, from press to release.
    void beginShiftDrag();
    void endShiftDrag();
    // Ends the drags still open (the editor goes mid-drag).
    void endOpenShiftDrags();
    template <typename View>
    void bracketDrags(View& v)
    {
        v.onGestureStart = [this] { beginShiftDrag(); };
        v.onGestureEnd = [this] { endShiftDrag(); };
    }

private:
    // The knob settings as the area last showed them.
    struct ShownKnob
    {
        KnobAreaState area;
        bool customKeyFrozen = false;
        bool operator!=(const ShownKnob&) const;
    };
    // An edit of one field of the knob mapping in the knob area, recorded on its MotionRec lane.
    enum class MapEdit
    {
        Range,
        Fine,
        Curve
    };

    KnobAreaState readKnobAreaState() const;
    ShownKnob readShownKnob() const;
    // The key row, then the knob, as after a key change.
    void keyRefresh();
    void setKnobMode(bool custom);
    void afterKnobModeChange();
    std::function<void(float)> editsKnobMap(int lane, float KnobMapSettings::*field, MapEdit kind);
    void wire();

    MusicalStateController& controller;
    KnobAreaView& knobArea;
    HzReadoutComponent& hzReadout;
    ShownKnob shownKnob;
    // Drags begun and not yet ended.
    int openShiftDrags = 0;
};

} // namespace tarvix
