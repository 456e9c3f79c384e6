// Code page 437 glyphs and the way back for typed characters.
#include "platform/cp437.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
