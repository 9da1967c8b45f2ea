#pragma once

#include <stdexcept>
#include <string>

namespace tarvix::cli
{

// Exit codes of tarvix-cli.
enum ExitCode
{
    exitOk = 0,
    exitFailure = 1, // input or output could not be read, written or understood
    exitUsage = 2,   // a bad option or option value
    exitInterrupted = 130
};

// A failure that ends the command: main prints the message on one line and exits with the code.
class CliError : public std::runtime_error
{
public:
    CliError(const std::string& message, int exitCode = exitFailure);
    int getExitCode() const noexcept { return code; }

private:
    int code;
};

} // namespace tarvix::cli

namespace tarvix::cli
{

// Ctrl-C and SIGTERM set a flag that the long loops poll, so they end through the normal error
// path (which removes unfinished output) instead of dying mid-write.
void installInterruptHandler();
bool interruptRequested() noexcept;

} // namespace tarvix::cli
