// The editor's layout: every length is a length of the 520 x 372 design scaled by the smaller of the
// two size ratios, so the window keeps its proportions at any size and extra width in a wide
// window only widens the full-width rows.
#include "ui/editor/TarvixAudioProcessorEditor.h"

#include <cmath>

#include "model/NoteMath.h"
#include "ui/controls/UiFonts.h"

int TarvixAudioProcessorEditor::px(float k) const noexcept
{
    return std::max(1, static_cast<int>(tarvix::roundHalfEven(k * layoutScale)));
}

bool TarvixAudioProcessorEditor::centsRowShown() const
{
    return view.showDetectCents.load() || model.setToKeyCentsEnabled.load()
           || systemKeyCents.isVisible() || setToKeyCents.isVisible();
}

void TarvixAudioProcessorEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // While the settings have enlarged the window, the main controls keep the scale they had.
    int referenceWidth = w, referenceHeight = h;
    if (settingsPanel != nullptr && sizeBeforeSettings.valid)
    {
        if (sizeBeforeSettings.width >= 1)
            referenceWidth = sizeBeforeSettings.width;
        if (sizeBeforeSettings.height >= 1)
            referenceHeight = sizeBeforeSettings.height;
    }
    layoutScale = std::min(static_cast<float>(referenceHeight) / static_cast<float>(defaultHeight),
                           static_cast<float>(referenceWidth) / static_cast<float>(defaultWidth));
    const float s = layoutScale;

    juce::Rectangle<int> area(px(18), px(14), std::max(0, w - 2 * px(18)), std::max(0, h - 2 * px(14)));

    motionRecStripBounds = area.removeFromBottom(px(34));

    const auto titleRow = area.removeFromTop(px(16));
    titleLabel.setBounds(titleRow);

    if (isStandalone())
    {
        bpmLabel.setBounds(area.getX() + area.getWidth() - px(88), titleRow.getY(), px(88), titleRow.getHeight());
        bpmLabel.setVisible(true);
        bpmLabel.toFront(false);
    }
    else
    {
        bpmLabel.setVisible(false);
        bpmLabel.setBounds(0, 0, 0, 0);
    }

    area.removeFromTop(px(4));
    hzReadout.setBounds(area.removeFromTop(px(62)));
    area.removeFromTop(px(10));

    layoutKeyRow(area.removeFromTop(px(32)));

    area.removeFromTop(px(10) + (centsRowShown() ? px(14) : 0));
    if (settingsPanel == nullptr)
        for (auto* cents : {&systemKeyCents, &setToKeyCents})
            if (cents->isVisible())
                cents->toFront(false);

    layoutKnobArea(area);

    titleLabel.setFont(tarvix::UiFonts::bold(13.0f * s));
    bpmLabel.setFont(tarvix::UiFonts::font(11.0f * s));
    setKeyLabel.setFont(tarvix::UiFonts::bold(12.0f * s));

    const auto entryFont = tarvix::UiFonts::font(juce::jlimit(11.0f, 36.0f, 15.0f * s));
    for (auto* editor : {&systemKeyEditor, &setToKeyEditor})
    {
        editor->setFont(entryFont);
        editor->applyFontToAllText(entryFont);
    }

    for (juce::Component* c : std::initializer_list<juce::Component*>{&detectButton, &keyPlusButton, &keyMinusButton,
                                                                       &freezeButton, &systemKeyBox, &setToKeyBox})
        c->repaint();

    layoutMotionRecPanel(s, motionRecStripBounds);
    layoutSettingsOverlays();
}

void TarvixAudioProcessorEditor::layoutKeyRow(juce::Rectangle<int> keyRow)
{
    auto row = keyRow;
    detectButton.setBounds(row.removeFromLeft(px(110)));
    row.removeFromLeft(px(6));

    const auto slot = row.removeFromLeft(px(72));
    systemKeyBox.setBounds(slot);
    systemKeyEditor.setBounds(slot);
    // As wide as the design's slot even when a narrow window squeezes the slot.
    systemKeyCents.setBounds(slot.getX(), keyRow.getBottom() + px(2), px(72), px(14));

    row.removeFromLeft(px(4));
    const auto toggleSlot = row.removeFromLeft(px(22));
    automationToggle.setBounds(toggleSlot.getX() + (toggleSlot.getWidth() - px(22)) / 2,
                               keyRow.getY() + (keyRow.getHeight() - px(22)) / 2, px(22), px(22));
    automationToggle.toFront(false);

    const int areaX = keyRow.getX();
    progressBarBounds = {areaX, keyRow.getBottom() + px(3), detectButton.getWidth(), px(3)};
    confidenceStrip.setBounds(areaX, progressBarBounds.getBottom() + px(2), detectButton.getWidth(), px(34));

    keyPlusButton.setBounds(row.removeFromRight(px(34)));
    row.removeFromRight(px(6));
    keyMinusButton.setBounds(row.removeFromRight(px(34)));

    // The Set to Key column mirrors the system key box about the centre, as long as the toggle on
    // its left and the freeze button and "-" on its right leave room for it.
    const int mirror = 2 * (keyRow.getX() + keyRow.getWidth() / 2) - systemKeyBox.getRight();
    const int minX = automationToggle.getRight() + px(6) + px(2) + px(32);
    const int maxX = keyMinusButton.getX() - px(6) - px(2) - px(28) - px(72);
    const int x = mirror < minX ? minX : std::min(mirror, std::max(minX, maxX));

    setToKeyBox.setBounds(x, keyRow.getY(), px(72), keyRow.getHeight());
    setToKeyEditor.setBounds(setToKeyBox.getBounds());
    setToKeyCents.setBounds(x, keyRow.getBottom() + px(2), px(72), px(14));
    setKeyLabel.setBounds(x - px(2) - px(32), keyRow.getY(), px(32), keyRow.getHeight());
    if (model.customKnobMode.load())
        freezeButton.setBounds(x + px(72) + px(2), keyRow.getY(), px(28), keyRow.getHeight());
    else
        freezeButton.setBounds(0, 0, 0, 0);
}

