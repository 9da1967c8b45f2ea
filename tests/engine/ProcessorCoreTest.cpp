/*
 * Tests the processor from a host's side: the shift parameter's text and range, the bus layouts,
 * MIDI notes turning into targets in processBlock, the momentary key step parameters, and latency.
 * The fixture prepares at 48 kHz with 512-sample blocks. processWithMidi puts its events at
 * consecutive sample positions, so their order is kept, and checks that the processor leaves the
 * MIDI buffer empty. hostPulse turns a step parameter on and then off. Key steps do not change the
 * target where they are raised; they wait until handleUpdateNowIfNeeded runs or the message loop
 * dispatches them.
 */
#include "engine/TarvixAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/StateChangeCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class ProcessorCore : public ::testing::Test
{
protected:
    void SetUp() override { proc.prepareToPlay(48000.0, 512); }

    void processWithMidi(std::initializer_list<std::array<int, 3>> events, bool bypassed = false)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& e : events)
            midi.addEvent(juce::MidiMessage(e[0], e[1], e[2]), position++);
        if (bypassed)
            proc.processBlockBypassed(buffer, midi);
        else
            proc.processBlock(buffer, midi);
        EXPECT_TRUE(midi.isEmpty()) << "the processor produces no MIDI";
    }

    // A host raising a momentary step parameter: a rise to on, then back off.
    void hostPulse(juce::AudioParameterBool* param)
    {
        auto* p = static_cast<juce::AudioProcessorParameter*>(param);
        // Normalised 1.0 and then 0.0: the on edge is the step, and the return to off must not
        // step again.
        p->setValueNotifyingHost(1.0f);
        p->setValueNotifyingHost(0.0f);
    }

    TarvixAudioProcessor proc;
};
} // namespace

TEST_F(ProcessorCore, FreqShiftTextConversions)
{
    auto* param = proc.getShiftParameter();
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->getName(100), "Freq Shift");
    EXPECT_EQ(param->getLabel(), "Hz");
    const juce::AudioProcessorParameter& hostView = *param;
    EXPECT_FLOAT_EQ(hostView.getValueForText("250 Hz"), param->convertTo0to1(250.0f));
    // A trailing k multiplies by 1000, so -1.2k gives -1200.
    EXPECT_FLOAT_EQ(param->convertFrom0to1(hostView.getValueForText("-1.2k")), -1200.0f);
    // In "kHz" the k is not taken as a multiplier, so this reads as 1.5 Hz.
    EXPECT_FLOAT_EQ(param->convertFrom0to1(hostView.getValueForText("1.5 kHz")), 1.5f);
    // Text that is not a number reads as 0 Hz.
    EXPECT_FLOAT_EQ(param->convertFrom0to1(hostView.getValueForText("abc")), 0.0f);

    *param = 123.4567f;
    // The stored value snaps to thousandths of a hertz.
    EXPECT_NEAR(param->get(), 123.457f, 1e-4f);
    EXPECT_EQ(param->getCurrentValueAsText(), "123.457 Hz");
    *param = -12.5f;
    EXPECT_EQ(param->getCurrentValueAsText(), "-12.500 Hz");
}

TEST_F(ProcessorCore, FreqShiftSnapsToMilliHertzWithinRange)
{
    const auto& range = proc.getShiftParameter()->getNormalisableRange();
    // Values snap to 0.001 Hz and are clamped to ±5000.
    EXPECT_NEAR(range.snapToLegalValue(12.34567f), 12.346f, 1e-5f);
    EXPECT_FLOAT_EQ(range.snapToLegalValue(6000.0f), 5000.0f);
    EXPECT_FLOAT_EQ(range.snapToLegalValue(-7000.0f), -5000.0f);
    // The normalisation is the knob mapping: +250 Hz sits at three quarters with the default zones.
    EXPECT_NEAR(range.convertTo0to1(250.0f), 0.75f, 1e-6f);
}

