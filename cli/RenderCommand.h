#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace tarvix::cli
{

// `render IN OUT`: runs the processor over an audio file and writes the result.
class RenderCommand
{
public:
    explicit RenderCommand(CLI::App& parent);

    bool wasChosen() const { return command->parsed(); }
    int run();

private:
    CLI::App* command;
    std::string inputPath;
    std::string outputPath;
    std::optional<double> shiftHz;
    bool pitchMode = false;
    std::string systemKey;
    std::string targetKey;
    std::optional<int> cents;
    bool bypass = false;
    std::string statePath;
    std::string midiPath;
    int blockSize = 512;
    bool tail = false;
    std::string bits = "24";
};

} // namespace tarvix::cli
