#pragma once

#include "detect/ConfidencePreviewWorker.h"
#include "detect/DetectionJob.h"
#include "detect/KeyDetector.h"
#include "detect/TempoTracker.h"
#include "dsp/BypassCrossfade.h"
#include "dsp/DryDelay.h"
#include "dsp/EngineCrossfader.h"
#include "dsp/FrequencyShifter.h"
#include "dsp/SpectralPitchShifter.h"
#include "engine/MusicalStateController.h"
#include "engine/SavedSettingsTable.h"
#include "model/KeyModelParameters.h"
#include "model/KeyShiftModel.h"
#include "model/SpscQueue.h"
#include "model/ViewSettings.h"
#include "motionrec/MotionRecEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// The plug-in's processor: owns the parameters, the key and shift model, the two signal engines,
// key detection, the tempo tracker and MotionRec, and wires them together. The key model drives
// the shift parameter through the KeyModelParameters this processor implements; the editor talks
// to the model, the detection job and MotionRec through the accessors below.
class TarvixAudioProcessor : public juce::AudioProcessor,
                             public juce::AudioProcessorValueTreeState::Listener,
                             public juce::AsyncUpdater,
                             private juce::Timer,
                             private tarvix::KeyModelParameters
{
public:
    using EngineFadeState = tarvix::EngineCrossfader::State;

    TarvixAudioProcessor();
    ~TarvixAudioProcessor() override;

    //==============================================================================
    // juce::AudioProcessor
    const juce::String getName() const override { return "Tarvix"; }
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return editorFactory.load() != nullptr; }

    // The editor lives in the UI layer above the processor, which must not depend on it: the
    // plug-in's entry point tells the processor how to make one. Without a factory (the CLI, the
    // engine's tests) the processor has no editor.
    using EditorFactory = juce::AudioProcessorEditor* (*)(TarvixAudioProcessor&);
    static void setEditorFactory(EditorFactory factory) noexcept { editorFactory.store(factory); }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // juce::AudioProcessorValueTreeState::Listener
    void parameterChanged(const juce::String& parameterID, float newValue) override;
    // juce::AsyncUpdater: applies the key steps a host pressed from the message thread.
    void handleAsyncUpdate() override;

    //==============================================================================
    // The objects the editor works with. The controller is the way to the musical state; the
    // model, the detection job and the view settings behind it are still reachable while the
    // editor moves onto the controller.
    tarvix::MusicalStateController& getController() noexcept { return controller; }
    tarvix::KeyShiftModel& getKeyModel() noexcept { return keyModel; }
    const tarvix::KeyShiftModel& getKeyModel() const noexcept { return keyModel; }
    tarvix::DetectionJob& getDetectionJob() noexcept { return detectionJob; }
    const tarvix::DetectionJob& getDetectionJob() const noexcept { return detectionJob; }
    tarvix::ViewSettings& getViewSettings() noexcept { return viewSettings; }
    const tarvix::ViewSettings& getViewSettings() const noexcept { return viewSettings; }
    tarvix::MotionRecEngine& getMotionRec() noexcept { return motionRec; }
    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    juce::AudioParameterFloat* getShiftParameter() const noexcept { return freqShiftParam; }
    // The settings saved with the state, beside the parameters.
    const tarvix::SavedSettingsTable& getSavedSettings() const noexcept { return savedSettings; }
    // The momentary Key + (direction > 0) or Key - parameter.
    juce::AudioParameterBool* getKeyStepParameter(int direction) const noexcept
    {
        return direction > 0 ? keyStepUpParam : keyStepDownParam;
    }

    // The host's tempo of the latest block, clamped to 20..300; the tracker's estimate in the
    // standalone app; otherwise 120.
    double getTempoBpm() const;
    double getDisplayBpm() const { return tempoTracker.getDisplayBpm(); }

    // Takes the detection's published result into the key model; false when none waits or nothing
    // was heard.
    bool applyDetectionResult();

    // The confidence preview while Detect is held (message thread; none of these blocks). The
    // analyses run on a worker thread of their own, so a long hold never stalls the editor.
    // A hold begins: the capture ring grows to two minutes, before any preview asked for later.
    void beginConfidencePreview();
    // Asks for the candidates of the last `seconds` of input with the detection's settings; a
    // running job owns detection, so nothing is asked then.
    void requestConfidencePreview(double seconds);
    // The newest finished preview, once; empty when none waits, when nothing was heard or when a
    // job runs (a preview is stale then).
    std::optional<tarvix::DetectedKey> takeConfidencePreview();
    bool isConfidencePreviewBusy() const { return confidencePreview.isBusy(); }
    // Blocks until no preview waits or runs, for tools and tests; false on time-out.
    bool waitForConfidencePreview(int timeoutMs) { return confidencePreview.waitUntilIdle(timeoutMs); }

    //==============================================================================
    // MotionRec (TarvixAudioProcessorMotionRec.cpp)
    // Audio thread: the per-block step.
    void advanceMotionRec(int numSamples);
    // Message thread: hands the key model the changes the audio thread made (MIDI notes,
    // MotionRec's target lane). Runs on the processor's timer, after a block rendered on the
    // message thread, and before the state is saved.
    void applyAudioThreadChanges();
    // Message thread: repeat the last played values through the ordinary setters.
    void commitMotionRecOutputs();
    // Message thread: .more files, forwarded to the engine.
    bool exportMotionRec(const juce::File& file);
    bool importMotionRec(const juce::File& file);

    //==============================================================================
    // What the signal path is doing, for hosts' latency and for tests.
    bool isPitchEngineActive() const noexcept { return activePitchMode.load(std::memory_order_relaxed); }
    EngineFadeState getEngineFadeState() const noexcept { return engineFader.getState(); }
    bool isFullyBypassed() const noexcept { return bypass.isFullyBypassed(); }
    const tarvix::FrequencyShifter& getFrequencyShifter() const noexcept { return shifter; }
    const tarvix::SpectralPitchShifter& getSpectralPitchShifter() const noexcept { return *pitchShifter; }
    const tarvix::TempoTracker& getTempoTracker() const noexcept { return tempoTracker; }
    tarvix::KeyDetector& getKeyDetector() noexcept { return keyDetector; }

