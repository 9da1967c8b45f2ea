#include "CaptureWindows.h"

#include <algorithm>
#include <cmath>

namespace tarvix::accuracy
{

namespace
{
// Where the mid-progression captures start, in bars: a third of a bar into the first, second and
// third chord, and a little before the fourth bar line, so they begin on I, on IV or V and on the
// other chords.
constexpr double startBars[] = {0.37, 1.62, 2.87, 3.8};

// Auto listens at most 30 s; the stream must hold that after the latest start.
constexpr double longestAuto = 30.0;

// The key sounding at a time of the looped stream.
std::pair<int, bool> keyAt(const CorpusItem& item, double seconds)
{
    if (item.keyChangeBeat <= 0.0)
        return {item.tonic, item.minor};
    const double inLoop = std::fmod(seconds, CaptureWindows::musicSeconds(item));
    const double change = item.keyChangeBeat * 60.0 / item.bpm;
    return {inLoop < change ? item.tonicBeforeChange : item.tonic, item.minor};
}

// The key holding at least two thirds of [start, start + seconds), or -1.
void labelWindow(const CorpusItem& item, CaptureWindow& w, double rate)
{
    const double start = w.startSample / rate;
    const int steps = 60;
    int same = 0;
    const auto first = keyAt(item, start + 0.5 * w.seconds);
    for (int i = 0; i < steps; ++i)
        same += keyAt(item, start + (i + 0.5) * w.seconds / steps) == first ? 1 : 0;
    w.tonic = 3 * same >= 2 * steps ? first.first : -1;
    w.minor = first.second;
}
} // namespace

const char* CaptureWindow::lengthName(Length length) noexcept
{
    switch (length)
    {
    case Length::TwoBars:
        return "2 bars";
    case Length::FourBars:
        return "4 bars";
    case Length::FourSeconds:
        return "4 s";
    case Length::EightSeconds:
        return "8 s";
    default:
        return "Auto";
    }
}

const char* CaptureWindow::placeName(Place place) noexcept
{
    return place == Place::MidProgression ? "mid-progression" : "cut in, to the end";
}

double CaptureWindows::musicSeconds(const CorpusItem& item)
{
    return item.midi.lengthInBeats() * 60.0 / item.midi.getBpm();
}

juce::AudioBuffer<float> CaptureWindows::loopedMusic(const CorpusItem& item, const juce::AudioBuffer<float>& clip,
                                                     double rate)
{
    const int music = std::min(clip.getNumSamples(), static_cast<int>(std::lround(musicSeconds(item) * rate)));
    juce::AudioBuffer<float> out(clip.getNumChannels(), music * loops);
    for (int k = 0; k < loops; ++k)
        for (int ch = 0; ch < clip.getNumChannels(); ++ch)
            out.copyFrom(ch, k * music, clip, ch, 0, music);
    return out;
}

std::vector<CaptureWindow> CaptureWindows::windowsFor(const CorpusItem& item, double rate)
{
    using L = CaptureWindow::Length;
    const double bar = 4.0 * 60.0 / item.midi.getBpm();
    const double music = musicSeconds(item);
    std::vector<CaptureWindow> out;
    for (const L length : {L::TwoBars, L::FourBars, L::FourSeconds, L::EightSeconds, L::Auto})
    {
        const double seconds = length == L::TwoBars       ? 2.0 * bar
                               : length == L::FourBars    ? 4.0 * bar
                               : length == L::FourSeconds ? 4.0
                               : length == L::EightSeconds ? 8.0
                                                          : longestAuto;
        for (const double startBar : startBars)
        {
            // Auto listens for many checks: two of the starts are enough for it.
            if (length == L::Auto && (startBar == startBars[1] || startBar == startBars[3]))
                continue;
            CaptureWindow w;
            w.length = length;
            w.place = CaptureWindow::Place::MidProgression;
            w.startSample = static_cast<int>(std::lround(startBar * bar * rate));
            w.seconds = seconds;
            // Auto is labelled over the time it usually listens: up to four bars.
            CaptureWindow labelled = w;
            if (length == L::Auto)
                labelled.seconds = std::min(seconds, 4.0 * bar);
            labelWindow(item, labelled, rate);
            w.tonic = labelled.tonic;
            w.minor = labelled.minor;
            if ((startBar + 0.1) * bar + std::min(seconds, music) <= loops * music)
                out.push_back(w);
        }
        if (length != L::Auto && seconds < music)
        {
            CaptureWindow w;
            w.length = length;
            w.place = CaptureWindow::Place::ToTheEnd;
            w.startSample = static_cast<int>(std::lround((music - seconds) * rate));
            w.seconds = seconds;
            labelWindow(item, w, rate);
            out.push_back(w);
        }
    }
    return out;
}

} // namespace tarvix::accuracy
