#include "AccuracyRun.h"

#include "detect/DetectionKinds.h"

#include <algorithm>

namespace tarvix::accuracy
{

namespace
{
// Auto listens at most 30 s; longer clips are analysed over their last 30 s.
constexpr double longestKeyAnalysis = 30.0;

// A capture that starts this far into a key clip cuts into a sounding chord inside the first bar
// (bars last 2 to 2.9 s in the corpus), as a press of Detect during playback does.
constexpr double cutInSeconds = 1.3;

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
    const Setting keySettings[] = {{mixLoopFull, DetectMaterial::MixLoop, DetectBand::Full},
                                   {autoFull, DetectMaterial::Auto, DetectBand::Full},
                                   {mixLoopOctaves34, DetectMaterial::MixLoop, DetectBand::Octaves3And4},
                                   {mixLoopFullCutIn, DetectMaterial::MixLoop, DetectBand::Full, cutInSeconds}};
    const Setting noteSettings[] = {{singleOctaves34, DetectMaterial::SingleNote, DetectBand::Octaves3And4},
                                    {singleFull, DetectMaterial::SingleNote, DetectBand::Full}};

    AccuracyTally tally;
    DetectionRunner runner(CorpusRenderer::sampleRate);
    failures = 0;
    int done = 0;
    for (const auto& item : items)
    {
        if (progress != nullptr && ++done % 50 == 0)
            *progress << "  " << done << " / " << items.size() << std::endl;
        const auto audio = renderer.render(item);
        if (!audio)
        {
            ++failures;
            if (progress != nullptr)
                *progress << "could not render " << item.id << std::endl;
            continue;
        }
        const double seconds = audio->getNumSamples() / CorpusRenderer::sampleRate;
        switch (item.kind)
        {
        case CorpusItem::Kind::Key:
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
            tally.addTempo(item, runner.trackTempo(*audio, item.midi.lengthInBeats() * 60.0 / item.bpm));
            break;
        }
    }
    return tally;
}

} // namespace tarvix::accuracy
