// Helper for the app tests: prepares and inspects the standalone app's settings file and state
// files, and plays a sine through the app over JACK to measure what comes back.
//
//   tarvix_app_probe make-settings FILE [--shift HZ] [--state-text TEXT] [--unmuted] [--jack]
//                                       [--window X Y]
//   tarvix_app_probe read-settings FILE        prints key=value lines
//   tarvix_app_probe read-state FILE           prints the state summary of a state file
//   tarvix_app_probe read-panel FILE|default   prints the settings panel's values held in the
//                                              app's stored state (or a new processor's)
//   tarvix_app_probe read-model FILE|default   prints the knob mode and the keys held there
//   tarvix_app_probe jack-shift IN_PORT OUT_PORT FREQ SECONDS
//                                              prints the frequency and level that came back
//   tarvix_app_probe count-repaints WINDOW SECONDS
//                                              prints how often the X window was drawn into
#include "RepaintWatch.h"
#include "engine/TarvixAudioProcessor.h"
#include "support/SignalAnalysis.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// The settings file's name and XML format; a negative save delay turns off saving on a timer, so
// the file is written only by save().
juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tarvix";
    options.filenameSuffix = ".settings";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;
    return options;
}

// A fresh processor's state, with the shift set only when it is nonzero, so 0 gives the
// constructed state.
juce::MemoryBlock stateWithShift(double hz)
{
    TarvixAudioProcessor processor;
    if (hz != 0.0)
        processor.getKeyModel().setShiftHz(static_cast<float>(hz));
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

// "default" when the block restores to exactly the constructed state, else "custom"; plus the
// shift it holds. An unusable block shows up as "ignored".
std::string describeState(const juce::MemoryBlock& block)
{
    TarvixAudioProcessor probe;
    juce::MemoryBlock before;
    probe.getStateInformation(before);
    probe.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    juce::MemoryBlock after;
    probe.getStateInformation(after);

    // Default means the restored state equals a new processor's.
    const bool isDefault = after == stateWithShift(0.0);
    // Accepted only when saving the state again gives back the same bytes; anything else shows as
    // ignored.
    const bool accepted = after == block;
    char text[128];
    std::snprintf(text, sizeof(text), "%s shift=%.3f",
                  accepted ? (isDefault ? "default" : "custom") : "ignored",
                  static_cast<double>(probe.getKeyModel().getKnobHz()));
    return text;
}

int makeSettings(int argc, char** argv)
{
    // Relative to the working directory; any old file is deleted so that only the options given
    // here end up in it.
    juce::File file(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::PropertiesFile settings(file, settingsOptions());
    for (int i = 3; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Options that take values check that enough arguments follow; otherwise they fall through
        // to the error branch.
        if (arg == "--shift" && i + 1 < argc)
            settings.setValue("filterState", stateWithShift(std::atof(argv[++i])).toBase64Encoding());
        else if (arg == "--state-text" && i + 1 < argc)
            settings.setValue("filterState", juce::String(argv[++i]));
        else if (arg == "--unmuted")
            settings.setValue("shouldMuteInput", false);
        else if (arg == "--jack")
        {
            // A JACK device on the system ports at 48000 Hz with 512-sample buffers.
            juce::XmlElement setup("DEVICESETUP");
            setup.setAttribute("deviceType", "JACK");
            setup.setAttribute("audioOutputDeviceName", "system");
            setup.setAttribute("audioInputDeviceName", "system");
            setup.setAttribute("audioDeviceRate", 48000);
            setup.setAttribute("audioDeviceBufferSize", 512);
            settings.setValue("audioSetup", &setup);
        }
        else if (arg == "--window" && i + 2 < argc)
        {
            settings.setValue("windowX", std::atoi(argv[++i]));
            settings.setValue("windowY", std::atoi(argv[++i]));
        }
        else
        {
            // An unknown option stops before anything is saved.
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    // Exit code 0 when the file was written, 1 when saving failed.
    return settings.save() ? 0 : 1;
}

int readSettings(const char* path)
{
    juce::File file(juce::File::getCurrentWorkingDirectory().getChildFile(path));
    if (!file.existsAsFile())
    {
        std::printf("missing\n");
        return 1;
    }
    juce::PropertiesFile settings(file, settingsOptions());
    const auto& all = settings.getAllProperties();
    for (const auto& key : all.getAllKeys())
    {
        if (key == "filterState")
        {
            juce::MemoryBlock block;
            // Only a block that decodes and is non-empty gets a state summary.
            if (block.fromBase64Encoding(all[key]) && block.getSize() > 0)
                std::printf("filterState=%s\n", describeState(block).c_str());
            else
                std::printf("filterState=undecodable\n");
        }
        else if (key == "audioSetup")
        {
            // JUCE stores an empty value until a device setup has been chosen or restored.
            const auto xml = settings.getXmlValue(key);
            // Prints "empty", the XML tag name, or "not-xml" when the value does not parse.
            std::printf("audioSetup=%s\n", all[key].isEmpty() ? "empty"
                                           : xml != nullptr   ? xml->getTagName().toRawUTF8()
                                                              : "not-xml");
        }
        else
        {
            // Every other key is printed as its stored text.
            std::printf("%s=%s\n", key.toRawUTF8(), all[key].toRawUTF8());
        }
    }
    return 0;
}

int readState(const char* path)
{
    juce::MemoryBlock block;
    if (!juce::File(juce::File::getCurrentWorkingDirectory().getChildFile(path)).loadFileAsData(block))
    {
        std::printf("unreadable\n");
        return 1;
    }
    std::printf("%s\n", describeState(block).c_str());
    return 0;
}

// Restores the app's stored state (a settings file, or "default" for a new processor's).
bool restoreStoredState(TarvixAudioProcessor& processor, const char* path)
{
    // "default" leaves the processor as it was constructed.
    if (std::string(path) == "default")
        return true;
    juce::File file(juce::File::getCurrentWorkingDirectory().getChildFile(path));
    juce::PropertiesFile settings(file, settingsOptions());
    juce::MemoryBlock block;
    // A missing file, a value that does not decode, or an empty block all print "missing" and
    // fail.
    if (!file.existsAsFile() || !block.fromBase64Encoding(settings.getValue("filterState")) || block.isEmpty())
    {
        std::printf("missing\n");
        return false;
    }
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    return true;
}

// The values the settings panel shows and changes, one "name=value" line each, as the processor
// restores them from the app's stored state.
int readPanel(const char* path)
{
    TarvixAudioProcessor processor;
    if (!restoreStoredState(processor, path))
        return 1;
    const auto& view = processor.getViewSettings();
    const auto& detection = processor.getDetectionJob();
    const auto& model = processor.getKeyModel();
    // Flags and enums are printed as integers, so a bool shows as 0 or 1.
    const auto line = [](const char* name, int value) { std::printf("%s=%d\n", name, value); };
    line("tooltips", view.load().tooltipsEnabled);
    line("detectCents", view.load().showDetectCents);
    line("confidenceKeys", view.load().showConfidenceKeys);
    line("mainFreqSplitter", view.load().showMainFreqSplitter);
    line("customCurveWindows", view.load().showCustomCurveWindows);
    line("keyFromBass", detection.settings().keyFromBass);
    // Enums are printed as their integer values.
    line("material", static_cast<int>(detection.settings().material));
    line("band", static_cast<int>(detection.settings().band));
    line("lengthKind", static_cast<int>(detection.settings().lengthKind));
    line("bars", detection.settings().bars);
    line("beats", detection.settings().beats);
    line("midiNotes", model.state().key.midiNoteRangeMode);
    line("pitchshifters", model.state().key.pitchRatioMode);
    line("setToKeyCents", model.state().key.setToKeyCentsEnabled);
    return 0;
}

// The key model's part of the stored state that the editor's main controls change.
int readModel(const char* path)
{
    TarvixAudioProcessor processor;
    if (!restoreStoredState(processor, path))
        return 1;
    const auto& model = processor.getKeyModel();
    std::printf("customKnobMode=%d\nsystemKey=%d\ntarget=%d\n",
                static_cast<int>(model.state().knobMap.customKnobMode), model.state().key.detectedMidi,
                model.state().key.targetMidi);
    return 0;
}

//==============================================================================
// A JACK client with one output playing a sine and one input recording.
struct JackShiftProbe
{
    jack_client_t* client = nullptr;
    jack_port_t* out = nullptr;
    jack_port_t* in = nullptr;
    double frequency = 1000.0;
    double phase = 0.0;
    double sampleRate = 48000.0;
    std::vector<float> recording;
    std::atomic<size_t> recorded{0};

    // JACK's process callback: it plays a sine at half amplitude and copies the input into the
    // recording until the recording is full.
    static int process(jack_nframes_t frames, void* arg)
    {
        auto& self = *static_cast<JackShiftProbe*>(arg);
        auto* o = static_cast<float*>(jack_port_get_buffer(self.out, frames));
        const auto* i = static_cast<const float*>(jack_port_get_buffer(self.in, frames));
        // The phase step per sample, so 1000 Hz at 48000 Hz advances by about 0.131 radians.
        const double step = 2.0 * M_PI * self.frequency / self.sampleRate;
        for (jack_nframes_t k = 0; k < frames; ++k)
        {
            o[k] = static_cast<float>(0.5 * std::sin(self.phase));
            // The phase wraps at 2π so it stays small over long runs.
            self.phase = std::fmod(self.phase + step, 2.0 * M_PI);
        }
        // The count is atomic because the main thread polls it while this callback writes.
        size_t at = self.recorded.load();
        // Once the recording is full, later callbacks still play the sine but record nothing.
        for (jack_nframes_t k = 0; k < frames && at < self.recording.size(); ++k)
            self.recording[at++] = i[k];
        self.recorded.store(at);
        return 0;
    }
};

int jackShift(const char* appInput, const char* appOutput, double frequency, double seconds)
{
    JackShiftProbe probe;
    jack_status_t status{};
    // JackNoStartServer makes the probe fail unless a JACK server is already running.
    probe.client = jack_client_open("tarvix_probe", JackNoStartServer, &status);
    if (probe.client == nullptr)
    {
        std::fprintf(stderr, "cannot open a JACK client (status 0x%x)\n", static_cast<unsigned>(status));
        return 1;
    }
    probe.frequency = frequency;
    probe.sampleRate = jack_get_sample_rate(probe.client);
    // The recording is sized from the server's rate, which replaces the default of 48000.
    probe.recording.assign(static_cast<size_t>(seconds * probe.sampleRate), 0.0f);
    probe.out = jack_port_register(probe.client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    probe.in = jack_port_register(probe.client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(probe.client, &JackShiftProbe::process, &probe);
    // The callback must be set before activation; a failed activation returns 1.
    if (jack_activate(probe.client) != 0)
        return 1;

    int rc = 0;
    // The probe's output goes to the app's input, and the app's output comes back to the probe's
    // input.
    if (jack_connect(probe.client, jack_port_name(probe.out), appInput) != 0 ||
        jack_connect(probe.client, appOutput, jack_port_name(probe.in)) != 0)
    {
        std::fprintf(stderr, "cannot connect to %s / %s\n", appInput, appOutput);
        rc = 1;
    }
    else
    {
        // The deadline allows three times the length plus 5 s, so a stalled graph cannot hang the
        // probe.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * 3 + 5);
        // Polls every 20 ms until the recording is full or time runs out.
        while (probe.recorded.load() < probe.recording.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The client is closed before the recording is read, so the callback no longer writes to it.
    jack_deactivate(probe.client);
    jack_client_close(probe.client);
    if (rc != 0)
        return rc;

    // Skip the first half second: connection, glide of the shift, engine latency.
    const auto skip = std::min(probe.recording.size(), static_cast<size_t>(0.5 * probe.sampleRate));
    const float* samples = probe.recording.data() + skip;
    // With 2 s at 48000 Hz, 96000 recorded samples less the 24000 skipped leaves 72000.
    const int count = static_cast<int>(probe.recorded.load() - std::min(probe.recorded.load(), skip));
    // Fewer than 4096 usable samples prints only the count and fails.
    if (count < 4096)
    {
        std::printf("recorded=%d\n", count);
        return 1;
    }
    // The strongest frequency between 20 Hz and 20 kHz is taken as what came back.
    const double peak = tarvix::test::peakFrequencyHz(samples, count, probe.sampleRate, 20.0, 20000.0);
    // peakDb is the level at that peak and inputDb the level left at the frequency played, so a
    // shifted tone shows as a low inputDb.
    std::printf("recorded=%d\npeakHz=%.2f\npeakDb=%.1f\ninputDb=%.1f\nrmsDb=%.1f\n", count, peak,
                tarvix::test::toneLevelDb(samples, count, probe.sampleRate, peak),
                tarvix::test::toneLevelDb(samples, count, probe.sampleRate, frequency),
                tarvix::test::rmsDb(samples, count));
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // JUCE is initialised for the whole run, before any processor or settings file is made.
    juce::ScopedJuceInitialiser_GUI juce;
    const std::string command = argc > 1 ? argv[1] : "";
    // Each command needs its exact argument count; anything else prints usage and exits with 2.
    if (command == "make-settings" && argc >= 3)
        return makeSettings(argc, argv);
    if (command == "read-settings" && argc == 3)
        return readSettings(argv[2]);
    if (command == "read-state" && argc == 3)
        return readState(argv[2]);
    if (command == "read-panel" && argc == 3)
        return readPanel(argv[2]);
    if (command == "read-model" && argc == 3)
        return readModel(argv[2]);
    if (command == "jack-shift" && argc == 6)
        return jackShift(argv[2], argv[3], std::atof(argv[4]), std::atof(argv[5]));
    if (command == "count-repaints" && argc == 4)
    {
        // Base 0 accepts the window id in decimal or as 0x-prefixed hex; a negative count exits
        // with 1.
        const int count = countRepaints(std::strtoul(argv[2], nullptr, 0), std::atof(argv[3]), stdout);
        std::printf("repaints=%d\n", count);
        return count < 0 ? 1 : 0;
    }
    std::fprintf(stderr, "usage: see the top of AppProbe.cpp\n");
    return 2;
}
