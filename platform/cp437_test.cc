// Code page 437 glyphs, the way back for typed characters, and UTF-8 both ways.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Cp437Test, GlyphsOfTheLineCharactersAndLetters) {
  const std::pair<uint8_t, char32_t> cases[] = {
      {'A', U'A'},      {0x01, U'\u263A'}, {0x7F, U'\u2302'}, {0x82, U'\u00E9'},
      {0xB3, U'\u2502'}, {0xBA, U'\u2551'}, {0xBB, U'\u2557'}, {0xBC, U'\u255D'},
      {0xC8, U'\u255A'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'},
      {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (auto [ch, cp] : cases) EXPECT_EQ(Cp437ToUnicode(ch), cp) << int(ch);
}

TEST(Cp437Test, EveryByteHasItsOwnPrintableGlyph) {
  for (int ch = 1; ch < 256; ++ch) {
    EXPECT_GE(Cp437ToUnicode(static_cast<uint8_t>(ch)), U' ') << ch;
    if (ch >= 0x80 && ch < 0xFF) {
      EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(ch))), ch) << ch;
    }
  }
}

TEST(Cp437Test, TypedCharactersWithoutAPcFormAreRefused) {
  EXPECT_EQ(UnicodeToCp437(U'é'), 0x82);
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\n'), std::nullopt);
}

TEST(Cp437Test, Utf8CharactersDecodedAndMalformedOnesRefused) {
  struct Case {
    std::string bytes;
    char32_t code;
    std::size_t length;  // 0: not a whole, well-formed character
  };
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xc3\xa9x", U'\u00E9', 2},          // é, and what follows is not part of it
      {"\xe2\x82\xac", U'\u20AC', 3},      // €
      {"\xf0\x9f\x98\x80", U'\U0001F600', 4},
      {"\xc3", 0, 0},                        // cut short
      {"\xc3(", 0, 0},                       // a second byte that does not continue it
      {"\xa9", 0, 0},                        // a continuation byte alone
      {"\xc0\xaf", 0, 0},                    // '/' overlong
      {"\xe0\x80\xaf", 0, 0},                // overlong in three
      {"\xed\xa0\x80", 0, 0},                // a surrogate
      {"\xf4\x90\x80\x80", 0, 0},            // beyond U+10FFFF
      {"\xff", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const Utf8Char got = DecodeUtf8(c.bytes);
    EXPECT_EQ(got.length, c.length);
    if (c.length != 0) {
      EXPECT_EQ(got.code, c.code);
    }
  }
}

// UTF-8 only when every byte above 127 is part of a well-formed character and
// there is at least one: code page 437 text almost never is.
TEST(Cp437Test, TextIsTakenAsUtf8ByItsBytes) {
  const std::string ascii(100, 'a');
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {ascii + "\r\n\x1a", false},
      {"M\xc3\xbcller", true},
      {ascii + "Ren\xc3\xa9" "e", true},               // past the runs read eight at a time
      {"\xef\xbb\xbfplain", true},                    // a byte-order mark
      {"M\x81ller", false},                           // code page 437
      {"M\xc3\xbcller " + ascii + " Pe\xa4" "a", false},  // UTF-8, then a code page 437 byte
      {ascii + "\xc3", false},                        // cut short at the end
  };
  for (const auto& [bytes, utf8] : cases) EXPECT_EQ(ReadsAsUtf8(bytes), utf8) << testing::PrintToString(bytes);
}

TEST(Cp437Test, Utf8TextMadeCodePage437AndTheFirstCharacterWithoutAByteFound) {
  struct Case {
    std::string utf8;
    std::string cp437;
    std::size_t first;
  };
  const Case cases[] = {
      {"Ren\xc3\xa9" "e Pe\xc3\xb1" "a", "Ren\x82" "e Pe\xa4" "a", std::string::npos},
      {"\xe2\x95\x94\xc2\xa0\t\r\n", "\xc9\xff\t\r\n", std::string::npos},  // ╔, U+00A0, controls
      {"5 \xe2\x82\xac, 6 \xe2\x82\xac", "5 ?, 6 ?", 2},
      {"\xe2\x98\xba", "?", 0},  // the picture of 1 is no way to type a control code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.utf8));
    std::string text = c.utf8;
    EXPECT_EQ(Utf8ToCp437(text), c.first);
    EXPECT_EQ(text, c.cp437);
  }
}

TEST(Cp437Test, EveryByteWrittenAsUtf8ReadsBackAsItself) {
  std::string all;
  for (int ch = 0; ch < 256; ++ch) all += static_cast<char>(ch);
  std::string utf8;
  AppendCp437AsUtf8(utf8, all);
  EXPECT_EQ(utf8.substr(0, 128), all.substr(0, 128)) << "ASCII and the control codes as they are";
  EXPECT_EQ(utf8.substr(128, 2), "\xc3\x87");  // Ç
  EXPECT_EQ(utf8.substr(utf8.size() - 2), "\xc2\xa0");
  EXPECT_TRUE(ReadsAsUtf8(utf8));
  EXPECT_EQ(Utf8ToCp437(utf8), std::string::npos);
  EXPECT_EQ(utf8, all);
}

}  // namespace
}  // namespace platform
