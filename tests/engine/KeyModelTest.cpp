/*
 * Unit tests drive the processor's key model through its setters and its atomic fields directly,
 * then check the shift in Hz that results: the knob value, the custom-mode base, the frozen-line
 * slope, the clamps, cents handling, the detection hand-off, the pitch ratio and the host tempo.
 * Each test gets a fresh processor from the fixture. publishDetection fills the detection result
 * fields and raises the ready flag, so that applyDetectionResult has something to take. Expected
 * shifts are computed with f, the equal-tempered frequency of a MIDI note.
 */
#include "engine/TarvixAudioProcessor.h"
#include "model/NoteMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Equal-tempered frequency with note 69 at 440 Hz, so f(57) = 220, f(69) = 440 and f(81) = 880.
float f(int note)
{
    return 440.0f * std::pow(2.0f, (note - 69) / 12.0f);
}

class KeyModel : public ::testing::Test
{
protected:
    // Writes every result field and sets the ready flag last; count is the number of confidence
    // keys and defaults to none.
    void publishDetection(float hz, bool withCents, float cents, int count = 0)
    {
        proc.detectResultHz = hz;
        proc.detectResultCentsValid = withCents;
        proc.detectResultCents = cents;
        proc.detectResultCount = count;
        proc.detectResultReady = true;
    }

    TarvixAudioProcessor proc;
};
} // namespace

TEST_F(KeyModel, EqualKeysAndCentsGiveExactlyZero)
{
    proc.setSystemKeyMidi(57);
    proc.setDetectedCents(13.0f);
    proc.setTargetCents(13.0f);
    proc.setTargetMidi(57, true, false);
    // Exact equality, not a tolerance: identical keys and cents must cancel to a true zero in all
    // three readouts.
    EXPECT_EQ(proc.shiftHzForTarget(57), 0.0f);
    EXPECT_EQ(proc.getKnobHz(), 0.0f);
    EXPECT_EQ(proc.getEffectiveShiftHz(), 0.0f);
}

TEST_F(KeyModel, ShiftMovesTheSystemKeyOntoTheTarget)
{
    proc.setSystemKeyMidi(69);
    proc.setTargetMidi(81, true, false);
    // An octave up from A4: f(81) - f(69) = 880 - 440 = 440 Hz.
    EXPECT_NEAR(proc.getKnobHz(), 440.0f, 0.001f);

    // Cents of both keys take part while Set to Key cents are on.
    proc.setDetectedCents(-20.0f);
    // The system key drops by 20 cents to 440·2^(-20/1200) ≈ 434.95 Hz, while the target stays at
    // 880, so the knob reads about 445.05 Hz.
    EXPECT_NEAR(proc.getKnobHz(), 880.0f - 440.0f * std::pow(2.0f, -20.0f / 1200.0f), 0.002f);
    proc.setSetToKeyCentsEnabled(false);
    // With cents off, both keys count as exact notes again.
    EXPECT_NEAR(proc.getKnobHz(), 440.0f, 0.001f);
}

TEST_F(KeyModel, EffectiveShiftIsClampedWhereTheBaseAddsUp)
{
    // The plain formula stays inside +-5000 Hz for notes -12..108; the clamp bites where a
    // frozen line or the custom base adds to the knob.
    proc.setSystemKeyMidi(-12);
    proc.setTargetMidi(108, true, false);
    // f(108) - f(-12) ≈ 4186.0 - 4.1 ≈ 4182 Hz, which is under the limit, so no clamp is involved
    // here.
    EXPECT_LT(proc.getKnobHz(), 5000.0f);

    proc.setCustomKnobMode(true);
    proc.customBaseShiftHz = 4990.0f;
    proc.setShiftHz(20.0f);
    // Base 4990 plus knob 20 would be 5010, so the effective shift is clamped to 5000.
    EXPECT_FLOAT_EQ(proc.getEffectiveShiftHz(), 5000.0f);
    proc.customBaseShiftHz = -4990.0f;
    proc.setShiftHz(-20.0f);
    // The same clamp applies on the negative side: -4990 - 20 = -5010 becomes -5000.
    EXPECT_FLOAT_EQ(proc.getEffectiveShiftHz(), -5000.0f);
}

