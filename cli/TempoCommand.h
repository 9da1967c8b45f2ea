#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace tarvix::cli
{

// `tempo IN`: the standalone app's tempo tracker run over an audio file.
class TempoCommand
{
public:
    explicit TempoCommand(CLI::App& parent);

    bool wasChosen() const { return command->parsed(); }
    int run();

private:
    CLI::App* command;
    std::string inputPath;
    bool json = false;
};

} // namespace tarvix::cli
