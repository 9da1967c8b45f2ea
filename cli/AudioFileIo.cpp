/*
 * Reads and writes audio files for the command-line tool, turning every failure into a CliError,
 * with exitUsage where the user's arguments are at fault. Input is opened by probing each
 * supported container on the file's content in turn. Output picks its container from the target's
 * extension, and AudioOutputFile checks it before anything is created. It streams into a hidden
 * temporary file beside the target, and commit moves the file into place. Calls must run
 * construct, any number of write calls, then commit; without commit the target file is not
 * overwritten.
 */
#include "AudioFileIo.h"

#include "CliError.h"

#include <filesystem>

namespace tarvix::cli
{
namespace
{
enum class Container
{
    Unknown,
    Wav,
    Aiff,
    Flac,
    Ogg
};

// Matching is case-insensitive, so "Take.WAV" gives ".wav" and Wav; a name with no extension or
// any other one gives Unknown.
Container containerFor(const juce::File& file)
{
    const auto ext = file.getFileExtension().toLowerCase();
    if (ext == ".wav" || ext == ".wave")
        return Container::Wav;
    if (ext == ".aif" || ext == ".aiff")
        return Container::Aiff;
    if (ext == ".flac")
        return Container::Flac;
    if (ext == ".ogg" || ext == ".oga")
        return Container::Ogg;
    return Container::Unknown;
}

// Returns null both for Unknown and for a codec this build leaves out, so callers treat null as
// "cannot handle this container".
std::unique_ptr<juce::AudioFormat> makeFormat(Container c)
{
    switch (c)
    {
    case Container::Wav:
        return std::make_unique<juce::WavAudioFormat>();
    case Container::Aiff:
        return std::make_unique<juce::AiffAudioFormat>();
    // A build without the FLAC or Ogg Vorbis codecs (Windows: Debian builds neither for MinGW)
    // has no format for those containers.
    case Container::Flac:
#if JUCE_USE_FLAC
        return std::make_unique<juce::FlacAudioFormat>();
#else
        break;
#endif
    case Container::Ogg:
#if JUCE_USE_OGGVORBIS
        return std::make_unique<juce::OggVorbisAudioFormat>();
#else
        break;
#endif
    case Container::Unknown:
        break;
    }
    return {};
}

int bitsFor(SampleFormat f)
{
    switch (f)
    {
    case SampleFormat::Int16:
        return 16;
    case SampleFormat::Int24:
        return 24;
    case SampleFormat::Float32:
        return 32;
    }
    // Only reached for a value outside the enum; such a value falls back to 24 bits.
    return 24;
}

std::string quoted(const juce::File& f)
{
    return "'" + f.getFullPathName().toStdString() + "'";
}
} // namespace

// Matching is exact: "32" without the f, or " 24", is rejected as a usage error.
SampleFormat parseSampleFormat(const std::string& text)
{
    if (text == "16")
        return SampleFormat::Int16;
    if (text == "24")
        return SampleFormat::Int24;
    if (text == "32f")
        return SampleFormat::Float32;
    throw CliError("--bits must be 16, 24 or 32f, not '" + text + "'", exitUsage);
}

std::unique_ptr<juce::AudioFormatReader> openAudioReader(const juce::File& file)
{
    if (!file.exists())
        throw CliError("input file " + quoted(file) + " does not exist");
    if (file.isDirectory())
        throw CliError("input " + quoted(file) + " is a folder, not an audio file");

    auto stream = file.createInputStream();
    if (stream == nullptr)
        throw CliError("cannot open input file " + quoted(file) + " for reading");

    // Try the containers this program writes, by content rather than by name, so a file with a
    // misleading extension is still read correctly.
    for (auto c : {Container::Wav, Container::Aiff, Container::Flac, Container::Ogg})
    {
        auto format = makeFormat(c);
        if (format == nullptr)
            continue;
        // A failed probe may have read part of the header, so each format starts again from the
        // beginning.
        stream->setPosition(0);
        // The reader takes the stream only when it succeeds.
        std::unique_ptr<juce::AudioFormatReader> reader(format->createReaderFor(stream.get(), false));
        if (reader != nullptr)
        {
            // The reader owns the stream from here; keeping it in the unique_ptr too would delete
            // it twice.
            stream.release();
            // A header that parses but declares no channels or no sample rate is reported as empty
            // rather than returned.
            if (reader->numChannels < 1 || reader->sampleRate < 1.0)
                throw CliError("input file " + quoted(file) + " holds no audio");
            return reader;
        }
    }
    throw CliError("input file " + quoted(file) + " is not a readable WAV, AIFF, FLAC or Ogg Vorbis file");
}

// equivalent sets ec when either path does not exist, and that case counts as different files.
bool isSameFile(const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    std::error_code ec;
    const bool same =
        std::filesystem::equivalent(a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), ec);
    return !ec && same;
}

