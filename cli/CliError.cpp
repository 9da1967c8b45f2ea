/*
 * Signal handlers only set a sig_atomic_t flag; the long processing loops poll it through
 * interruptRequested and turn it into a CliError with the interrupt exit code.
 */
#include "CliError.h"

#include <atomic>
#include <csignal>

namespace tarvix::cli
{
namespace
{
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int)
{
    interrupted = 1;
}
} // namespace

CliError::CliError(const std::string& message, int exitCode) : std::runtime_error(message), code(exitCode) {}

void installInterruptHandler()
{
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
}

bool interruptRequested() noexcept
{
    return interrupted != 0;
}

} // namespace tarvix::cli
