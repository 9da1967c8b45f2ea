#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvix::test
{

struct CliResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct AudioData
{
    double sampleRate = 0.0;
    std::vector<std::vector<float>> channels;
    int numSamples() const { return channels.empty() ? 0 : static_cast<int>(channels[0].size()); }
};

// A fresh folder per test, removed afterwards, and helpers that run the built tarvix-cli in it.
class CliFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    juce::File file(const std::string& name) const { return dir.getChildFile(name); }
    std::string path(const std::string& name) const { return file(name).getFullPathName().toStdString(); }

    // Runs tarvix-cli with the arguments (no shell involved in their meaning), stdin empty.
    CliResult run(const std::vector<std::string>& args) const;

    static void writeAudio(const juce::File& f, const AudioData& audio, int bits = 32);
    static AudioData readAudio(const juce::File& f);

    // Files in the folder whose name marks an unfinished output.
    std::vector<std::string> leftoverTemporaries() const;

    juce::File dir;
};

} // namespace tarvix::test
