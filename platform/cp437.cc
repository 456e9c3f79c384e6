// Code page 437 glyph table, and UTF-8 both ways. Bytes 1-31 and 127 are the PC's
// pictures for control codes; byte 0 and 255 show as blanks.
#include "platform/cp437.h"

#include <array>
#include <cstring>

namespace platform {
namespace {

// Indexed directly by the byte value. Cp437ToUnicode reads it as it is, UnicodeToCp437 searches
// its upper half, and MakeUtf8Glyphs encodes every entry once.
constexpr std::array<char32_t, 256> kGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',  U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0',  U'1', U'2', U'3', U'4', U'5', U'6', U'7',  U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@',  U'A', U'B', U'C', U'D', U'E', U'F', U'G',  U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P',  U'Q', U'R', U'S', U'T', U'U', U'V', U'W',  U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`',  U'a', U'b', U'c', U'd', U'e', U'f', U'g',  U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p',  U'q', U'r', U's', U't', U'u', U'v', U'w',  U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

// The UTF-8 bytes of each glyph (all of them lie below U+10000).
struct Utf8Glyph {
  // Holds up to three bytes; those past `length` stay zero and are never copied out.
  std::array<char, 3> bytes;
  std::size_t length;
};

// Handles only code points below U+10000, which holds for every table entry. Example: U+00E9 is
// below 0x800, giving 0xC0|(0xE9>>6)=0xC3 and 0x80|(0xE9&0x3F)=0xA9.
constexpr Utf8Glyph EncodeUtf8(char32_t cp) {
  if (cp < 0x80) return {{static_cast<char>(cp), 0, 0}, 1};
  if (cp < 0x800)
    return {{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}, 2};
  return {{static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
           static_cast<char>(0x80 | (cp & 0x3F))},
          3};
}

// Runs at compile time, so Cp437ToUtf8 and AppendCp437AsUtf8 only copy stored bytes.
constexpr std::array<Utf8Glyph, 256> MakeUtf8Glyphs() {
  std::array<Utf8Glyph, 256> glyphs{};
  for (std::size_t ch = 0; ch < glyphs.size(); ++ch) glyphs[ch] = EncodeUtf8(kGlyphs[ch]);
  return glyphs;
}

constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = MakeUtf8Glyphs();

}  // namespace

char32_t Cp437ToUnicode(uint8_t ch) { return kGlyphs[ch]; }

// On the screen 255 is a blank like any other.
std::string Cp437ToUtf8(uint8_t ch) {
  // The screen shows 255 as an ordinary space. AppendCp437AsUtf8 keeps the table's glyph instead,
  // so a written file still reads back as byte 255.
  if (ch == 0xFF) return " ";
  const Utf8Glyph& g = kUtf8Glyphs[ch];
  return std::string(g.bytes.data(), g.length);
}

// The search covers only 0x80 to 0xFF and returns the lowest matching byte. Code points below
// 0x20, 0x7F and the control-code pictures therefore all give nullopt.
std::optional<uint8_t> UnicodeToCp437(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  for (int ch = 0x80; ch < 0x100; ++ch)
    if (kGlyphs[ch] == cp) return static_cast<uint8_t>(ch);
  return std::nullopt;
}


// Lead bytes 0xC0 and 0xC1 give 0 because they could only start overlong forms. Continuation bytes
// 0x80 to 0xBF and bytes from 0xF5 up also give 0.
std::size_t Utf8Length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

Utf8Char DecodeUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto lead = static_cast<uint8_t>(bytes[0]);
  const std::size_t length = Utf8Length(lead);
  if (length == 0 || bytes.size() < length) return {};
  if (length == 1) return {lead, 1};
  // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  // Example: C3 A9 gives 3, then (3<<6)|0x29 = U+00E9.
  char32_t code = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if ((b & 0xC0) != 0x80) return {};
    code = (code << 6) | (b & 0x3Fu);
  }
  // The smallest code point that needs each length. E0 80 AF decodes to 0x2F, which is below
  // 0x800, so it is refused as overlong.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {};
  return {code, length};
}

bool ReadsAsUtf8(std::string_view bytes) {
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  bool beyondAscii = false;
  for (std::size_t i = 0; i < bytes.size();) {
    // Runs of ASCII, the most of any text, eight bytes at a time.
    if (uint64_t word; i + sizeof word <= bytes.size()) {
      std::memcpy(&word, bytes.data() + i, sizeof word);
      if ((word & kHighBits) == 0) {
        i += sizeof word;
        continue;
      }
    }
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Char c = DecodeUtf8(bytes.substr(i));
    if (c.length == 0) return false;
    beyondAscii = true;
    i += c.length;
  }
  // Pure ASCII gives false and is read as code page 437, which leaves its bytes unchanged.
  return beyondAscii;
}

// Every character read, whatever its length, writes exactly one byte, so `out` never passes `in`.
// A malformed byte consumes one byte and becomes '?'. Example: "5 €" records first=2.
std::size_t Utf8ToCp437(std::string& text) {
  std::size_t first = std::string::npos, out = 0;
  for (std::size_t in = 0; in < text.size();) {
    const auto b = static_cast<uint8_t>(text[in]);
    if (b < 0x80) {
      text[out++] = static_cast<char>(b);
      ++in;
      continue;
    }
    // What is written stands at or before what is read: the text can be read on.
    const Utf8Char c = DecodeUtf8(std::string_view(text).substr(in));
    const std::optional<uint8_t> ch = c.length == 0 ? std::nullopt : UnicodeToCp437(c.code);
    if (!ch && first == std::string::npos) first = out;
    text[out++] = static_cast<char>(ch.value_or('?'));
    in += c.length == 0 ? 1 : c.length;
  }
  // Cuts off the tail left behind when multibyte characters shrank to one byte each.
  text.resize(out);
  return first;
}

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  // Reserves for the worst case, since every glyph takes at most three UTF-8 bytes.
  out.reserve(out.size() + text.size() * 3);
  for (const char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out += c;
    } else {
      // Unlike Cp437ToUtf8, byte 255 is given no special case here.
      const Utf8Glyph& g = kUtf8Glyphs[b];
      out.append(g.bytes.data(), g.length);
    }
  }
}

}  // namespace platform
