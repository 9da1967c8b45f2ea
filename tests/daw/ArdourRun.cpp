/*
 * Runs ardour7-lua and Ardour's VST3 scanner as child processes in a private folder tree and turns
 * what they leave behind into data for tests. The ArdourSession constructor clears the root and
 * links the VST3 bundle into a private ~/.vst3. For VST3, scan must run before run, so that the
 * cache it fills is in place. run prepends a cfg table to the Lua script, runs it, and parses the
 * script's key=value report into a RunResult. Every child goes through runProcess, which forks,
 * installs the environment built by environment(), writes output to a log file and kills the whole
 * process group on timeout. newestTake and x11Attempts read back the recorded WAV takes and the X
 * probe's log.
 */
#include "daw/ArdourRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The parent's environment, which environment() copies entry by entry.
extern char** environ;

namespace tarvix::daw
{

const char* formatName(Format f)
{
    // Any value other than Vst3 is named LV2.
    return f == Format::Vst3 ? "VST3" : "LV2";
}

std::string RunResult::get(const std::string& key) const
{
    // A missing key and a key reported with an empty value both give an empty string; has() tells
    // them apart.
    const auto it = values.find(key);
    return it == values.end() ? std::string{} : it->second;
}

double RunResult::number(const std::string& key, double fallback) const
{
    // A missing or empty value gives the fallback. Any other text goes through atof, so a
    // non-numeric value such as "abc" gives 0.0, not the fallback.
    const auto it = values.find(key);
    return it == values.end() || it->second.empty() ? fallback : std::atof(it->second.c_str());
}

namespace
{
// JUCE's VST3 class id: a fixed prefix, then the manufacturer and plug-in codes as four
// characters each ("Vosm", "Trvx").
juce::String vst3ClassId()
{
    // toHexString with a group size of 0 writes two hex digits per byte, so each four-character
    // code adds eight characters to the prefix.
    return "ABCDEF019182FAEB" +
           juce::String::toHexString(juce::String("Vosm").toRawUTF8(), 4, 0).toUpperCase() +
           juce::String::toHexString(juce::String("Trvx").toRawUTF8(), 4, 0).toUpperCase();
}

juce::String luaString(const juce::String& s)
{
    // Backslashes are doubled before quotes are escaped, so the backslashes added for quotes are
    // not doubled again: a"b becomes "a\"b".
    return "\"" + s.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}
} // namespace

ArdourSession::ArdourSession(const ArdourSetup& s, Format f, const juce::File& r)
    : setup(s), format(f), root(r), home(r.getChildFile("home")), sessionDir(r.getChildFile("session")),
      x11Log(r.getChildFile("x11-attempts.log"))
{
    // Deletes the whole root, so session files, logs and reports from an earlier test run cannot
    // be mistaken for this one's.
    root.deleteRecursively();
    home.createDirectory();
    // ardour7-lua only reads the scanner's cache; the scanner looks in ~/.vst3.
    const auto vst3Dir = home.getChildFile(".vst3");
    vst3Dir.createDirectory();
    // A symbolic link rather than a copy; the true flag replaces a link of the same name if one
    // exists.
    setup.vst3Bundle.createSymbolicLink(vst3Dir.getChildFile(setup.vst3Bundle.getFileName()), true);
}

std::vector<std::string> ArdourSession::environment() const
{
    std::vector<std::string> env;
    // Copies every inherited variable except the excluded ones, which are then set below to this
    // session's values, so each of them appears only once.
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry(*e);
        const auto name = entry.upToFirstOccurrenceOf("=", false, false);
        // A display, a preloaded library and the machine's own plug-in paths stay out.
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "LD_PRELOAD" || name == "HOME" ||
            name.startsWith("XDG_") || name == "LV2_PATH" || name == "VST3_PATH")
            continue;
        env.push_back(entry.toStdString());
    }
    const auto put = [&env](const juce::String& name, const juce::String& value)
    { env.push_back((name + "=" + value).toStdString()); };
    put("HOME", home.getFullPathName());
    put("XDG_CONFIG_HOME", home.getChildFile(".config").getFullPathName());
    put("XDG_CACHE_HOME", home.getChildFile(".cache").getFullPathName());
    put("XDG_DATA_HOME", home.getChildFile(".local/share").getFullPathName());
    put("LV2_PATH", setup.lv2Bundle.getParentDirectory().getFullPathName());
    // Preloading the probe into every child makes each attempt to open an X connection leave a
    // line in TARVIX_X11_LOG.
    put("LD_PRELOAD", setup.x11Probe.getFullPathName());
    put("TARVIX_X11_LOG", x11Log.getFullPathName());
    return env;
}

