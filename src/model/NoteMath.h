#pragma once

#include <string>

// Note and frequency arithmetic shared by the key model, the detectors and the editor.
// MIDI notes are signed: 69 = A4 = 440 Hz, 60 = C4; the range used throughout is -12..108.
namespace tarvix
{

constexpr int minNote = -12;
constexpr int maxNote = 108;
constexpr int notANote = -13; // what parseNoteName returns for text that is no note

// Rounds to the nearest integer with ties to even, as all musical values are rounded.
float roundHalfEven(float x) noexcept;
double roundHalfEven(double x) noexcept;

// Pitch class 0..11 of a (possibly negative) note.
int pitchClass(int note) noexcept;

int clampNote(int note) noexcept;

// f(n) = 440 * 2^((n - 69) / 12), single precision.
float noteToHz(int note) noexcept;

// Width in Hz of the semitone above `note` (clamped to -12..107).
float semitoneWidthHz(int note) noexcept;

// Nearest note of a frequency, clamped to -12..108; -12 for 1 Hz or less.
int hzToMidi(float hz) noexcept;

// Deviation in cents (-50..50) of a frequency from its nearest note; 0 for 1 Hz or less.
float centsFromHz(float hz) noexcept;

// "C4" for 60, "C-2" for -12, sharps only; the note is clamped to -12..108 first.
std::string noteName(int note);

// The note a typed name stands for ("c#3", "Eb4", "C-2"), or notANote.
int parseNoteName(const std::string& text);

// A typed shift: "250 Hz" -> 250, "1.5k" -> 1500, "1.5 kHz" -> 1.5 (cut at the space), "abc" -> 0.
float parseHzText(const std::string& text);

} // namespace tarvix
