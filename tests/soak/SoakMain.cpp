// The soak: one processor per sample rate (44.1, 48, 96 kHz) and channel layout (mono, stereo),
// each on an audio thread of its own, driven as hosts and users drive it while this thread acts as
// the message thread. Every block is checked for NaN or Inf, for samples above 6.0 (a third above
// the loudest measured; see SoakRig.cpp) and for
// allocations; at the end every processor is destroyed and the heap must be back where it was.
//
//   tarvix_soak [--seconds S] [--seed N] [--inline] [--rig I]
//
// --inline runs the processors' blocks on this thread between the message-thread steps instead of
// on audio threads of their own, so a run with a given seed takes the same course every time: the
// way to reproduce a finding and bisect it by block number. --rig keeps only processor I (0..5, in
// the order of the table).
//
// Prints its figures; exits with 1 when it found anything, 2 on a bad option.
#include "soak/SoakRig.h"

#include "support/AllocationCounter.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using tarvix::soak::Finding;
using tarvix::soak::SoakRig;

namespace
{
struct Options
{
    double seconds = 20.0;
    std::uint32_t seed = 20261214;
    bool runInline = false;
    int onlyRig = -1;
};

// In an inline run, the blocks each processor runs between two message-thread steps: about what
// a free-running audio thread gets through in one step of the main loop.
constexpr int inlineBlocksPerStep = 50;

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc)
            options.seconds = std::atof(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc)
            options.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--inline")
            options.runInline = true;
        else if (arg == "--rig" && i + 1 < argc)
            options.onlyRig = std::atoi(argv[++i]);
        else
            return false;
    }
    return options.seconds > 0.0 && options.onlyRig < 6;
}

std::vector<juce::MemoryBlock> loadStateCorpus()
{
    std::vector<juce::MemoryBlock> blocks;
    const auto folder = juce::File(TARVIX_SOURCE_DIR).getChildFile("tests/fuzz/corpus/state");
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false))
    {
        juce::MemoryBlock block;
        if (file.loadFileAsData(block))
            blocks.push_back(std::move(block));
    }
    return blocks;
}

