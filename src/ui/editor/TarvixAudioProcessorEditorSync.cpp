// The calls between the views' bindings and the frame: the key row's and the knob area's bindings
// are handed the frame's layout, MotionRec touches and settings card, the Hz glass and the title
// are bound here, and a changed setting is shown by the views it concerns.
#include "ui/editor/TarvixAudioProcessorEditor.h"

void TarvixAudioProcessorEditor::showTitleRow()
{
    tarvix::TitleRowState state;
    state.showTempo = isStandalone();
    if (state.showTempo)
        state.bpm = tarvixProcessor.getDisplayBpm();
    titleRow.setState(state);
}

void TarvixAudioProcessorEditor::followSettingsChange(tarvix::SettingsChange change, bool on)
{
    using C = tarvix::SettingsChange;
    switch (change)
    {
    case C::Tooltips:
        if (!on)
        {
            hoverHelp.clear();
            if (auto* card = settingsCard.getOverlay())
                card->getHoverHelp().clear();
        }
        break;
    case C::ConfidenceKeys:
        if (on)
            detect.refreshStrip();
        else
            detect.hideStrip();
        resized();
        break;
    default:
        keys.followSettingsChange(change);
        knobs.followSettingsChange(change);
        break;
    }
}

void TarvixAudioProcessorEditor::wireControls()
{
    keys.isDetecting = [this] { return detect.isBusy(); };
    keys.hideConfidenceStrip = [this] { detect.hideStrip(); };
    keys.touch = [this](int lane) { motionRecPanel.touch(lane); };
    keys.pushKnob = [this] { knobs.pushKnob(); };
    keys.keepSettingsCardAbove = [this] { settingsCard.keepAboveSiblings(); };
    keys.relayout = [this] { resized(); };

    knobs.touch = [this](int lane) { motionRecPanel.touch(lane); };
    knobs.holdTouch = [this](int lane, bool held) { motionRecPanel.holdTouch(lane, held); };
    knobs.showKeyRow = [this] { keys.showKeyRow(); };
    knobs.relayout = [this] { resized(); };
    knobs.repaintFrame = [this] { repaint(); };
    knobs.bracketDrags(keyRow);

    titleRow.onTitleClick = [this] { settingsCard.toggle(); };
    hzReadout.onTextEntered = [this](const juce::String& text) { keys.enterTypedTarget(text); };
}
