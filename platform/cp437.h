// Code page 437, the PC character set, and its Unicode glyphs. Every byte is drawn
// as a glyph (0 to 31 and 127 included), so no stored byte can reach a terminal as
// a control code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The Unicode code point drawn for a code page 437 byte.
char32_t Cp437ToUnicode(uint8_t ch);

// The UTF-8 text of that glyph.
std::string Cp437ToUtf8(uint8_t ch);

// The code page 437 byte that has this glyph, if any (used for typed characters
// and for text read as UTF-8): 32 to 126 and 128 to 255. The pictures of the
// control codes give none, so no control code comes in as a character.
std::optional<uint8_t> UnicodeToCp437(char32_t cp);

// ---- UTF-8, as terminals type it and as text files may hold it ----

// How many bytes the UTF-8 character that begins with `lead` takes: 1 for ASCII,
// 2 to 4 for a lead byte, 0 for a byte no character begins with.
std::size_t Utf8Length(uint8_t lead);

// The character at the front of `bytes` and how many bytes it took; a length of
// 0 when they do not begin with a whole, well-formed character (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate, or a
// code point beyond U+10FFFF).
struct Utf8Char {
  char32_t code = 0;
  std::size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view bytes);

// Whether text is taken as UTF-8: well-formed throughout, and holding at least
// one character beyond ASCII. Any other text is code page 437.
bool ReadsAsUtf8(std::string_view bytes);

// UTF-8 text made code page 437 in place: ASCII as it is, every other character
// as its byte (UnicodeToCp437), or '?' when the code page does not have it.
// Returns where the first such character now stands, or npos when there is none.
std::size_t Utf8ToCp437(std::string& text);

// Code page 437 text appended to `out` as UTF-8, the form of a text file: bytes
// below 128 as they are (line ends, form feeds and any other control code
// included), the others as the UTF-8 of their glyph, 255 as U+00A0, so that
// Utf8ToCp437 gives back every byte.
void AppendCp437AsUtf8(std::string& out, std::string_view text);

}  // namespace platform
