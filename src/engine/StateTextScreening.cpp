/*
 * Screens state XML text before it is parsed. The text is cut at its first NUL, and leading
 * whitespace and one optional leading XML declaration are skipped. It is then refused if it holds
 * any further processing instruction or document type, or any '&' that does not begin one of the
 * five named entities or a numeric reference. entityLength checks the text after each '&' and
 * returns how far the reference reaches, or 0 to refuse it.
 */
#include "engine/StateTextScreening.h"

#include <cctype>
#include <cstdint>

namespace tarvix
{

namespace
{
bool isSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Only the text side is lowered, so the prefix must be lowercase. "AMP;" matches "amp;", but an
// uppercase prefix would never match.
bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// Length of the character reference or named entity at the start of `text` (just after its
// '&'), or 0 when it is not one the reader handles safely. Numeric references must name a
// Unicode scalar value: anything else becomes an invalid character in the parsed string.
size_t entityLength(std::string_view text) noexcept
{
    for (const std::string_view name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
        if (startsWithNoCase(text, name))
            return name.size();

    if (text.empty() || text[0] != '#')
        return 0;
    const bool hex = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
    const size_t first = hex ? 2 : 1;
    // These limits are the digit counts of 0x10FFFF (6 hex) and 1114111 (7 decimal). They keep the
    // value within 32 bits: the most it can reach is 9999999.
    const size_t maxDigits = hex ? 6 : 7;
    std::uint32_t value = 0;
    size_t i = first;
    for (; i < text.size() && i - first < maxDigits; ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        if (hex && std::isxdigit(c))
            value = value * 16 +
                    static_cast<std::uint32_t>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
        else if (!hex && std::isdigit(c))
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        else
            break;
    }
    // Refused when there are no digits, when the digits run to the end of the text, or when the
    // next character is not ';'. An extra digit beyond maxDigits also stops the loop on a non-';'.
    if (i == first || i >= text.size() || text[i] != ';')
        return 0;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    // Counts '#', the optional 'x', the digits and the ';'. For "#x41;", i stops at 4 and the
    // result is 5.
    return i + 1;
}
} // namespace

bool holdsOnlyWhatTheStateWriterWrites(std::string_view text) noexcept
{
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);

    size_t start = 0;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    auto body = text.substr(start);
    // A declaration is accepted only here, at the very start. Any later "<?" falls to the check
    // below.
    if (body.substr(0, 5) == "<?xml")
    {
        const auto declarationEnd = body.find("?>");
        if (declarationEnd == std::string_view::npos)
            return false;
        body = body.substr(declarationEnd + 2);
    }

    if (body.find("<?") != std::string_view::npos || body.find("<!DOCTYPE") != std::string_view::npos)
        return false;

    // Every '&' is checked, including one that follows a reference that was already accepted.
    for (auto amp = body.find('&'); amp != std::string_view::npos; amp = body.find('&', amp + 1))
        if (entityLength(body.substr(amp + 1)) == 0)
            return false;
    return true;
}

} // namespace tarvix
