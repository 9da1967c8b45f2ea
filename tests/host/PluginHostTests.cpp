// The built VST3 and LV2 bundles, loaded through JUCE's own hosting classes as a host would load
// them: identity, buses, latency, parameters, the shift measured on the output, and the state
// saved by one instance restored in a fresh one. The Windows build runs the VST3 half under Wine
// (tests/windows).
#include "support/SignalAnalysis.h"
#ifndef _WIN32
#include "support/AllocationCounter.h"
#endif

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace tarvix::test;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

enum class Format
{
    Vst3,
    Lv2
};

std::string formatName(Format f)
{
    return f == Format::Vst3 ? "VST3" : "LV2";
}

struct Loaded
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};

Loaded findPlugin(Format f)
{
    Loaded l;
    juce::OwnedArray<juce::PluginDescription> found;
    if (f == Format::Vst3)
    {
        l.format = std::make_unique<juce::VST3PluginFormat>();
        l.format->findAllTypesForFile(found, TARVIX_VST3_BUNDLE);
    }
#if JUCE_PLUGINHOST_LV2
    else
    {
        l.format = std::make_unique<juce::LV2PluginFormat>();
        // LV2 plug-ins are found by URI once the folder holding the bundle is on the search path.
        const juce::File bundle(TARVIX_LV2_BUNDLE);
        l.format->searchPathsForPlugins(juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()),
                                        true, false);
        l.format->findAllTypesForFile(found, TARVIX_LV2_URI);
    }
#endif
    if (found.size() == 1)
        l.description = *found[0];
    return l;
}

juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName(100) == name)
            return param;
    return nullptr;
}

// Processes `seconds` of a stereo sine in host-sized blocks and returns the left output channel.
std::vector<float> processSine(juce::AudioPluginInstance& p, double hz, double seconds)
{
    const int total = static_cast<int>(seconds * sampleRate);
    const auto input = makeSine(hz, sampleRate, total, 0.5f);
    std::vector<float> out(static_cast<size_t>(total));
    juce::AudioBuffer<float> buffer(std::max(p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()),
                                    blockSize);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < total; pos += blockSize)
    {
        const int n = std::min(blockSize, total - pos);
        buffer.setSize(buffer.getNumChannels(), n, false, false, true);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom(ch, 0, input.data() + pos, n);
        midi.clear();
        p.processBlock(buffer, midi);
        std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + n, out.begin() + pos);
    }
    return out;
}

double peakOfSecondHalf(const std::vector<float>& x)
{
    const int n = static_cast<int>(x.size());
    return peakFrequencyHz(x.data() + n / 2, n / 2, sampleRate, 50.0, 20000.0);
}
} // namespace

class PluginInHost : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        loaded = findPlugin(GetParam());
        ASSERT_FALSE(loaded.description.name.isEmpty())
            << formatName(GetParam()) << " bundle not found or not exactly one plug-in in it";
    }

    std::unique_ptr<juce::AudioPluginInstance> create()
    {
        juce::String error;
        auto p =
            loaded.format->createInstanceFromDescription(loaded.description, sampleRate, blockSize, error);
        EXPECT_NE(p, nullptr) << error;
        return p;
    }

    Loaded loaded;
};

