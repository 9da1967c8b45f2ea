// tarvix-cli's failures: a one-line message, a non-zero exit code, and no output file.
#include "CliTestSupport.h"

#include "support/SignalAnalysis.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tarvix::test;

class CliErrors : public CliFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp runs before any file is written through file().
        CliFixture::SetUp();
        AudioData stereo;
        stereo.sampleRate = 48000.0;
        // 4800 samples is 0.1 s at 48 kHz, the same sine on both channels.
        stereo.channels.assign(2, makeSine(440.0, 48000.0, 4800));
        writeAudio(file("in.wav"), stereo);
        // A copy of the stereo input plus a third channel, to trigger the mono-and-stereo-only
        // error.
        AudioData three = stereo;
        three.channels.push_back(stereo.channels[0]);
        writeAudio(file("three.wav"), three);
        // These files carry an audio, state or MIDI extension but hold contents that are not a
        // valid file of that kind.
        ASSERT_TRUE(file("garbage.wav").replaceWithText("this is not audio at all, just some text"));
        ASSERT_TRUE(file("garbage.state").replaceWithText("<PARAMS/>"));
        ASSERT_TRUE(file("garbage.mid").replaceWithText("MThd but not really"));
    }
};

TEST_F(CliErrors, EachErrorGivesItsMessageAndCodeAndNoOutput)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string message; // a part of the one-line message
    };
    const std::string in = path("in.wav");
    const std::string out = path("out.wav");
    // Among the cases, an empty argument list checks the missing subcommand, "render IN" alone
    // checks the missing OUT, and "./in.wav" names the input by another spelling of the same path.
    const std::vector<Case> cases{
        {{"render", path("missing.wav"), out}, "does not exist"},
        {{"render", path("garbage.wav"), out}, "not a readable"},
        {{"render", dir.getFullPathName().toStdString(), out}, "is a folder"},
        {{"render", path("three.wav"), out}, "only mono and stereo"},
        {{"render", in, path("out.mp3")}, "unknown output format"},
        {{"render", in, path("out")}, "unknown output format"},
        {{"render", in, path("out.flac"), "--bits", "32f"}, "32-bit float"},
        {{"render", in, out, "--bits", "8"}, "--bits"},
        {{"render", in, out, "--shift", "5000.5"}, "--shift"},
        {{"render", in, out, "--shift", "-6000"}, "--shift"},
        {{"render", in, out, "--shift", "abc"}, "--shift"},
        {{"render", in, out, "--system-key", "H4"}, "unknown note name"},
        {{"render", in, out, "--target", "C#8"}, "unknown note name"},
        {{"render", in, out, "--cents", "101"}, "--cents"},
        {{"render", in, out, "--block", "15"}, "--block"},
        {{"render", in, out, "--block", "8193"}, "--block"},
        {{"render", in, out, "--state", path("missing.state")}, "does not exist"},
        {{"render", in, out, "--state", path("garbage.state")}, "not a saved Tarvix state"},
        {{"render", in, out, "--midi", path("garbage.mid")}, "not a standard MIDI file"},
        {{"render", in, path("no-such-folder/out.wav")}, "does not exist"},
        {{"render", in, in}, "must not be the input"},
        {{"render", in, path("./in.wav")}, "must not be the input"},
        {{"render", in, out, "--no-such-option"}, "--no-such-option"},
        {{"render", in}, "OUT"},
        {{"detect", path("missing.wav")}, "does not exist"},
        {{"detect", in, "--material", "piano"}, "--material"},
        {{"detect", in, "--band", "octave9"}, "--band"},
        {{"detect", in, "--seconds", "0"}, "--seconds"},
        {{"tempo", path("garbage.wav")}, "not a readable"},
        {{"tempo", path("three.wav")}, "only mono and stereo"},
        {{}, "subcommand"},
        {{"mix", in}, "mix"},
    };

    // The input's samples are snapshotted so the end of the test can show that no failing case
    // changed in.wav.
    const auto inputBefore = readAudio(file("in.wav"));
    for (const auto& c : cases)
    {
        juce::StringArray joined;
        for (const auto& a : c.args)
            joined.add(a);
        // Every failure inside this iteration is tagged with the command line that caused it.
        SCOPED_TRACE(joined.joinIntoString(" ").toStdString());

        const auto r = run(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "message: " << r.err;
        // Exactly one newline means the message is a single line that ends in a newline.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "one line: " << r.err;
        // rfind starting at position 0 can only match at the start, so this checks that the
        // message begins with the prefix.
        EXPECT_EQ(r.err.rfind("tarvix-cli: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        // The cases target out.wav, out.mp3 and out.flac, so none of those may exist afterwards,
        // and no temporary file may be left behind.
        EXPECT_FALSE(file("out.wav").exists());
        EXPECT_FALSE(file("out.mp3").exists());
        EXPECT_FALSE(file("out.flac").exists());
        EXPECT_TRUE(leftoverTemporaries().empty());
    }

    const auto inputAfter = readAudio(file("in.wav"));
    EXPECT_EQ(inputAfter.channels, inputBefore.channels) << "the input is never touched";
}

// A failing run leaves an existing file of the output's name as it was.
TEST_F(CliErrors, ExistingOutputSurvivesAFailedRender)
{
    ASSERT_TRUE(file("out.wav").replaceWithText("previous result"));
    const auto r = run({"render", path("in.wav"), path("out.wav"), "--state", path("garbage.state")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(file("out.wav").loadFileAsString(), "previous result");
    EXPECT_TRUE(leftoverTemporaries().empty());

    // ...and a successful one replaces it.
    const auto ok = run({"render", path("in.wav"), path("out.wav")});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    // A successful render replaces the file with audio of the input's length, 4800 samples.
    EXPECT_EQ(readAudio(file("out.wav")).numSamples(), 4800);
    EXPECT_TRUE(leftoverTemporaries().empty());
}

// Interrupting a render removes the unfinished output. The signal is sent once the render has
// opened its temporary output, which it does after installing its handler: a signal sent at a
// fixed time can arrive before the handler exists (and then kills the program outright).
TEST_F(CliErrors, InterruptedRenderLeavesNoOutput)
{
    AudioData longInput;
    longInput.sampleRate = 48000.0;
    // 300 s of stereo is 14.4 million samples per channel; together with 16-sample blocks, this
    // keeps the render running long enough to be interrupted.
    longInput.channels.assign(2, makeSine(440.0, 48000.0, 48000 * 300));
    writeAudio(file("long.wav"), longInput, 16);

    const std::string in = path("long.wav"), out = path("out.wav");
    // argv points into the strings of args, so args must stay alive until posix_spawn returns; the
    // list ends with nullptr, as exec requires.
    std::vector<std::string> args{TARVIX_CLI_PATH, "render", in, out, "--block", "16"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The child's stdin, stdout and stderr go to /dev/null, so its output does not mix with the
    // test's output.
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, TARVIX_CLI_PATH, &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);

    int status = 0;
    bool endedEarly = false;
    // The loop polls every millisecond until a temporary appears; WNOHANG lets it notice and reap
    // a child that exited first, instead of waiting forever.
    while (leftoverTemporaries().empty())
    {
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            endedEarly = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(endedEarly) << "the render ended (status " << status << ") before it opened its output";
    ASSERT_EQ(kill(pid, SIGINT), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WIFEXITED is only true if the program caught SIGINT and exited on its own; had it died from
    // the signal, the status would show that signal instead.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // 130 is 128 plus SIGINT's number, 2, the usual exit code for a run stopped by Ctrl-C.
    EXPECT_EQ(WEXITSTATUS(status), 130) << "an interrupted render reports the interruption";
    EXPECT_FALSE(file("out.wav").exists());
    EXPECT_TRUE(leftoverTemporaries().empty());
}

TEST_F(CliErrors, HelpForEachCommand)
{
    // Each subcommand's --help must exit with 0 and mention one option that belongs to that
    // subcommand.
    for (const auto& [command, option] : {std::pair<std::string, std::string>{"render", "--pitch-mode"},
                                          {"detect", "--material"},
                                          {"tempo", "--json"}})
    {
        const auto r = run({command, "--help"});
        EXPECT_EQ(r.exitCode, 0) << command;
        EXPECT_NE(r.out.find(option), std::string::npos) << r.out;
    }
    // The top-level --help must list all three subcommands.
    const auto top = run({"--help"});
    EXPECT_EQ(top.exitCode, 0);
    for (const auto* command : {"render", "detect", "tempo"})
        EXPECT_NE(top.out.find(command), std::string::npos) << top.out;
}
