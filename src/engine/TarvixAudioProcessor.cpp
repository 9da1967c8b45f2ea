/*
 * Implements the processor's setup, parameter layout, block callbacks and the message-thread side
 * of key changes. On the audio thread, the last MIDI note-on of a block becomes an AudioKeyChange:
 * its shift is written at once, and its key state is pushed onto audioKeyChanges. The message
 * thread pops that queue into the key model and tells the controller. It does so on the timer, or
 * right after a block that was rendered on the message thread. Key + and Key - presses are counted
 * atomically, applied on the message thread, and then put back to off with their echo suppressed.
 */
#include "engine/TarvixAudioProcessor.h"

#include "model/NoteMath.h"

#include <cmath>

namespace
{
constexpr int keyStepUpDirection = 1;
constexpr int keyStepDownDirection = -1;
} // namespace

TarvixAudioProcessor::TarvixAudioProcessor()
    : AudioProcessor(BusesProperties()
                         .withInput("Input", juce::AudioChannelSet::stereo(), true)
                         .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, "PARAMS", createParameterLayout(keyModel.getKnobMap())),
      pitchShifter(std::make_unique<tarvix::SpectralPitchShifter>(44100.0, 1.0, 2, 512))
{
    // Each cast gives null if the ID is missing or has another type. applyPendingKeySteps skips
    // null step parameters.
    freqShiftParam = dynamic_cast<juce::AudioParameterFloat*>(parameters.getParameter("freqShift"));
    keyStepUpParam = dynamic_cast<juce::AudioParameterBool*>(parameters.getParameter("keyStepUp"));
    keyStepDownParam = dynamic_cast<juce::AudioParameterBool*>(parameters.getParameter("keyStepDown"));
    parameters.addParameterListener("keyStepUp", this);
    parameters.addParameterListener("keyStepDown", this);
    // The lambda captures this, so the destructor stops the detection thread before the processor
    // goes away.
    detectionJob.setTempoSource([this] { return getTempoBpm(); });
    startTimer(keyStepPollMilliseconds);
}

TarvixAudioProcessor::~TarvixAudioProcessor()
{
    // The timer is stopped first so timerCallback cannot touch the model during teardown. The
    // listeners and any queued async update are removed before the detection thread is stopped.
    stopTimer();
    parameters.removeParameterListener("keyStepUp", this);
    parameters.removeParameterListener("keyStepDown", this);
    cancelPendingUpdate();
    detectionJob.stopKeyDetectThread();
}

juce::AudioProcessorValueTreeState::ParameterLayout TarvixAudioProcessor::createParameterLayout(
    std::shared_ptr<tarvix::FreqShiftNormMap> map)
{
    // The range follows the knob mapping: both conversions read the shared map, so host
    // automation and the saved normalised value use the same curve as the on-screen knob.
    juce::NormalisableRange<float> range(
        -5000.0f, 5000.0f,
        [map](float, float, float normalised) { return tarvix::mapFromKnob(*map, normalised); },
        [map](float, float, float hz) { return tarvix::mapToKnob(*map, hz); },
        [](float start, float end, float value)
        {
            // Clamps into the range, then snaps to 0.001 Hz. For example, 12.34567 becomes 12.346.
            // With std::min(end, value), a NaN falls to end.
            const float clamped = value < start ? start : std::min(end, value);
            return static_cast<float>(std::round(clamped / 0.001f) * 0.001);
        });

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID{"freqShift", 1}, "Freq Shift", range, 0.0f,
        juce::AudioParameterFloatAttributes()
            .withLabel("Hz")
            .withStringFromValueFunction([](float value, int)
                                         { return juce::String(value, 3) + " Hz"; })
            .withValueFromStringFunction([](const juce::String& text)
                                         { return tarvix::parseHzText(text.toStdString()); })));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"keyStepUp", 1}, "Key +", false,
                                                          juce::AudioParameterBoolAttributes().withLabel("+")));
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"keyStepDown", 1}, "Key -", false,
                                                          juce::AudioParameterBoolAttributes().withLabel("-")));
    return layout;
}

// Only mono or stereo is accepted, with the input matching the output. Mono in with stereo out is
// refused.
bool TarvixAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

juce::AudioProcessorEditor* TarvixAudioProcessor::createEditor()
{
    // The factory is loaded once, so the null check and the call see the same pointer even if
    // setEditorFactory runs at the same time.
    const auto factory = editorFactory.load();
    return factory != nullptr ? factory(*this) : nullptr;
}

