/*
 * Builds the key row and passes state into it and gestures out of it. Each note box shares its
 * slot with a hidden text editor for typed entry, and each key has a cents readout; the row also
 * holds the Set Key label, the freeze button and the -/+ steps. setState compares the new state
 * with the last one and calls show, which writes notes without notification and under the
 * updatingBoxes guard, so the boxes' own handlers don't echo them back. Every gesture goes out
 * through a std::function hook that is checked before it is called. layout works in the parent's
 * coordinates, sizes the row to the union of its parts and then places each child relative to that
 * origin.
 */
#include "ui/editor/KeyRowView.h"

#include "model/NoteMath.h"
#include "ui/controls/UiFonts.h"
#include "ui/editor/ViewSupport.h"

namespace tarvix
{

namespace
{
// The label's design height at scale 1; layout multiplies it by the layout scale.
constexpr float setKeyFontHeight = 12.0f;

// The entry has a transparent background and no focus outline so that it sits in its box's slot,
// and it accepts at most 8 characters.
void configureTypedEntry(juce::TextEditor& editor, const juce::String& componentId)
{
    editor.setMultiLine(false);
    editor.setJustification(juce::Justification::centred);
    editor.setComponentID(componentId);
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    editor.setColour(juce::TextEditor::textColourId, juce::Colour(0xffe8f6fa));
    editor.setColour(juce::TextEditor::highlightColourId, juce::Colour(0x5540e0d0));
    editor.setFont(UiFonts::font(15.0f));
    // The first argument of setInputRestrictions is the maximum length, and no character set is
    // given, so any characters may be typed.
    editor.setInputRestrictions(8);
}

void fillNoteBox(NoteKeyComboBox& box, const juce::String& componentId)
{
    box.addNotes();
    box.setComponentID(componentId);
    box.setJustificationType(juce::Justification::centred);
}
} // namespace

KeyRowView::KeyRowView()
{
    // Clicks on the row's empty space pass through to what lies behind it, while its children
    // still receive theirs.
    setInterceptsMouseClicks(false, true);

    // Painting order, back to front, is the order of adding.
    fillNoteBox(systemKeyBox, "systemKeyBox");
    setHelp(systemKeyBox, systemKeyBox,
            "System key\nThe note Tarvix uses as the current pitch.\nClick to pick a note. Click again or "
            "right-click to type.");
    addAndMakeVisible(systemKeyBox);

    setHelp(systemKeyCents, systemKeyCents,
            "System key cents\nFine tuning of the system key.\nDrag, scroll, or double-click to edit.");
    addAndMakeVisible(systemKeyCents);

    // The editor takes the same component ID as the box whose slot it occupies.
    configureTypedEntry(systemKeyEditor, "systemKeyBox");
    systemKeyEditor.setTitle("System key entry");
    addChildComponent(systemKeyEditor);

    setKeyLabel.setText("Set\nKey", juce::dontSendNotification);
    setKeyLabel.setJustificationType(juce::Justification::centredRight);
    setKeyLabel.setColour(juce::Label::textColourId, juce::Colour(0xff9ab0b8));
    setKeyLabel.setFont(UiFonts::bold(setKeyFontHeight));
    setKeyLabel.setBorderSize(juce::BorderSize<int>(0));
    setHelp(setKeyLabel, setKeyLabel, "Set Key\nMoves the sound so the system key becomes this note.");
    addAndMakeVisible(setKeyLabel);

    fillNoteBox(setToKeyBox, "setToKeyBox");
    setHelp(setToKeyBox, setToKeyBox,
            "Set to Key\nChoose the target note.\nClick to pick. Click again or right-click to type one.");
    addAndMakeVisible(setToKeyBox);

    configureTypedEntry(setToKeyEditor, "setToKeyBox");
    setToKeyEditor.setTitle("Set to Key entry");
    addChildComponent(setToKeyEditor);

    setHelp(setToKeyCents, setToKeyCents,
            "Set to Key cents\nFine tuning of the target note.\nDrag, scroll, or double-click to edit.");
    addAndMakeVisible(setToKeyCents);

    freezeButton.setComponentID("freezeKey");
    freezeButton.setClickingTogglesState(true);
    freezeButton.setButtonText(juce::String::fromUTF8("\xe2\x9d\x84")); // the look-and-feel draws a snowflake
    freezeButton.setColour(juce::TextButton::textColourOffId, juce::Colour(0xff0a1014));
    freezeButton.setColour(juce::TextButton::textColourOnId, juce::Colour(0xffe8f8ff));
    setHelp(freezeButton, freezeButton,
            "Freeze\nLocks the +/- step size.\nSet to Key still jumps freely; +/- keeps the same step amount.");
    // Added hidden; show sets its visibility from state.showFreeze.
    addChildComponent(freezeButton);

    keyMinusButton.setButtonText("-");
    setHelp(keyMinusButton, keyMinusButton, "Key -\nMove Set to Key down one semitone.");
    addAndMakeVisible(keyMinusButton);

    keyPlusButton.setButtonText("+");
    setHelp(keyPlusButton, keyPlusButton, "Key +\nMove Set to Key up one semitone.");
    addAndMakeVisible(keyPlusButton);

    // Gestures.
    const auto chosen = [this](NoteKeyComboBox& box, const std::function<void(int)>& callback)
    {
        // The handler holds a reference to the member hook, not a copy, so a hook assigned after
        // construction is the one that gets called.
        return [this, &box, &callback]
        {
            // Changes made by showNote set updatingBoxes, so they are never reported as the user's
            // choice.
            if (updatingBoxes)
                return;
            if (const auto note = box.getSelectedNote(); note && callback)
                callback(*note);
        };
    };
    systemKeyBox.onChange = chosen(systemKeyBox, onSystemKeyChosen);
    setToKeyBox.onChange = chosen(setToKeyBox, onTargetChosen);

    systemKeyBox.onTypeRequest = [this]
    {
        // An unset canTypeSystemKey allows typing.
        if (canTypeSystemKey && !canTypeSystemKey())
            return;
        openTypedEntry(systemKeyBox, systemKeyEditor, state.systemNote);
    };
    setToKeyBox.onTypeRequest = [this] { openTypedEntry(setToKeyBox, setToKeyEditor, state.targetNote); };
    for (const auto& [box, editor] : {std::pair{&systemKeyBox, &systemKeyEditor}, std::pair{&setToKeyBox, &setToKeyEditor}})
    {
        // The init-captures copy each pointer pair, so every lambda keeps its own box and editor
        // after the loop ends. Return commits, Escape discards, and a focus loss goes through the
        // grace check.
        editor->onReturnKey = [this, box = box, editor = editor] { closeTypedEntry(*box, *editor, true); };
        editor->onFocusLost = [this, box = box, editor = editor] { typedEntryLostFocus(*box, *editor); };
        editor->onEscapeKey = [this, box = box, editor = editor] { closeTypedEntry(*box, *editor, false); };
    }

    systemKeyCents.getCents = [this] { return state.systemCents; };
    systemKeyCents.onCentsChange = [this](float cents) { if (onSystemCentsChange) onSystemCentsChange(cents); };
    setToKeyCents.getCents = [this] { return state.targetCents; };
    setToKeyCents.onCentsChange = [this](float cents) { if (onTargetCentsChange) onTargetCentsChange(cents); };
    // Both readouts report drag start and end through the same pair of hooks.
    for (auto* cents : {&systemKeyCents, &setToKeyCents})
    {
        cents->onDragStart = [this] { if (onGestureStart) onGestureStart(); };
        cents->onDragEnd = [this] { if (onGestureEnd) onGestureEnd(); };
    }

    keyMinusButton.onClick = [this] { if (onKeyStep) onKeyStep(-1); };
    keyPlusButton.onClick = [this] { if (onKeyStep) onKeyStep(+1); };
    freezeButton.onClick = [this] { if (onFreezeChange) onFreezeChange(freezeButton.getToggleState()); };

    // Tab goes through the row left to right.
    int position = 0;
    for (auto* c : std::initializer_list<juce::Component*>{&systemKeyBox, &systemKeyEditor})
        c->setExplicitFocusOrder(++position);
    // Explicit focus orders: system box 1, its editor 2, 3 left for the toggle given to
    // holdToggle, then the target box 4, its editor 5, freeze 6, "-" 7, "+" 8.
    position = 3; // the toggle's place
    for (auto* c : std::initializer_list<juce::Component*>{&setToKeyBox, &setToKeyEditor, &freezeButton,
                                                           &keyMinusButton, &keyPlusButton})
        c->setExplicitFocusOrder(++position);

    // The default state serves as "previous", so each cents value is compared with 0.
    show({});
}

void KeyRowView::holdToggle(juce::Component& newToggle)
{
    // toggle is a SafePointer; layout skips it once the component is gone.
    toggle = &newToggle;
    addAndMakeVisible(newToggle);
    newToggle.setExplicitFocusOrder(3);
}

//==============================================================================
bool KeyRowView::setState(const KeyRowState& next)
{
    // An identical state touches no control and returns false.
    if (next == state)
        return false;
    const auto previous = state;
    state = next;
    show(previous);
    return true;
}

void KeyRowView::show(const KeyRowState& previous)
{
    // While a detection holds the system key, its box and cents are left as they are, so the "..."
    // from showSystemKeyPending stays visible.
    if (!state.holdSystemKey)
    {
        // An open typed entry is not overwritten; the box is brought up to date when the entry
        // closes.
        if (!systemKeyEditor.isVisible())
            showNote(systemKeyBox, state.systemNote);
        showCents(systemKeyCents, state.showSystemCents, state.systemCents, previous.systemCents);
    }
    if (!setToKeyEditor.isVisible())
        showNote(setToKeyBox, state.targetNote);
    showCents(setToKeyCents, state.showTargetCents, state.targetCents, previous.targetCents);
    freezeButton.setVisible(state.showFreeze);
    freezeButton.setToggleState(state.frozen, juce::dontSendNotification);
}

void KeyRowView::showNote(NoteKeyComboBox& box, int note)
{
    // The guard sets updatingBoxes to true and restores its previous value at scope exit.
    const juce::ScopedValueSetter<bool> guard(updatingBoxes, true);
    box.setSelectedNote(note, juce::dontSendNotification);
}

void KeyRowView::showCents(InteractiveCentsReadout& cents, bool visible, float value, float previousValue)
{
    if (!visible)
    {
        cents.setVisible(false);
        return;
    }
    // Only a readout that appears is brought to the front, and only one whose value changed is
    // repainted (enabling repaints by itself).
    const bool appearing = !cents.isVisible();
    cents.setVisible(true);
    cents.setEnabled(state.centsEditable);
    if (appearing)
        cents.toFront(false);
    if (appearing || value != previousValue)
        cents.repaint();
}

void KeyRowView::showSystemKeyPending()
{
    // Written directly, outside state; the next show with holdSystemKey false replaces it with the
    // note.
    systemKeyBox.setText("...", juce::dontSendNotification);
    systemKeyCents.setVisible(false);
}

//==============================================================================
// Typed entry.

double KeyRowView::nowMs() const
{
    // The test clock, when set, replaces the system's high-resolution counter.
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

void KeyRowView::openTypedEntry(NoteKeyComboBox& box, juce::TextEditor& editor, int note)
{
    // The entry starts with the current note's name, fully selected, so that typing replaces it.
    // The open time is recorded for the focus grace.
    editor.setText(noteName(note), juce::dontSendNotification);
    box.setVisible(false);
    editor.setVisible(true);
    editor.toFront(true);
    editor.grabKeyboardFocus();
    editor.selectAll();
    typedEntryOpenedMs = nowMs();
}

void KeyRowView::typedEntryLostFocus(NoteKeyComboBox& box, juce::TextEditor& editor)
{
    // The click that opened the entry closed the box's list, and the window manager, taking the
    // pointer for that click, took the window's keyboard for a moment too. When it hands the
    // keyboard back the window gives it to the control that had it, which is the box now hidden
    // under the entry, and so to the window itself. That is no move of the user's: the entry
    // takes the keyboard back. Any other loss (a click elsewhere, another control) commits.
    auto* now = juce::Component::getCurrentlyFocusedComponent();
    const bool toThisWindow = now != nullptr && now->isParentOf(this);
    // All four conditions must hold. Example: an entry opened at 1000 ms that loses focus to the
    // window at 1500 ms takes the keyboard back, while the same loss at 4500 ms, or with a mouse
    // button held, commits.
    if (editor.isVisible() && toThisWindow && nowMs() - typedEntryOpenedMs < typedEntryFocusGraceMs
        && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
    {
        editor.grabKeyboardFocus();
        return;
    }
    closeTypedEntry(box, editor, true);
}

void KeyRowView::closeTypedEntry(NoteKeyComboBox& box, juce::TextEditor& editor, bool apply)
{
    // Return or Escape followed by focus loss reaches this function twice; the second call does
    // nothing.
    if (!editor.isVisible())
        return; // focus loss after Return or Escape already closed it
    // The text is read before the editor is hidden.
    const auto text = editor.getText();
    editor.setVisible(false);
    box.setVisible(true);

    // The function tells which key is being edited by the box's address.
    const bool isSystemKey = &box == &systemKeyBox;
    if (apply)
    {
        const auto& typed = isSystemKey ? onSystemKeyTyped : onTargetTyped;
        if (typed)
            typed(text);
    }
    // The box shows the key again, whether the text named one or not.
    if (!isSystemKey || !state.holdSystemKey)
        showNote(box, isSystemKey ? state.systemNote : state.targetNote);
}

//==============================================================================
void KeyRowView::layout(juce::Rectangle<int> row, float scale, int mirrorCentreX)
{
    const auto px = [scale](float k) { return scaledLength(k, scale); };
    // Worked out in the parent's coordinates, as the rest of the window's layout is.
    const auto keyRow = row;
    // Example at scale 1 with the row at x=100 and right end 900: slot 100–172, toggle slot
    // 176–198, "+" 866–900, "-" 826–860.
    const auto slot = row.removeFromLeft(px(72));
    // As wide as the design's slot even when a narrow window squeezes the slot.
    const juce::Rectangle<int> systemCents(slot.getX(), keyRow.getBottom() + px(2), px(72), px(14));

    row.removeFromLeft(px(4));
    const auto toggleSlot = row.removeFromLeft(px(22));
    const juce::Rectangle<int> toggleBounds(toggleSlot.getX() + (toggleSlot.getWidth() - px(22)) / 2,
                                            keyRow.getY() + (keyRow.getHeight() - px(22)) / 2, px(22), px(22));

    const auto plus = row.removeFromRight(px(34));
    row.removeFromRight(px(6));
    const auto minus = row.removeFromRight(px(34));

    // The Set to Key column mirrors the system key box about the centre, as long as the toggle on
    // its left and the freeze button and "-" on its right leave room for it.
    const int mirror = 2 * mirrorCentreX - slot.getRight();
    // Leaves room, left of the box, for a 6 gap after the toggle, the 32-wide label and a 2 gap.
    const int minX = toggleBounds.getRight() + px(6) + px(2) + px(32);
    // Leaves room, right of the box, for a 6 gap before "-", the 28-wide freeze button and a 2
    // gap.
    const int maxX = minus.getX() - px(6) - px(2) - px(28) - px(72);
    const int x = mirror < minX ? minX : std::min(mirror, std::max(minX, maxX));

    const juce::Rectangle<int> target(x, keyRow.getY(), px(72), keyRow.getHeight());
    const juce::Rectangle<int> targetCents(x, keyRow.getBottom() + px(2), px(72), px(14));
    const juce::Rectangle<int> label(x - px(2) - px(32), keyRow.getY(), px(32), keyRow.getHeight());
    // Without freeze its rectangle is empty, and place keeps it empty.
    const auto freeze = state.showFreeze ? juce::Rectangle<int>(x + px(72) + px(2), keyRow.getY(), px(28), keyRow.getHeight())
                                         : juce::Rectangle<int>();

    // The row's own bounds cover the key row plus both cents readouts below it and the label, so
    // every part lies inside them.
    auto own = keyRow.getUnion(systemCents).getUnion(targetCents).getUnion(label).getUnion(plus);
    setBounds(own);
    const auto place = [origin = own.getPosition()](juce::Component& c, juce::Rectangle<int> r)
    { c.setBounds(r == juce::Rectangle<int>() ? r : r - origin); };
    place(systemKeyBox, slot);
    place(systemKeyEditor, slot);
    place(systemKeyCents, systemCents);
    if (toggle != nullptr)
    {
        place(*toggle, toggleBounds);
        // Brought to the front because it was added after the row's own parts, which would
        // otherwise paint over it.
        toggle->toFront(false);
    }
    place(keyPlusButton, plus);
    place(keyMinusButton, minus);
    place(setToKeyBox, target);
    place(setToKeyEditor, target);
    place(setToKeyCents, targetCents);
    place(setKeyLabel, label);
    place(freezeButton, freeze);

    setKeyLabel.setFont(UiFonts::bold(setKeyFontHeight * scale));
    // Example: at scale 0.5 the entry font would be 7.5 and is clamped to 11; at scale 3 it is 36.
    const auto entryFont = UiFonts::font(juce::jlimit(11.0f, 36.0f, 15.0f * scale));
    for (auto* editor : {&systemKeyEditor, &setToKeyEditor})
    {
        editor->setFont(entryFont);
        // setFont only affects text added later, so applyFontToAllText restyles the text the
        // editor already holds.
        editor->applyFontToAllText(entryFont);
    }
    for (juce::Component* c : std::initializer_list<juce::Component*>{&keyPlusButton, &keyMinusButton, &freezeButton,
                                                                       &systemKeyBox, &setToKeyBox})
        c->repaint();
}

juce::Rectangle<int> KeyRowView::boundsInParent(const juce::Component& part) const
{
    const auto r = part.getBounds();
    // Adds the row's position to a child's bounds; a part with empty bounds, not yet laid out,
    // stays empty.
    return r == juce::Rectangle<int>() ? r : r + getPosition();
}

} // namespace tarvix
