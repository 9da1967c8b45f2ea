/*
 * Runs the detectors over rendered corpus clips and files every outcome in a tally. run renders
 * each item once, feeds key and note clips to one DetectionRunner and asks it once per setting,
 * and hands tempo clips to the tempo tracker. runKeyWindows measures key clips whole and as
 * capture windows cut from a looped stream. writeKeyFeatures writes the chroma and bass lines of
 * those same windows instead of detecting. Both capture paths go through forEachRenderedKeyClip,
 * and any clip that fails to render is counted and skipped.
 */
#include "AccuracyRun.h"

#include "detect/DetectionKinds.h"
#include "detect/KeyEstimator.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarvix::accuracy
{

namespace
{
// Auto listens at most 30 s; longer clips are analysed over their last 30 s.
constexpr double longestKeyAnalysis = 30.0;

// A capture that starts this far into a key clip cuts into a sounding chord inside the first bar
// (bars last 2 to 2.9 s in the corpus), as a press of Detect during playback does.
constexpr double cutInSeconds = 1.3;

// The clip's audio, or nothing (reported and counted) when it could not be rendered.
std::optional<juce::AudioBuffer<float>> renderOrCount(CorpusRenderer& renderer, const CorpusItem& item,
                                                      std::ostream* progress, int& failures)
{
    // The optional is returned either way; when it is empty, failures goes up by one, and a
    // message is printed only when a progress stream was given.
    auto audio = renderer.render(item);
    if (!audio)
    {
        ++failures;
        if (progress != nullptr)
            *progress << "could not render " << item.id << std::endl;
    }
    return audio;
}

// One detector configuration. Its name is the key its results are filed under in the tally.
struct Setting
{
    const char* name;
    DetectMaterial material;
    DetectBand band;
    double skipSeconds = 0.0; // of the clip's start, left out of the capture
};
} // namespace

AccuracyTally AccuracyRun::run(const std::vector<CorpusItem>& items, CorpusRenderer& renderer,
                               std::ostream* progress, int& failures)
{
    // Every key clip is measured under all four settings. The cut-in setting shortens the span
    // passed to detect, so a 10 s clip is analysed over min(10 − 1.3, 30) = 8.7 s.
    const Setting keySettings[] = {{mixLoopFull, DetectMaterial::MixLoop, DetectBand::Full},
                                   {autoFull, DetectMaterial::Auto, DetectBand::Full},
                                   {mixLoopOctaves34, DetectMaterial::MixLoop, DetectBand::Octaves3And4},
                                   {mixLoopFullCutIn, DetectMaterial::MixLoop, DetectBand::Full, cutInSeconds}};
    const Setting noteSettings[] = {{singleOctaves34, DetectMaterial::SingleNote, DetectBand::Octaves3And4},
                                    {singleFull, DetectMaterial::SingleNote, DetectBand::Full}};

    AccuracyTally tally;
    DetectionRunner runner(CorpusRenderer::sampleRate);
    // The count starts from zero here, whereas runKeyWindows and writeKeyFeatures only add to
    // whatever count they are given.
    failures = 0;
    int done = 0;
    for (const auto& item : items)
    {
        // The count includes clips that later fail to render, so the progress lines track items
        // visited.
        if (progress != nullptr && ++done % 50 == 0)
            *progress << "  " << done << " / " << items.size() << std::endl;
        const auto audio = renderOrCount(renderer, item, progress, failures);
        if (!audio)
            continue;
        const double seconds = audio->getNumSamples() / CorpusRenderer::sampleRate;
        switch (item.kind)
        {
        case CorpusItem::Kind::Key:
            // The audio is fed once, and then every setting detects on that same fed audio, so
            // feed must come before the detect loop.
            runner.feed(*audio);
            for (const auto& s : keySettings)
                tally.addKey(s.name, item,
                             runner.detect(std::min(seconds - s.skipSeconds, longestKeyAnalysis), s.material,
                                           s.band, true));
            break;
        case CorpusItem::Kind::Note:
            runner.feed(*audio);
            for (const auto& s : noteSettings)
                tally.addNote(s.name, item, runner.detect(seconds, s.material, s.band, true));
            break;
        case CorpusItem::Kind::Tempo:
            // The tempo tracker gets the clip's length from its MIDI, not from its audio: 32 beats
            // at 120 BPM gives 32 × 60 / 120 = 16 s.
            tally.addTempo(item, runner.trackTempo(*audio, item.midi.lengthInBeats() * 60.0 / item.bpm));
            break;
        }
    }
    return tally;
}

namespace
{
void writeFeatureLine(KeyEstimator& estimator, std::ostream& out, const CorpusItem& item,
                      const juce::AudioBuffer<float>& audio, int start, double seconds, const std::string& length,
                      int tonic, bool minor)
{
    // The window is cut short at the end of the audio, so a start near the end yields fewer
    // samples than seconds asks for.
    const int n =
        std::min(audio.getNumSamples() - start, static_cast<int>(std::lround(seconds * CorpusRenderer::sampleRate)));
    const float* samples = audio.getReadPointer(0, start);
    Chroma36 chroma{};
    // When captureChroma fails, no line is written for this window and nothing is counted, so the
    // file may hold fewer lines than there are windows.
    if (!estimator.captureChroma(samples, n, CorpusRenderer::sampleRate, KeyEstimator::MixLoop, KeyEstimator::Full,
                                 chroma))
        return;
    const auto chroma12 = KeyEstimator::fold(chroma);
    const auto line = estimator.bassLine(samples, n, CorpusRenderer::sampleRate);
    // Each line holds, tab-separated: id, style, length label, tonic, minor as 1 or 0, the 12
    // folded chroma values, the bass line values, and then the frames.
    out << item.id << "\t" << item.style << "\t" << length << "\t" << tonic << "\t" << (minor ? 1 : 0);
    for (float v : chroma12)
        out << "\t" << v;
    for (float v : line)
        out << "\t" << v;
    // Then the frames: their count, and for each its bass note (its MIDI number, or -1) and its
    // chroma.
    const auto frames = estimator.captureFrames(n);
    out << "\t" << frames.size();
    for (const auto& f : frames)
    {
        // bassNote is written when it is non-negative; otherwise the frame's bass field is written
        // in its place.
        out << "\t" << (f.bassNote >= 0 ? f.bassNote : f.bass);
        for (float v : f.chroma)
            out << "\t" << v;
    }
    out << "\n";
}

// Only key items are visited. The font name is the sound font's file name without its extension,
// and it labels the tally rows.
template <typename Visit>
void forEachRenderedKeyClip(const std::vector<CorpusItem>& items, CorpusRenderer& renderer, std::ostream* progress,
                            int& failures, Visit visit)
{
    const auto fontName = renderer.soundFontFile().getFileNameWithoutExtension().toStdString();
    int done = 0;
    for (const auto& item : items)
    {
        if (item.kind != CorpusItem::Kind::Key)
            continue;
        // Only key clips advance this counter, and a progress line is printed every 20 of them.
        if (progress != nullptr && ++done % 20 == 0)
            *progress << "  " << fontName << ": " << done << " key clips" << std::endl;
        if (const auto audio = renderOrCount(renderer, item, progress, failures))
            visit(item, *audio, fontName);
    }
}
} // namespace

// The tonic before a key change is used when there is one. Tonics 0, 3, 6 and 9 qualify, each with
// one variant that rotates: 0 with variant 0, 3 with variant 1, 6 with variant 2, and 9 with
// variant 0 again, since 9 / 3 = 3 and 3 % 3 = 0.
bool AccuracyRun::inCaptureSet(const CorpusItem& item) noexcept
{
    if (item.kind != CorpusItem::Kind::Key)
        return false;
    const int firstTonic = item.tonicBeforeChange >= 0 ? item.tonicBeforeChange : item.tonic;
    return firstTonic % 3 == 0 && item.variant == (firstTonic / 3) % 3;
}

void AccuracyRun::runKeyWindows(const std::vector<CorpusItem>& items, CorpusRenderer& renderer,
                                const std::string& fontSet, KeyWindowTally& tally, std::ostream* progress,
                                int& failures)
{
    DetectionRunner runner(CorpusRenderer::sampleRate);
    forEachRenderedKeyClip(
        items, renderer, progress, failures,
        [&](const CorpusItem& item, const juce::AudioBuffer<float>& audio, const std::string& fontName)
        {
            const double seconds = audio.getNumSamples() / CorpusRenderer::sampleRate;
            runner.feed(audio);
            // The whole-clip result is filed first under the item's own tonic and mode. Window
            // results use the tonic and mode of the window itself.
            tally.add(fontSet, fontName, KeyWindowTally::wholeClip, KeyWindowTally::fromItsStart, item, item.tonic,
                      item.minor,
                      runner.detect(std::min(seconds, longestKeyAnalysis), DetectMaterial::MixLoop,
                                    DetectBand::Full, true));

            // Window start samples index into this looped stream, not into the clip's own buffer.
            const auto stream = CaptureWindows::loopedMusic(item, audio, CorpusRenderer::sampleRate);
            for (const auto& w : CaptureWindows::windowsFor(item, CorpusRenderer::sampleRate))
            {
                if (w.tonic < 0)
                    continue; // straddles the key change
                // Auto windows are measured from their start at the item's tempo, with no fixed
                // length; every other window is measured for exactly its own seconds.
                const auto outcome = w.length == CaptureWindow::Length::Auto
                                         ? runner.detectAuto(stream, w.startSample, item.bpm)
                                         : runner.detectCapture(stream, w.startSample, w.seconds);
                tally.add(fontSet, fontName, CaptureWindow::lengthName(w.length),
                          CaptureWindow::placeName(w.place), item, w.tonic, w.minor, outcome);
            }
        });
}

void AccuracyRun::writeKeyFeatures(const std::vector<CorpusItem>& items, CorpusRenderer& renderer,
                                   std::ostream& features, std::ostream* progress, int& failures)
{
    // A single estimator is reused for every clip and window.
    KeyEstimator estimator;
    forEachRenderedKeyClip(
        items, renderer, progress, failures,
        [&](const CorpusItem& item, const juce::AudioBuffer<float>& audio, const std::string&)
        {
            const double seconds = audio.getNumSamples() / CorpusRenderer::sampleRate;
            writeFeatureLine(estimator, features, item, audio, 0, std::min(seconds, longestKeyAnalysis),
                             KeyWindowTally::wholeClip, item.tonic, item.minor);
            const auto stream = CaptureWindows::loopedMusic(item, audio, CorpusRenderer::sampleRate);
            // Auto windows are left out because they have no fixed length to write. Each line is
            // labelled as length/place.
            for (const auto& w : CaptureWindows::windowsFor(item, CorpusRenderer::sampleRate))
                if (w.tonic >= 0 && w.length != CaptureWindow::Length::Auto)
                    writeFeatureLine(estimator, features, item, stream, w.startSample, w.seconds,
                                     std::string(CaptureWindow::lengthName(w.length)) + "/" +
                                         CaptureWindow::placeName(w.place),
                                     w.tonic, w.minor);
        });
}

} // namespace tarvix::accuracy