void TarvixAudioProcessorEditor::layoutKnobArea(juce::Rectangle<int>& area)
{
    auto knobArea = area.removeFromTop(px(150) + px(18));
    const auto knobSlot = knobArea.removeFromTop(px(150));
    const auto labelRow = knobArea;

    const int k = px(128);
    freqKnob.setBounds(area.getX() + (area.getWidth() - k) / 2, knobSlot.getY() + (knobSlot.getHeight() - k) / 2, k, k);
    const auto knob = freqKnob.getBounds();

    const int fw = px(70), fh = px(28);
    const int fy = knob.getY() + k / 2 - fh / 2;
    for (auto* field : {&customMinField, &splitNegField})
        field->setBounds(knob.getX() - px(8) - fw, fy, fw, fh);
    for (auto* field : {&customMaxField, &splitPosField})
        field->setBounds(knob.getRight() + px(8), fy, fw, fh);

    // The curve panes take what room is left beside the range fields, up to the design's width.
    const int margin = px(18);
    const int ph = std::max(fh, px(60));
    const int py = knob.getY() + k / 2 - ph / 2;
    const int negRoom = customMinField.getX() - px(5) - margin;
    if (negRoom < px(33))
        negCurvePane.setBounds(0, 0, 0, 0);
    else
    {
        const int pw = std::min(negRoom, px(72));
        negCurvePane.setBounds(customMinField.getX() - px(5) - pw, py, pw, ph);
    }
    const int posRoom = std::max(0, getWidth() - 2 * margin) + margin - customMaxField.getRight() - px(5);
    if (posRoom < px(33))
        posCurvePane.setBounds(0, 0, 0, 0);
    else
        posCurvePane.setBounds(customMaxField.getRight() + px(5), py, std::min(posRoom, px(72)), ph);

    // The label row is what the knob area leaves above the bottom strip; with the cents row, or in a
    // short window, that is less than the label's font. The label then reaches up into the knob
    // slot's margin under the knob, and only where even that is too little does its font shrink.
    auto labelFont = tarvix::UiFonts::bold(13.5f * layoutScale);
    const int labelBottom = labelRow.getBottom();
    const int labelTop = std::max(knob.getBottom(),
                                  std::min(labelRow.getY(), labelBottom - static_cast<int>(std::ceil(labelFont.getHeight()))));
    const int labelHeight = std::max(0, labelBottom - labelTop);
    if (labelFont.getHeight() > static_cast<float>(labelHeight))
        labelFont = labelFont.withHeight(std::max(1.0f, static_cast<float>(labelHeight)));
    knobModeLabel.setFont(labelFont);
    int labelWidth = juce::roundToInt(labelFont.getStringWidthFloat(knobModeLabel.getText())) + 6;
    if (labelWidth < px(72))
        labelWidth = px(86);
    knobModeLabel.setBounds(knob.getX() + knob.getWidth() / 2 - labelWidth / 2, labelTop, labelWidth, labelHeight);
    knobModeLabel.setVisible(true);
    knobModeLabel.toFront(false);
}

//==============================================================================
// The MotionRec panel lays its strips out in the bottom strip and beside the controls they record,
// which this layout pass has just placed.
void TarvixAudioProcessorEditor::layoutMotionRecPanel(float scale, juce::Rectangle<int> strip)
{
    tarvix::MotionRecPanelAnchors anchors;
    anchors.hzReadout = hzReadout.getBounds();
    anchors.freqKnob = freqKnob.getBounds();
    anchors.customMinField = customMinField.getBounds();
    anchors.customMaxField = customMaxField.getBounds();
    anchors.splitNegField = splitNegField.getBounds();
    anchors.splitPosField = splitPosField.getBounds();
    anchors.negCurvePane = negCurvePane.getBounds();
    anchors.posCurvePane = posCurvePane.getBounds();
    anchors.keyMinusButton = keyMinusButton.getBounds();
    anchors.keyPlusButton = keyPlusButton.getBounds();
    anchors.customKnobMode = model.customKnobMode.load();
    anchors.showMainFreqSplitter = view.showMainFreqSplitter.load();
    anchors.showCustomCurveWindows = view.showCustomCurveWindows.load();
    anchors.standalone = isStandalone();
    anchors.settingsOpen = settingsPanel != nullptr;
    motionRecPanel.layout(scale, strip, anchors);
}
