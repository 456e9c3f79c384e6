// Code page 437, the PC character set, and its Unicode glyphs. Every byte is drawn
// as a glyph (0 to 31 and 127 included), so no stored byte can reach a terminal as
// a control code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The Unicode code point drawn for a code page 437 byte.
char32_t Cp437ToUnicode(uint8_t ch);

// The UTF-8 text of that glyph.
std::string Cp437ToUtf8(uint8_t ch);

// The code page 437 byte that has this glyph, if any (used for typed characters).
std::optional<uint8_t> UnicodeToCp437(char32_t cp);

}  // namespace platform
