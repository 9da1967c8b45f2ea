#pragma once

#include "engine/TarvixAudioProcessor.h"
#include "ui/controls/DetectConfidenceStrip.h"
#include "ui/controls/DetectKeyButton.h"
#include "ui/editor/DetectButtonGesture.h"

#include <functional>

namespace tarvix
{

// The Detect button, the progress bar under it and the confidence strip, bound to the processor:
// the gesture (DetectButtonGesture) decides, this carries it out on the button, the detection job,
// the confidence preview and the strip, and tells the frame when the key has changed.
class DetectBinding
{
public:
    DetectBinding(TarvixAudioProcessor& processor, DetectKeyButton& button, DetectConfidenceStrip& strip);

    // The clock of the hold timing.
    std::function<double()> nowMs;
    // The key changed (a result taken, a confidence key chosen): the key row and the knob follow.
    std::function<void()> onKeyChanged;
    // A job's key was taken: the frame shows the key row, the strip (refreshStrip) and the knob.
    std::function<void()> onResultApplied;
    // A job ended without a key: the key row shows the key it keeps.
    std::function<void()> onNoKey;
    std::function<void()> onJobStarted;
    // The progress bar moved.
    std::function<void()> onProgress;
    // The strip has keys to show and goes above its neighbours (or under the settings card).
    std::function<void()> raiseStrip;

    // A timer tick: false when nothing is pressed, awaited or running.
    bool tick();
    // A confidence preview that has come in is shown.
    void takePreview();

    // A job is awaited or running: the system key is held.
    bool isBusy() const;
    const DetectButtonGesture& gesture() const noexcept { return detectGesture; }

    void refreshStrip();
    void hideStrip();
    void paintProgress(juce::Graphics&, juce::Rectangle<int> bar) const;

private:
    void pressed();
    void released();
    void latch();
    void tickHold();
    void tickJob();
    void showBusy();
    void resetButton();
    double now() const;

    TarvixAudioProcessor& processor;
    MusicalStateController& controller;
    DetectionJob& job;
    DetectKeyButton& button;
    DetectConfidenceStrip& strip;
    DetectButtonGesture detectGesture;
};

} // namespace tarvix
