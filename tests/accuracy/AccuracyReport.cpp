// `make accuracy`: measures key, note and tempo detection on the rendered corpus and prints the
// tables. Options: --subset (only the test run's clips), --cache DIR, --soundfont FILE,
// --details FILE (one line per clip and setting), --only key|note|tempo|captures. Key clips are
// also measured as live captures on the tuning font and the held-out fonts (which share the
// capture set between them, or each play all of it with --every-font); --features FILE
// writes the chroma and bass lines of the tuning font's clips outside the capture set, with
// their keys and frames (`--only features --features FILE` does only that; --features-third N
// picks which third of the fitting clips, --features-of-captures the capture set instead).
#include "AccuracyCorpus.h"
#include "AccuracyRun.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>

using namespace tarvix::accuracy;

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    bool subset = false;
    juce::File cache = juce::File::getCurrentWorkingDirectory().getChildFile("accuracy-corpus");
    juce::File soundFont;
    std::string details, only, features;
    int featuresFrom = 0; // key clips to skip before writing features, to share the work
    int featuresThird = 0; // which third of the clips outside the capture set
    bool everyFont = false; // every held-out font plays the whole capture set
    bool featuresOfCaptures = false; // the capture set's instead, to check a fit on clips it did not see
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--subset")
            subset = true;
        else if (arg == "--cache" && hasValue)
            cache = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]);
        else if (arg == "--soundfont" && hasValue)
            soundFont = juce::File::getCurrentWorkingDirectory().getChildFile(argv[++i]);
        else if (arg == "--details" && hasValue)
            details = argv[++i];
        else if (arg == "--features" && hasValue)
            features = argv[++i];
        else if (arg == "--features-from" && hasValue)
            featuresFrom = std::atoi(argv[++i]);
        else if (arg == "--features-third" && hasValue)
            featuresThird = std::atoi(argv[++i]);
        else if (arg == "--every-font")
            everyFont = true;
        else if (arg == "--features-of-captures")
            featuresOfCaptures = true;
        else if (arg == "--only" && hasValue)
            only = argv[++i];
        else
        {
            std::cerr << "usage: tarvix_accuracy [--subset] [--cache DIR] [--soundfont FILE] [--details FILE] "
                         "[--only key|note|tempo|captures|features] [--features FILE] [--features-from N] "
                         "[--features-third 0|1|2] [--features-of-captures] [--every-font]\n";
            return 2;
        }
    }

    CorpusRenderer renderer(cache, soundFont);
    if (const auto problem = renderer.problem(); problem.isNotEmpty())
    {
        std::cerr << "tarvix_accuracy: " << problem << "\n";
        return 1;
    }

    auto items = AccuracyCorpus::build(subset);
    const bool captures = only.empty() || only == "captures";
    if (only == "captures" || only == "features")
        items.clear();
    else if (!only.empty())
    {
        const auto kind = only == "key" ? CorpusItem::Kind::Key
                          : only == "note" ? CorpusItem::Kind::Note
                                           : CorpusItem::Kind::Tempo;
        items.erase(std::remove_if(items.begin(), items.end(), [kind](const CorpusItem& c) { return c.kind != kind; }),
                    items.end());
    }
    std::cerr << "Measuring " << items.size() << " clips (audio cached in " << cache.getFullPathName() << ")\n";
    int failures = 0;
    const auto tally = AccuracyRun::run(items, renderer, &std::cerr, failures);
    std::cerr << renderer.renderedCount() << " rendered, " << renderer.cachedCount() << " from the cache, "
              << failures << " failed\n";
    tally.print(std::cout);

    KeyWindowTally windows;
    if (captures)
    {
        std::vector<CorpusItem> captureSet;
        for (const auto& item : subset ? AccuracyCorpus::build(true) : AccuracyCorpus::keyItems())
            if (item.kind == CorpusItem::Kind::Key && (subset || AccuracyRun::inCaptureSet(item)))
                captureSet.push_back(item);
        AccuracyRun::runKeyWindows(captureSet, renderer, AccuracyRun::tuningFonts, windows, &std::cerr, failures);
        // The held-out fonts share the capture set between them (a font in sf3 form takes seconds
        // to load for every clip); each plays the whole test subset, or with --every-font the
        // whole capture set.
        const auto heldOutFonts = CorpusRenderer::heldOutSoundFonts();
        for (size_t f = 0; f < heldOutFonts.size(); ++f)
        {
            CorpusRenderer heldOut(cache, heldOutFonts[f]);
            std::vector<CorpusItem> share;
            const bool whole = subset || everyFont;
            for (size_t i = whole ? 0 : f; i < captureSet.size(); i += whole ? 1 : heldOutFonts.size())
                share.push_back(captureSet[i]);
            AccuracyRun::runKeyWindows(share, heldOut, AccuracyRun::heldOutFonts, windows, &std::cerr, failures);
        }
        windows.print(std::cout);
    }
    if (!features.empty())
    {
        // A third of the tuning font's clips outside the capture set and the test subset (every
        // style, key and variant among them), for fitting the key scan's weights; or the capture
        // set's clips on the tuning font, for checking a fit.
        std::vector<CorpusItem> tuningSet;
        const auto keyItems = AccuracyCorpus::keyItems();
        for (size_t i = static_cast<size_t>(std::max(featuresFrom, 0)); i < keyItems.size(); ++i)
            if (featuresOfCaptures ? AccuracyRun::inCaptureSet(keyItems[i])
                                   : !AccuracyRun::inCaptureSet(keyItems[i]) && !keyItems[i].inTestSubset &&
                                         (keyItems[i].tonic + keyItems[i].variant) % 3 == featuresThird)
                tuningSet.push_back(keyItems[i]);
        std::ofstream featureFile(features);
        AccuracyRun::writeKeyFeatures(tuningSet, renderer, featureFile, &std::cerr, failures);
    }
    if (!details.empty())
    {
        std::ofstream file(details);
        tally.writeDetails(file);
        windows.writeDetails(file);
    }
    return failures == 0 ? 0 : 1;
}