TEST_F(ProcessorCore, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    const struct
    {
        Set in, out;
        bool supported;
    } cases[] = {
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), false},
        {Set::create5point1(), Set::create5point1(), false},
    };
    // Only matching mono or stereo input and output buses are accepted.
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(c.in);
        layout.outputBuses.add(c.out);
        EXPECT_EQ(proc.isBusesLayoutSupported(layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
    EXPECT_TRUE(proc.acceptsMidi());
    EXPECT_FALSE(proc.producesMidi());
}

TEST_F(ProcessorCore, LastNoteOnWithVelocityWins)
{
    proc.getKeyModel().setMidiNoteRangeMode(tarvix::FullRange);
    // The velocity-0 note-on and the note-off are skipped, and 67 at velocity 1 comes last, so it
    // wins.
    processWithMidi({{0x90, 60, 100}, {0x90, 64, 0}, {0x80, 62, 64}, {0x90, 67, 1}});
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 67);
    // Only note-offs and zero-velocity note-ons: nothing changes.
    processWithMidi({{0x90, 50, 0}, {0x80, 55, 10}});
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 67);
}

TEST_F(ProcessorCore, MidiNoteRangeRules)
{
    const struct
    {
        int mode, currentTarget, note, expected;
    } cases[] = {
        {tarvix::SetToKeyOctave, 70, 48, 60},
        {tarvix::SetToKeyOctave, -5, 64, -8},
        {tarvix::SetToKeyOctave, 48, 61, 49},
        {tarvix::SetToKeyOctave, -12, 0, -12},
        {tarvix::FullRange, 60, 127, 108},
        {tarvix::FullRange, 60, 0, 0},
        {tarvix::FullRange, 48, 61, 61},
    };
    for (const auto& c : cases)
    {
        proc.getKeyModel().setMidiNoteRangeMode(c.mode);
        proc.getKeyModel().setTargetMidi(c.currentTarget, false, false);
        // A counter created fresh for each case counts only that case's notifications.
        tarvix::test::StateChangeCounter told(proc.getController());
        processWithMidi({{0x90, c.note, 90}});
        EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, c.expected)
            << "mode " << c.mode << " target " << c.currentTarget << " note " << c.note;
        EXPECT_EQ(told.count, 1) << "the views hear of the new target once";
    }
}

TEST_F(ProcessorCore, MidiNoteSetsTheShiftFromSystemKeyToTarget)
{
    proc.getKeyModel().setMidiNoteRangeMode(tarvix::FullRange);
    proc.getKeyModel().setSystemKeyMidi(69);
    processWithMidi({{0x90, 81, 100}});
    // The note sets the target, and the knob then carries f(81) - f(69) = 440 Hz.
    EXPECT_NEAR(proc.getKeyModel().getKnobHz(), 440.0f, 0.01f) << "an octave above A4 is +440 Hz";
}

TEST_F(ProcessorCore, BypassedBlocksNeverChangeSetToKey)
{
    proc.getKeyModel().setMidiNoteRangeMode(tarvix::FullRange);
    const int before = proc.getKeyModel().state().key.targetMidi;
    // MIDI in a bypassed block is ignored.
    processWithMidi({{0x90, 72, 100}}, true);
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, before);
}

TEST_F(ProcessorCore, KeyStepRisesQueuedBeforeTheMessageThreadRunAllApply)
{
    proc.getKeyModel().setTargetMidi(60, false, false);
    for (int i = 0; i < 3; ++i)
        hostPulse(proc.getKeyStepParameter(1));
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 60) << "steps apply on the message thread";
    proc.handleUpdateNowIfNeeded();
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 63);

    // A rise left standing by the host is put back to off without a second step.
    static_cast<juce::AudioProcessorParameter*>(proc.getKeyStepParameter(-1))->setValueNotifyingHost(1.0f);
    proc.handleUpdateNowIfNeeded();
    // Only one step is taken, and the parameter is put back to off.
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 62);
    EXPECT_FALSE(proc.getKeyStepParameter(1)->get());
    EXPECT_FALSE(proc.getKeyStepParameter(-1)->get());
    // A second update finds no pending rise and leaves the target alone.
    proc.handleUpdateNowIfNeeded();
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 62);
}

