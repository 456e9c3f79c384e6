// Terminal bytes decoded into PC keys, as the script backend delivers them and as
// a terminal does, in bursts with pauses between.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/backend.h"
#include "platform/lifecycle.h"

namespace platform {

// A key as a failure shows it: 'a', 27, or 0:48.
void PrintTo(const PcKey& key, std::ostream* out) {
  if (key.ch == 0) {
    *out << "0:" << std::hex << std::uppercase << int{key.scan} << std::dec;
  } else if (key.ch >= 0x20 && key.ch < 0x7F) {
    *out << "'" << key.ch << "'";
  } else {
    *out << int{key.ch};
  }
}

namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ThrowOnEndForTests(true);
    ResetLifecycle();
  }
  // Every whole key the bytes decode into.
  std::vector<PcKey> Decode(std::string bytes) {
    UseScriptInput(std::move(bytes));
    return KeysToTheEnd();
  }
  // The same at a terminal, the bytes typed in bursts.
  std::vector<PcKey> DecodeTyped(std::vector<std::string> bursts) {
    UseTypedInputForTests(std::move(bursts));
    return KeysToTheEnd();
  }

 private:
  std::vector<PcKey> KeysToTheEnd() {
    std::vector<PcKey> keys;
    try {
      for (;;) keys.push_back(ReadWholeKey());
    } catch (const ProgramEnded&) {
    }
    return keys;
  }
};

constexpr PcKey Ext(uint8_t s) { return PcKey{0, s}; }
constexpr PcKey Ch(uint8_t c) { return PcKey{c, 0}; }

TEST_F(KeyboardTest, EscapeSequencesBecomeScanCodes) {
  const std::pair<std::string, PcKey> cases[] = {
      {"\x1b[A", Ext(scan::kUp)},      {"\x1b[B", Ext(scan::kDown)},
      {"\x1b[C", Ext(scan::kRight)},   {"\x1b[D", Ext(scan::kLeft)},
      {"\x1bOA", Ext(scan::kUp)},      {"\x1b[H", Ext(scan::kHome)},
      {"\x1b[F", Ext(scan::kEnd)},     {"\x1b[1~", Ext(scan::kHome)},
      {"\x1b[4~", Ext(scan::kEnd)},    {"\x1b[2~", Ext(scan::kIns)},
      {"\x1b[3~", Ext(scan::kDel)},    {"\x1b[5~", Ext(scan::kPgUp)},
      {"\x1b[6~", Ext(scan::kPgDn)},   {"\x1bOP", Ext(0x3B)},
      {"\x1bOS", Ext(0x3E)},           {"\x1b[11~", Ext(0x3B)},
      {"\x1b[15~", Ext(0x3F)},         {"\x1b[17~", Ext(0x40)},
      {"\x1b[21~", Ext(0x44)},         {"\x1b[23~", Ext(scan::kF11)},
      {"\x1b[24~", Ext(scan::kF12)},   {"\x1b[[A", Ext(0x3B)},
      {"\x1b[[E", Ext(0x3F)},          {"\x1b[1;1A", Ext(scan::kUp)},
      // Unknown sequences and modified keys are one key giving 0.
      {"\x1b[1;5A", Ext(0)},           {"\x1b[5;2~", Ext(0)},
      {"\x1b[Z", Ext(0)},              {"\x1b[99~", Ext(0)},
      {"\x1bOx", Ext(0)},
  };
  for (const auto& [bytes, key] : cases) {
    const std::vector<PcKey> keys = Decode(bytes);
    ASSERT_EQ(keys.size(), 1u) << bytes.substr(1);
    EXPECT_EQ(keys[0], key) << bytes.substr(1);
  }
}

TEST_F(KeyboardTest, PlainBytesEscAndRawPairs) {
  const std::vector<PcKey> keys =
      Decode(std::string("a\r\n\x7f\x08\x03\x1b", 7) + std::string("\x00\x48", 2) + "\x1b" + "x");
  const std::vector<PcKey> want = {Ch('a'), Ch(13), Ch(10), Ch(8), Ch(8), Ch(3),
                                   Ch(27),  Ext(0x48), Ch(27), Ch('x')};
  EXPECT_EQ(keys, want);
}