TEST_P(PluginInHost, IdentityBusesLatencyAndParameters)
{
    EXPECT_EQ(loaded.description.name, "Tarvix");
    EXPECT_EQ(loaded.description.manufacturerName, "Vosmara Audio");
    EXPECT_FALSE(loaded.description.isInstrument);

    auto p = create();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getName(), "Tarvix");
    EXPECT_TRUE(p->acceptsMidi());
    EXPECT_FALSE(p->producesMidi());

    ASSERT_EQ(p->getBusCount(true), 1);
    ASSERT_EQ(p->getBusCount(false), 1);
    EXPECT_EQ(p->getChannelLayoutOfBus(true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ(p->getChannelLayoutOfBus(false, 0), juce::AudioChannelSet::stereo());

    p->setRateAndBufferSizeDetails(sampleRate, blockSize);
    p->prepareToPlay(sampleRate, blockSize);
    // The plug-in learns its latency in prepareToPlay. A VST3 host hears of it through a component
    // restart delivered on the message thread; an LV2 host reads it from an output port after a run.
    processSine(*p, 1000.0, 0.1);
    for (int i = 0; i < 100 && p->getLatencySamples() != 38; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    // max(1, round(48000 / 1260)) samples, the shifter's analytic filter delay.
    EXPECT_EQ(p->getLatencySamples(), 38);

    auto* shift = findParameter(*p, "Freq Shift");
    ASSERT_NE(shift, nullptr);
    EXPECT_NE(findParameter(*p, "Key +"), nullptr);
    EXPECT_NE(findParameter(*p, "Key -"), nullptr);
    EXPECT_TRUE(shift->isAutomatable());
    EXPECT_NEAR(shift->getText(shift->getDefaultValue(), 100).getFloatValue(), 0.0f, 1e-3f)
        << shift->getText(shift->getDefaultValue(), 100);
    p->releaseResources();
}

TEST_P(PluginInHost, FreqShiftMovesASineAndTheStateRestoresInAFreshInstance)
{
    juce::MemoryBlock state;
    {
        auto p = create();
        ASSERT_NE(p, nullptr);
        p->setRateAndBufferSizeDetails(sampleRate, blockSize);
        p->prepareToPlay(sampleRate, blockSize);
        auto* shift = findParameter(*p, "Freq Shift");
        ASSERT_NE(shift, nullptr);
        // The host reads the typed value through the parameter, as an automation lane's text entry.
        shift->setValueNotifyingHost(shift->getValueForText("100"));

        const auto out = processSine(*p, 1000.0, 1.0);
        const double peak = peakOfSecondHalf(out);
        EXPECT_NEAR(peak, 1100.0, 0.5) << "a 1 kHz sine shifted by +100 Hz peaks at " << peak << " Hz";
        EXPECT_NEAR(shift->getText(shift->getValue(), 100).getFloatValue(), 100.0f, 0.01f)
            << shift->getText(shift->getValue(), 100);

        p->getStateInformation(state);
        p->releaseResources();
    }
    ASSERT_GT(state.getSize(), 0u);

    auto fresh = create();
    ASSERT_NE(fresh, nullptr);
    fresh->setRateAndBufferSizeDetails(sampleRate, blockSize);
    fresh->prepareToPlay(sampleRate, blockSize);
    fresh->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    const auto out = processSine(*fresh, 1000.0, 1.0);
    const double peak = peakOfSecondHalf(out);
    EXPECT_NEAR(peak, 1100.0, 0.5) << "the restored instance shifts to " << peak << " Hz";
    auto* shift = findParameter(*fresh, "Freq Shift");
    ASSERT_NE(shift, nullptr);
    EXPECT_NEAR(shift->getText(shift->getValue(), 100).getFloatValue(), 100.0f, 0.01f)
        << shift->getText(shift->getValue(), 100);
    fresh->releaseResources();
}

#ifndef _WIN32
// (Not on Windows: a DLL has its own allocator, which a counter in the host cannot see.)
TEST_P(PluginInHost, BlockCallbackAllocatesNothing)
{
    // A host's strictest validation counts every allocation made while the plug-in processes a
    // block; the wrapper's own bookkeeping counts as much as the plug-in's code.
    auto p = create();
    ASSERT_NE(p, nullptr);
    p->setRateAndBufferSizeDetails(sampleRate, blockSize);
    p->prepareToPlay(sampleRate, blockSize);
    const auto input = makeSine(440.0, sampleRate, blockSize, 0.5f);
    juce::AudioBuffer<float> buffer(std::max(p->getTotalNumInputChannels(), p->getTotalNumOutputChannels()),
                                    blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(256);

    size_t allocations = 0, bytes = 0, blocksThatAllocated = 0;
    constexpr int warmUpBlocks = 8, countedBlocks = 200;
    for (int b = 0; b < warmUpBlocks + countedBlocks; ++b)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.copyFrom(ch, 0, input.data(), blockSize);
        midi.clear();
        AllocationCounter counter;
        p->processBlock(buffer, midi);
        if (b >= warmUpBlocks && counter.count() > 0)
        {
            allocations += counter.count();
            bytes += counter.bytes();
            ++blocksThatAllocated;
        }
    }
    EXPECT_EQ(allocations, 0u) << blocksThatAllocated << " of " << countedBlocks << " blocks allocated, "
                               << bytes << " bytes in all";
    p->releaseResources();
}
#endif

#if JUCE_PLUGINHOST_LV2
INSTANTIATE_TEST_SUITE_P(Formats, PluginInHost, ::testing::Values(Format::Vst3, Format::Lv2),
                         [](const auto& info) { return formatName(info.param); });
#else
INSTANTIATE_TEST_SUITE_P(Formats, PluginInHost, ::testing::Values(Format::Vst3),
                         [](const auto& info) { return formatName(info.param); });
#endif

// Hosts open and close a plug-in's window whenever the user asks, while the audio keeps running;
// the plug-in must come through any number of such cycles and then be deleted cleanly. Needs a
// display: the host_editor_cycles test runs this under a virtual one.
TEST_P(PluginInHost, EditorOpensAndClosesWhileTheAudioRuns)
{
    // Without DISPLAY, JUCE falls back to ":0", which may be some other test's virtual display
    // that goes away under us: only a display this run was given counts.
    if (std::getenv("DISPLAY") == nullptr ||
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display: host_editor_cycles runs this under Xvfb";

    auto p = create();
    ASSERT_NE(p, nullptr);
    p->setRateAndBufferSizeDetails(sampleRate, blockSize);
    p->prepareToPlay(sampleRate, blockSize);

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            const auto sine = makeSine(440.0, sampleRate, blockSize, 0.3f);
            while (running.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom(ch, 0, sine.data(), blockSize);
                p->processBlock(buffer, midi);
                blocks.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    int shown = 0;
    for (int cycle = 0; cycle < 200; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor(p->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr) << "cycle " << cycle;
        editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        editor->setVisible(true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(cycle % 20 == 0 ? 60 : 5);
        shown += editor->getWidth() >= 400 && editor->getHeight() >= 280 ? 1 : 0;
        // JUCE's host-side window embedding (XEmbed, used for LV2) posts callbacks that must run
        // before its component goes, so the host hides the window and lets them run first.
        editor->setVisible(false);
        editor->removeFromDesktop();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    running = false;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(shown, 200) << "the host's window took the editor's size";
    p->releaseResources();
    p.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}