// Hosts send parameter changes from their audio thread. A key step pressed there must not
// allocate (posting a message does, in JUCE's queue), and still reaches the key model through the
// message thread.
TEST_F(ProcessorCore, KeyStepsPressedOnTheAudioThreadAllocateNothingThereAndStillApply)
{
    proc.getKeyModel().setTargetMidi(60, false, false);
    // Empty the message queue first: a post into an idle queue is the one that allocates.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

    // Summed over all four pulses, with each counted only while its counter is in scope.
    std::size_t allocations = 0;
    std::thread audio(
        [&]
        {
            // +1, +1, -1, +1 gives a net of +2, so 60 becomes 62.
            for (auto* param : {proc.getKeyStepParameter(1), proc.getKeyStepParameter(1), proc.getKeyStepParameter(-1),
                                proc.getKeyStepParameter(1)})
            {
                tarvix::test::AllocationCounter counter;
                hostPulse(param);
                allocations += counter.count();
            }
        });
    audio.join();
    EXPECT_EQ(allocations, 0u) << "allocations on the audio thread while the host pressed the key steps";

    // The message thread picks the steps up by itself, without anyone on it asking.
    for (int i = 0; i < 200 && proc.getKeyModel().state().key.targetMidi == 60; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 62);
    EXPECT_FALSE(proc.getKeyStepParameter(1)->get());
    EXPECT_FALSE(proc.getKeyStepParameter(-1)->get());
}

TEST_F(ProcessorCore, KeyStepThresholdIsHalf)
{
    proc.getKeyModel().setTargetMidi(60, false, false);
    // 0.4 is below the threshold and does not count as a rise.
    proc.parameterChanged("keyStepUp", 0.4f);
    proc.handleUpdateNowIfNeeded();
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 60);
    // Exactly 0.5 counts as pressed.
    proc.parameterChanged("keyStepUp", 0.5f);
    proc.handleUpdateNowIfNeeded();
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 61);
}

TEST_F(ProcessorCore, StepAtTheTopStaysButStillTellsTheViews)
{
    proc.getKeyModel().setTargetMidi(108, false, false);
    tarvix::test::StateChangeCounter told(proc.getController());
    proc.getController().stepKey(1);
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 108);
    // A step that is clamped at the top note still sends one notification.
    EXPECT_EQ(told.count, 1);
}

TEST_F(ProcessorCore, PressKeyStepSendsAPulseWithoutASecondStep)
{
    proc.getKeyModel().setTargetMidi(60, false, false);
    proc.getKeyModel().pressKeyStep(1);
    proc.handleUpdateNowIfNeeded();
    // The press sends a full pulse, and the parameter is back to off, so nothing steps twice.
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 61);
    EXPECT_FALSE(proc.getKeyStepParameter(1)->get());
    proc.getKeyModel().pressKeyStep(-1);
    proc.getKeyModel().pressKeyStep(0); // not up counts as down
    proc.handleUpdateNowIfNeeded();
    // Both the -1 and the 0 presses step down: 61, 60, 59.
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 59);
}

TEST_F(ProcessorCore, ReportsShifterLatencyForTheSampleRate)
{
    const struct
    {
        double rate;
        int latency;
    } cases[] = {{44100.0, 35}, {48000.0, 38}, {96000.0, 76}};
    for (const auto& c : cases)
    {
        // Preparing again with each rate is enough for the reported latency to follow.
        proc.prepareToPlay(c.rate, 512);
        EXPECT_EQ(proc.getLatencySamples(), c.latency) << c.rate;
    }
}
