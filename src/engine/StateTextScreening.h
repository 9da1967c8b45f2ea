#pragma once

#include <string_view>

namespace tarvix
{

// True when a state block's XML text uses only what the state writer produces: an optional
// leading declaration, then elements, attributes, text and comments, with the five named
// character entities and numeric character references. JUCE's XML reader loops forever, recurses
// without end or reads past the end of its input on some other constructs (a processing
// instruction followed by text inside an element, a self-referencing entity of a document type,
// a hexadecimal reference cut short at the end of the text), so blocks holding them are refused
// as corrupt before parsing. The text ends at its first NUL, as it does for the reader.
bool holdsOnlyWhatTheStateWriterWrites(std::string_view text) noexcept;

} // namespace tarvix
