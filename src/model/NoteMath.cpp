/*
 * Converts between signed MIDI notes, frequencies, cents and typed text in equal temperament
 * around A4 = 440 Hz at note 69. Nearest-note choices round half to even, and note results are
 * clamped to minNote..maxNote. Both parsers first trim the input, fold its case and keep only its
 * first word. They then read what remains and return notANote or 0 when it cannot be read.
 */
#include "model/NoteMath.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace tarvix
{

namespace
{
const std::array<const char*, 12> noteNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Strips leading and trailing whitespace; empty or all-whitespace input gives an empty string.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// Keeps only the first word, so "250 Hz" becomes "250" and any unit after a space is lost.
std::string cutAtFirstSpace(const std::string& text)
{
    const auto space = text.find_first_of(" \t\r\n\f\v");
    return space == std::string::npos ? text : text.substr(0, space);
}
} // namespace

float roundHalfEven(float x) noexcept
{
    return std::nearbyint(x); // the default rounding mode rounds ties to even
}

double roundHalfEven(double x) noexcept
{
    return std::nearbyint(x);
}

int pitchClass(int note) noexcept
{
    // The second modulo lifts negative remainders into 0..11: -1 % 12 is -1, plus 12 gives 11, so
    // note -1 is a B.
    return ((note % 12) + 12) % 12;
}

int clampNote(int note) noexcept
{
    return std::clamp(note, minNote, maxNote);
}

float noteToHz(int note) noexcept
{
    return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f);
}

float semitoneWidthHz(int note) noexcept
{
    // Clamped one below maxNote so that n + 1 stays in range; note 69 gives about 466.16 - 440 =
    // 26.16 Hz.
    const int n = std::clamp(note, minNote, maxNote - 1);
    return noteToHz(n + 1) - noteToHz(n);
}

int hzToMidi(float hz) noexcept
{
    // The negated test also sends NaN to minNote, as well as zero and negative input that log2
    // cannot take.
    if (!(hz > 1.0f))
        return minNote;
    // 445 Hz gives 12 * log2(445 / 440) + 69, about 69.196, which rounds to note 69.
    const float x = 12.0f * std::log2(hz / 440.0f) + 69.0f;
    return clampNote(static_cast<int>(roundHalfEven(x)));
}

float centsFromHz(float hz) noexcept
{
    if (!(hz > 1.0f))
        return 0.0f;
    // Worked in double so the fraction survives; 445 Hz gives x of about 69.196, so about +19.6
    // cents.
    const double x = 12.0 * std::log2(static_cast<double>(hz) / 440.0) + 69.0;
    return static_cast<float>((x - roundHalfEven(x)) * 100.0);
}

std::string noteName(int note)
{
    const int n = clampNote(note);
    // floor(n / 12) for negative notes too
    const int octave = (n >= 0 ? n / 12 : -((-n + 11) / 12)) - 1;
    // Note 60 gives octave 5 - 1 = 4 and pitch class 0, so "C4".
    return std::string(noteNames[static_cast<size_t>(pitchClass(n))]) + std::to_string(octave);
}

int parseNoteName(const std::string& input)
{
    std::string text = trimmed(input);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // After upper-casing, "Eb4" reads as "EB4", so 'B' in second place serves as the flat sign.
    text = cutAtFirstSpace(text);
    if (text.empty())
        return notANote;
    if (text[0] < 'A' || text[0] > 'G')
        return notANote;

    std::string name(1, text[0]);
    size_t octaveIndex = 1;
    // A sharp moves the octave to the third character.
    if (text.size() >= 2 && text[1] == '#')
    {
        name += '#';
        octaveIndex = 2;
    }
    else if (text.size() >= 3 && text[1] == 'B' && std::isdigit(static_cast<unsigned char>(text[2])))
    {
        // A flat is only read when a digit follows it directly, and only where it names a sharp.
        static const std::array<std::pair<const char*, const char*>, 5> flats{
            {{"DB", "C#"}, {"EB", "D#"}, {"GB", "F#"}, {"AB", "G#"}, {"BB", "A#"}}};
        // A flat with no entry here, such as "CB4", leaves octaveIndex at 1, and the 'B' there
        // then fails the octave check below.
        const std::string flat = text.substr(0, 2);
        for (const auto& [from, to] : flats)
            if (flat == from)
            {
                name = to;
                octaveIndex = 2;
            }
    }

    // A bare name with no octave, such as "C#", is rejected.
    if (octaveIndex >= text.size())
        return notANote;
    const char first = text[octaveIndex];
    if (first != '-' && !std::isdigit(static_cast<unsigned char>(first)))
        return notANote;
    // atoi reads the signed integer and stops at the first non-digit, so "C4X" still gives octave
    // 4.
    const int octave = std::atoi(text.c_str() + octaveIndex);

    const auto it =
        std::find_if(noteNames.begin(), noteNames.end(), [&](const char* n) { return name == n; });
    if (it == noteNames.end())
        return notANote;
    const int p = static_cast<int>(it - noteNames.begin());
    // This index equals the note plus 12, so 0..120 keeps the note in -12..108: "C-2" gives 0,
    // note -12; "C8" gives 120, note 108; "C#8" gives 121 and is rejected.
    const long index = p + 12L * octave + 24;
    if (index < 0 || index > 120)
        return notANote;
    return p + 12 * (octave + 1);
}

float parseHzText(const std::string& input)
{
    std::string text = trimmed(input);
    // Lower-cased so that "Hz", "HZ" and "K" all match the suffix checks below.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    text = cutAtFirstSpace(text);
    // "hz" is stripped only when written directly after the number, as in "250hz".
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "hz") == 0)
        text.resize(text.size() - 2);
    double multiplier = 1.0;
    // A trailing k multiplies by 1000, so "1.5k" and "1.5khz" both give 1500.
    if (!text.empty() && text.back() == 'k')
    {
        text.pop_back();
        multiplier = 1000.0;
    }
    std::string kept;
    // Any character other than digits, point and signs is dropped wherever it sits, so "12a3"
    // reads as 123.
    for (char c : text)
        if (std::string_view("0123456789.+-").find(c) != std::string_view::npos)
            kept += c;
    if (kept.empty())
        return 0.0f;
    // The leading decimal number of what is left; anything unreadable counts as 0.
    const double value = std::strtod(kept.c_str(), nullptr);
    return static_cast<float>(static_cast<float>(value) * multiplier);
}

} // namespace tarvix