TEST_F(KeyModel, FrozenLineIsClampedAtTheTop)
{
    proc.setSystemKeyMidi(69);
    proc.setTargetMidi(69, true, false);
    proc.setCustomKnobMode(true);
    proc.setCustomKeyFrozen(true);
    proc.setCustomMaxHz(5000.0f);
    // Freezing at 69 computed its own slope, and this overwrites it. From 69 to 108 is 39
    // semitones, and 39 × 200 = 7800 Hz above the anchor.
    proc.freezeSemitoneHz = 200.0f; // a steep line: 39 semitones up is far beyond 5000 Hz
    proc.setTargetMidi(108, true, false);
    EXPECT_FLOAT_EQ(proc.getEffectiveShiftHz(), 5000.0f);
}

TEST_F(KeyModel, CustomKnobTakesWhatFitsAndTheBaseTheRest)
{
    proc.setSystemKeyMidi(69);
    proc.setTargetMidi(69, true, false);
    proc.setCustomKnobMode(true);
    // Entering custom mode centres the knob's zero on the current target.
    EXPECT_EQ(proc.customCentreMidi.load(), 69);

    proc.setTargetMidi(71, true, false); // B4: needs f(71) - f(69) = 53.9 Hz
    // The knob takes only what its range allows, which is 20 Hz here.
    EXPECT_FLOAT_EQ(proc.getKnobHz(), 20.0f);
    // The base holds the rest: about 53.9 - 20 = 33.9 Hz.
    EXPECT_NEAR(proc.customBaseShiftHz.load(), f(71) - f(69) - 20.0f, 0.01f);
    EXPECT_NEAR(proc.getEffectiveShiftHz(), f(71) - f(69), 0.01f);

    // Recentring moves the knob's 0 onto the new note.
    proc.setTargetMidi(72, true, true);
    EXPECT_EQ(proc.customCentreMidi.load(), 72);
    EXPECT_EQ(proc.getKnobHz(), 0.0f);
    EXPECT_NEAR(proc.getEffectiveShiftHz(), f(72) - f(69), 0.01f);
}

TEST_F(KeyModel, FreezeMovesTargetsAlongAStraightLine)
{
    proc.setSystemKeyMidi(69);
    proc.setTargetMidi(69, true, false);
    proc.setCustomKnobMode(true);
    proc.setCustomMinHz(-5000.0f);
    proc.setCustomMaxHz(5000.0f);
    proc.setCustomKeyFrozen(true);
    // The slope is one semitone measured at the anchor: f(70) - f(69) ≈ 26.16 Hz.
    const float slope = f(70) - f(69);
    EXPECT_NEAR(proc.freezeSemitoneHz.load(), slope, 1e-3f);

    const float anchor = proc.getEffectiveShiftHz();
    proc.setTargetMidi(81, true, false);
    // 12 × 26.16 ≈ 313.9 Hz on the straight line, against 440 Hz on the real exponential curve.
    EXPECT_NEAR(proc.getEffectiveShiftHz() - anchor, 12.0f * slope, 0.01f) << "314 Hz, not the octave's 440";
    EXPECT_NEAR(proc.getEffectiveShiftHz() - anchor, 314.0f, 0.5f);

    // Unfreezing goes back to the real interval.
    proc.setCustomKeyFrozen(false);
    EXPECT_NEAR(proc.getEffectiveShiftHz(), 440.0f, 0.01f);
}

TEST_F(KeyModel, FreezingAtTheTopNoteUsesTheSemitoneBelowIt)
{
    // The target is the top note, so there is no semitone above it for the slope.
    proc.setTargetMidi(108, false, false);
    proc.setCustomKnobMode(true);
    proc.setCustomKeyFrozen(true);
    // The slope falls back to the step below: f(108) - f(107) ≈ 4186.0 - 3951.1 ≈ 234.9 Hz.
    EXPECT_NEAR(proc.freezeSemitoneHz.load(), f(108) - f(107), 1e-2f);
}

TEST_F(KeyModel, ModeTransitionsKeepTheEffectiveShift)
{
    proc.setSystemKeyMidi(60);
    proc.setTargetMidi(64, true, false);
    const float shift = proc.getEffectiveShiftHz();

    // Each mode change must carry the same total shift over, moving it between the knob and the
    // base.
    proc.setCustomKnobMode(true);
    EXPECT_NEAR(proc.getEffectiveShiftHz(), shift, 0.01f);
    proc.setCustomKeyFrozen(true);
    EXPECT_NEAR(proc.getEffectiveShiftHz(), shift, 0.01f);
    proc.setCustomKeyFrozen(false);
    EXPECT_NEAR(proc.getEffectiveShiftHz(), shift, 0.01f);
    proc.setCustomKnobMode(false);
    EXPECT_NEAR(proc.getEffectiveShiftHz(), shift, 0.01f);
    // Leaving custom mode also clears the freeze and zeroes the base, so the whole shift is back
    // on the knob.
    EXPECT_FALSE(proc.customKeyFrozen.load());
    EXPECT_EQ(proc.customBaseShiftHz.load(), 0.0f);
}

