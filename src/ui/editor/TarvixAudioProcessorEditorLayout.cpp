// The editor's layout: every length is a length of the 520 x 372 design scaled by the smaller of the
// two size ratios, so the window keeps its proportions at any size and extra width in a wide
// window only widens the full-width rows.
#include "ui/editor/TarvixAudioProcessorEditor.h"

#include <cmath>

#include "model/NoteMath.h"
#include "ui/editor/ViewSupport.h"

int TarvixAudioProcessorEditor::px(float k) const noexcept
{
    return tarvix::scaledLength(k, layoutScale);
}

bool TarvixAudioProcessorEditor::centsRowShown() const
{
    return controller.viewState().showDetectCents || controller.keyState().setToKeyCentsEnabled
           || keyRow.systemKeyCents.isVisible() || keyRow.setToKeyCents.isVisible();
}

void TarvixAudioProcessorEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // While the settings have enlarged the window, the main controls keep the scale they had.
    const auto reference = settingsCard.referenceSize();
    layoutScale = std::min(static_cast<float>(reference.y) / static_cast<float>(defaultHeight),
                           static_cast<float>(reference.x) / static_cast<float>(defaultWidth));
    const float s = layoutScale;

    juce::Rectangle<int> area(px(18), px(14), std::max(0, w - 2 * px(18)), std::max(0, h - 2 * px(14)));

    motionRecStripBounds = area.removeFromBottom(px(34));

    titleRow.layout(area.removeFromTop(px(16)), s);

    area.removeFromTop(px(4));
    hzReadout.setBounds(area.removeFromTop(px(62)));
    area.removeFromTop(px(10));

    layoutKeyRow(area.removeFromTop(px(32)));

    area.removeFromTop(px(10) + (centsRowShown() ? px(14) : 0));
    knobArea.layout(area.removeFromTop(px(150) + px(18)), s, w);
    detectButton.repaint();

    layoutMotionRecPanel(s, motionRecStripBounds);
    settingsCard.layout();
}

void TarvixAudioProcessorEditor::layoutKeyRow(juce::Rectangle<int> row)
{
    auto rest = row;
    detectButton.setBounds(rest.removeFromLeft(px(110)));
    rest.removeFromLeft(px(6));
    keyRow.layout(rest, layoutScale, row.getX() + row.getWidth() / 2);

    progressBarBounds = {row.getX(), row.getBottom() + px(3), detectButton.getWidth(), px(3)};
    confidenceStrip.setBounds(row.getX(), progressBarBounds.getBottom() + px(2), detectButton.getWidth(), px(34));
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
    anchors.keyMinusButton = keyRow.boundsInParent(keyRow.keyMinusButton);
    anchors.keyPlusButton = keyRow.boundsInParent(keyRow.keyPlusButton);
    anchors.customKnobMode = controller.knobMap().customKnobMode;
    anchors.showMainFreqSplitter = controller.viewState().showMainFreqSplitter;
    anchors.showCustomCurveWindows = controller.viewState().showCustomCurveWindows;
    anchors.standalone = isStandalone();
    anchors.settingsOpen = settingsCard.isOpen();
    motionRecPanel.layout(scale, strip, anchors);
}
