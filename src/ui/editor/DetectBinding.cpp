/*
 * Turns DetectButtonGesture's decisions into effects. Press, release and right-click on the button
 * go to pressed, released and latch. The owner's timer drives tick, which runs the hold while
 * pressed and watches the job while busy; otherwise it only times out the no-key notice. A hold
 * requests confidence previews, which takePreview later hands to the controller and the strip. A
 * release starts a job, either from the held audio or with the settings, and tick's result tells
 * the owner whether ticking is still needed.
 */
#include "ui/editor/DetectBinding.h"

#include "model/NoteMath.h"
#include "ui/editor/ViewSupport.h"

namespace tarvix
{
namespace
{
const char* const noKeyNotice = "NO KEY FOUND";

// A negative pitch class maps to minNote; others map into the octave from 48, so pitch class 2
// gives 50.
int noteOfPitchClass(int pitchClass)
{
    return pitchClass < 0 ? minNote : 48 + pitchClass % 12;
}

void call(const std::function<void()>& f)
{
    if (f)
        f();
}
} // namespace

DetectBinding::DetectBinding(TarvixAudioProcessor& p, DetectKeyButton& b, DetectConfidenceStrip& s)
    : processor(p), controller(p.getController()), job(p.getDetectionJob()), button(b), strip(s)
{
    setHelp(button, button,
            "Detect key\nListens to the audio and finds its root note.\nClick to start or stop.\nHold to keep "
            "listening and set new rec time.\nRight-click while holding down left-mouse latches detection "
            "until clicked again.");
    strip.setTitle("Confidence keys");

    button.onPress = [this] { pressed(); };
    button.onRelease = [this]
    {
        // A latched hold outlives the left button; only the next press ends it.
        if (!detectGesture.isLatched())
            released();
    };
    button.onRightClick = [this] { latch(); };

    strip.onSelect = [this](int index)
    {
        // While a hold owns the strip, chip clicks do not change the key.
        if (detectGesture.holdsConfidenceStrip())
            return;
        controller.selectConfidenceKey(index);
        strip.repaint(); // the strip has selected the chip itself
        call(onKeyChanged);
    };
    strip.onTick = [this]
    {
        if (!detectGesture.holdsConfidenceStrip())
            hideStrip();
    };
}

double DetectBinding::now() const
{
    // An unset nowMs falls back to the hi-res millisecond counter.
    return nowMs ? nowMs() : juce::Time::getMillisecondCounterHiRes();
}

bool DetectBinding::isBusy() const
{
    // Either alone counts: awaiting lasts from a started job until jobTick sees it applied or
    // ended.
    return detectGesture.isAwaitingJob() || job.status().busy();
}

bool DetectBinding::tick()
{
    if (detectGesture.isPressed())
        tickHold();
    else if (isBusy())
        tickJob();
    else
    {
        // Idle ticks return false even while a no-key notice counts down; when it expires the
        // button text returns to DETECT KEY.
        if (detectGesture.noticeTick(now()))
            resetButton();
        return false;
    }
    return true;
}

void DetectBinding::pressed()
{
    // The gesture checks in order: a latched hold, a listening job, a busy or awaited job, and
    // only then begins a new hold.
    const auto press = detectGesture.press(now(), job.status());
    switch (press.action)
    {
    case DetectButtonGesture::PressAction::EndLatchedHold:
        released();
        return;
    case DetectButtonGesture::PressAction::StopListening:
        job.requestDetectStop();
        return;
    case DetectButtonGesture::PressAction::Ignore:
        return;
    case DetectButtonGesture::PressAction::BeginHold:
        break;
    }
    // A new hold ends a showing NO KEY FOUND notice at once instead of waiting for its timeout.
    if (press.endsNoKeyNotice)
        resetButton();
    button.setLatched(false);
    processor.beginConfidencePreview();
}

void DetectBinding::latch()
{
    if (detectGesture.latch())
        button.setLatched(true);
}

void DetectBinding::tickHold()
{
    // JUCE drops a right press while the left button is held, so the latch is also polled here.
    if (!detectGesture.isLatched() && juce::ModifierKeys::currentModifiers.isRightButtonDown())
        latch();

    const auto tick = detectGesture.holdTick(now(), controller.viewState().showConfidenceKeys);
    if (tick.showsHoldText)
    {
        auto text = "Detecting " + juce::String(tick.shownSeconds) + "s";
        // A latched hold gets a mark after the seconds.
        if (detectGesture.isLatched())
            text << juce::String::fromUTF8(" \xc2\xb7");
        button.setButtonText(text);
    }

    if (tick.previewDue)
    {
        // The analysis of a long hold takes far longer than a frame; its keys appear when ready.
        processor.requestConfidencePreview(tick.heldSeconds);
        refreshStrip();
    }
    call(onProgress);
}

void DetectBinding::takePreview()
{
    const auto keys = processor.takeConfidencePreview();
    if (!keys || !detectGesture.acceptsPreview())
        return;
    controller.showConfidenceKeys(*keys);
    refreshStrip();
}

void DetectBinding::released()
{
    const auto release = detectGesture.release(now(), job.status());
    using Action = DetectButtonGesture::ReleaseAction;
    if (release.action == Action::None)
        return;
    // Every release that acts clears the latched look first, including one over a busy job.
    button.setLatched(false);
    if (release.action == Action::ResetForBusyJob)
    {
        resetButton(); // the hold text would otherwise stay until that job ends
        return;
    }

    bool started = false;
    if (release.action == Action::StartFromHold)
    {
        refreshStrip();
        started = job.startKeyDetectionFromHold(release.heldSeconds);
    }
    else
    {
        started = job.startKeyDetectionWithSettings();
    }
    // The gesture then awaits the job, or on failure drops heldLong and any notice.
    detectGesture.jobStarted(started);

    button.setEnabled(true);
    if (started)
    {
        showBusy();
        call(onJobStarted);
    }
    else
    {
        resetButton();
    }
}

void DetectBinding::tickJob()
{
    showBusy();
    call(onProgress);

    // Polled on every busy tick; true means a key has been taken, which the gesture turns into
    // Applied.
    const bool applied = processor.applyDetectionResult();
    switch (detectGesture.jobTick(now(), applied, job.status()))
    {
    case DetectButtonGesture::JobTick::Applied:
        button.setEnabled(true);
        resetButton();
        call(onResultApplied);
        break;
    case DetectButtonGesture::JobTick::EndedWithoutKey:
        // This also ends the busy look of a job that an earlier editor started before it was
        // closed. The key stays as it was; the button says why nothing changed for a moment.
        button.setEnabled(true);
        resetButton();
        button.setButtonText(noKeyNotice);
        call(onNoKey);
        break;
    case DetectButtonGesture::JobTick::Waiting:
        break;
    }
}

void DetectBinding::showBusy()
{
    button.setDetecting(true);
    button.repaint();
}

void DetectBinding::resetButton()
{
    button.setDetecting(false);
    button.setButtonText("DETECT KEY");
}

//==============================================================================
void DetectBinding::hideStrip()
{
    controller.showConfidenceKeys({});
    strip.clearKeys();
    strip.repaint();
}

void DetectBinding::refreshStrip()
{
    const auto key = controller.keyState();
    // At most three keys are shown, matching the local arrays; a negative count shows none.
    const int count = juce::jlimit(0, 3, key.confidenceKeys.count);
    if (controller.viewState().showConfidenceKeys && count >= 1)
    {
        juce::String names[3];
        float scores[3] = {};
        for (int j = 0; j < count; ++j)
        {
            names[j] = noteName(noteOfPitchClass(key.confidenceKeys.pitchClass[static_cast<size_t>(j)]));
            scores[j] = key.confidenceKeys.confidence[static_cast<size_t>(j)];
        }
        strip.setKeys(names, scores, count, key.selectedConfidenceKey);
        call(raiseStrip);
        return;
    }
    // With no keys to show, the strip keeps its chips while a hold owns it or a job runs, and is
    // cleared otherwise.
    if (!detectGesture.holdsConfidenceStrip() && !isBusy())
        strip.clearKeys();
}

void DetectBinding::paintProgress(juce::Graphics& g, juce::Rectangle<int> barBounds) const
{
    const auto status = job.status();
    // Nothing is drawn when no job is awaited or busy, or when the bar is a pixel wide or less.
    if (!(detectGesture.isAwaitingJob() || status.busy()) || barBounds.getWidth() <= 1)
        return;
    // A ready result fills the bar, a running job shows its progress, and a job not yet running
    // shows an empty track.
    const float progress = status.resultReady ? 1.0f : (status.running ? status.progress : 0.0f);
    const auto bar = barBounds.toFloat();
    g.setColour(juce::Colour(0xff1a3030));
    g.fillRoundedRectangle(bar, 1.5f);
    g.setColour(juce::Colour(0xff40e8d0));
    // Fill width is the clamped progress times the width; progress 0.4 on a 50 px bar fills 20 px.
    g.fillRoundedRectangle(bar.withWidth(std::max(0.0f, juce::jlimit(0.0f, 1.0f, progress) * bar.getWidth())), 1.5f);
}

} // namespace tarvix
