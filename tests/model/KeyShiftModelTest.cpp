#include "model/KeyShiftModel.h"
#include "model/NoteMath.h"
#include "model/PlainKeyModelParameters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
float f(int note)
{
    return 440.0f * std::pow(2.0f, (note - 69) / 12.0f);
}

// The model alone, its shift held in a plain number.
class KeyShiftModelTest : public ::testing::Test
{
protected:
    tarvix::PlainKeyModelParameters parameters;
    tarvix::KeyShiftModel model{parameters};
};
} // namespace

TEST_F(KeyShiftModelTest, EqualKeysAndCentsGiveExactlyZero)
{
    model.setSystemKeyMidi(57);
    model.setDetectedCents(13.0f);
    model.setTargetCents(13.0f);
    model.setTargetMidi(57, true, false);
    EXPECT_EQ(model.shiftHzForTarget(57), 0.0f);
    EXPECT_EQ(model.getKnobHz(), 0.0f);
    EXPECT_EQ(model.getEffectiveShiftHz(), 0.0f);
}

TEST_F(KeyShiftModelTest, ShiftMovesTheSystemKeyOntoTheTarget)
{
    model.setSystemKeyMidi(69);
    model.setTargetMidi(81, true, false);
    EXPECT_NEAR(model.getKnobHz(), 440.0f, 0.001f);

    // Cents of both keys take part while Set to Key cents are on.
    model.setDetectedCents(-20.0f);
    EXPECT_NEAR(model.getKnobHz(), 880.0f - 440.0f * std::pow(2.0f, -20.0f / 1200.0f), 0.002f);
    model.setSetToKeyCentsEnabled(false);
    EXPECT_NEAR(model.getKnobHz(), 440.0f, 0.001f);
}

TEST_F(KeyShiftModelTest, EffectiveShiftIsClampedWhereTheBaseAddsUp)
{
    // The plain formula stays inside +-5000 Hz for notes -12..108; the clamp bites where a
    // frozen line or the custom base adds to the knob.
    model.setSystemKeyMidi(-12);
    model.setTargetMidi(108, true, false);
    EXPECT_LT(model.getKnobHz(), 5000.0f);

    model.setCustomKnobMode(true);
    model.customBaseShiftHz = 4990.0f;
    model.setShiftHz(20.0f);
    EXPECT_FLOAT_EQ(model.getEffectiveShiftHz(), 5000.0f);
    model.customBaseShiftHz = -4990.0f;
    model.setShiftHz(-20.0f);
    EXPECT_FLOAT_EQ(model.getEffectiveShiftHz(), -5000.0f);
}

TEST_F(KeyShiftModelTest, FrozenLineIsClampedAtTheTop)
{
    model.setSystemKeyMidi(69);
    model.setTargetMidi(69, true, false);
    model.setCustomKnobMode(true);
    model.setCustomKeyFrozen(true);
    model.setCustomMaxHz(5000.0f);
    model.freezeSemitoneHz = 200.0f; // a steep line: 39 semitones up is far beyond 5000 Hz
    model.setTargetMidi(108, true, false);
    EXPECT_FLOAT_EQ(model.getEffectiveShiftHz(), 5000.0f);
}

TEST_F(KeyShiftModelTest, CustomKnobTakesWhatFitsAndTheBaseTheRest)
{
    model.setSystemKeyMidi(69);
    model.setTargetMidi(69, true, false);
    model.setCustomKnobMode(true);
    EXPECT_EQ(model.customCentreMidi.load(), 69);

    model.setTargetMidi(71, true, false); // B4: needs f(71) - f(69) = 53.9 Hz
    EXPECT_FLOAT_EQ(model.getKnobHz(), 20.0f);
    EXPECT_NEAR(model.customBaseShiftHz.load(), f(71) - f(69) - 20.0f, 0.01f);
    EXPECT_NEAR(model.getEffectiveShiftHz(), f(71) - f(69), 0.01f);

    // Recentring moves the knob's 0 onto the new note.
    model.setTargetMidi(72, true, true);
    EXPECT_EQ(model.customCentreMidi.load(), 72);
    EXPECT_EQ(model.getKnobHz(), 0.0f);
    EXPECT_NEAR(model.getEffectiveShiftHz(), f(72) - f(69), 0.01f);
}

