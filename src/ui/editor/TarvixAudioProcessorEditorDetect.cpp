// The Detect button: the gesture (DetectButtonGesture) decides, this file carries it out on the
// button, the detection job, the confidence preview and the key boxes.
#include "ui/editor/TarvixAudioProcessorEditor.h"

namespace
{
const char* const noKeyNotice = "NO KEY FOUND";
} // namespace

tarvix::DetectJobStatus TarvixAudioProcessorEditor::detectJobStatus() const
{
    return detection.status();
}

void TarvixAudioProcessorEditor::detectButtonPressed()
{
    const auto press = detectGesture.press(nowMs(), detectJobStatus());
    switch (press.action)
    {
    case tarvix::DetectButtonGesture::PressAction::EndLatchedHold:
        detectButtonReleased();
        return;
    case tarvix::DetectButtonGesture::PressAction::StopListening:
        detection.requestDetectStop();
        return;
    case tarvix::DetectButtonGesture::PressAction::Ignore:
        return;
    case tarvix::DetectButtonGesture::PressAction::BeginHold:
        break;
    }
    if (press.endsNoKeyNotice)
        resetDetectButton();
    detectButton.setLatched(false);
    tarvixProcessor.beginConfidencePreview();
}

void TarvixAudioProcessorEditor::latchDetect()
{
    if (detectGesture.latch())
        detectButton.setLatched(true);
}

void TarvixAudioProcessorEditor::tickDetectHold()
{
    // JUCE drops a right press while the left button is held, so the latch is also polled here.
    if (!detectGesture.isLatched() && juce::ModifierKeys::currentModifiers.isRightButtonDown())
        latchDetect();

    const auto tick = detectGesture.holdTick(nowMs(), controller.viewState().showConfidenceKeys);
    if (tick.showsHoldText)
    {
        auto text = "Detecting " + juce::String(tick.shownSeconds) + "s";
        if (detectGesture.isLatched())
            text << juce::String::fromUTF8(" \xc2\xb7");
        detectButton.setButtonText(text);
    }

    if (tick.previewDue)
    {
        // The analysis of a long hold takes far longer than a frame; its keys appear when ready.
        tarvixProcessor.requestConfidencePreview(tick.heldSeconds);
        refreshConfidenceStrip();
    }
    repaint();
}

void TarvixAudioProcessorEditor::takeConfidencePreview()
{
    const auto keys = tarvixProcessor.takeConfidencePreview();
    if (!keys || !detectGesture.acceptsPreview())
        return;
    controller.showConfidenceKeys(*keys);
    refreshConfidenceStrip();
}

void TarvixAudioProcessorEditor::detectButtonReleased()
{
    const auto release = detectGesture.release(nowMs(), detectJobStatus());
    using Action = tarvix::DetectButtonGesture::ReleaseAction;
    if (release.action == Action::None)
        return;
    detectButton.setLatched(false);
    if (release.action == Action::ResetForBusyJob)
    {
        resetDetectButton(); // the hold text would otherwise stay until that job ends
        return;
    }

    bool started = false;
    if (release.action == Action::StartFromHold)
    {
        refreshConfidenceStrip();
        started = detection.startKeyDetectionFromHold(release.heldSeconds);
    }
    else
    {
        started = detection.startKeyDetectionWithSettings();
    }
    detectGesture.jobStarted(started);

    detectButton.setEnabled(true);
    if (started)
    {
        showDetectBusy();
        keyRow.showSystemKeyPending();
    }
    else
    {
        resetDetectButton();
    }
}

void TarvixAudioProcessorEditor::tickDetectJob()
{
    showDetectBusy();
    repaint(); // the progress bar

    const bool applied = tarvixProcessor.applyDetectionResult();
    switch (detectGesture.jobTick(nowMs(), applied, detectJobStatus()))
    {
    case tarvix::DetectButtonGesture::JobTick::Applied:
        detectButton.setEnabled(true);
        resetDetectButton();
        showKeyRow();
        refreshConfidenceStrip();
        pushKnob();
        break;
    case tarvix::DetectButtonGesture::JobTick::EndedWithoutKey:
        // This also ends the busy look of a job that an earlier editor started before it was
        // closed. The key stays as it was; the button says why nothing changed for a moment.
        detectButton.setEnabled(true);
        resetDetectButton();
        detectButton.setButtonText(noKeyNotice);
        showKeyRow();
        break;
    case tarvix::DetectButtonGesture::JobTick::Waiting:
        break;
    }
}

void TarvixAudioProcessorEditor::tickNoKeyNotice()
{
    if (detectGesture.noticeTick(nowMs()))
        resetDetectButton();
}

void TarvixAudioProcessorEditor::showDetectBusy()
{
    detectButton.setDetecting(true);
    detectButton.repaint();
}

void TarvixAudioProcessorEditor::resetDetectButton()
{
    detectButton.setDetecting(false);
    detectButton.setButtonText("DETECT KEY");
}
