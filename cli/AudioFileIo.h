#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <string>

namespace tarvix::cli
{

// The sample format of a written file: 16- or 24-bit integer, or 32-bit float.
enum class SampleFormat
{
    Int16,
    Int24,
    Float32
};

// Reads "16", "24" or "32f"; throws CliError for anything else.
SampleFormat parseSampleFormat(const std::string& text);

// Opens an audio file for reading (WAV, AIFF, FLAC or Ogg). Throws CliError with a one-line reason
// when the file is missing, is a folder, cannot be opened or holds no audio this program reads.
std::unique_ptr<juce::AudioFormatReader> openAudioReader(const juce::File& file);

// True when both paths name the same file, also through links or different spellings.
bool isSameFile(const juce::File& a, const juce::File& b);

// An output audio file that only appears under its name once it is complete: the audio goes to a
// temporary file beside the target, and commit() renames it into place. Destroying the object
// without commit() (an error, an interruption) removes the temporary file, so a failed run never
// leaves a partial or truncated output behind, and never harms an existing file of that name.
class AudioOutputFile
{
public:
    // Throws CliError for an unknown extension or a sample format the container cannot hold.
    static void checkFormat(const juce::File& target, SampleFormat format);

    AudioOutputFile(const juce::File& target, SampleFormat format, double sampleRate, int numChannels);
    ~AudioOutputFile();

    void write(const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    void commit();

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool committed = false;
};

} // namespace tarvix::cli
