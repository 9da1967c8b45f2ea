#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace tarvix::cli
{

// `detect IN`: the processor's key detection on an audio file, reported as the editor shows it.
class DetectCommand
{
public:
    explicit DetectCommand(CLI::App& parent);

    bool wasChosen() const { return command->parsed(); }
    int run();

private:
    CLI::App* command;
    std::string inputPath;
    std::string material = "single";
    std::string band = "octaves34";
    bool noBass = false;
    std::optional<double> seconds;
    bool json = false;
};

} // namespace tarvix::cli
