#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

// Runs Ardour's headless Lua session tool (ardour7-lua) on Tarvix's built bundles, the way a user
// would meet them in a session, and reads back what it reported and recorded.
namespace tarvix::daw
{

enum class Format
{
    Vst3,
    Lv2
};

const char* formatName(Format f);

// Where the pieces are; the defaults come from the build.
struct ArdourSetup
{
    juce::File luaTool{"/usr/bin/ardour7-lua"};
    juce::File vst3Scanner{"/usr/lib/ardour7/ardour-vst3-scanner"};
    juce::File script;     // tests/daw/tarvix_session.lua
    juce::File vst3Bundle; // .../Tarvix.vst3
    juce::File lv2Bundle;  // .../Tarvix.lv2
    juce::String lv2Uri;
    juce::File x11Probe; // the preloaded library that logs X connections
};

// One run's answer: the key=value lines of the script's report, plus how the process ended.
struct RunResult
{
    std::map<std::string, std::string> values;
    int exitCode = -1;
    bool timedOut = false;
    juce::String log;

    bool has(const std::string& key) const { return values.count(key) != 0; }
    std::string get(const std::string& key) const;
    double number(const std::string& key, double fallback = -1.0) const;
};

// A session folder with its own HOME, caches and plug-in paths, so nothing of the machine's
// Ardour setup takes part. The processes run with DISPLAY unset and the X probe preloaded.
class ArdourSession
{
public:
    ArdourSession(const ArdourSetup& setup, Format format, const juce::File& root);

    // The VST3 cache ardour7-lua reads (the LV2 needs no scan). False with a log when it failed.
    bool scan(juce::String& log);
    // "create" or "reload"; shift is what the "Freq Shift" control is given in create mode.
    RunResult run(const juce::String& mode, double shift, double seconds);

    // The channels of the newest take of a recorder ("mono", "stereo" or "dry"), written after
    // `since`, in channel order.
    std::vector<juce::File> newestTake(const juce::String& recorder, juce::Time since) const;
    // Lines the X probe wrote: every attempt of these processes to reach an X server.
    juce::StringArray x11Attempts() const;

private:
    int runProcess(const juce::StringArray& command, const juce::File& logFile, int timeoutMs,
                   bool& timedOut) const;
    std::vector<std::string> environment() const;

    ArdourSetup setup;
    Format format;
    juce::File root, home, sessionDir, x11Log;
};

// Reads a mono WAV file as float samples; empty when it cannot be read.
std::vector<float> readMonoWav(const juce::File& file, double& sampleRate);

} // namespace tarvix::daw