TEST_F(KeyModel, ModeChangesBumpTheVersionOnlyWhenTheyChangeSomething)
{
    const int v0 = proc.keyStateVersion.load();
    proc.setCustomKnobMode(false);
    // The flag is still false before and after this call, so nothing changes and no version bump
    // is counted.
    proc.setCustomKeyFrozen(true); // outside custom mode: only clears
    proc.setPitchRatioMode(false);
    EXPECT_EQ(proc.keyStateVersion.load(), v0);
    EXPECT_FALSE(proc.customKeyFrozen.load());
    proc.setCustomKnobMode(true);
    proc.setPitchRatioMode(true);
    // Only two calls changed anything here, so the version rises by exactly two.
    EXPECT_EQ(proc.keyStateVersion.load(), v0 + 2);
}

TEST_F(KeyModel, RefreshKeepsHzAndMovesOnlyThePosition)
{
    proc.setShiftHz(100.0f);
    const float before = static_cast<juce::AudioProcessorParameter*>(proc.freqShiftParam)->getValue();
    // Widening the positive fine zone keeps the value in Hz but moves its normalised position.
    proc.setOriginalFinePosHz(1000.0f);
    EXPECT_NEAR(proc.getKnobHz(), 100.0f, 0.001f);
    EXPECT_NE(static_cast<juce::AudioProcessorParameter*>(proc.freqShiftParam)->getValue(), before);
    // With a 1000 Hz fine zone, 100 Hz sits at 0.5 + 0.25 × 0.1 = 0.525.
    EXPECT_NEAR(static_cast<juce::AudioProcessorParameter*>(proc.freqShiftParam)->getValue(),
                0.5f + 0.25f * 100.0f / 1000.0f, 1e-5f);
}

TEST_F(KeyModel, RangeSettersClampAndReclampTheKnob)
{
    proc.setCustomKnobMode(true);
    proc.setShiftHz(15.0f);
    proc.setCustomMaxHz(10.0f);
    // Lowering the maximum below the knob's 15 Hz pulls the knob down to the new maximum.
    EXPECT_FLOAT_EQ(proc.getKnobHz(), 10.0f);
    proc.setCustomMinHz(3.0f);
    // A minimum above zero is refused and held at -1.
    EXPECT_FLOAT_EQ(proc.customMinHz.load(), -1.0f);
    proc.setCustomMaxHz(9000.0f);
    // The maximum is capped at the ±5000 Hz range.
    EXPECT_FLOAT_EQ(proc.customMaxHz.load(), 5000.0f);
    proc.setCustomPosCurveAmount(3.0f);
    // The curve amount is capped at 1.
    EXPECT_FLOAT_EQ(proc.customPosCurveAmount.load(), 1.0f);
    proc.setOriginalFineNegHz(-300.0f);
    // A negative entry for the negative fine zone is stored as its magnitude.
    EXPECT_FLOAT_EQ(proc.originalFineNegHz.load(), 300.0f);
}

TEST_F(KeyModel, DetectedCentsRoundAndClampAndAreRefusedWhileFrozen)
{
    proc.setDetectedCents(37.6f);
    // 37.6 cents is rounded to a whole 38.
    EXPECT_EQ(proc.detectedCents.load(), 38.0f);
    EXPECT_TRUE(proc.detectedCentsValid.load());
    proc.setDetectedCents(250.0f);
    // Cents are clamped to ±100.
    EXPECT_EQ(proc.detectedCents.load(), 100.0f);
    proc.setDetectedCents(-0.5f);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so this only checks that -0.5 lands at zero.
    EXPECT_EQ(proc.detectedCents.load(), -0.0f);

    proc.setCustomKnobMode(true);
    proc.setCustomKeyFrozen(true);
    const int version = proc.keyStateVersion.load();
    proc.setDetectedCents(20.0f);
    proc.setTargetCents(20.0f);
    // While frozen, both cents setters are ignored and leave the version untouched.
    EXPECT_EQ(proc.detectedCents.load(), 0.0f);
    EXPECT_EQ(proc.targetCents.load(), 0.0f);
    EXPECT_EQ(proc.keyStateVersion.load(), version);
}

