// The editor's layout: every length is a length of the 520 x 372 design scaled by the smaller of the
// two size ratios, so the window keeps its proportions at any size and extra width in a wide
// window only widens the full-width rows.
#include "ui/editor/TarvixAudioProcessorEditor.h"

#include <cmath>

#include "model/NoteMath.h"
#include "ui/controls/UiFonts.h"
#include "ui/editor/ViewSupport.h"

int TarvixAudioProcessorEditor::px(float k) const noexcept
{
    return tarvix::scaledLength(k, layoutScale);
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

    titleRow.layout(area.removeFromTop(px(16)), s);

    area.removeFromTop(px(4));
    hzReadout.setBounds(area.removeFromTop(px(62)));
    area.removeFromTop(px(10));

    layoutKeyRow(area.removeFromTop(px(32)));

    area.removeFromTop(px(10) + (centsRowShown() ? px(14) : 0));
    if (settingsPanel == nullptr)
        for (auto* cents : {&systemKeyCents, &setToKeyCents})
            if (cents->isVisible())
                cents->toFront(false);

    knobArea.layout(area.removeFromTop(px(150) + px(18)), s, w);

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

//==============================================================================
// The MotionRec panel lays its strips out in the bottom strip and beside the controls they record,
// which this layout pass has just placed.
void TarvixAudioProcessorEditor::layoutMotionRecPanel(float scale, juce::Rectangle<int> strip)
{
    tarvix::MotionRecPanelAnchors anchors;
    anchors.hzReadout = hzReadout.getBounds();
    anchors.freqKnob = knobArea.boundsInParent(knobArea.knob);
    anchors.customMinField = knobArea.boundsInParent(knobArea.customMinField);
    anchors.customMaxField = knobArea.boundsInParent(knobArea.customMaxField);
    anchors.splitNegField = knobArea.boundsInParent(knobArea.splitNegField);
    anchors.splitPosField = knobArea.boundsInParent(knobArea.splitPosField);
    anchors.negCurvePane = knobArea.boundsInParent(knobArea.negCurvePane);
    anchors.posCurvePane = knobArea.boundsInParent(knobArea.posCurvePane);
    anchors.keyMinusButton = keyMinusButton.getBounds();
    anchors.keyPlusButton = keyPlusButton.getBounds();
    anchors.customKnobMode = model.customKnobMode.load();
    anchors.showMainFreqSplitter = view.showMainFreqSplitter.load();
    anchors.showCustomCurveWindows = view.showCustomCurveWindows.load();
    anchors.standalone = isStandalone();
    anchors.settingsOpen = settingsPanel != nullptr;
    motionRecPanel.layout(scale, strip, anchors);
}