// The cheap extension checks run first so a bad name is reported as a usage error before the file
// system is looked at.
void AudioOutputFile::checkFormat(const juce::File& target, SampleFormat format)
{
    const auto c = containerFor(target);
    if (c == Container::Unknown)
        throw CliError("unknown output format " + quoted(target) +
                           ": use a .wav, .aif, .aiff, .flac or .ogg name",
                       exitUsage);
    if (makeFormat(c) == nullptr)
        throw CliError("this build cannot write " + quoted(target) + ": use a .wav, .aif or .aiff name",
                       exitUsage);
    // Ogg is not refused here because the constructor ignores the requested bits for it.
    if (format == SampleFormat::Float32 && (c == Container::Aiff || c == Container::Flac))
        throw CliError("32-bit float output needs a .wav file; AIFF and FLAC hold 16 or 24 bits", exitUsage);
    if (target.isDirectory())
        throw CliError("output " + quoted(target) + " is a folder", exitUsage);
    if (!target.getParentDirectory().isDirectory())
        throw CliError("output folder " + quoted(target.getParentDirectory()) + " does not exist");
}

AudioOutputFile::AudioOutputFile(const juce::File& targetFile, SampleFormat format, double sampleRate,
                                 int numChannels)
    : target(targetFile)
{
    checkFormat(target, format);
    const auto c = containerFor(target);
    auto audioFormat = makeFormat(c);

    // Placed beside the target so the final move stays on one volume; the target is untouched
    // until commit.
    temporary = std::make_unique<juce::TemporaryFile>(target, juce::TemporaryFile::useHiddenFile);
    auto stream = std::make_unique<juce::FileOutputStream>(temporary->getFile());
    if (!stream->openedOk())
        throw CliError("cannot write to " + quoted(target.getParentDirectory()));

    int quality = 0;
    if (c == Container::Ogg)
        quality = audioFormat->getQualityOptions().indexOf("256 kbps"); // transparent for most material
    // Ogg is handed 32 bits whatever was asked for, since its encoder takes float input.
    const int bits = c == Container::Ogg ? 32 : bitsFor(format);

    writer.reset(audioFormat->createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(numChannels), bits, {}, std::max(quality, 0)));
    if (writer == nullptr)
        throw CliError("cannot write " + std::to_string(numChannels) + "-channel audio at " +
                       std::to_string(static_cast<int>(sampleRate)) + " Hz to " + quoted(target));
    stream.release(); // owned by the writer now
}

AudioOutputFile::~AudioOutputFile()
{
    // Closing the writer before the temporary file goes so nothing writes to a deleted file.
    writer.reset();
    temporary.reset();
}

void AudioOutputFile::write(const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    // Zero or negative counts write nothing and cannot fail.
    if (numSamples <= 0)
        return;
    if (!writer->writeFromAudioSampleBuffer(buffer, startSample, numSamples))
        throw CliError("writing " + quoted(target) + " failed (disk full?)");
}

void AudioOutputFile::commit()
{
    // A second commit does nothing, so a caller can commit on every exit path.
    if (committed)
        return;
    // Deleting the writer finishes the file (headers, sizes, the codec's last frames).
    writer.reset();
    if (!temporary->overwriteTargetFileWithTemporary())
        throw CliError("cannot move the finished output into place at " + quoted(target));
    committed = true;
}

} // namespace tarvix::cli
