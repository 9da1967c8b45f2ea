/*
 * Tests the key-shift model on its own, with its shift parameter held in a plain number rather
 * than a host parameter. Each test drives the model through its setters (system key, target note,
 * cents, custom knob mode, freeze, ranges, detection results) and checks the knob Hz, the
 * effective shift and the state snapshot. A fixture helper can restore any edited snapshot
 * directly, to reach states no command sequence produces. The last tests check that every command
 * publishes its resulting state to the audio-side readers, and that restoring a snapshot leaves
 * the shift parameter's own value alone.
 */
#include "model/KeyShiftModel.h"
#include "model/NoteMath.h"
#include "model/PlainKeyModelParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace
{
// Equal-tempered frequency with note 69 at 440 Hz, e.g. f(81) = 880 and f(57) = 220; used as the
// expected value for intervals.
float f(int note)
{
    return 440.0f * std::pow(2.0f, (note - 69) / 12.0f);
}

// The model alone, its shift held in a plain number.
class KeyShiftModelTest : public ::testing::Test
{
protected:
    // Puts the model in a state no command leads to directly.
    template <typename Edit>
    void editState(Edit&& edit)
    {
        // Copies the current snapshot, lets the test alter it and hands it back through restore,
        // which takes a state as given without reapplying the command rules.
        auto state = model.state();
        edit(state);
        model.restore(state);
    }

    // Declared before the model so it is constructed first; the model is built on this object.
    tarvix::PlainKeyModelParameters parameters;
    tarvix::KeyShiftModel model{parameters};
};
} // namespace

// Expects exact zeros, not near ones: equal notes and equal cents must cancel with no rounding
// residue.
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
    // Detected cents lower the system key's frequency: 440 * 2^(-20/1200) ≈ 434.95 Hz, so reaching
    // 880 Hz needs about 445.05 Hz.
    EXPECT_NEAR(model.getKnobHz(), 880.0f - 440.0f * std::pow(2.0f, -20.0f / 1200.0f), 0.002f);
    // With key cents off, the same keys give the plain octave gap again.
    model.setSetToKeyCentsEnabled(false);
    EXPECT_NEAR(model.getKnobHz(), 440.0f, 0.001f);
}

// Even the widest note pair keeps the knob below 5000 Hz, so the clamp is tested by adding a large
// custom base: 4990 + 20 and -4990 - 20 both land on the ±5000 limit.
TEST_F(KeyShiftModelTest, EffectiveShiftIsClampedWhereTheBaseAddsUp)
{
    // The plain formula stays inside +-5000 Hz for notes -12..108; the clamp bites where a
    // frozen line or the custom base adds to the knob.
    model.setSystemKeyMidi(-12);
    model.setTargetMidi(108, true, false);
    EXPECT_LT(model.getKnobHz(), 5000.0f);

    model.setCustomKnobMode(true);
    editState([](auto& s) { s.key.customBaseShiftHz = 4990.0f; });
    model.setShiftHz(20.0f);
    EXPECT_FLOAT_EQ(model.getEffectiveShiftHz(), 5000.0f);
    editState([](auto& s) { s.key.customBaseShiftHz = -4990.0f; });
    model.setShiftHz(-20.0f);
    EXPECT_FLOAT_EQ(model.getEffectiveShiftHz(), -5000.0f);
}

// With a 200 Hz semitone slope, 39 semitones above the anchor asks for 7800 Hz, which must come
// out as the 5000 Hz maximum.
TEST_F(KeyShiftModelTest, FrozenLineIsClampedAtTheTop)
{
    model.setSystemKeyMidi(69);
    model.setTargetMidi(69, true, false);
    model.setCustomKnobMode(true);
    model.setCustomKeyFrozen(true);
    model.setCustomMaxHz(5000.0f);
    // A steep line: 39 semitones up is far beyond 5000 Hz.
    editState([](auto& s) { s.key.freezeSemitoneHz = 200.0f; });
    model.setTargetMidi(108, true, false);
    EXPECT_FLOAT_EQ(model.getEffectiveShiftHz(), 5000.0f);
}

