/*
 * Tests the note and frequency helpers: note names with sharps and clamped octaves, parsing of
 * note and Hz text, frequency to note and cents, half-to-even rounding, and the clamped semitone
 * width.
 */
#include "model/NoteMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarvix;

// Octave is floor(note / 12) - 1, so note -1 is B-2. Notes outside -12..108 show the nearest end,
// so 500 gives C8.
TEST(NoteMath, NoteNamesUseSharpsAndFloorOctaves)
{
    EXPECT_EQ(noteName(60), "C4");
    EXPECT_EQ(noteName(69), "A4");
    EXPECT_EQ(noteName(61), "C#4");
    EXPECT_EQ(noteName(0), "C-1");
    EXPECT_EQ(noteName(-1), "B-2");
    EXPECT_EQ(noteName(-12), "C-2");
    EXPECT_EQ(noteName(108), "C8");
    EXPECT_EQ(noteName(500), "C8");
    EXPECT_EQ(noteName(-500), "C-2");
}

// Parsing ignores case and surrounding spaces and accepts flats, but expects -13 for Fb, Cb,
// out-of-range notes, a space inside the name, or no octave. Trailing text after a full name is
// ignored.
TEST(NoteMath, ParseNoteName)
{
    const struct
    {
        const char* text;
        int note;
    } cases[] = {
        {"c#3", 49},  {"Eb4", 63},   {"a4", 69},  {"C-2", -12}, {"C8", 108},  {"  g#2  ", 44},  {"Bb3", 58},
        {"db4", 61},  {"C#8", -13},  {"H4", -13}, {"E", -13},   {"a 4", -13}, {"", -13},        {"Fb3", -13},
        {"Cb4", -13}, {"Bb-1", -13}, {"B-2", -1}, {"D9", -13},  {"C-3", -13}, {"A4 extra", 69},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseNoteName(c.text), c.note) << "\"" << c.text << "\"";
}

TEST(NoteMath, NoteNamesRoundTrip)
{
    for (int note = minNote; note <= maxNote; ++note)
        EXPECT_EQ(parseNoteName(noteName(note)), note) << noteName(note);
}

// A k right after the number multiplies by 1000, but "1.5 kHz" with a space stays 1.5. Text with
// no number gives 0.
TEST(NoteMath, ParseHzText)
{
    const struct
    {
        const char* text;
        float hz;
    } cases[] = {
        {"250 Hz", 250.0f}, {"-1.2k", -1200.0f},   {"1.5 kHz", 1.5f},  {"abc", 0.0f},
        {"1.5k", 1500.0f},  {"1.5khz", 1500.0f},   {"2k hz", 2000.0f}, {"-250 Hz", -250.0f},
        {"", 0.0f},         {"  +12.5hz ", 12.5f}, {"k", 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(parseHzText(c.text), c.hz) << "\"" << c.text << "\"";
}

// Notes round to the nearest value and are clamped to -12..108; 0.5 Hz gives 0 cents.
TEST(NoteMath, FrequencyToNoteAndCents)
{
    EXPECT_EQ(hzToMidi(440.0f), 69);
    EXPECT_EQ(hzToMidi(261.63f), 60);
    EXPECT_EQ(hzToMidi(1.0f), -12);
    EXPECT_EQ(hzToMidi(100000.0f), 108);
    EXPECT_EQ(hzToMidi(2.0f), -12);

    // 30 cents sharp of A4
    EXPECT_NEAR(centsFromHz(440.0f * std::pow(2.0f, 30.0f / 1200.0f)), 30.0f, 0.01f);
    EXPECT_NEAR(centsFromHz(440.0f * std::pow(2.0f, -45.0f / 1200.0f)), -45.0f, 0.01f);
    EXPECT_EQ(centsFromHz(0.5f), 0.0f);
}

TEST(NoteMath, RoundingTiesGoToEven)
{
    EXPECT_EQ(roundHalfEven(2.5f), 2.0f);
    EXPECT_EQ(roundHalfEven(3.5f), 4.0f);
    EXPECT_EQ(roundHalfEven(-2.5f), -2.0f);
    EXPECT_EQ(roundHalfEven(37.6f), 38.0f);
}

TEST(NoteMath, SemitoneWidth)
{
    // Width of the semitone above the note; notes outside the range use the width at the nearest
    // end.
    EXPECT_NEAR(semitoneWidthHz(69), 466.1638f - 440.0f, 1e-3f);
    // The top note uses the width of the semitone above 107.
    EXPECT_FLOAT_EQ(semitoneWidthHz(108), semitoneWidthHz(107));
    EXPECT_FLOAT_EQ(semitoneWidthHz(-40), semitoneWidthHz(-12));
}
