/*
 * Gives each CLI test its own empty temporary folder, helpers that run the built command-line tool
 * inside it, and helpers that write and read WAV files. SetUp creates the folder under the system
 * temp directory with a random hex suffix, and TearDown deletes it together with anything left in
 * it. run, the audio helpers and leftoverTemporaries all work inside that folder. run sends the
 * tool's stdout and stderr to two fixed files in the folder and reads them back, so two runs of
 * one fixture must not overlap.
 */
#include "CliTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace tarvix::test
{
namespace
{
// Wraps the string in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen). For example, it's becomes 'it'\''s', so spaces and metacharacters reach
// the program as one literal argument.
std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string slurp(const juce::File& f)
{
    std::ifstream in(f.getFullPathName().toStdString(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
} // namespace

void CliFixture::SetUp()
{
    // A random 64-bit suffix keeps test processes running side by side from sharing a folder.
    dir = juce::File::getSpecialLocation(juce::File::tempDirectory)
              .getChildFile("tarvix-cli-test-" +
                            juce::String::toHexString(juce::Random::getSystemRandom().nextInt64()));
    ASSERT_TRUE(dir.createDirectory().wasOk());
}

void CliFixture::TearDown()
{
    dir.deleteRecursively();
}

CliResult CliFixture::run(const std::vector<std::string>& args) const
{
    std::string cmd = shellQuote(TARVIX_CLI_PATH);
    for (const auto& a : args)
        cmd += " " + shellQuote(a);
    const auto outFile = dir.getChildFile(".stdout");
    const auto errFile = dir.getChildFile(".stderr");
    // Stdin comes from /dev/null, so a tool that reads input sees end of file at once instead of
    // waiting.
    cmd += " </dev/null >" + shellQuote(outFile.getFullPathName().toStdString()) + " 2>" +
           shellQuote(errFile.getFullPathName().toStdString());
    const int status = std::system(cmd.c_str());
    CliResult r;
    // A normal exit gives its code; a death by signal becomes 128 plus the signal number, as
    // shells report it (SIGSEGV, 11, gives 139).
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    // Both capture files are removed, so the folder holds only what the tool and the test wrote.
    outFile.deleteFile();
    errFile.deleteFile();
    return r;
}

void CliFixture::writeAudio(const juce::File& f, const AudioData& audio, int bits)
{
    // A juce::FileOutputStream on an existing file writes after its old contents, so the old file
    // is deleted first.
    f.deleteFile();
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream>(f);
    ASSERT_TRUE(stream->openedOk());
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), audio.sampleRate, static_cast<unsigned>(audio.channels.size()), bits, {}, 0));
    ASSERT_NE(writer, nullptr);
    // Once createWriterFor has succeeded, the writer owns the stream, so the unique_ptr gives it
    // up to avoid deleting it twice.
    stream.release();
    std::vector<const float*> ptrs;
    for (const auto& c : audio.channels)
        ptrs.push_back(c.data());
    // Every channel must hold at least numSamples() samples, which is the first channel's length.
    ASSERT_TRUE(writer->writeFromFloatArrays(ptrs.data(), static_cast<int>(ptrs.size()), audio.numSamples()));
}

AudioData CliFixture::readAudio(const juce::File& f)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // An unreadable or unrecognised file gives a null reader and an empty AudioData with
    // sampleRate 0 and no channels.
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(f));
    AudioData a;
    if (reader == nullptr)
        return a;
    a.sampleRate = reader->sampleRate;
    const int n = static_cast<int>(reader->lengthInSamples);
    juce::AudioBuffer<float> buffer(static_cast<int>(reader->numChannels), n);
    reader->read(&buffer, 0, n, 0, true, true);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        a.channels.emplace_back(buffer.getReadPointer(ch), buffer.getReadPointer(ch) + n);
    return a;
}

std::vector<std::string> CliFixture::leftoverTemporaries() const
{
    std::vector<std::string> names;
    // Searches files only, not subfolders, for names containing "_temp", such as out_temp.wav.
    for (const auto& f : dir.findChildFiles(juce::File::findFiles, false, "*_temp*"))
        names.push_back(f.getFileName().toStdString());
    return names;
}

} // namespace tarvix::test