TEST_F(KeyShiftModelTest, FreezeMovesTargetsAlongAStraightLine)
{
    model.setSystemKeyMidi(69);
    model.setTargetMidi(69, true, false);
    model.setCustomKnobMode(true);
    model.setCustomMinHz(-5000.0f);
    model.setCustomMaxHz(5000.0f);
    model.setCustomKeyFrozen(true);
    const float slope = f(70) - f(69);
    EXPECT_NEAR(model.freezeSemitoneHz.load(), slope, 1e-3f);

    const float anchor = model.getEffectiveShiftHz();
    model.setTargetMidi(81, true, false);
    EXPECT_NEAR(model.getEffectiveShiftHz() - anchor, 12.0f * slope, 0.01f) << "314 Hz, not the octave's 440";
    EXPECT_NEAR(model.getEffectiveShiftHz() - anchor, 314.0f, 0.5f);

    // Unfreezing goes back to the real interval.
    model.setCustomKeyFrozen(false);
    EXPECT_NEAR(model.getEffectiveShiftHz(), 440.0f, 0.01f);
}

TEST_F(KeyShiftModelTest, FreezingAtTheTopNoteUsesTheSemitoneBelowIt)
{
    model.setTargetMidi(108, false, false);
    model.setCustomKnobMode(true);
    model.setCustomKeyFrozen(true);
    EXPECT_NEAR(model.freezeSemitoneHz.load(), f(108) - f(107), 1e-2f);
}

TEST_F(KeyShiftModelTest, ModeTransitionsKeepTheEffectiveShift)
{
    model.setSystemKeyMidi(60);
    model.setTargetMidi(64, true, false);
    const float shift = model.getEffectiveShiftHz();

    model.setCustomKnobMode(true);
    EXPECT_NEAR(model.getEffectiveShiftHz(), shift, 0.01f);
    model.setCustomKeyFrozen(true);
    EXPECT_NEAR(model.getEffectiveShiftHz(), shift, 0.01f);
    model.setCustomKeyFrozen(false);
    EXPECT_NEAR(model.getEffectiveShiftHz(), shift, 0.01f);
    model.setCustomKnobMode(false);
    EXPECT_NEAR(model.getEffectiveShiftHz(), shift, 0.01f);
    EXPECT_FALSE(model.customKeyFrozen.load());
    EXPECT_EQ(model.customBaseShiftHz.load(), 0.0f);
}

TEST_F(KeyShiftModelTest, ModeChangesBumpTheVersionOnlyWhenTheyChangeSomething)
{
    const int v0 = model.keyStateVersion.load();
    model.setCustomKnobMode(false);
    model.setCustomKeyFrozen(true); // outside custom mode: only clears
    model.setPitchRatioMode(false);
    EXPECT_EQ(model.keyStateVersion.load(), v0);
    EXPECT_FALSE(model.customKeyFrozen.load());
    model.setCustomKnobMode(true);
    model.setPitchRatioMode(true);
    EXPECT_EQ(model.keyStateVersion.load(), v0 + 2);
}

TEST_F(KeyShiftModelTest, RangeSettersClampAndReclampTheKnob)
{
    model.setCustomKnobMode(true);
    model.setShiftHz(15.0f);
    model.setCustomMaxHz(10.0f);
    EXPECT_FLOAT_EQ(model.getKnobHz(), 10.0f);
    model.setCustomMinHz(3.0f);
    EXPECT_FLOAT_EQ(model.customMinHz.load(), -1.0f);
    model.setCustomMaxHz(9000.0f);
    EXPECT_FLOAT_EQ(model.customMaxHz.load(), 5000.0f);
    model.setCustomPosCurveAmount(3.0f);
    EXPECT_FLOAT_EQ(model.customPosCurveAmount.load(), 1.0f);
    model.setOriginalFineNegHz(-300.0f);
    EXPECT_FLOAT_EQ(model.originalFineNegHz.load(), 300.0f);
}

