#pragma once

#include "ui/controls/InteractiveCentsReadout.h"
#include "ui/controls/NoteKeyComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvix
{

// What the key row shows: the system key and the Set to Key target with their cents, and the
// freeze button of Custom mode.
struct KeyRowState
{
    int systemNote = 0;
    // A detection is under way: the system key box and its cents stay as they are.
    bool holdSystemKey = false;
    bool showSystemCents = false;
    float systemCents = 0.0f;
    int targetNote = 0;
    bool showTargetCents = false;
    float targetCents = 0.0f;
    bool centsEditable = true; // the frozen Custom key locks both cents
    bool showFreeze = false;
    bool frozen = false;

    bool operator==(const KeyRowState& o) const noexcept
    {
        return systemNote == o.systemNote && holdSystemKey == o.holdSystemKey && showSystemCents == o.showSystemCents
               && systemCents == o.systemCents && targetNote == o.targetNote && showTargetCents == o.showTargetCents
               && targetCents == o.targetCents && centsEditable == o.centsEditable && showFreeze == o.showFreeze
               && frozen == o.frozen;
    }
    bool operator!=(const KeyRowState& o) const noexcept { return !(*this == o); }
};

// The system key box with its typed entry and cents, the "Set Key" label, the Set to Key box with
// its typed entry and cents, the freeze button and the -/+ steps. It shows the state it is given
// and reports what the user picks, types, drags and presses; the owner decides what that means.
class KeyRowView : public juce::Component
{
public:
    KeyRowView();

    // Shows a new state; returns whether anything differed (only then is anything repainted).
    bool setState(const KeyRowState& next);
    const KeyRowState& getState() const noexcept { return state; }

    // A detection has started: the system key box says so and its cents go until the result.
    void showSystemKeyPending();

    // The control between the two keys (the MotionRec panel's toggle): the row holds and places
    // it, in its place in the keyboard order, but does not own it.
    void holdToggle(juce::Component& toggle);

    // Places the parts in `row` (the parent's coordinates, from the system key box's left edge to
    // the row's right end) at the layout's scale. Set to Key mirrors the system key box about
    // `mirrorCentreX` as far as the toggle on its left and "-" on its right leave room.
    void layout(juce::Rectangle<int> row, float scale, int mirrorCentreX);
    // Where a part lies in the parent's coordinates (empty while it is not laid out).
    juce::Rectangle<int> boundsInParent(const juce::Component& part) const;
    bool isTypingTarget() const { return setToKeyEditor.isVisible(); }

    // A millisecond clock for the typed entries' focus grace; tests replace it.
    std::function<double()> clock;

    std::function<void(int note)> onSystemKeyChosen, onTargetChosen;
    std::function<void(const juce::String&)> onSystemKeyTyped, onTargetTyped;
    // Asked before the system key's typed entry opens; false keeps it shut (a detection runs).
    std::function<bool()> canTypeSystemKey;
    std::function<void(float)> onSystemCentsChange, onTargetCentsChange;
    // A drag on either cents readout, from press to release.
    std::function<void()> onGestureStart, onGestureEnd;
    std::function<void(int step)> onKeyStep;
    std::function<void(bool frozen)> onFreezeChange;

    NoteKeyComboBox systemKeyBox;
    InteractiveCentsReadout systemKeyCents;
    juce::TextEditor systemKeyEditor;
    juce::Label setKeyLabel;
    NoteKeyComboBox setToKeyBox;
    juce::TextEditor setToKeyEditor;
    InteractiveCentsReadout setToKeyCents;
    juce::TextButton freezeButton;
    juce::TextButton keyMinusButton, keyPlusButton;

private:
    void show(const KeyRowState& previous);
    void showCents(InteractiveCentsReadout&, bool visible, float value, float previousValue);
    void showNote(NoteKeyComboBox&, int note);
    void openTypedEntry(NoteKeyComboBox&, juce::TextEditor&, int note);
    void closeTypedEntry(NoteKeyComboBox&, juce::TextEditor&, bool apply);
    void typedEntryLostFocus(NoteKeyComboBox&, juce::TextEditor&);
    double nowMs() const;

    KeyRowState state;
    // The editor owns the toggle and may destroy it before this row.
    juce::Component::SafePointer<juce::Component> toggle;
    bool updatingBoxes = false;
    // When a typed entry last opened: the window getting its keyboard back soon after is no
    // reason to close it.
    double typedEntryOpenedMs = 0.0;
    static constexpr double typedEntryFocusGraceMs = 3000.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KeyRowView)
};

} // namespace tarvix
