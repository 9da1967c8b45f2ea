// tarvix-cli: Tarvix without a window or an audio device, for batch work and scripts.
#include "CliError.h"
#include "DetectCommand.h"
#include "RenderCommand.h"
#include "TempoCommand.h"

#include <juce_events/juce_events.h>

#include <CLI/CLI.hpp>

#include <cstdio>

int main(int argc, char** argv)
{
    using namespace tarvix::cli;

    CLI::App app{"Tarvix from the command line: render audio files, detect their key, estimate their tempo.",
                 "tarvix-cli"};
    app.require_subcommand(1);
    RenderCommand render(app);
    DetectCommand detect(app);
    TempoCommand tempo(app);

    // Without this, a mistyped command would be reported as a missing one.
    if (argc > 1 && argv[1][0] != '-' &&
        app.get_subcommands([&](CLI::App* c) { return c->get_name() == argv[1]; }).empty())
    {
        std::fprintf(stderr, "tarvix-cli: unknown command '%s' (use render, detect or tempo; see --help)\n",
                     argv[1]);
        return exitUsage;
    }

    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::CallForHelp& e)
    {
        return app.exit(e);
    }
    catch (const CLI::CallForAllHelp& e)
    {
        return app.exit(e);
    }
    catch (const CLI::ParseError& e)
    {
        std::fprintf(stderr, "tarvix-cli: %s (see --help)\n", e.what());
        return exitUsage;
    }

    installInterruptHandler();
    // The processor needs JUCE's message manager (it posts asynchronous updates); no display is
    // opened.
    juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        if (render.wasChosen())
            return render.run();
        if (detect.wasChosen())
            return detect.run();
        if (tempo.wasChosen())
            return tempo.run();
    }
    catch (const CliError& e)
    {
        std::fprintf(stderr, "tarvix-cli: %s\n", e.what());
        return e.getExitCode();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "tarvix-cli: %s\n", e.what());
        return exitFailure;
    }
    return exitUsage;
}