// Typed UTF-8 characters are their code page 437 bytes. A byte that does not
// begin a whole character is the code page 437 character it is, and what was read
// after it counts again from its next byte.
TEST_F(KeyboardTest, Utf8CharactersAndBytesThatAreNotUtf8) {
  struct Case {
    std::string bytes;
    std::vector<PcKey> keys;
  };
  const Case cases[] = {
      {"\xc3\xa9\xc3\xb1", {Ch(0x82), Ch(0xA4)}},                     // é ñ
      {"\xe2\x95\x94\xc2\xa0", {Ch(0xC9), Ch(0xFF)}},                 // ╔ and U+00A0
      {"\xe2\x82\xac\xf0\x9f\x98\x80", {Ext(scan::kNotCp437), Ext(scan::kNotCp437)}},  // € and an emoji
      {"\x82" "a\x81", {Ch(0x82), Ch('a'), Ch(0x81)}},                // code page 437
      {"\xc3(", {Ch(0xC3), Ch('(')}},
      {"\xc3\x1b[A", {Ch(0xC3), Ext(scan::kUp)}},
      {"\xe2\x82", {Ch(0xE2), Ch(0x82)}},                             // cut short by the end
      {"\xc0\xaf\xed\xa0\x80", {Ch(0xC0), Ch(0xAF), Ch(0xED), Ch(0xA0), Ch(0x80)}},  // overlong, surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
}

// Bytes no keyboard sends (a paste, line noise, a hostile script) still decode into
// whole keys, and every sequence ends as one key: nothing ends the program but the
// end of input.
TEST_F(KeyboardTest, HostileBytesDecodeIntoWholeKeys) {
  const std::string digits(100, '9');
  struct Case {
    std::string bytes;
    std::vector<PcKey> keys;
  };
  const Case cases[] = {
      // Numbers too large for any key, read by value: no wrap-around to Del.
      {"\x1b[99999999999~0", {Ext(0), Ch('0')}},
      {"\x1b[4294967299~", {Ext(0)}},
      {"\x1b[" + digits + "~z", {Ext(0), Ch('z')}},
      {"\x1b[0003~\x1b[1;01A", {Ext(scan::kDel), Ext(scan::kUp)}},
      {"\x1b[-3~\x1b[3;~", {Ext(0), Ext(0)}},
      // Many parameters and intermediates: one unknown key, however long.
      {"\x1b[1;1;1A", {Ext(0)}},
      {"\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1A" "x", {Ext(0), Ch('x')}},
      {"\x1bO2P\x1bO" + digits + "Sx", {Ext(0), Ext(0), Ch('x')}},
      // Cut short by the end of input.
      {"\x1b[", {Ext(0)}}, {"\x1b[12", {Ext(0)}}, {"\x1b[1;", {Ext(0)}},
      {"\x1bO", {Ext(0)}}, {"\x1b[[", {Ext(0)}}, {std::string("\0", 1), {Ext(0)}},
      // Broken by a byte that cannot stand in a sequence: it begins the next key.
      {"\x1b[1\x1b[A", {Ext(0), Ext(scan::kUp)}},
      {"\x1bO\x1bOP", {Ext(0), Ext(scan::kF1)}},
      {"\x1b[[\x1b[B", {Ext(0), Ext(scan::kDown)}},
      {"\x1b[2\r", {Ext(0), Ch(13)}},
      {"\x1b[\xc3\xa9", {Ext(0), Ch(0x82)}},
      // Esc after Esc.
      {"\x1b\x1b\x1b", {Ch(27), Ch(27), Ch(27)}},
      {"\x1b\x1b[A\x1b", {Ch(27), Ext(scan::kUp), Ch(27)}},
      // Bytes that are not UTF-8: each the code page 437 character it is.
      {"\xff\xfe\xbf", {Ch(0xFF), Ch(0xFE), Ch(0xBF)}},
      {"\xf4\x90\x80\x80", {Ch(0xF4), Ch(0x90), Ch(0x80), Ch(0x80)}},  // beyond U+10FFFF
      {"\xf0\x9f\x98\x1b[A", {Ch(0xF0), Ch(0x9F), Ch(0x98), Ext(scan::kUp)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
}

// At a terminal a pause ends whatever sequence was coming: what is typed after it
// is keys of its own. Esc followed at once by a printable character is Alt and
// that key.
TEST_F(KeyboardTest, AtATerminalAPauseEndsASequence) {
  struct Case {
    std::vector<std::string> bursts;
    std::vector<PcKey> keys;
  };
  const Case cases[] = {
      {{"\x1bx", "\x1b", "x"}, {Ext(0), Ch(27), Ch('x')}},
      {{"\x1b[1", "~"}, {Ext(0), Ch('~')}},
      {{"\x1bO", "P"}, {Ext(0), Ch('P')}},
      {{"\x1b[" + std::string(40, '1'), "5~"}, {Ext(0), Ch('5'), Ch('~')}},
      {{"\xc3", "\xa9"}, {Ch(0xC3), Ch(0xA9)}},
      {{std::string("\0", 1), "H"}, {Ext(0), Ch('H')}},
      {{"\x1b\x1b[A", "", "\x1b[15~"}, {Ch(27), Ext(scan::kUp), Ext(0x3F)}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeTyped(c.bursts), c.keys) << testing::PrintToString(c.bursts);
}

TEST_F(KeyboardTest, ExtendedKeyComesAsZeroThenScanCodeAndIsWaiting) {
  UseScriptInput("\x1b[6~z");
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), scan::kPgDn);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 'z');
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(KeyboardTest, EndOfInputEndsTheProgramOnceThroughTheCleanUp) {
  static int cleanups = 0;
  cleanups = 0;
  SetCleanup([] { ++cleanups; });
  UseScriptInput("k");
  EXPECT_EQ(ReadKey(), 'k');
  EXPECT_THROW(ReadKey(), ProgramEnded);
  EXPECT_THROW(ReadKey(), ProgramEnded);
  EXPECT_EQ(cleanups, 1);
}

}  // namespace
}  // namespace platform
