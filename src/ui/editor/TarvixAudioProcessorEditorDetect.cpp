// The Detect button: a click starts a job of the configured length, a hold listens for as long as
// it is held (and makes that the new length), and the right button latches a hold so it outlives
// the left button until the next press.
#include "ui/editor/TarvixAudioProcessorEditor.h"

namespace
{
constexpr double holdThresholdSeconds = 0.25;
constexpr double firstPreviewSeconds = 0.35;
constexpr double previewIntervalSeconds = 0.28;
constexpr double captureSecondsForHold = 120.0;
// A job that heard no key (silence, noise) says so on the button for this long.
constexpr double noKeyNoticeMs = 2500.0;
const char* const noKeyNotice = "NO KEY FOUND";
} // namespace

double TarvixAudioProcessorEditor::heldSeconds() const
{
    return (nowMs() - detectPressTimeMs) / 1000.0;
}

void TarvixAudioProcessorEditor::detectButtonPressed()
{
    if (detectPressed && detectLatched)
    {
        detectButtonReleased(); // this press ends a latched hold
        return;
    }
    if (detection.detectListening.load())
    {
        detection.requestDetectStop();
        return;
    }
    if (detection.detectRunning.load() || detection.detectResultReady.load() || awaitingDetection)
        return;

    if (noKeyNoticeEndMs > 0.0)
        resetDetectButton();
    detectPressed = true;
    detectLatched = false;
    detectButton.setLatched(false);
    detectHeldLong = false;
    detectPressTimeMs = nowMs();
    lastPreviewSeconds = -1.0;
    // A hold can last up to two minutes; the ring must already hold that much when it ends.
    // Growing it takes too long for a press, so the worker does it while the hold begins.
    confidencePreview.prepareCapture(captureSecondsForHold);
}

void TarvixAudioProcessorEditor::latchDetect()
{
    if (!detectPressed || detectLatched)
        return;
    detectLatched = true;
    detectButton.setLatched(true);
}

void TarvixAudioProcessorEditor::tickDetectHold()
{
    // JUCE drops a right press while the left button is held, so the latch is also polled here.
    if (!detectLatched && juce::ModifierKeys::currentModifiers.isRightButtonDown())
        latchDetect();

    const double held = heldSeconds();
    if (detectLatched || held >= holdThresholdSeconds)
    {
        auto text = "Detecting " + juce::String(std::max(0, static_cast<int>(held))) + "s";
        if (detectLatched)
            text << juce::String::fromUTF8(" \xc2\xb7");
        detectButton.setButtonText(text);
    }

    if (view.showConfidenceKeys.load() && held >= firstPreviewSeconds && held - lastPreviewSeconds >= previewIntervalSeconds)
    {
        lastPreviewSeconds = held;
        // The analysis of a long hold takes far longer than a frame; it runs on its own thread and
        // its keys appear when ready.
        if (!detection.detectRunning.load())
            confidencePreview.request(held, detection.keyFromBass.load(), detection.detectMaterialMode.load(),
                                      detection.detectBandMode.load());
        refreshConfidenceStrip();
    }
    repaint();
}

void TarvixAudioProcessorEditor::takeConfidencePreview()
{
    const auto result = confidencePreview.takeResult();
    // A preview that finishes after the hold ended, or once a job runs, is stale.
    if (!result || !detectPressed || detection.detectRunning.load() || !result->valid || result->count <= 0)
        return;
    model.setConfidenceKeys(tarvix::DetectionJob::toDetectedKey(*result));
    refreshConfidenceStrip();
}

void TarvixAudioProcessorEditor::detectButtonReleased()
{
    if (!detectPressed)
        return;
    detectPressed = false;
    detectLatched = false;
    detectButton.setLatched(false);
    const double held = heldSeconds();

    if (detection.detectRunning.load() || detection.detectResultReady.load())
    {
        resetDetectButton(); // the hold text would otherwise stay until that job ends
        return;
    }

    bool started = false;
    if (held >= holdThresholdSeconds)
    {
        detectHeldLong = true;
        refreshConfidenceStrip();
        started = detection.startKeyDetectionFromHold(held);
    }
    else
    {
        started = detection.startKeyDetectionWithSettings();
    }

    detectButton.setEnabled(true);
    if (started)
    {
        awaitingDetection = true;
        showDetectBusy();
        systemKeyBox.setText("...", juce::dontSendNotification);
        systemKeyCents.setVisible(false);
    }
    else
    {
        detectHeldLong = false;
        resetDetectButton();
    }
}

void TarvixAudioProcessorEditor::tickDetectJob()
{
    showDetectBusy();
    repaint(); // the progress bar

    if (tarvixProcessor.applyDetectionResult())
    {
        awaitingDetection = false;
        detectHeldLong = false;
        detectButton.setEnabled(true);
        resetDetectButton();
        syncSetToKeyBox();
        syncSystemKeyControls();
        refreshConfidenceStrip();
        pushKnob();
    }
    else if (!detection.detectRunning.load() && !detection.detectResultReady.load())
    {
        // The job ended without a usable result. This also ends the busy look of a job that an
        // earlier editor started before it was closed. The key stays as it was; the button says
        // why nothing changed for a moment.
        awaitingDetection = false;
        detectHeldLong = false;
        detectButton.setEnabled(true);
        resetDetectButton();
        detectButton.setButtonText(noKeyNotice);
        noKeyNoticeEndMs = nowMs() + noKeyNoticeMs;
        syncSystemKeyControls();
    }
}

void TarvixAudioProcessorEditor::tickNoKeyNotice()
{
    if (noKeyNoticeEndMs > 0.0 && nowMs() >= noKeyNoticeEndMs)
        resetDetectButton();
}

void TarvixAudioProcessorEditor::showDetectBusy()
{
    detectButton.setDetecting(true);
    detectButton.repaint();
}

void TarvixAudioProcessorEditor::resetDetectButton()
{
    noKeyNoticeEndMs = 0.0;
    detectButton.setDetecting(false);
    detectButton.setButtonText("DETECT KEY");
}
