// The key model as the processor wires it: the shift parameter it drives, the detection
// hand-over and the tempo it follows.
#include "engine/TarvixAudioProcessor.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a fresh processor; detection results reach it only through the detection job that
// publishDetection writes to.
class ProcessorKeyModel : public ::testing::Test
{
protected:
    // Builds a valid result and publishes it, leaving it pending until applyDetectionResult takes
    // it. Each key is appended in order and count goes up by one per key, so two keys give count
    // 2.
    void publishDetection(float hz, bool withCents, float cents, std::initializer_list<tarvix::KeyCandidate> keys = {})
    {
        tarvix::KeyDetectResult result;
        result.valid = true;
        result.hz = hz;
        result.centsValid = withCents;
        result.cents = cents;
        for (const auto& key : keys)
            result.candidates[static_cast<size_t>(result.count++)] = key;
        proc.getDetectionJob().publish(result);
    }

    TarvixAudioProcessor proc;
};
} // namespace

TEST_F(ProcessorKeyModel, RefreshKeepsHzAndMovesOnlyThePosition)
{
    proc.getKeyModel().setShiftHz(100.0f);
    const float before = static_cast<juce::AudioProcessorParameter*>(proc.getShiftParameter())->getValue();
    // Moving the fine position keeps the knob's Hz and only changes where that Hz sits on the
    // parameter. For 100 Hz with a fine position of 1000 Hz, the normalized value is 0.5 + 0.25 *
    // 100 / 1000 = 0.525.
    proc.getKeyModel().setOriginalFinePosHz(1000.0f);
    EXPECT_NEAR(proc.getKeyModel().getKnobHz(), 100.0f, 0.001f);
    EXPECT_NE(static_cast<juce::AudioProcessorParameter*>(proc.getShiftParameter())->getValue(), before);
    EXPECT_NEAR(static_cast<juce::AudioProcessorParameter*>(proc.getShiftParameter())->getValue(),
                0.5f + 0.25f * 100.0f / 1000.0f, 1e-5f);
}

TEST_F(ProcessorKeyModel, DetectionResultIsTakenOnce)
{
    // A 1 Hz result with no cents is not taken: applyDetectionResult returns false, and
    // detectedMidi stays at its default of 60.
    publishDetection(1.0f, false, 0.0f);
    EXPECT_FALSE(proc.applyDetectionResult());
    EXPECT_EQ(proc.getKeyModel().state().key.detectedMidi, 60);

    // 110 Hz with 12 cents and two candidates. The detected note and cents become the target as
    // well, and the candidates' pitch classes are kept in order.
    publishDetection(110.0f, true, 12.0f, {{9, 0.8f}, {4, 0.3f}});
    ASSERT_TRUE(proc.applyDetectionResult());
    // A2 is placed in the octave C3..B3.
    EXPECT_EQ(proc.getKeyModel().state().key.detectedMidi, 57);
    EXPECT_EQ(proc.getKeyModel().state().key.targetMidi, 57);
    EXPECT_EQ(proc.getKeyModel().state().key.detectedCents, 12.0f);
    EXPECT_EQ(proc.getKeyModel().state().key.targetCents, 12.0f);
    EXPECT_EQ(proc.getKeyModel().state().key.confidenceKeys.count, 2);
    EXPECT_EQ(proc.getKeyModel().state().key.confidenceKeys.pitchClass[1], 4);
    EXPECT_EQ(proc.getKeyModel().getKnobHz(), 0.0f) << "system key and target are the same note and cents";

    // The pending result is taken by the first successful call.
    EXPECT_FALSE(proc.applyDetectionResult()) << "a second call finds nothing pending";
}

TEST_F(ProcessorKeyModel, TempoWithoutHostIsTheDefault)
{
    // With no play head attached, the tempo is 120 BPM.
    EXPECT_DOUBLE_EQ(proc.getTempoBpm(), 120.0);
}


TEST_F(ProcessorKeyModel, TempoFollowsTheHostAndIsClamped)
{
    tarvix::test::TestPlayHead head;
    head.reportsPosition = false;
    proc.setPlayHead(&head);
    proc.prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;

    const struct
    {
        double host, expected;
    } cases[] = {{97.5, 97.5}, {400.0, 300.0}, {12.0, 20.0}, {0.5, 120.0}, {0.0, 120.0}};
    for (const auto& c : cases)
    {
        head.bpm = c.host;
        buffer.clear();
        proc.processBlock(buffer, midi);
        EXPECT_DOUBLE_EQ(proc.getTempoBpm(), c.expected) << "host reports " << c.host;
    }
    // The play head is a local, so it is detached before it goes out of scope while the fixture's
    // processor lives on.
    proc.setPlayHead(nullptr);
}
