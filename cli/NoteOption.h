#pragma once

#include <CLI/CLI.hpp>

namespace tarvix::cli
{

// Accepts a note name as the editor's note fields do ("A3", "c#4", "Eb2"), from C-2 to C8.
CLI::Validator noteNameValidator();

} // namespace tarvix::cli