//==============================================================================
void TarvixAudioProcessor::prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;
    shifter.prepare(sampleRate, std::max(1, getTotalNumOutputChannels()));
    pitchShifter->prepare(sampleRate, maximumExpectedSamplesPerBlock, getTotalNumOutputChannels());
    keyDetector.setSampleRate(sampleRate);
    keyDetector.prepareCapture(3.0);
    const int channels = std::max(1, getTotalNumOutputChannels());
    dryDelay.prepare(sampleRate, maximumExpectedSamplesPerBlock, channels);
    bypass.prepare(sampleRate);
    engineFader.prepare(sampleRate);

    // Preparing jumps to the requested engine anyway; a jump a restore asked for is done with.
    engineJumpPending.store(-1);
    // Takes the published pitch mode directly, so the prepared path starts on that engine without
    // a fade.
    activePitchMode.store(keyModel.readAudioShiftState().pitchRatioMode, std::memory_order_relaxed);
    // Cleared to -1 before updateReportedLatency works out the value to report.
    reportedLatency.store(-1, std::memory_order_relaxed);
    updateReportedLatency();
    // Set only after every engine is prepared. releaseResources clears it before stopping
    // detection.
    preparedForAudio.store(true);

    // Only the standalone app uses the tracker's tempo estimate, so only it starts that estimate
    // afresh.
    if (wrapperType == wrapperType_Standalone)
        tempoTracker.reset();
}

void TarvixAudioProcessor::releaseResources()
{
    preparedForAudio.store(false);
    detectionJob.stopKeyDetectThread();
}

// Marks the block callback's thread while it runs, so that what the block changes (a MIDI note
// moving the shift) is not taken for the user's gesture when a host renders on its message thread.
struct TarvixAudioProcessor::ScopedBlockCallback
{
    explicit ScopedBlockCallback(TarvixAudioProcessor& p) : processor(p)
    {
        // Identifies the thread as inside the block callback. The destructor sets it back to
        // nullptr, which means no block is running.
        processor.blockCallbackThread.store(juce::Thread::getCurrentThreadId());
    }
    ~ScopedBlockCallback() { processor.blockCallbackThread.store(nullptr); }
    TarvixAudioProcessor& processor;
};

void TarvixAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const ScopedBlockCallback inBlock(*this);

    // Only the last note-on of the block counts; note-ons with velocity 0 are note-offs.
    int lastNote = -1;
    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        // Needs three bytes, a note-on status on any channel, and a non-zero velocity. Notes 60
        // then 64 leave 64, while 0x93 60 0 counts as a note-off.
        if (metadata.numBytes >= 3 && (data[0] & 0xf0) == 0x90 && data[2] != 0)
            lastNote = data[1];
    }
    // The processor produces no MIDI, so the input events are not passed on.
    midi.clear();

    noteHostTempo();

    // A change whose push failed on a full queue is retried at the start of each block until the
    // push succeeds.
    if (pendingAudioChangeUnsent)
        pendingAudioChangeUnsent = !audioKeyChanges.push(pendingAudioChange);
    if (lastNote >= 0)
        applyMidiNote(lastNote);

    advanceMotionRec(buffer.getNumSamples());
    processAudio(buffer, false);

    // A host rendering on the message thread: the model's owner is right here.
    if (juce::MessageManager::existsAndIsCurrentThread())
        applyAudioThreadChanges();
}

void TarvixAudioProcessor::applyMidiNote(int note)
{
    using Model = tarvix::KeyShiftModel;
    // One read of the published state: the rule and the move work from the same state.
    const auto state = keyModel.readState();
    tarvix::AudioKeyChange change;
    change.setsTarget = true;
    // The current target includes a change the model has not taken yet. Two notes in quick
    // succession therefore build on each other rather than on stale published state.
    change.targetMidi = Model::targetForMidiNote(state, note, audioThreadTarget());
    const auto move = Model::moveToTarget(state, change.targetMidi);
    change.setsBase = move.custom;
    change.customBaseShiftHz = move.customBaseShiftHz;
    sendAudioKeyChange(change);
    writeShiftHz(move.knobHz);
}

void TarvixAudioProcessor::sendAudioKeyChange(tarvix::AudioKeyChange change)
{
    // While the previous change is still untaken, the new one is laid over it. Only the newest
    // change stays pending and is resent.
    if (audioChangePending(keyModel.readAudioShiftState()))
        change.layOver(pendingAudioChange);
    // The first change gets sequence 1. Sequence 0 means nothing has been sent, which
    // audioChangePending relies on.
    change.sequence = ++audioChangeCount;
    pendingAudioChange = change;
    pendingAudioChangeUnsent = !audioKeyChanges.push(change);
}

