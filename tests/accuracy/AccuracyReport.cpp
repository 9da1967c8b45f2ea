// `make accuracy`: measures key, note and tempo detection on the rendered corpus and prints the
// tables. Options: --subset (only the test run's clips), --cache DIR, --soundfont FILE,
// --details FILE (one line per clip and setting), --only key|note|tempo.
#include "AccuracyCorpus.h"
#include "AccuracyRun.h"

#include <juce_events/juce_events.h>

#include <fstream>
#include <iostream>

using namespace tarvix::accuracy;

int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    bool subset = false;
    juce::File cache = juce::File::getCurrentWorkingDirectory().getChildFile("accuracy-corpus");
    juce::File soundFont;
    std::string details, only;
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
        else if (arg == "--only" && hasValue)
            only = argv[++i];
        else
        {
            std::cerr << "usage: tarvix_accuracy [--subset] [--cache DIR] [--soundfont FILE] [--details FILE] "
                         "[--only key|note|tempo]\n";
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
    if (!only.empty())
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
    if (!details.empty())
    {
        std::ofstream file(details);
        tally.writeDetails(file);
    }
    return failures == 0 ? 0 : 1;
}