TEST_F(KeyModel, DetectionResultIsTakenOnce)
{
    publishDetection(1.0f, false, 0.0f);
    // A 1 Hz result is refused, and the default detected note of 60 stays.
    EXPECT_FALSE(proc.applyDetectionResult());
    EXPECT_EQ(proc.detectedMidi.load(), 60);

    publishDetection(110.0f, true, 12.0f, 2);
    proc.detectResultKeyPitchClass[0] = 9;
    proc.detectResultKeyConfidence[0] = 0.8f;
    proc.detectResultKeyPitchClass[1] = 4;
    proc.detectResultKeyConfidence[1] = 0.3f;
    ASSERT_TRUE(proc.applyDetectionResult());
    // A2 is placed in the octave C3..B3.
    EXPECT_EQ(proc.detectedMidi.load(), 57);
    EXPECT_EQ(proc.targetMidi.load(), 57);
    EXPECT_EQ(proc.detectedCents.load(), 12.0f);
    EXPECT_EQ(proc.targetCents.load(), 12.0f);
    EXPECT_EQ(proc.confidenceKeyCount.load(), 2);
    EXPECT_EQ(proc.confidenceKeyPitchClass[1].load(), 4);
    // Applying the result also moves the system key, so it and the target coincide.
    EXPECT_EQ(proc.getKnobHz(), 0.0f) << "system key and target are the same note and cents";

    EXPECT_FALSE(proc.applyDetectionResult()) << "a second call finds nothing pending";
}

TEST_F(KeyModel, ChoosingAConfidenceKey)
{
    publishDetection(220.0f, false, 0.0f, 2);
    proc.detectResultKeyPitchClass[0] = 9;
    proc.detectResultKeyPitchClass[1] = 0;
    ASSERT_TRUE(proc.applyDetectionResult());

    const int version = proc.keyStateVersion.load();
    // Indices outside 0..count-1 are ignored and cause no version bump.
    proc.selectConfidenceKey(2); // beyond the count
    proc.selectConfidenceKey(-1);
    EXPECT_EQ(proc.keyStateVersion.load(), version);

    proc.selectConfidenceKey(1);
    // Pitch class 0 placed in C3..B3 gives C3, which is 48.
    EXPECT_EQ(proc.detectedMidi.load(), 48);
    EXPECT_EQ(proc.targetMidi.load(), 48);
    EXPECT_EQ(proc.selectedConfidenceKey.load(), 1);
    EXPECT_EQ(proc.keyStateVersion.load(), version + 1);
}

TEST_F(KeyModel, ResetTargetToSystemKey)
{
    proc.setSystemKeyMidi(62);
    proc.setDetectedCents(-7.0f);
    proc.setTargetMidi(70, true, false);
    proc.resetTargetToSystemKey();
    EXPECT_EQ(proc.targetMidi.load(), 62);
    // The target takes the system key's cents too, so the shift is zero.
    EXPECT_EQ(proc.targetCents.load(), -7.0f);
    EXPECT_EQ(proc.getEffectiveShiftHz(), 0.0f);
}

TEST_F(KeyModel, PitchRatioFollowsTheShiftAtTheSystemKey)
{
    proc.setSystemKeyMidi(57); // A3, 220 Hz
    proc.setShiftHz(220.0f);
    // The ratio is (f(system) + shift) / f(system): (220 + 220) / 220 = 2.
    EXPECT_NEAR(proc.getPitchRatio(), 2.0f, 1e-5f) << "+220 Hz at A3 is an octave up";
    proc.setShiftHz(-5000.0f);
    // -5000 Hz would give a negative frequency, so the ratio is clamped at 0.25.
    EXPECT_FLOAT_EQ(proc.getPitchRatio(), 0.25f);
    proc.setShiftHz(5000.0f);
    // (220 + 5000) / 220 ≈ 23.7 is clamped to 4.
    EXPECT_FLOAT_EQ(proc.getPitchRatio(), 4.0f);
}

TEST_F(KeyModel, TempoWithoutHostIsTheDefault)
{
    EXPECT_DOUBLE_EQ(proc.getTempoBpm(), 120.0);
}

namespace
{
// Reports a tempo only when bpm is positive; otherwise it reports a position with no tempo.
struct FixedTempoPlayHead : juce::AudioPlayHead
{
    double bpm = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm > 0.0)
            info.setBpm(bpm);
        return info;
    }
};
} // namespace

TEST_F(KeyModel, TempoFollowsTheHostAndIsClamped)
{
    FixedTempoPlayHead head;
    proc.setPlayHead(&head);
    // The tempo is read inside processBlock, so the processor must be prepared first.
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
    // The processor keeps only a pointer to the play head, so it is detached before head goes out
    // of scope.
    proc.setPlayHead(nullptr);
}
