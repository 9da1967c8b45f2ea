#pragma once

#include "model/FreqShiftNormMap.h"
#include "ui/controls/BrandTitleLabel.h"
#include "ui/controls/CompactRangeField.h"
#include "ui/controls/FreqShiftKnob.h"
#include "ui/controls/MappingCurvePane.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

// What the knob area shows: the knob mapping and which of the optional parts are out.
struct KnobAreaState
{
    KnobMapSettings map;
    bool pitchRatioMode = false;        // only changes the knob's help text
    bool showMainFreqSplitter = false;  // the split fields, Original mode
    bool showCustomCurveWindows = false; // the curve panes, Custom mode

    bool operator==(const KnobAreaState& o) const noexcept
    {
        return map == o.map && pitchRatioMode == o.pitchRatioMode && showMainFreqSplitter == o.showMainFreqSplitter
               && showCustomCurveWindows == o.showCustomCurveWindows;
    }
    bool operator!=(const KnobAreaState& o) const noexcept { return !(*this == o); }
};

// The frequency knob with its mode label, the Custom range fields, the Freq split fields and the
// curve panes. It shows the state it is given and reports what the user does; the owner decides
// what a gesture means and hands the resulting state back.
class KnobAreaView : public juce::Component
{
public:
    KnobAreaView();

    // Shows a new state; returns whether anything differed (only then is anything repainted).
    bool setState(const KnobAreaState& next);
    const KnobAreaState& getState() const noexcept { return state; }

    // The shift in Hz on the knob. A drag on the knob owns its value: this waits for the release.
    void showShift(float hz);
    double getShownShift() const { return knob.getValue(); }
    bool isKnobDragged() const;

    // Places the parts in `area` (the parent's coordinates) at the layout's scale; the curve panes
    // take what the parent's width leaves beside the range fields.
    void layout(juce::Rectangle<int> area, float scale, int parentWidth);
    // Where a part lies in the parent's coordinates (empty while it is not laid out).
    juce::Rectangle<int> boundsInParent(const juce::Component& part) const;

    // The knob mode menu's choice: 1 Original, 2 Custom, anything else dismissed.
    void chooseKnobMode(int menuItemId);

    std::function<void(float)> onShiftChange;
    // A drag on any part that moves the shift, from press to release.
    std::function<void()> onGestureStart, onGestureEnd;
    std::function<void(bool custom)> onKnobModeChosen;
    std::function<void()> onKnobModeToggle; // the mode label
    std::function<void()> onKnobDoubleClick;
    std::function<void(float)> onCustomMinEdited, onCustomMaxEdited, onFineNegEdited, onFinePosEdited;
    std::function<void(float)> onNegCurveChanged, onPosCurveChanged;

    FreqShiftKnob knob;
    CompactRangeField customMinField, customMaxField, splitNegField, splitPosField;
    MappingCurvePane negCurvePane, posCurvePane;
    BrandTitleLabel modeLabel;

private:
    void configureField(CompactRangeField&, RangeFieldKind, juce::Colour, float minValue, float maxValue,
                        bool alwaysNegative, const juce::String& help);
    void showKnobModeMenu();
    void show();
    juce::String knobHelp() const;

    KnobAreaState state;
    bool knobDragActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KnobAreaView)
};

} // namespace tarvix
