/*
 * Shows a KnobAreaState handed in from outside and reports what the user does through its
 * callbacks: the frequency knob, the mode label, the Custom range fields, the Freq split fields
 * and the two curve panes. setState stores the state and show() rebuilds the knob range, the help
 * text and which optional parts are visible. Edits from the fields, the panes and the knob go out
 * through the on... callbacks and return only as a new state or shift. layout places every part in
 * the parent's coordinates and then sets this view's bounds to cover them all.
 */
#include "ui/editor/KnobAreaView.h"

#include "ui/controls/UiFonts.h"
#include "ui/editor/ViewSupport.h"

#include <cmath>

namespace tarvix
{

namespace
{
constexpr float modeLabelFontHeight = 13.5f;
// The half-span of Original mode: the knob runs from -5000 to +5000 Hz there.
constexpr float originalHalfHz = 5000.0f;
} // namespace

KnobAreaView::KnobAreaView()
{
    // The view holds controls and takes no click of its own: where it is empty, the controls
    // under it (the confidence strip reaches into its top) get the mouse.
    setInterceptsMouseClicks(false, true);

    // The knob's value is the shift in Hz; screen readers read it with its unit.
    knob.setTextValueSuffix(" Hz");
    // Three decimals, so the text value reads to the thousandth of a Hz.
    knob.setNumDecimalPlacesToDisplay(3);
    knob.setTitle("Frequency knob");
    addAndMakeVisible(knob);

    const auto minus = juce::String::fromUTF8("\xe2\x88\x92");
    // The min field takes -5000 to -1 and the max field takes 1 to 5000, so a Custom range always
    // spans zero.
    configureField(customMinField, RangeFieldKind::customRange, juce::Colour(0xffe0c0ff), -5000.0f, -1.0f, true,
                   "Custom min\nLowest value the knob can reach (negative).\nDrag or double-click to edit.");
    configureField(customMaxField, RangeFieldKind::customRange, juce::Colour(0xffe0c0ff), 1.0f, 5000.0f, false,
                   "Custom max\nHighest value the knob can reach (positive).\nDrag or double-click to edit.");
    // The split fields take 0 on their own side, which the help text lists as one of the no-split
    // values.
    configureField(splitNegField, RangeFieldKind::freqSplit, juce::Colour(0xffc0f8f0), -5000.0f, 0.0f, true,
                   "Freq split (" + minus + ")\nFine-control zone size below 0 Hz on the knob.\n0 or " + minus
                       + "5000 = no split on this side (linear half).\nDrag or double-click to edit.");
    configureField(splitPosField, RangeFieldKind::freqSplit, juce::Colour(0xffc0f8f0), 0.0f, 5000.0f, false,
                   "Freq split (+)\nFine-control zone size above 0 Hz on the knob.\n0 or +5000 = no split on "
                   "this side (linear half).\nDrag or double-click to edit.");

    setHelp(negCurvePane, negCurvePane,
            "Neg curve\nShapes the negative half of the custom knob throw.\nDrag up/down; double-click resets to "
            "linear.");
    // Added hidden; show() decides whether the panes are out.
    addChildComponent(negCurvePane);
    setHelp(posCurvePane, posCurvePane,
            "Pos curve\nShapes the positive half of the custom knob throw.\nDrag up/down; double-click resets to "
            "linear.");
    addChildComponent(posCurvePane);

    modeLabel.setText("FREQ SHIFT", juce::dontSendNotification);
    modeLabel.setJustificationType(juce::Justification::centred);
    modeLabel.setColour(juce::Label::textColourId, juce::Colour(0xffa8c4cc));
    modeLabel.setFont(UiFonts::bold(modeLabelFontHeight));
    modeLabel.clickable = true;
    // The label is as wide as its text plus 6 (see layout): JUCE's default border of 5 on each
    // side would squeeze the text, and one at the top and bottom would cut it in a short row.
    modeLabel.setBorderSize(juce::BorderSize<int>(0, 2, 0, 2));
    setHelp(modeLabel, modeLabel,
            "Knob mode\nClick to switch Original or Custom range.\nRight-click the knob for the same menu.");
    addAndMakeVisible(modeLabel);

    // The wrappers read onGestureStart and onGestureEnd when they are called, so callbacks
    // assigned after construction are still reached.
    const auto gestureStart = [this] { if (onGestureStart) onGestureStart(); };
    const auto gestureEnd = [this] { if (onGestureEnd) onGestureEnd(); };
    // showShift sets the value without a notification, so a shift pushed in from outside does not
    // come back out through onShiftChange.
    knob.onValueChange = [this] { if (onShiftChange) onShiftChange(static_cast<float>(knob.getValue())); };
    knob.onDragStart = [this, gestureStart]
    {
        // Set before the gesture starts, so showShift already ignores outside values during the
        // gesture's own callbacks.
        knobDragActive = true;
        gestureStart();
    };
    knob.onDragEnd = [this, gestureEnd]
    {
        knobDragActive = false;
        gestureEnd();
    };
    knob.onRightClick = [this](const juce::MouseEvent&) { showKnobModeMenu(); };
    knob.onDoubleClick = [this] { if (onKnobDoubleClick) onKnobDoubleClick(); };
    modeLabel.onClick = [this] { if (onKnobModeToggle) onKnobModeToggle(); };

    // Every field and both panes share the knob's gesture callbacks, so a drag on any of them is
    // bracketed the same way.
    for (auto* field : {&customMinField, &customMaxField, &splitNegField, &splitPosField})
    {
        field->onDragStart = gestureStart;
        field->onDragEnd = gestureEnd;
    }
    for (auto* pane : {&negCurvePane, &posCurvePane})
    {
        pane->onDragStart = gestureStart;
        pane->onDragEnd = gestureEnd;
    }

    // The fields show the state; an edit goes to the owner, whose answer comes back as state.
    const auto report = [](const std::function<void(float)>& callback)
    {
        // The callback is captured by reference to the member, so the owner's later assignment of
        // onCustomMinEdited and the rest is the one that gets called.
        return [&callback](float value) { if (callback) callback(value); };
    };
    customMinField.getValue = [this] { return state.map.customMinHz; };
    customMinField.onValueEdited = report(onCustomMinEdited);
    customMaxField.getValue = [this] { return state.map.customMaxHz; };
    customMaxField.onValueEdited = report(onCustomMaxEdited);
    // The split fields show the magnitude with their side's sign: a stored originalFineNegHz of
    // 200 or -200 both read as -200 here.
    splitNegField.getValue = [this] { return -std::abs(state.map.originalFineNegHz); };
    splitNegField.onValueEdited = report(onFineNegEdited);
    splitPosField.getValue = [this] { return std::abs(state.map.originalFinePosHz); };
    splitPosField.onValueEdited = report(onFinePosEdited);
    negCurvePane.onCurveChange = report(onNegCurveChanged);
    posCurvePane.onCurveChange = report(onPosCurveChanged);

    // Applies the default state once, so the parts start out with the right visibility and range.
    show();
}

void KnobAreaView::configureField(CompactRangeField& field, RangeFieldKind kind, juce::Colour textColour,
                                  float minValue, float maxValue, bool alwaysNegative, const juce::String& help)
{
    field.kind = kind;
    field.minValue = minValue;
    field.maxValue = maxValue;
    field.alwaysNegative = alwaysNegative;
    field.entryEditor.setColour(juce::TextEditor::textColourId, textColour);
    setHelp(field, field, help);
    // Added hidden; show() makes the field visible only in its mode.
    addChildComponent(field);
}

//==============================================================================
bool KnobAreaView::setState(const KnobAreaState& next)
{
    // An unchanged state returns false and repaints nothing; the binding uses this result to
    // decide whether to push the knob again.
    if (next == state)
        return false;
    state = next;
    show();
    return true;
}

void KnobAreaView::show()
{
    const auto& map = state.map;
    const bool custom = map.customKnobMode;

    knob.getProperties().set("uvMode", custom);
    knob.map = map;
    // Custom mode takes the knob's range from the two range fields; Original mode always uses
    // -5000 to +5000 Hz.
    if (custom)
        knob.setKnobRange(map.customMinHz, map.customMaxHz);
    else
        knob.setKnobRange(-originalHalfHz, originalHalfHz);
    knob.setTooltip(knobHelp());
    // The accessibility description is the help text without its title line, for example starting
    // at "Drag to shift frequency" in Original mode.
    knob.setDescription(knobHelp().fromFirstOccurrenceOf("\n", false, false));
    knob.repaint();
    modeLabel.setColour(juce::Label::textColourId, juce::Colour(custom ? 0xffc8a0ff : 0xffa8c4cc));

    // The range fields belong to Custom mode, the split fields to Original mode with the splitter
    // shown, and the curve panes to Custom mode with curve windows shown.
    customMinField.setVisible(custom);
    customMaxField.setVisible(custom);
    splitNegField.setVisible(!custom && state.showMainFreqSplitter);
    splitPosField.setVisible(!custom && state.showMainFreqSplitter);
    negCurvePane.setVisible(custom && state.showCustomCurveWindows);
    posCurvePane.setVisible(custom && state.showCustomCurveWindows);
    // Curves are set even while the panes are hidden, so a pane shows the current amount as soon
    // as it appears.
    negCurvePane.setCurve(map.customNegCurveAmount);
    posCurvePane.setCurve(map.customPosCurveAmount);
    // The fields draw from getValue, which reads the state, so they only need a repaint to show
    // the new map.
    for (juce::Component* c : std::initializer_list<juce::Component*>{&customMinField, &customMaxField, &splitNegField,
                                                                       &splitPosField})
        c->repaint();
}

void KnobAreaView::showShift(float hz)
{
    // While the user holds the knob, an outside value would move it under the mouse; the binding
    // pushes the shift again after the gesture.
    if (isKnobDragged())
        return;
    knob.setValue(hz, juce::dontSendNotification);
}

bool KnobAreaView::isKnobDragged() const
{
    // Either the drag callbacks have opened a drag, or the mouse button is down on the knob before
    // any drag has begun.
    return knobDragActive || knob.isMouseButtonDown();
}

juce::String KnobAreaView::knobHelp() const
{
    const bool custom = state.map.customKnobMode;
    const bool pitch = state.pitchRatioMode;
    const auto arrow = juce::String::fromUTF8(" \xe2\x86\x92 ");
    const auto splitHint = "Fine split boxes: Settings" + arrow + "Visibility" + arrow + "Main freq splitter.\n";
    // One help text for each pair of mode and pitch setting; only the two Original variants carry
    // the hint about the split boxes.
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

//==============================================================================
void KnobAreaView::showKnobModeMenu()
{
    const bool custom = state.map.customKnobMode;
    juce::PopupMenu menu;
    // Item ids 1 and 2 are the ones chooseKnobMode accepts, and the tick marks the current mode.
    menu.addItem(1, "Original", true, !custom);
    menu.addItem(2, "Custom", true, custom);
    // The menu answers later; the SafePointer turns an answer that comes after the view is deleted
    // into nothing.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&knob),
                       [safe = juce::Component::SafePointer<KnobAreaView>(this)](int id)
                       {
                           if (safe != nullptr)
                               safe->chooseKnobMode(id);
                       });
}

void KnobAreaView::chooseKnobMode(int menuItemId)
{
    // A dismissed menu answers with 0, which is neither id and is ignored.
    if (menuItemId != 1 && menuItemId != 2)
        return; // dismissed
    if (onKnobModeChosen)
        onKnobModeChosen(menuItemId == 2);
}

//==============================================================================
void KnobAreaView::layout(juce::Rectangle<int> area, float scale, int parentWidth)
{
    const auto px = [scale](float k) { return scaledLength(k, scale); };
    // Worked out in the parent's coordinates, as the rest of the window's layout is.
    const auto viewArea = area.withHeight(std::min(area.getHeight(), px(150) + px(18)));
    auto knobArea = viewArea;
    const auto knobSlot = knobArea.removeFromTop(px(150));
    const auto labelRow = knobArea;

    const int k = px(128);
    // The knob is centred across the view and within its slot: at a scale where px(150) is 150 and
    // k is 128, it sits 11 below the slot's top.
    const juce::Rectangle<int> knobBounds(viewArea.getX() + (viewArea.getWidth() - k) / 2,
                                          knobSlot.getY() + (knobSlot.getHeight() - k) / 2, k, k);

    const int fw = px(70), fh = px(28);
    // Both range fields are vertically centred on the knob and sit 8 outside its edges.
    const int fy = knobBounds.getY() + k / 2 - fh / 2;
    const juce::Rectangle<int> leftField(knobBounds.getX() - px(8) - fw, fy, fw, fh);
    const juce::Rectangle<int> rightField(knobBounds.getRight() + px(8), fy, fw, fh);

    // The curve panes take what room is left beside the range fields, up to the design's width.
    const int margin = px(18);
    const int ph = std::max(fh, px(60));
    const int py = knobBounds.getY() + k / 2 - ph / 2;
    juce::Rectangle<int> negPane, posPane;
    // Room left of the min field down to the margin; a pane appears only when at least 33 is free,
    // and it is capped at 72.
    const int negRoom = leftField.getX() - px(5) - margin;
    if (negRoom >= px(33))
    {
        const int pw = std::min(negRoom, px(72));
        negPane = {leftField.getX() - px(5) - pw, py, pw, ph};
    }
    // Room right of the max field up to the margin before the parent's right edge: with a width of
    // 800, a margin of 18 and the field ending at 500, 782 - 500 - 5 = 277, so the pane gets the
    // full 72.
    const int posRoom = std::max(0, parentWidth - 2 * margin) + margin - rightField.getRight() - px(5);
    if (posRoom >= px(33))
        posPane = {rightField.getRight() + px(5), py, std::min(posRoom, px(72)), ph};

    // The label row is what the knob area leaves above the bottom strip; with the cents row, or in a
    // short window, that is less than the label's font. The label then reaches up into the knob
    // slot's margin under the knob, and only where even that is too little does its font shrink.
    auto labelFont = UiFonts::bold(modeLabelFontHeight * scale);
    const int labelBottom = labelRow.getBottom();
    // With a font 13.5 high and a label row from 150 to 160, the top is min(150, 160 - 14) = 146,
    // so the label rises into the slot's margin; it is never placed above the knob's bottom edge.
    const int labelTop = std::max(knobBounds.getBottom(),
                                  std::min(labelRow.getY(), labelBottom - static_cast<int>(std::ceil(labelFont.getHeight()))));
    const int labelHeight = std::max(0, labelBottom - labelTop);
    // The font shrinks only when even that height is less than the font's, and never below 1.
    if (labelFont.getHeight() > static_cast<float>(labelHeight))
        labelFont = labelFont.withHeight(std::max(1.0f, static_cast<float>(labelHeight)));
    modeLabel.setFont(labelFont);
    int labelWidth = juce::roundToInt(labelFont.getStringWidthFloat(modeLabel.getText())) + 6;
    // A label narrower than 72 is widened to 86.
    if (labelWidth < px(72))
        labelWidth = px(86);
    const juce::Rectangle<int> labelBounds(knobBounds.getX() + knobBounds.getWidth() / 2 - labelWidth / 2, labelTop,
                                           labelWidth, labelHeight);

    // The view covers its parts and its area; the parts are placed relative to it.
    auto own = viewArea.getUnion(knobBounds).getUnion(leftField).getUnion(rightField).getUnion(labelBounds);
    for (const auto& r : {negPane, posPane})
        if (!r.isEmpty())
            own = own.getUnion(r);
    setBounds(own);
    // Bounds become relative to the view; an empty rectangle stays empty, so a pane without room
    // ends up with no size, and boundsInParent then returns empty as well.
    const auto place = [origin = own.getPosition()](juce::Component& c, juce::Rectangle<int> r)
    { c.setBounds(r == juce::Rectangle<int>() ? r : r - origin); };
    place(knob, knobBounds);
    for (auto* field : {&customMinField, &splitNegField})
        place(*field, leftField);
    for (auto* field : {&customMaxField, &splitPosField})
        place(*field, rightField);
    place(negCurvePane, negPane);
    place(posCurvePane, posPane);
    place(modeLabel, labelBounds);
    modeLabel.setVisible(true);
    // Raised above its siblings without taking keyboard focus.
    modeLabel.toFront(false);
}

juce::Rectangle<int> KnobAreaView::boundsInParent(const juce::Component& part) const
{
    const auto r = part.getBounds();
    // Undoes place's offset; an empty part stays empty.
    return r == juce::Rectangle<int>() ? r : r + getPosition();
}

} // namespace tarvix