// Entering custom mode centres the knob on the current target note.
TEST_F(KeyShiftModelTest, CustomKnobTakesWhatFitsAndTheBaseTheRest)
{
    model.setSystemKeyMidi(69);
    model.setTargetMidi(69, true, false);
    model.setCustomKnobMode(true);
    EXPECT_EQ(model.state().key.customCentreMidi, 69);

    model.setTargetMidi(71, true, false); // B4: needs f(71) - f(69) = 53.9 Hz
    // The custom range here ends at 20 Hz, so the knob is clamped there and the other 53.88 - 20 ≈
    // 33.88 Hz goes into the base shift.
    EXPECT_FLOAT_EQ(model.getKnobHz(), 20.0f);
    EXPECT_NEAR(model.state().key.customBaseShiftHz, f(71) - f(69) - 20.0f, 0.01f);
    EXPECT_NEAR(model.getEffectiveShiftHz(), f(71) - f(69), 0.01f);

    // Recentring moves the knob's 0 onto the new note.
    model.setTargetMidi(72, true, true);
    EXPECT_EQ(model.state().key.customCentreMidi, 72);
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
    // Freezing records the width of the semitone above the target, here 466.16 - 440 ≈ 26.16 Hz.
    const float slope = f(70) - f(69);
    EXPECT_NEAR(model.state().key.freezeSemitoneHz, slope, 1e-3f);

    const float anchor = model.getEffectiveShiftHz();
    // When frozen, a note 12 semitones up moves 12 * 26.16 ≈ 314 Hz along the straight line
    // instead of the real 440 Hz octave.
    model.setTargetMidi(81, true, false);
    EXPECT_NEAR(model.getEffectiveShiftHz() - anchor, 12.0f * slope, 0.01f) << "314 Hz, not the octave's 440";
    EXPECT_NEAR(model.getEffectiveShiftHz() - anchor, 314.0f, 0.5f);

    // Unfreezing goes back to the real interval.
    model.setCustomKeyFrozen(false);
    EXPECT_NEAR(model.getEffectiveShiftHz(), 440.0f, 0.01f);
}

// Note 108 has no semitone above it in range, so the frozen slope uses the 107..108 width.
TEST_F(KeyShiftModelTest, FreezingAtTheTopNoteUsesTheSemitoneBelowIt)
{
    model.setTargetMidi(108, false, false);
    model.setCustomKnobMode(true);
    model.setCustomKeyFrozen(true);
    EXPECT_NEAR(model.state().key.freezeSemitoneHz, f(108) - f(107), 1e-2f);
}

// Shift 60 to 64 is about 329.63 - 261.63 = 68 Hz; every mode change in the round trip must keep
// it.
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
    // Leaving custom mode clears the freeze and returns the base to exactly 0.
    model.setCustomKnobMode(false);
    EXPECT_NEAR(model.getEffectiveShiftHz(), shift, 0.01f);
    EXPECT_FALSE(model.state().key.customKeyFrozen);
    EXPECT_EQ(model.state().key.customBaseShiftHz, 0.0f);
}

// Calls that change nothing must leave the snapshot equal, so the comparison below holds after the
// three no-op calls.
TEST_F(KeyShiftModelTest, ModeChangesChangeTheStateOnlyWhenTheyChangeSomething)
{
    const auto before = model.state();
    model.setCustomKnobMode(false);
    model.setCustomKeyFrozen(true); // outside custom mode: only clears
    model.setPitchRatioMode(false);
    EXPECT_EQ(model.state(), before);
    model.setCustomKnobMode(true);
    model.setPitchRatioMode(true);
    EXPECT_TRUE(model.state().knobMap.customKnobMode);
    EXPECT_TRUE(model.state().key.pitchRatioMode);
}