TEST_F(KeyShiftModelTest, DetectedCentsRoundAndClampAndAreRefusedWhileFrozen)
{
    model.setDetectedCents(37.6f);
    EXPECT_EQ(model.detectedCents.load(), 38.0f);
    EXPECT_TRUE(model.detectedCentsValid.load());
    model.setDetectedCents(250.0f);
    EXPECT_EQ(model.detectedCents.load(), 100.0f);
    model.setDetectedCents(-0.5f);
    EXPECT_EQ(model.detectedCents.load(), -0.0f);

    model.setCustomKnobMode(true);
    model.setCustomKeyFrozen(true);
    const int version = model.keyStateVersion.load();
    model.setDetectedCents(20.0f);
    model.setTargetCents(20.0f);
    EXPECT_EQ(model.detectedCents.load(), 0.0f);
    EXPECT_EQ(model.targetCents.load(), 0.0f);
    EXPECT_EQ(model.keyStateVersion.load(), version);
}

TEST_F(KeyShiftModelTest, ChoosingAConfidenceKey)
{
    tarvix::DetectedKey key;
    key.hz = 220.0f;
    key.count = 2;
    key.pitchClass = {9, 0, -1};
    ASSERT_TRUE(model.applyDetectionResult(key));

    const int version = model.keyStateVersion.load();
    model.selectConfidenceKey(2); // beyond the count
    model.selectConfidenceKey(-1);
    EXPECT_EQ(model.keyStateVersion.load(), version);

    model.selectConfidenceKey(1);
    EXPECT_EQ(model.detectedMidi.load(), 48);
    EXPECT_EQ(model.targetMidi.load(), 48);
    EXPECT_EQ(model.selectedConfidenceKey.load(), 1);
    EXPECT_EQ(model.keyStateVersion.load(), version + 1);
}

TEST_F(KeyShiftModelTest, ResetTargetToSystemKey)
{
    model.setSystemKeyMidi(62);
    model.setDetectedCents(-7.0f);
    model.setTargetMidi(70, true, false);
    model.resetTargetToSystemKey();
    EXPECT_EQ(model.targetMidi.load(), 62);
    EXPECT_EQ(model.targetCents.load(), -7.0f);
    EXPECT_EQ(model.getEffectiveShiftHz(), 0.0f);
}

TEST_F(KeyShiftModelTest, PitchRatioFollowsTheShiftAtTheSystemKey)
{
    model.setSystemKeyMidi(57); // A3, 220 Hz
    model.setShiftHz(220.0f);
    EXPECT_NEAR(model.getPitchRatio(), 2.0f, 1e-5f) << "+220 Hz at A3 is an octave up";
    model.setShiftHz(-5000.0f);
    EXPECT_FLOAT_EQ(model.getPitchRatio(), 0.25f);
    model.setShiftHz(5000.0f);
    EXPECT_FLOAT_EQ(model.getPitchRatio(), 4.0f);
}

TEST_F(KeyShiftModelTest, DetectionResultPlacesTheKeyInOctaveThree)
{
    tarvix::DetectedKey nothing;
    nothing.hz = 1.0f;
    EXPECT_FALSE(model.applyDetectionResult(nothing));
    EXPECT_EQ(model.detectedMidi.load(), 60);

    tarvix::DetectedKey key;
    key.hz = 110.0f;
    key.centsValid = true;
    key.cents = 12.0f;
    key.count = 2;
    key.pitchClass = {9, 4, -1};
    key.confidence = {0.8f, 0.3f, 0.0f};
    ASSERT_TRUE(model.applyDetectionResult(key));
    // A2 is placed in the octave C3..B3.
    EXPECT_EQ(model.detectedMidi.load(), 57);
    EXPECT_EQ(model.targetMidi.load(), 57);
    EXPECT_EQ(model.detectedCents.load(), 12.0f);
    EXPECT_EQ(model.targetCents.load(), 12.0f);
    EXPECT_EQ(model.confidenceKeyCount.load(), 2);
    EXPECT_EQ(model.confidenceKeyPitchClass[1].load(), 4);
    EXPECT_EQ(model.getKnobHz(), 0.0f) << "system key and target are the same note and cents";
}
