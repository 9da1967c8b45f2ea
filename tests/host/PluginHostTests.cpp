// The built VST3 and LV2 bundles, loaded through JUCE's own hosting classes as a host would load
// them: identity, buses, latency, parameters, the shift measured on the output, and the state
// saved by one instance restored in a fresh one. The Windows build runs the VST3 half under Wine
// (tests/windows).
#include "support/ParameterReport.h"
#include "support/SignalAnalysis.h"
#ifndef _WIN32
#include "support/AllocationCounter.h"
#endif

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <dlfcn.h>
#endif
#include <functional>
#include <memory>
#include <optional>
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

// The bundles of this build, or others named in the environment (an older build, to compare).
juce::String bundlePath(const char* variable, const char* built)
{
    const char* other = std::getenv(variable);
    return other != nullptr ? juce::String(other) : juce::String(built);
}

Loaded findPlugin(Format f)
{
    Loaded l;
    juce::OwnedArray<juce::PluginDescription> found;
    if (f == Format::Vst3)
    {
        l.format = std::make_unique<juce::VST3PluginFormat>();
        auto bundle = bundlePath("TARVIX_HOST_VST3_BUNDLE", TARVIX_VST3_BUNDLE);
#ifdef _WIN32
        // The Windows build is cross-compiled and run under Wine, which shows the Linux file
        // system as drive Z:. JUCE 7's Windows host takes the module inside the bundle, as its
        // scan finds it.
        if (bundle.startsWithChar('/'))
            bundle = "Z:" + bundle.replaceCharacter('/', '\\');
        const juce::File folder(bundle);
        if (folder.isDirectory())
            bundle = folder.getChildFile("Contents").getChildFile("x86_64-win").getChildFile(folder.getFileName()).getFullPathName();
#endif
        l.format->findAllTypesForFile(found, bundle);
    }
#if JUCE_PLUGINHOST_LV2
    else
    {
        l.format = std::make_unique<juce::LV2PluginFormat>();
        // LV2 plug-ins are found by URI once the folder holding the bundle is on the search path.
        const juce::File bundle(bundlePath("TARVIX_HOST_LV2_BUNDLE", TARVIX_LV2_BUNDLE));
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

    // An instance prepared as a host prepares one before its first block.
    std::unique_ptr<juce::AudioPluginInstance> createPrepared()
    {
        auto p = create();
        if (p != nullptr)
        {
            p->setRateAndBufferSizeDetails(sampleRate, blockSize);
            p->prepareToPlay(sampleRate, blockSize);
        }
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

// What a host files Tarvix under and lists for it: the standard pitch-shifter category of each
// format, and no preset without a name (a blank entry that does nothing).
TEST_P(PluginInHost, HostsFileItUnderPitchShiftersAndListNoBlankPreset)
{
    // VST3's standard sub-category; for LV2 the label lilv gives the lv2:PitchPlugin class.
    if (GetParam() == Format::Vst3)
        EXPECT_EQ(loaded.description.category, "Fx|Pitch Shift");
    else
        EXPECT_TRUE(loaded.description.category.startsWith("Pitch Shifter")) << loaded.description.category;
    auto p = create();
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < p->getNumPrograms(); ++i)
        EXPECT_FALSE(p->getProgramName(i).trim().isEmpty())
            << "program " << i << " of " << p->getNumPrograms();
    if (GetParam() == Format::Vst3)
    {
        // VST3 carries a parameter's unit; the LV2 unit is checked in the bundle (host_lv2_metadata).
        auto* shift = findParameter(*p, "Freq Shift");
        ASSERT_NE(shift, nullptr);
        EXPECT_EQ(shift->getLabel(), "Hz");
    }
}

TEST_P(PluginInHost, FreqShiftMovesASineAndTheStateRestoresInAFreshInstance)
{
    juce::MemoryBlock state;
    {
        auto p = createPrepared();
        ASSERT_NE(p, nullptr);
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
// What a block callback allocated, counted on the thread that ran it.
struct BlockAllocations
{
    size_t allocations = 0, bytes = 0, blocksThatAllocated = 0;
};

// Runs `blocks` blocks on a thread of its own, as a host's audio thread, while this thread goes on
// as the host's message thread; `fill` prepares each block's audio and MIDI. Allocations of the
// first `warmUp` blocks are not counted.
BlockAllocations
countBlockAllocations(juce::AudioPluginInstance& p, int warmUp, int blocks,
                      const std::function<void(int, juce::AudioBuffer<float>&, juce::MidiBuffer&)>& fill)
{
    BlockAllocations result;
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(
                std::max(p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize(256);
            for (int b = 0; b < warmUp + blocks; ++b)
            {
                fill(b, buffer, midi);
                {
                    AllocationCounter counter;
                    p.processBlock(buffer, midi);
                    if (b >= warmUp && counter.count() > 0)
                    {
                        result.allocations += counter.count();
                        result.bytes += counter.bytes();
                        ++result.blocksThatAllocated;
                    }
                }
                // Blocks come about as often as a host's would.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            done = true;
        });
    // JUCE's LV2 host hands the plug-in's messages to its message thread (without one running, its
    // buffer for them only grows), and a VST3 host hears of the plug-in's own changes there.
    while (!done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    audio.join();
    return result;
}

TEST_P(PluginInHost, BlockCallbackAllocatesNothingWithOrWithoutMidiNotes)
{
    // A host's strictest validation counts every allocation made while the plug-in processes a
    // block; the wrapper's own bookkeeping counts as much as the plug-in's code. MIDI note-ons
    // move Set to Key and with it "Freq Shift", which the host must hear of from the audio thread.
    auto p = createPrepared();
    ASSERT_NE(p, nullptr);
    auto* shift = findParameter(*p, "Freq Shift");
    ASSERT_NE(shift, nullptr);
    const auto input = makeSine(440.0, sampleRate, blockSize, 0.5f);

    for (const bool withNotes : {false, true})
    {
        SCOPED_TRACE(withNotes ? "MIDI note-ons" : "audio only");
        constexpr int countedBlocks = 200;
        const float shiftBefore = shift->getValue();
        const auto counted = countBlockAllocations(
            *p, 8, countedBlocks,
            [&](int b, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
            {
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.copyFrom(ch, 0, input.data(), blockSize);
                midi.clear();
                if (withNotes)
                {
                    // A different note every block, so that every block moves the shift.
                    midi.addEvent(juce::MidiMessage::noteOn(1, 60 + (b % 12), (juce::uint8)100),
                                  b % blockSize);
                    midi.addEvent(juce::MidiMessage::noteOff(1, 60 + (b % 12)), (b + 7) % blockSize);
                }
            });
        juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
        std::printf("[alloc] %s %s: %zu allocations (%zu bytes) in %zu of %d blocks\n",
                    formatName(GetParam()).c_str(), withNotes ? "MIDI note-ons" : "audio only",
                    counted.allocations, counted.bytes, counted.blocksThatAllocated, countedBlocks);
        EXPECT_EQ(counted.allocations, 0u) << counted.blocksThatAllocated << " of " << countedBlocks
                                           << " blocks allocated, " << counted.bytes << " bytes in all";
        // The LV2 host updates its parameter from the plug-in's messages; JUCE 7's VST3 host passes
        // the plug-in's own changes to its edit controller only, so its parameter does not move.
        if (withNotes && GetParam() == Format::Lv2)
            EXPECT_NE(shift->getValue(), shiftBefore) << "the host did not hear the notes move the shift";
    }
    p->releaseResources();
}
#endif

// Every layout the plug-in accepts (mono and stereo, the same in and out) carries the shifted
// signal on every output channel; each channel gets its own tone, so a channel mix-up shows too.
TEST_P(PluginInHost, EveryAcceptedLayoutShiftsEveryOutputChannel)
{
    for (const auto& set : {juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()})
    {
        SCOPED_TRACE(set.getDescription().toStdString());
        auto p = create();
        ASSERT_NE(p, nullptr);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(set);
        layout.outputBuses.add(set);
        // An LV2 bundle declares its ports once, for the default stereo layout: a host feeds a mono
        // track into them (tests/daw covers that); only VST3 can switch to mono.
        if (GetParam() == Format::Lv2 && set == juce::AudioChannelSet::mono())
        {
            EXPECT_FALSE(p->checkBusesLayoutSupported(layout));
            continue;
        }
        ASSERT_TRUE(p->checkBusesLayoutSupported(layout));
        ASSERT_TRUE(p->setBusesLayout(layout));
        ASSERT_EQ(p->getTotalNumOutputChannels(), set.size());
        p->setRateAndBufferSizeDetails(sampleRate, blockSize);
        p->prepareToPlay(sampleRate, blockSize);
        auto* shift = findParameter(*p, "Freq Shift");
        ASSERT_NE(shift, nullptr);
        shift->setValueNotifyingHost(shift->getValueForText("100"));

        const int channels = set.size();
        const int total = static_cast<int>(sampleRate);
        std::vector<std::vector<float>> inputs, outputs(static_cast<size_t>(channels));
        for (int ch = 0; ch < channels; ++ch)
            inputs.push_back(makeSine(1000.0 - 300.0 * ch, sampleRate, total, 0.5f));
        juce::AudioBuffer<float> buffer(channels, blockSize);
        juce::MidiBuffer midi;
        for (int pos = 0; pos + blockSize <= total; pos += blockSize)
        {
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom(ch, 0, inputs[(size_t)ch].data() + pos, blockSize);
            midi.clear();
            p->processBlock(buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                outputs[(size_t)ch].insert(outputs[(size_t)ch].end(), buffer.getReadPointer(ch),
                                           buffer.getReadPointer(ch) + blockSize);
        }
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto& out = outputs[(size_t)ch];
            const int n = static_cast<int>(out.size()) / 2;
            const double expected = 1000.0 - 300.0 * ch + 100.0;
            const double level = toneLevelDb(out.data() + n, n, sampleRate, expected);
            std::printf("[layout] %s %s out %d: peak %.2f Hz, %.1f dB\n", formatName(GetParam()).c_str(),
                        set.getDescription().toRawUTF8(), ch, peakOfSecondHalf(out), level);
            EXPECT_GT(rmsDb(out.data() + n, n), -40.0) << "output " << ch << " is silent";
            EXPECT_NEAR(peakOfSecondHalf(out), expected, 0.5) << "output " << ch;
            EXPECT_NEAR(level, 20.0 * std::log10(0.5), 1.0) << "output " << ch;
        }
        p->releaseResources();
    }
}

#if JUCE_PLUGINHOST_LV2
INSTANTIATE_TEST_SUITE_P(Formats, PluginInHost, ::testing::Values(Format::Vst3, Format::Lv2),
                         [](const auto& info) { return formatName(info.param); });
#else
INSTANTIATE_TEST_SUITE_P(Formats, PluginInHost, ::testing::Values(Format::Vst3),
                         [](const auto& info) { return formatName(info.param); });
#endif

// Runs the message loop until a message posted now has been delivered: the queue is first in,
// first out, so everything posted before it has run too.
void runEverythingPosted()
{
    auto delivered = std::make_shared<std::atomic<bool>>(false);
    juce::MessageManager::callAsync([delivered] { delivered->store(true); });
    for (int slice = 0; slice < 400 && !delivered->load(); ++slice)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
}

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

    auto p = createPrepared();
    ASSERT_NE(p, nullptr);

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
        // before its component goes, so the host hides the window and lets them run first: all of
        // them, however loaded the machine (a fixed 20 ms left one queued behind the deletion about
        // one run in twenty-five, and the queue then called into the deleted window).
        editor->setVisible(false);
        editor->removeFromDesktop();
        runEverythingPosted();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        runEverythingPosted();
    }
    running = false;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(shown, 200) << "the host's window took the editor's size";
    p->releaseResources();
    p.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

#ifndef _WIN32 // X11 only
// Rendering, parameters and state need no display: loading, processing, saving and restoring the
// plug-in must not try to reach an X server, nor may closing it. The host_no_display test runs
// this with DISPLAY unset and the X probe (tests/support/X11ConnectProbe.c) preloaded, which logs
// every attempt to the file TARVIX_X11_LOG names.
TEST_P(PluginInHost, NothingReachesForADisplayBeforeAnEditorOpens)
{
    const char* logPath = std::getenv("TARVIX_X11_LOG");
    if (dlsym(RTLD_DEFAULT, "tarvix_x11_probe_loaded") == nullptr || logPath == nullptr)
        GTEST_SKIP() << "needs the X probe preloaded: host_no_display runs this";
    const juce::File log(logPath);
    log.deleteFile();
    {
        auto p = createPrepared();
        ASSERT_NE(p, nullptr);
        auto* shift = findParameter(*p, "Freq Shift");
        ASSERT_NE(shift, nullptr);
        shift->setValueNotifyingHost(shift->getValueForText("100"));
        const auto out = processSine(*p, 1000.0, 0.5);
        EXPECT_NEAR(peakOfSecondHalf(out), 1100.0, 1.0);
        juce::MemoryBlock state;
        p->getStateInformation(state);
        p->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
        p->releaseResources();
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    juce::StringArray attempts;
    if (log.existsAsFile())
        log.readLines(attempts);
    attempts.removeEmptyStrings();
    EXPECT_EQ(attempts.joinIntoString("\n"), "") << "X connection attempts";
}
#endif

#ifndef _WIN32 // the allocation counter replaces glibc's allocator
namespace
{
// A transport that rolls at 120 BPM from the start, as a host's play head during playback.
class RollingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto samples = position.load();
        info.setTimeInSamples(samples);
        info.setTimeInSeconds(samples / sampleRate);
        info.setBpm(120.0);
        info.setPpqPosition(samples / sampleRate * 2.0);
        info.setIsPlaying(true);
        return info;
    }
    std::atomic<juce::int64> position{0};
};

bool runXdotool(const juce::StringArray& arguments)
{
    juce::ChildProcess process;
    juce::StringArray command{"xdotool"};
    command.addArray(arguments);
    if (!process.start(command, 0))
        return false;
    const double start = juce::Time::getMillisecondCounterHiRes();
    while (process.isRunning())
    {
        if (juce::Time::getMillisecondCounterHiRes() - start > 5000.0)
        {
            process.kill();
            return false;
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }
    return process.getExitCode() == 0;
}
} // namespace

// The user drags the knob in the editor the host opened: 50 steps are one gesture, begun at the
// press and ended at the release. With that drag recorded by MotionRec and played back, the block
// callback still allocates nothing while playback moves "Freq Shift". Needs a display:
// host_editor_drag runs this under Xvfb.
TEST_P(PluginInHost, KnobDragInTheHostsEditorIsOneGestureAndMotionRecPlaysWithoutAllocating)
{
    if (std::getenv("DISPLAY") == nullptr ||
        juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display: host_editor_drag runs this under Xvfb";

    auto p = create();
    ASSERT_NE(p, nullptr);
    RollingPlayHead head;
    p->setPlayHead(&head);
    p->setRateAndBufferSizeDetails(sampleRate, blockSize);
    p->prepareToPlay(sampleRate, blockSize);
    auto* shift = findParameter(*p, "Freq Shift");
    ASSERT_NE(shift, nullptr);
    std::optional<ParameterReport> report;
    report.emplace(*p, shift->getParameterIndex());
    auto& host = *report;

    // The audio thread runs in real time while the user works in the editor.
    std::atomic<bool> running{true}, fast{false};
    std::atomic<size_t> allocations{0}, allocatingBlocks{0}, countedBlocks{0};
    std::atomic<int> playbackChanges{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            const auto sine = makeSine(440.0, sampleRate, blockSize, 0.3f);
            float last = shift->getValue();
            while (running.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom(ch, 0, sine.data(), blockSize);
                midi.clear();
                const bool counting = fast.load();
                {
                    AllocationCounter counter;
                    p->processBlock(buffer, midi);
                    if (counting)
                    {
                        allocations += counter.count();
                        allocatingBlocks += counter.count() > 0 ? 1 : 0;
                        ++countedBlocks;
                    }
                }
                head.position += blockSize;
                if (counting && shift->getValue() != last)
                    ++playbackChanges;
                last = shift->getValue();
                // Real time while the user works; then ten times that, with the message thread
                // still keeping up (JUCE's LV2 host hands it the plug-in's messages).
                std::this_thread::sleep_for(std::chrono::milliseconds(counting ? 1 : 10));
            }
        });
    // However the test ends, the audio thread stops before the plug-in goes.
    struct StopAudio
    {
        std::atomic<bool>& running;
        std::thread& thread;
        ~StopAudio()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }
    } stopAudio{running, audio};

    std::unique_ptr<juce::AudioProcessorEditor> editor(p->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->setTopLeftPosition(40, 40);
    editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    editor->setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1500);
    ASSERT_EQ(editor->getWidth(), 520);
    const auto origin = editor->getScreenPosition();
    const auto at = [&](int x, int y) {
        return juce::StringArray{juce::String(origin.x + x), juce::String(origin.y + y)};
    };
    const auto click = [&](int x, int y)
    {
        auto args = juce::StringArray{"mousemove"};
        args.addArray(at(x, y));
        runXdotool(args);
        runXdotool({"click", "1"});
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
    };

    // MotionRec's panel (the round toggle in the key row), then its master Power and Write.
    click(221, 122);
    click(487, 341);
    click(425, 341);

    // The knob's centre at the default size; 50 steps of 2 px upwards.
    auto start = juce::StringArray{"mousemove"};
    start.addArray(at(260, 243));
    runXdotool(start);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    const int beginsBefore = host.begins.load(), endsBefore = host.ends.load();
    runXdotool({"mousedown", "1"});
    for (int step = 0; step < 50; ++step)
    {
        runXdotool({"mousemove_relative", "--", "0", "-2"});
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    runXdotool({"mouseup", "1"});
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    const int begins = host.begins.load() - beginsBefore, ends = host.ends.load() - endsBefore;
    std::printf("[gesture] %s hosted knob drag of 50 steps: begins %d, ends %d, shift now %s\n",
                formatName(GetParam()).c_str(), begins, ends, shift->getCurrentValueAsText().toRawUTF8());
    if (GetParam() == Format::Vst3)
    {
        EXPECT_EQ(begins, 1);
        EXPECT_EQ(ends, 1);
    }
    else
    {
        // JUCE 7's LV2 parameters are patch properties, and an LV2 UI can only report touches of
        // ports: no gesture reaches an LV2 host, but none may be left open either.
        EXPECT_EQ(begins, ends);
        EXPECT_LE(begins, 1);
    }
    EXPECT_NE(shift->getCurrentValueAsText().getFloatValue(), 0.0f) << "the drag did not reach the knob";

    // Write off, Read on: the recorded drag plays back on every pass of the loop, now with the
    // audio thread running faster.
    click(425, 341);
    click(395, 341);
    const int changesBeforePlayback = host.changes.load();
    fast = true;
    const double until = juce::Time::getMillisecondCounterHiRes() + 8000.0;
    while (countedBlocks.load() < 2000 && juce::Time::getMillisecondCounterHiRes() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    running = false;
    audio.join();
    // A host hears of the plug-in's own changes on its message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    const int heard = host.changes.load() - changesBeforePlayback;
    std::printf("[alloc] %s MotionRec playing: %zu allocations in %zu of %zu blocks, shift changes seen by "
                "the audio thread %d, by the host %d\n",
                formatName(GetParam()).c_str(), allocations.load(), allocatingBlocks.load(),
                countedBlocks.load(), playbackChanges.load(), heard);
    // As with MIDI notes, JUCE 7's VST3 host does not move its parameter for the plug-in's own
    // changes, so only the LV2 host shows that playback ran.
    if (GetParam() == Format::Lv2)
        EXPECT_GT(std::max(playbackChanges.load(), heard), 0) << "MotionRec did not play the drag back";
    EXPECT_EQ(allocations.load(), 0u);

    editor->setVisible(false);
    editor->removeFromDesktop();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    editor.reset();
    p->releaseResources();
    report.reset();
    p.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}
#endif
