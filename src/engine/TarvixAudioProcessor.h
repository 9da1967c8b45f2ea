#pragma once

#include "detect/KeyDetectResult.h"
#include "detect/KeyDetector.h"
#include "engine/FrequencyShifter.h"
#include "engine/SpectralPitchShifter.h"
#include "engine/TempoTracker.h"
#include "model/FreqShiftNormMap.h"
#include "motionrec/MotionRecEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The plug-in's processor: owns the parameters, every setting and piece of musical state, the
// two signal engines, key detection, the tempo tracker and MotionRec. Settings are atomics because
// the audio thread, the detection thread and the editor all read and write them without a lock.
class TarvixAudioProcessor : public juce::AudioProcessor,
                             public juce::AudioProcessorValueTreeState::Listener,
                             public juce::AsyncUpdater
{
public:
    using FreqShiftNormMap = tarvix::FreqShiftNormMap;

    enum MidiNoteRangeMode
    {
        SetToKeyOctave = 0,
        FullRange = 1
    };

    enum KeyDetectMaterialMode
    {
        Auto = 0,
        SingleNote = 1,
        MixLoop = 2
    };

    enum KeyDetectBandMode
    {
        Full = 0,
        Octave3 = 1,
        Octaves3And4 = 2
    };

    enum class EngineFadeState
    {
        Idle,
        FadingOut,
        FadingIn
    };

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
    bool hasEditor() const override { return true; }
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
    // juce::AsyncUpdater
    void handleAsyncUpdate() override;

    //==============================================================================
    // Signal path
    void processAudio(juce::AudioBuffer<float>& buffer, bool bypassed);
    void runActiveEngine(juce::AudioBuffer<float>& buffer);
    void updateReportedLatency();
    void prepareDryPath(double sampleRate, int maximumBlockSize, int numChannels);
    void delayDrySignal(const juce::AudioBuffer<float>& buffer);

    //==============================================================================
    // Key and shift model: queries (any thread)
    float getKnobHz() const;
    float getEffectiveShiftHz() const;
    float shiftHzForTarget(int note) const;
    float getSystemKeyHz() const;
    float getPitchRatio() const;
    float semitoneWidthHz(int note) const;
    double getTempoBpm() const;

    // Key and shift model: commands (message thread unless noted)
    void setShiftHz(float hz);
    void setTargetMidi(int note, bool apply, bool recentre);
    void stepTargetKey(int direction);
    void pressKeyStep(int direction);
    void setTargetFromMidiNote(int note); // audio thread
    void resetTargetToSystemKey();
    void setSystemKeyMidi(int note);
    void setDetectedCents(float cents);
    void setTargetCents(float cents);
    void setSetToKeyCentsEnabled(bool on);
    void applyCustomKnobTarget(int note, bool recentre);
    void reapplyCustomKnobTarget();
    void setCustomKeyFrozen(bool on);
    void setCustomKnobMode(bool on);
    void setCustomMinHz(float hz);
    void setCustomMaxHz(float hz);
    void setCustomNegCurveAmount(float amount);
    void setCustomPosCurveAmount(float amount);
    void setOriginalFineNegHz(float hz);
    void setOriginalFinePosHz(float hz);
    void refreshKnobMapping();
    void pushKnobMapSettings();
    void setPitchRatioMode(bool on);
    bool applyDetectionResult();
    void selectConfidenceKey(int index);

    //==============================================================================
    // Tempo (standalone estimate)
    void trackTempo(const juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate);
    void resetTempoTracker();
    double getDisplayBpm() const { return tempoTracker.getDisplayBpm(); }
    // Audio thread: remembers the host's tempo (0 when it reports none) for getTempoBpm.
    void noteHostTempo();

    //==============================================================================
    // MotionRec (TarvixAudioProcessorMotionRec.cpp)
    // Per-block step and its parts (audio thread)
    void advanceMotionRec(int numSamples);
    tarvix::MotionRecSnapshot makeMotionRecSnapshot() const;
    void applyMotionRecOutput(const tarvix::MotionRecOutput& output);
    // Message thread: repeat the last played values through the ordinary setters
    void commitMotionRecOutputs();
    // Message thread: .more files, forwarded to the engine
    bool exportMotionRec(const juce::File& file);
    bool importMotionRec(const juce::File& file);

    //==============================================================================
    // Parameters and engines
    std::shared_ptr<FreqShiftNormMap> freqShiftNormMap;
    juce::AudioProcessorValueTreeState parameters;
    tarvix::FrequencyShifter shifter;
    std::unique_ptr<tarvix::SpectralPitchShifter> pitchShifter;
    tarvix::KeyDetector keyDetector;

    // Engine switch, dry path and bypass
    std::atomic<float> engineFadeGain{1.0f};
    std::atomic<bool> activePitchMode{false};
    std::atomic<EngineFadeState> engineFadeState{EngineFadeState::Idle};
    std::atomic<int> reportedLatency{-1};
    std::vector<std::vector<float>> dryDelayLines;
    juce::AudioBuffer<float> dryBuffer;
    int dryDelayWritePos = 0;
    int dryDelayLength = 0;
    int dryDelayChannels = 0;
    float bypassMix = 0.0f;
    float bypassCoeff = 0.001f;

    // Key model
    std::atomic<float> detectedHz{0.0f};
    std::atomic<int> detectedMidi{60};
    std::atomic<float> detectedCents{0.0f};
    std::atomic<bool> detectedCentsValid{false};
    std::atomic<int> targetMidi{60};
    std::atomic<bool> customKnobMode{false};
    std::atomic<bool> customKeyFrozen{false};
    std::atomic<float> customBaseShiftHz{0.0f};
    std::atomic<int> customCentreMidi{60};
    std::atomic<int> freezeAnchorTargetMidi{60};
    std::atomic<float> freezeAnchorShiftHz{0.0f};
    std::atomic<float> freezeSemitoneHz{7.0f};
    std::atomic<bool> tooltipsEnabled{false};
    std::atomic<bool> showDetectCents{true};
    std::atomic<bool> setToKeyCentsEnabled{true};
    std::atomic<float> targetCents{0.0f};
    std::atomic<bool> showConfidenceKeys{true};
    std::atomic<bool> keyFromBass{true};
    std::atomic<int> midiNoteRangeMode{SetToKeyOctave};
    std::atomic<int> detectMaterialMode{SingleNote};
    std::atomic<int> detectBandMode{Octaves3And4};
    std::atomic<float> customMinHz{-20.0f};
    std::atomic<float> customMaxHz{20.0f};
    std::atomic<float> originalFineNegHz{250.0f};
    std::atomic<float> originalFinePosHz{250.0f};
    std::atomic<bool> showMainFreqSplitter{false};
    std::atomic<bool> showCustomCurveWindows{false};
    std::atomic<int> lastSettingsOpenW{0};
    std::atomic<int> lastSettingsOpenH{0};
    std::atomic<int> lastSettingsCardH{0};
    std::atomic<int> lastSettingsFontScaleX1000{1000};
    std::atomic<float> customNegCurveAmount{0.0f};
    std::atomic<float> customPosCurveAmount{0.0f};
    std::atomic<bool> pitchRatioMode{false};
    std::atomic<int> detectLengthKind{0};
    std::atomic<int> detectBars{2};
    std::atomic<int> detectBeats{4};
    std::atomic<int> detectCustomHours{0};
    std::atomic<int> detectCustomMinutes{0};
    std::atomic<int> detectCustomSeconds{2};

    // Confidence keys of the last detection, best first
    std::array<std::atomic<int>, 3> confidenceKeyPitchClass{{-1, -1, -1}};
    std::array<std::atomic<float>, 3> confidenceKeyConfidence{{0.0f, 0.0f, 0.0f}};
    std::atomic<int> confidenceKeyCount{0};
    std::atomic<int> selectedConfidenceKey{0};

    // Detection result hand-over: the detection thread writes the fields, then raises
    // detectResultReady; applyDetectionResult takes the flag.
    std::atomic<bool> detectResultReady{false};
    std::atomic<float> detectResultHz{0.0f};
    std::atomic<float> detectResultCents{0.0f};
    std::atomic<bool> detectResultCentsValid{false};
    std::atomic<bool> detectResultPitchClassOnly{true};
    std::atomic<int> detectResultCount{0};
    std::array<std::atomic<int>, 3> detectResultKeyPitchClass{{-1, -1, -1}};
    std::array<std::atomic<float>, 3> detectResultKeyConfidence{{0.0f, 0.0f, 0.0f}};

    // Parameters and key steps
    juce::AudioParameterFloat* freqShiftParam = nullptr;
    juce::AudioParameterBool* keyStepUpParam = nullptr;
    juce::AudioParameterBool* keyStepDownParam = nullptr;
    std::atomic<int> pendingKeySteps{0};
    std::atomic<int> keyStateVersion{0};
    std::atomic<bool> suppressKeyStepEcho{false};

    //==============================================================================
    // Engine jump without fade (a state restore). The engine choice, the dry delay and the
    // latency JUCE reports to the host (a plain int) belong to the audio thread while audio may
    // run, so a restore only asks and the next block jumps; unprepared, the restore jumps itself.
    // The engine that takes over has been idle and still holds audio from when it last ran, so
    // the jump resets it. -1 none, 0 the shifter, 1 the spectral engine.
    std::atomic<int> engineJumpPending{-1};
    std::atomic<bool> preparedForAudio{false};
    void requestEngineJump(bool pitchMode);
    void applyPendingEngineJump();
    void jumpToEngine(bool pitchMode);

    double currentSampleRate = 44100.0;
    std::atomic<double> hostBpm{0.0};
    tarvix::TempoTracker tempoTracker;
    tarvix::MotionRecEngine motionRec;

    //==============================================================================
    // Key detection jobs (TarvixAudioProcessorDetection.cpp; the thread in detect/KeyDetectThread)
    class KeyDetectThread;
    struct KeyDetectThreadDeleter
    {
        void operator()(KeyDetectThread* thread) const noexcept;
    };
    static KeyDetectThread* createKeyDetectThread(TarvixAudioProcessor& owner);

    bool startKeyDetection(double seconds, bool fromHold);
    bool startKeyDetectionWithSettings();
    bool startKeyDetectionFromHold(double heldSeconds);
    bool requestDetectStop();
    float getDetectProgress() const;
    double getDetectionLengthSeconds() const;
    double getAutoMaxLengthSeconds() const;
    double getAutoMinLengthSeconds() const;
    void setDetectLengthBars(int bars);
    void setDetectLengthBeats(int beats);
    void setDetectLengthCustom(int hours, int minutes, int seconds);
    void setDetectLengthAuto();
    void previewConfidenceKeys(double seconds);
    // Detection thread: result fields, then detectResultReady, then the end of the job.
    void publishDetectionResult(const tarvix::KeyDetectResult& result);
    // Tells the thread and its analysis to stop, wakes its wait and waits until it has ended
    // (within one analysis frame).
    void stopKeyDetectThread();

    std::atomic<bool> detectRunning{false};
    std::atomic<bool> detectFromHold{false};
    std::atomic<bool> detectListening{false};
    std::atomic<bool> detectStopRequested{false};
    std::atomic<float> detectProgress{0.0f};
    std::atomic<double> detectStartMs{0.0};
    std::atomic<double> detectLengthSeconds{2.5};
    std::atomic<double> detectAnalysedSeconds{0.0}; // length of the last job's final analysis
    std::unique_ptr<KeyDetectThread, KeyDetectThreadDeleter> keyDetectThread{createKeyDetectThread(*this)};

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout
    createParameterLayout(std::shared_ptr<FreqShiftNormMap> map);
    void applyTarget(int note);
    bool centsLocked() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TarvixAudioProcessor)
};