// Lowering the maximum to 10 Hz pulls the 15 Hz knob down with it. A minimum of 3 is replaced by
// -1, a maximum of 9000 is capped at 5000, a curve amount of 3 is capped at 1, and a negative fine
// width is stored as its magnitude.
TEST_F(KeyShiftModelTest, RangeSettersClampAndReclampTheKnob)
{
    model.setCustomKnobMode(true);
    model.setShiftHz(15.0f);
    model.setCustomMaxHz(10.0f);
    EXPECT_FLOAT_EQ(model.getKnobHz(), 10.0f);
    model.setCustomMinHz(3.0f);
    EXPECT_FLOAT_EQ(model.state().knobMap.customMinHz, -1.0f);
    model.setCustomMaxHz(9000.0f);
    EXPECT_FLOAT_EQ(model.state().knobMap.customMaxHz, 5000.0f);
    model.setCustomPosCurveAmount(3.0f);
    EXPECT_FLOAT_EQ(model.state().knobMap.customPosCurveAmount, 1.0f);
    model.setOriginalFineNegHz(-300.0f);
    EXPECT_FLOAT_EQ(model.state().knobMap.originalFineNegHz, 300.0f);
}

TEST_F(KeyShiftModelTest, DetectedCentsRoundAndClampAndAreRefusedWhileFrozen)
{
    // 37.6 rounds to 38, 250 is capped at 100, and -0.5 rounds half-to-even to -0, which compares
    // equal to 0.
    model.setDetectedCents(37.6f);
    EXPECT_EQ(model.state().key.detectedCents, 38.0f);
    EXPECT_TRUE(model.state().key.detectedCentsValid);
    model.setDetectedCents(250.0f);
    EXPECT_EQ(model.state().key.detectedCents, 100.0f);
    model.setDetectedCents(-0.5f);
    EXPECT_EQ(model.state().key.detectedCents, -0.0f);

    // Once frozen, new detected or target cents are refused and the whole snapshot stays
    // unchanged.
    model.setCustomKnobMode(true);
    model.setCustomKeyFrozen(true);
    const auto frozen = model.state();
    model.setDetectedCents(20.0f);
    model.setTargetCents(20.0f);
    EXPECT_EQ(model.state().key.detectedCents, 0.0f);
    EXPECT_EQ(model.state().key.targetCents, 0.0f);
    EXPECT_EQ(model.state(), frozen);
}

TEST_F(KeyShiftModelTest, ChoosingAConfidenceKey)
{
    tarvix::DetectedKey key;
    key.hz = 220.0f;
    key.count = 2;
    key.pitchClass = {9, 0, -1};
    ASSERT_TRUE(model.applyDetectionResult(key));

    const auto detected = model.state();
    // Candidate indices run from 0 to count - 1, so 2 and -1 are rejected with no state change.
    EXPECT_FALSE(model.selectConfidenceKey(2)); // beyond the count
    EXPECT_FALSE(model.selectConfidenceKey(-1));
    EXPECT_EQ(model.state(), detected);

    // Candidate 1 has pitch class 0, placed in the octave from 48, so both detected and target
    // notes become 48.
    EXPECT_TRUE(model.selectConfidenceKey(1));
    EXPECT_EQ(model.state().key.detectedMidi, 48);
    EXPECT_EQ(model.state().key.targetMidi, 48);
    EXPECT_EQ(model.state().key.selectedConfidenceKey, 1);
}

TEST_F(KeyShiftModelTest, ResetTargetToSystemKey)
{
    model.setSystemKeyMidi(62);
    model.setDetectedCents(-7.0f);
    model.setTargetMidi(70, true, false);
    model.resetTargetToSystemKey();
    EXPECT_EQ(model.state().key.targetMidi, 62);
    EXPECT_EQ(model.state().key.targetCents, -7.0f);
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
    // A 1 Hz result is rejected and the detected note keeps its starting value of 60.
    tarvix::DetectedKey nothing;
    nothing.hz = 1.0f;
    EXPECT_FALSE(model.applyDetectionResult(nothing));
    EXPECT_EQ(model.state().key.detectedMidi, 60);

    tarvix::DetectedKey key;
    key.hz = 110.0f;
    key.centsValid = true;
    key.cents = 12.0f;
    key.count = 2;
    key.pitchClass = {9, 4, -1};
    key.confidence = {0.8f, 0.3f, 0.0f};
    ASSERT_TRUE(model.applyDetectionResult(key));
    // A2 is placed in the octave C3..B3.
    EXPECT_EQ(model.state().key.detectedMidi, 57);
    EXPECT_EQ(model.state().key.targetMidi, 57);
    EXPECT_EQ(model.state().key.detectedCents, 12.0f);
    EXPECT_EQ(model.state().key.targetCents, 12.0f);
    EXPECT_EQ(model.state().key.confidenceKeys.count, 2);
    EXPECT_EQ(model.state().key.confidenceKeys.pitchClass[1], 4);
    EXPECT_EQ(model.getKnobHz(), 0.0f) << "system key and target are the same note and cents";
}