int ArdourSession::runProcess(const juce::StringArray& command, const juce::File& logFile, int timeoutMs,
                              bool& timedOut) const
{
    timedOut = false;
    // argv and envp point into the args and env strings, so those vectors must stay alive and
    // unchanged until execve. Building everything before fork also means the child allocates
    // nothing.
    std::vector<std::string> args;
    for (const auto& a : command)
        args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env = environment();
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    // A failed fork returns -1, the same as a timeout or a wait error; only timedOut tells a
    // timeout apart.
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        // Its own process group, so that a timeout ends the helpers it starts as well.
        setpgid(0, 0);
        // The log is truncated for each run. If it cannot be opened, the child keeps the parent's
        // stdout and stderr.
        const int fd = open(logFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
        {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        // The child runs in the session root, so relative paths it writes land there.
        chdir(root.getFullPathName().toRawUTF8());
        // execve does no PATH lookup, so the first command element must be a full path. If exec
        // fails, the child exits with 127.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;)
    {
        // Polls without blocking every 50 ms, so the deadline can be checked between polls.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        // An interrupted wait is simply retried; any other wait error gives -1.
        if (done < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > deadline)
        {
            timedOut = true;
            // A negative pid signals the whole process group created by setpgid in the child,
            // including helpers it started. The blocking waitpid afterwards reaps the child so it
            // does not stay a zombie.
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        // Waiting on another process, not on a thread of this one: there is no clock to inject.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // As in the CLI fixture, a death by signal is reported as 128 plus the signal number; any
    // other status gives -1.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

bool ArdourSession::scan(juce::String& log)
{
    // The LV2 bundle is found through LV2_PATH and needs no scan, so there is nothing to fail.
    if (format != Format::Vst3)
        return true;
    const auto logFile = root.getChildFile("vst3-scan.log");
    bool timedOut = false;
    // The scanner is a plain executable that needs Ardour's libraries (ardour7-lua sets this up
    // for itself).
    const juce::StringArray command{
        "/usr/bin/env", "LD_LIBRARY_PATH=/usr/lib/ardour7", setup.vst3Scanner.getFullPathName(), "-f",
        home.getChildFile(".vst3").getChildFile(setup.vst3Bundle.getFileName()).getFullPathName()};
    const int code = runProcess(command, logFile, 120000, timedOut);
    log = logFile.loadFileAsString();
    // Success requires both exit code 0 and finishing within the 120 s limit.
    return code == 0 && !timedOut;
}

RunResult ArdourSession::run(const juce::String& mode, double shift, double seconds)
{
    RunResult result;
    const auto report = root.getChildFile("report-" + mode + ".txt");
    // The old report is removed first, so a script that dies early cannot leave values from an
    // earlier run of the same mode in the result.
    report.deleteFile();
    // The VST3 plug-in is named by its class id, the LV2 one by its URI.
    const auto id = format == Format::Vst3 ? vst3ClassId() : setup.lv2Uri;

    juce::String script;
    // Shift is written with 6 decimals (0.25 becomes 0.250000) and seconds with 2, followed by the
    // script's own text, which reads cfg.
    script << "cfg = { mode = " << luaString(mode) << ", dir = " << luaString(sessionDir.getFullPathName())
           << ", name = \"tarvix\", format = " << luaString(formatName(format)) << ", id = " << luaString(id)
           << ", shift = " << juce::String(shift, 6) << ", seconds = " << juce::String(seconds, 2)
           << ", report = " << luaString(report.getFullPathName()) << " }\n"
           << setup.script.loadFileAsString();
    const auto scriptFile = root.getChildFile("session-" + mode + ".lua");
    scriptFile.replaceWithText(script);

    const auto logFile = root.getChildFile("ardour-" + mode + ".log");
    // The timeout is the take length plus 90 s; a 3 s take gets 93000 ms.
    result.exitCode = runProcess({setup.luaTool.getFullPathName(), scriptFile.getFullPathName()}, logFile,
                                 juce::roundToInt((seconds + 90.0) * 1000.0), result.timedOut);
    result.log = logFile.loadFileAsString();

    juce::StringArray lines;
    report.readLines(lines);
    // Each line is split at its first '=', so values may themselves contain '='. For example,
    // mono.in=1 gives key mono.in and value 1. A later line with the same key overwrites an
    // earlier one, and lines without '=' are skipped.
    for (const auto& line : lines)
        if (line.contains("="))
            result.values[line.upToFirstOccurrenceOf("=", false, false).toStdString()] =
                line.fromFirstOccurrenceOf("=", false, false).toStdString();
    return result;
}

std::vector<juce::File> ArdourSession::newestTake(const juce::String& recorder, juce::Time since) const
{
    // <take>_rec_<recorder>-<n>.wav for one channel, -<n>%L.wav and -<n>%R.wav for two; each
    // run's takes have a <take> of their own.
    const auto files = sessionDir.getChildFile("interchange")
                           .findChildFiles(juce::File::findFiles, true, "*_rec_" + recorder + "-*.wav");
    int newest = -1;
    // The take number is the text after the last '-' up to any '%': x_rec_stereo-3%L gives 3. Only
    // files modified at or after `since` count.
    for (const auto& f : files)
        if (f.getLastModificationTime() >= since)
            newest = std::max(newest, f.getFileNameWithoutExtension()
                                          .fromLastOccurrenceOf("-", false, false)
                                          .upToFirstOccurrenceOf("%", false, false)
                                          .getIntValue());
    std::vector<juce::File> channels;
    if (newest < 0)
        return channels;
    // The suffix loop comes first, so the result holds the one-channel file, or left before right;
    // this is the channel order. Matching the whole "-<n>" keeps take 13 out when the newest take
    // is 3.
    for (const auto* suffix : {"", "%L", "%R"})
        for (const auto& f : files)
            if (f.getLastModificationTime() >= since &&
                f.getFileNameWithoutExtension().endsWith("-" + juce::String(newest) + suffix))
                channels.push_back(f);
    return channels;
}

juce::StringArray ArdourSession::x11Attempts() const
{
    juce::StringArray lines;
    // No log file means no attempts. Empty lines are dropped, so a probe that wrote nothing gives
    // an empty array.
    if (x11Log.existsAsFile())
        x11Log.readLines(lines);
    lines.removeEmptyStrings();
    return lines;
}

std::vector<float> readMonoWav(const juce::File& file, double& sampleRate)
{
    juce::WavAudioFormat wav;
    // The true flag deletes the stream if opening fails; on success the reader owns it.
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    // An unreadable or empty file returns no samples and leaves sampleRate as the caller set it.
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return {};
    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> buffer(1, static_cast<int>(reader->lengthInSamples));
    // Only the left channel is read into the one-channel buffer, so a stereo file yields its first
    // channel.
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, false);
    return {buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples()};
}

} // namespace tarvix::daw
