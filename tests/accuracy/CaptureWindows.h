#pragma once

#include "CorpusItem.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace tarvix::accuracy
{

// Captures as a press of Detect takes them while a key clip plays: the clip's music looped (the
// synthesiser's release tail left out), and windows of the Length settings' sizes cut from it,
// starting inside a chord a little after a bar line and ending wherever their length takes them,
// with no silence before them. Each window knows the key that holds most of it.
struct CaptureWindow
{
    enum class Length
    {
        TwoBars,
        FourBars,
        FourSeconds,
        EightSeconds,
        Auto // listens from the start until two checks agree, as the Auto length does
    };
    enum class Place
    {
        MidProgression, // starts and ends inside the progression
        ToTheEnd        // cuts in and runs to the clip's last chord
    };

    Length length = Length::TwoBars;
    Place place = Place::MidProgression;
    int startSample = 0;
    double seconds = 0.0; // the fixed lengths' capture; Auto's longest
    int tonic = -1;       // the key of most of the window, -1 when no key holds two thirds of it
    bool minor = false;

    static const char* lengthName(Length length) noexcept;
    static const char* placeName(Place place) noexcept;
};

class CaptureWindows
{
public:
    static constexpr int loops = 3;

    // The clip's music (its first bpm-given seconds) played `loops` times in a row.
    static juce::AudioBuffer<float> loopedMusic(const CorpusItem& item, const juce::AudioBuffer<float>& clip,
                                                double sampleRate);

    // Every window measured on a key clip.
    static std::vector<CaptureWindow> windowsFor(const CorpusItem& item, double sampleRate);

    // Length of the clip's music in seconds.
    static double musicSeconds(const CorpusItem& item);
};

} // namespace tarvix::accuracy