// Other threads (the audio thread's MIDI rule, a host saving off the message thread) read the
// published state: after every command it is the state the command left, whole.
TEST_F(KeyShiftModelTest, EveryCommandPublishesTheStateItLeaves)
{
    tarvix::DetectedKey detected;
    detected.hz = 146.83f;
    detected.count = 2;
    detected.pitchClass = {2, 9, -1};
    detected.confidence = {0.7f, 0.2f, 0.0f};

    // Commands run in order on one model, each one building on the state the previous ones left;
    // after each command, every published view is compared with the current snapshot.
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"system key", [&] { model.setSystemKeyMidi(57); }},
        {"target", [&] { model.setTargetMidi(64, true, false); }},
        {"custom mode", [&] { model.setCustomKnobMode(true); }},
        {"range", [&] { model.setCustomMaxHz(300.0f); }},
        {"curve", [&] { model.setCustomNegCurveAmount(-0.4f); }},
        {"freeze", [&] { model.setCustomKeyFrozen(true); }},
        {"step", [&] { model.stepTargetKey(1); }},
        {"note range", [&] { model.setMidiNoteRangeMode(tarvix::FullRange); }},
        {"engine", [&] { model.setPitchRatioMode(true); }},
        {"detection", [&] { model.applyDetectionResult(detected); }},
        {"candidate", [&] { model.selectConfidenceKey(1); }},
        {"audio change",
         [&]
         {
             // An audio-side change carries a sequence number; the check after the loop expects
             // the taken counter to read 5 after this change with sequence 5.
             tarvix::AudioKeyChange change;
             change.sequence = 5;
             change.setsTarget = true;
             change.targetMidi = 40;
             model.takeAudioChange(change);
         }},
        {"reset", [&] { model.resetTargetToSystemKey(); }},
    };
    for (const auto& [what, command] : commands)
    {
        command();
        const auto published = model.readState();
        EXPECT_EQ(published, model.state()) << what;
        const auto audio = model.readAudioShiftState();
        EXPECT_EQ(audio.targetMidi, model.state().key.targetMidi) << what;
        EXPECT_EQ(audio.customKnobMode, model.state().knobMap.customKnobMode) << what;
        EXPECT_EQ(audio.customBaseShiftHz, model.state().key.customBaseShiftHz) << what;
        EXPECT_EQ(audio.pitchRatioMode, model.state().key.pitchRatioMode) << what;
        EXPECT_FLOAT_EQ(audio.systemKeyHz, model.getSystemKeyHz()) << what;
        EXPECT_EQ(model.getKnobMap()->load(), model.state().knobMap) << what;
    }
    EXPECT_EQ(model.readAudioShiftState().audioChangesTaken, 5u);
}

// Restore replaces the whole snapshot, including a base shift that no rule would pair with this
// target. The knob keeps its 12.5 Hz, so the effective shift is 12.5 + 33 = 45.5 Hz.
TEST_F(KeyShiftModelTest, RestoreTakesAStateAsItIsWithoutMovingTheShift)
{
    model.setShiftHz(12.5f);
    auto restored = model.state();
    restored.key.targetMidi = 71;
    restored.key.customBaseShiftHz = 33.0f; // no rule would leave this base with this target
    restored.knobMap.customKnobMode = true;
    restored.knobMap.customMaxHz = 40.0f;
    restored.knobMap.customPosCurveAmount = 0.5f;

    model.restore(restored);
    EXPECT_EQ(model.state(), restored);
    EXPECT_EQ(model.readState(), restored);
    EXPECT_EQ(model.getKnobMap()->load(), restored.knobMap) << "the shift parameter converts through it";
    EXPECT_EQ(model.getKnobHz(), 12.5f) << "the shift parameter is restored by its owner";
    EXPECT_FLOAT_EQ(model.getEffectiveShiftHz(), 45.5f);
}