bool TarvixAudioProcessor::audioChangePending(const tarvix::AudioShiftState& published) const noexcept
{
    return pendingAudioChange.sequence != 0
           && tarvix::isNewerChange(pendingAudioChange.sequence, published.audioChangesTaken);
}

int TarvixAudioProcessor::audioThreadTarget() const noexcept
{
    const auto published = keyModel.readAudioShiftState();
    if (pendingAudioChange.setsTarget && audioChangePending(published))
        return pendingAudioChange.targetMidi;
    return published.targetMidi;
}

tarvix::AudioShiftState TarvixAudioProcessor::blockShiftState() const noexcept
{
    auto state = keyModel.readAudioShiftState();
    // Only a pending change that sets the base overrides the published customBaseShiftHz.
    if (audioChangePending(state) && pendingAudioChange.setsBase)
        state.customBaseShiftHz = pendingAudioChange.customBaseShiftHz;
    return state;
}

void TarvixAudioProcessor::applyAudioThreadChanges()
{
    using Controller = tarvix::MusicalStateController;
    unsigned aspects = 0;
    while (const auto change = audioKeyChanges.pop())
    {
        keyModel.takeAudioChange(*change);
        // Aspects are OR-ed together so the controller hears once for every change popped. With an
        // empty queue it is told 0.
        aspects |= Controller::KeyAspect | Controller::ShiftAspect | (change->setsKnobMap ? Controller::KnobMapAspect : 0u);
    }
    controller.changedElsewhere(aspects);
}

void TarvixAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const ScopedBlockCallback inBlock(*this);
    // While bypassed, MIDI notes are dropped rather than moving the shift, but the host tempo is
    // still recorded.
    midi.clear();
    noteHostTempo();
    processAudio(buffer, true);
}

//==============================================================================
void TarvixAudioProcessor::parameterChanged(const juce::String& parameterID, float newValue)
{
    // Ignores the release back to off and the reset that applyPendingKeySteps makes itself.
    if (suppressKeyStepEcho.load() || newValue < 0.5f)
        return;
    int step = 0;
    if (parameterID == "keyStepUp")
        step = keyStepUpDirection;
    else if (parameterID == "keyStepDown")
        step = keyStepDownDirection;
    else
        return;
    // Up and down presses add up: one of each leaves 0 steps, but keyStepRaised still records that
    // both parameters need putting back.
    pendingKeySteps.fetch_add(step);
    keyStepRaised.store(true);
    // Off the message thread, posting the update could allocate, so the timer picks the count up
    // instead.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void TarvixAudioProcessor::handleAsyncUpdate()
{
    applyPendingKeySteps();
}

void TarvixAudioProcessor::timerCallback()
{
    applyAudioThreadChanges();
    if (keyStepRaised.load())
        applyPendingKeySteps();
}

void TarvixAudioProcessor::applyPendingKeySteps()
{
    // The flag is cleared before the exchange, so a press arriving after it raises the flag again
    // for the next tick.
    keyStepRaised.store(false);
    const int steps = pendingKeySteps.exchange(0);
    // The sign gives the direction and the magnitude gives the count: -2 makes two steps down.
    for (int i = 0; i < std::abs(steps); ++i)
        keyModel.stepTargetKey(steps > 0 ? 1 : -1);
    if (steps != 0)
        controller.changedElsewhere(tarvix::MusicalStateController::KeyAspect
                                    | tarvix::MusicalStateController::ShiftAspect);

    // Put the momentary step parameters back to off without taking that as new steps.
    suppressKeyStepEcho.store(true);
    for (auto* param : {keyStepUpParam, keyStepDownParam})
    {
        // Parameters already off are skipped. The value is read again inside the gesture before
        // writing 0.
        if (param == nullptr || static_cast<juce::AudioProcessorParameter*>(param)->getValue() < 0.5f)
            continue;
        param->beginChangeGesture();
        if (static_cast<juce::AudioProcessorParameter*>(param)->getValue() >= 0.5f)
            param->setValueNotifyingHost(0.0f);
        param->endChangeGesture();
    }
    // Released only after both parameters are back to off, so their echoes reach parameterChanged
    // while suppressed.
    suppressKeyStepEcho.store(false);
}

// The play head is only valid inside the block callback, while detection lengths are computed on
// the message and detection threads: keep the host's tempo of the latest block for them.
void TarvixAudioProcessor::noteHostTempo()
{
    // Stays 0 when there is no play head, no position, or no tempo reported. getTempoBpm then
    // falls back.
    double bpm = 0.0;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto hostTempo = position->getBpm())
                bpm = *hostTempo;
    hostBpm.store(bpm);
}

//==============================================================================
