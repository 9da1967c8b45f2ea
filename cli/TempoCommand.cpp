/*
 * Registers the `tempo` subcommand and, when run, plays the whole input file through a processor
 * created as a standalone instance, then prints the tempo that processor settled on. The
 * constructor only binds the positional path and the `--json` flag to fields, so `run` is
 * meaningful only after the command line has been parsed. Relative input paths are resolved
 * against the current working directory.
 */
#include "TempoCommand.h"

#include "AudioFileIo.h"
#include "CliError.h"
#include "ProcessorRunner.h"

#include "engine/TarvixAudioProcessor.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>

namespace tarvix::cli
{

TempoCommand::TempoCommand(CLI::App& parent)
{
    command =
        parent.add_subcommand("tempo", "Estimate the tempo of an audio file as the standalone app does");
    command->add_option("IN", inputPath, "Input audio file (WAV, AIFF, FLAC or Ogg; mono or stereo)")
        ->required();
    command->add_flag("--json", json, "Print the result as one JSON object");
}

int TempoCommand::run()
{
    const juce::File input(juce::File::getCurrentWorkingDirectory().getChildFile(inputPath));
    auto reader = openAudioReader(input);

    // The tracker only runs inside the standalone app (a host knows the tempo), and the processor
    // reads its wrapper type once, at construction.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<TarvixAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);

    {
        ProcessorRunner runner(*processor, *reader, 512);
        // Renders in 512-sample blocks and discards every output block; only the processor's
        // tracker state matters. The runner's scope ends before the tempo is read.
        runner.run(false, false, nullptr, [](const juce::AudioBuffer<float>&, int, int) {});
    }

    const double bpm = processor->getDisplayBpm();
    // JSON rounds to two decimals (120.456 becomes 120.46); the text form prints one decimal
    // (120.5 BPM).
    if (json)
        std::cout << nlohmann::json{{"bpm", std::round(bpm * 100.0) / 100.0}}.dump() << '\n';
    else
        std::printf("%.1f BPM\n", bpm);
    return exitOk;
}

} // namespace tarvix::cli