private:
    static inline std::atomic<EditorFactory> editorFactory{nullptr};
    static juce::AudioProcessorValueTreeState::ParameterLayout
    createParameterLayout(std::shared_ptr<tarvix::FreqShiftNormMap> map);

    // tarvix::KeyModelParameters
    float getShiftHz() const override;
    void writeShiftHz(float hz) override;
    void refreshShiftPosition() override;
    void beginShiftGesture() override;
    void endShiftGesture() override;
    void pulseKeyStep(int direction) override;
    // Whether a change made now is the user's, to be bracketed as a gesture: on the message
    // thread and not inside a block callback (some hosts render offline on that thread).
    bool changesAreTheUsers() const;
    // Runs a change of the shift, bracketed as a gesture when it is the user's.
    template <typename Change>
    void changeShift(Change&& change)
    {
        const bool bracket = changesAreTheUsers();
        if (bracket)
            beginShiftGesture();
        change();
        if (bracket)
            endShiftGesture();
    }

    // Key steps a host pressed reach the key model on the message thread. Pressed there, an
    // asynchronous update applies them at once; pressed anywhere else (the host's audio thread),
    // posting that update would allocate in JUCE's message queue, so only the count is raised and
    // this timer picks it up.
    void timerCallback() override;
    void applyPendingKeySteps();
    static constexpr int keyStepPollMilliseconds = 20;

    // Signal path (TarvixAudioProcessorSignalPath.cpp)
    void processAudio(juce::AudioBuffer<float>& buffer, bool bypassed);
    void runActiveEngine(juce::AudioBuffer<float>& buffer, const tarvix::AudioShiftState& state);
    // Clears an engine that is about to be heard again, so it starts without old audio.
    void resetEngine(bool pitchMode);
    void updateReportedLatency();
    // Engine jump without fade (a state restore). The engine choice, the dry delay and the
    // latency JUCE reports to the host (a plain int) belong to the audio thread while audio may
    // run, so a restore only asks and the next block jumps; unprepared, the restore jumps itself.
    // The engine that takes over has been idle and still holds audio from when it last ran, so
    // the jump resets it.
    void requestEngineJump(bool pitchMode);
    void applyPendingEngineJump();
    void jumpToEngine(bool pitchMode);

    // Audio thread: remembers the host's tempo (0 when it reports none) for getTempoBpm.
    void noteHostTempo();
    // Audio thread: a MIDI note moves the target; its shift applies at once, the key state goes to
    // the model through audioKeyChanges.
    void applyMidiNote(int note);
    void sendAudioKeyChange(tarvix::AudioKeyChange change);
    // Whether the model has yet to take the newest change the audio thread sent.
    bool audioChangePending(const tarvix::AudioShiftState& published) const noexcept;
    // The target in force for the audio thread: its own newest one until the model has it.
    int audioThreadTarget() const noexcept;
    // The shift state this block works from: the published one, with a change the model has not
    // taken yet laid over it.
    tarvix::AudioShiftState blockShiftState() const noexcept;
    tarvix::MotionRecSnapshot makeMotionRecSnapshot() const;
    void applyMotionRecOutput(const tarvix::MotionRecOutput& output);

    // The model comes first, so that the shift parameter can be built on its knob map.
    tarvix::KeyShiftModel keyModel{*this};
    tarvix::ViewSettings viewSettings;
    juce::AudioProcessorValueTreeState parameters;
    juce::AudioParameterFloat* freqShiftParam = nullptr;
    juce::AudioParameterBool* keyStepUpParam = nullptr;
    juce::AudioParameterBool* keyStepDownParam = nullptr;
    std::atomic<int> pendingKeySteps{0};
    // Set with every rise, also when an up and a down cancel out: the rises must still be put back.
    std::atomic<bool> keyStepRaised{false};
    std::atomic<bool> suppressKeyStepEcho{false};
    // Open drags on shift controls; message thread only.
    int shiftGestureDepth = 0;
    // The thread inside processBlock, if any (none between blocks).
    std::atomic<juce::Thread::ThreadID> blockCallbackThread{nullptr};
    struct ScopedBlockCallback;

    // Key changes on their way from the audio thread to the model; the newest one also stays
    // here until the model has taken it, and is sent again if the queue was full.
    tarvix::SpscQueue<tarvix::AudioKeyChange, 64> audioKeyChanges;
    tarvix::AudioKeyChange pendingAudioChange; // audio thread only, as are the two below
    bool pendingAudioChangeUnsent = false;
    std::uint32_t audioChangeCount = 0;

    tarvix::FrequencyShifter shifter;
    std::unique_ptr<tarvix::SpectralPitchShifter> pitchShifter;

    // Engine switch, dry path and bypass
    tarvix::EngineCrossfader engineFader;
    tarvix::DryDelay dryDelay;
    tarvix::BypassCrossfade bypass;
    std::atomic<bool> activePitchMode{false};
    std::atomic<int> reportedLatency{-1};
    std::atomic<int> engineJumpPending{-1}; // -1 none, 0 the shifter, 1 the spectral engine
    std::atomic<bool> preparedForAudio{false};

    double currentSampleRate = 44100.0;
    std::atomic<double> hostBpm{0.0};
    tarvix::TempoTracker tempoTracker;
    tarvix::MotionRecEngine motionRec;

    tarvix::KeyDetector keyDetector;
    tarvix::DetectionJob detectionJob{keyDetector};
    tarvix::ConfidencePreviewWorker confidencePreview{keyDetector};

    // Last: they refer to the objects above.
    tarvix::SavedSettingsTable savedSettings{keyModel, viewSettings, detectionJob};
    tarvix::MusicalStateController controller{keyModel, detectionJob, viewSettings};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TarvixAudioProcessor)
};