// Lets the message queue deliver what the processors posted (key steps) and what JUCE's own
// objects posted, for a moment.
void runMessageLoop(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// One processor through everything once, so JUCE's lazily made singletons and pooled strings
// exist before the heap is counted.
void warmUp(const std::vector<juce::MemoryBlock>& stateCorpus, const juce::Array<juce::File>& motionRecCorpus,
            const juce::File& scratch)
{
    std::mt19937 rng(1);
    SoakRig a(48000.0, 2, 256, 1), b(44100.0, 1, 256, 2);
    a.startAudio();
    b.startAudio();
    for (int i = 0; i < 200; ++i)
    {
        a.messageThreadStep(rng, stateCorpus, motionRecCorpus, scratch, b);
        b.messageThreadStep(rng, stateCorpus, motionRecCorpus, scratch, a);
        a.pollAsEditor();
        runMessageLoop(1);
    }
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: tarvix_soak [--seconds S] [--seed N] [--inline] [--rig 0..5]\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto stateCorpus = loadStateCorpus();
    const auto motionRecCorpus = juce::File(TARVIX_SOURCE_DIR)
                                     .getChildFile("tests/fuzz/corpus/motionrec")
                                     .findChildFiles(juce::File::findFiles, false, "*.more");
    const auto scratch = juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getNonexistentChildFile("tarvix-soak", "", false);
    scratch.createDirectory();

    warmUp(stateCorpus, motionRecCorpus, scratch);
    runMessageLoop(100);
    juce::StringPool::getGlobalPool().garbageCollect();
    const long long heapBefore = tarvix::test::AllocationCounter::liveBlocks();

    std::vector<std::unique_ptr<SoakRig>> rigs;
    std::uint32_t seed = options.seed;
    int index = 0;
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const int channels : {1, 2})
        {
            // The seed goes on counting for rigs left out, so that --rig gives that rig's course.
            const auto rigSeed = seed++;
            if (options.onlyRig < 0 || options.onlyRig == index)
                rigs.push_back(std::make_unique<SoakRig>(rate, channels, 512, rigSeed));
            ++index;
        }
    if (!options.runInline)
        for (auto& rig : rigs)
            rig->startAudio();

    std::mt19937 rng(options.seed);
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start]
    { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    double nextProgress = 60.0;
    while (elapsed() < options.seconds)
    {
        if (options.runInline)
            for (auto& r : rigs)
                r->processBlocksInline(inlineBlocksPerStep);
        auto& rig = *rigs[rng() % rigs.size()];
        auto& other = *rigs[rng() % rigs.size()];
        rig.messageThreadStep(rng, stateCorpus, motionRecCorpus, scratch, other);
        for (auto& r : rigs)
            r->pollAsEditor();
        runMessageLoop(options.runInline ? 1 : static_cast<int>(2 + rng() % 10));
        if (elapsed() >= nextProgress)
        {
            std::int64_t blocks = 0;
            for (auto& r : rigs)
                blocks += r->blocks();
            std::printf("  %5.0f s: %lld blocks\n", elapsed(), static_cast<long long>(blocks));
            std::fflush(stdout);
            nextProgress += 60.0;
        }
    }
    const double ranFor = elapsed();
    for (auto& rig : rigs)
        rig->stopAudio();

    std::printf("soak: %.1f s, seed %u%s\n", ranFor, options.seed, options.runInline ? ", inline" : "");
    std::printf("%-16s %10s %9s %8s %9s %7s %7s %8s %7s %6s %8s %6s\n", "processor", "blocks", "audio s",
                "actions", "restores", "bad", "detect", ".more", "peak", "loud", "nan/inf", "alloc");
    std::int64_t totalBlocks = 0, totalFindings = 0, keyStepPresses = 0;
    double totalAudio = 0.0;
    for (auto& rig : rigs)
    {
        const double audioSeconds = static_cast<double>(rig->samples()) / rig->getProcessor().getSampleRate();
        const auto count = [](std::int64_t v) { return static_cast<long long>(v); };
        std::printf("%-16s %10lld %9.1f %8lld %9lld %7lld %7lld %8lld %7.2f %6lld %8lld %6lld\n",
                    rig->describe().c_str(), count(rig->blocks()), audioSeconds, count(rig->actions()),
                    count(rig->restores()), count(rig->restoresOutOfRange()), count(rig->detectionJobs()),
                    count(rig->motionRecTransfers()), static_cast<double>(rig->loudestSample()),
                    count(rig->findings(Finding::TooLoud)), count(rig->findings(Finding::NotFinite)),
                    count(rig->findings(Finding::AudioAllocated)));
        totalBlocks += rig->blocks();
        keyStepPresses += rig->keyStepPressesFromTheAudioThread();
        totalAudio += audioSeconds;
        for (int k = 0; k < tarvix::soak::findingKinds; ++k)
            totalFindings += rig->findings(static_cast<Finding>(k));
        totalFindings += rig->restoresOutOfRange();
        if (!rig->firstFindingText().empty())
            std::printf("  first finding on %s: %s\n", rig->describe().c_str(), rig->firstFindingText().c_str());
    }

    rigs.clear();
    scratch.deleteRecursively();
    runMessageLoop(200);
    juce::StringPool::getGlobalPool().garbageCollect();
    const long long leaked = tarvix::test::AllocationCounter::liveBlocks() - heapBefore;
    std::printf("key steps a host pressed on the audio thread: %lld (checked with their blocks)\n",
                static_cast<long long>(keyStepPresses));
    std::printf("total: %lld blocks, %.1f s of audio; heap blocks left over after teardown: %lld\n",
                static_cast<long long>(totalBlocks), totalAudio, leaked);
    // JUCE keeps a few containers that only grow to the largest size they were ever asked for (the
    // message queue's array, listener lists) and may hold a handful more blocks than after the
    // warm-up; a leak per block, per restore or per file grows with the run instead.
    constexpr long long tolerableLeftover = 32;
    if (leaked > tolerableLeftover)
        ++totalFindings;
    std::printf("columns: bad = restores that left a setting out of range, .more = exports and imports,\n"
                "peak = loudest output sample, loud = blocks above 6.0, alloc = blocks that allocated\n");
    std::printf("%s\n", totalFindings == 0 ? "soak: nothing found" : "soak: FOUND PROBLEMS (see above)");
    return totalFindings == 0 ? 0 : 1;
}
