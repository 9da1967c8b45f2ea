/*
 * Builds a CLI11 validator that rejects any text parseNoteName maps below minNote; returning an
 * empty string tells CLI11 the value is accepted.
 */
#include "NoteOption.h"

#include "model/NoteMath.h"

namespace tarvix::cli
{

CLI::Validator noteNameValidator()
{
    return CLI::Validator(
        [](std::string& text) -> std::string
        {
            if (tarvix::parseNoteName(text) < tarvix::minNote)
                return "unknown note name '" + text + "' (use names such as A3, C#4 or Eb2, from C-2 to C8)";
            return {};
        },
        "NOTE", "note name");
}

} // namespace tarvix::cli
