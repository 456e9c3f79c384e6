// Menu lines: echoed typing, Backspace, and the characters handed out one by one.
#include "platform/lineinput.h"

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/system.h"

namespace platform {
namespace {

class LineInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ThrowOnEndForTests(true);
    ResetLifecycle();
    ResetScreen();
  }
  std::string ReadAll(std::string keys) {
    UseScriptInput(std::move(keys));
    std::string got;
    try {
      for (;;) got += static_cast<char>(ReadLineChar());
    } catch (const ProgramEnded&) {
    }
    return got;
  }
};

TEST_F(LineInputTest, LineCharactersThenCarriageReturnAndLineFeed) {
  EXPECT_EQ(ReadAll("21\r"), "21\r\n");
  EXPECT_EQ(ReadAll("\r3\r"), "\r\n3\r\n");
  EXPECT_EQ(ReadAll("4\n"), "4\r\n");  // a script's line feed ends the line too
}

TEST_F(LineInputTest, EchoAndBackspace) {
  GotoXY(5, 3);
  EXPECT_EQ(ReadAll("ab\x7f\x7f\x7f" "c\x08" "de\r"), "de\r\n");
  EXPECT_EQ(RowText(3).substr(4, 4), "de  ");
  EXPECT_EQ(WhereX(), 1);  // Enter went on to the next line
  EXPECT_EQ(WhereY(), 4);
}

TEST_F(LineInputTest, ExtendedAndControlKeysAreIgnoredAndTheLineIsLimited) {
  EXPECT_EQ(ReadAll("1\x1b[A\x01\x1b" "2\r"), "12\r\n");
  EXPECT_EQ(ReadAll(std::string(130, 'x') + "\r"), std::string(126, 'x') + "\r\n");
}

// Typed UTF-8 is code page 437 in the line; a character the code page does not
// have rings the bell and is left out.
TEST_F(LineInputTest, CodePage437CharactersAreTypedAndOthersRing) {
  const int bells = BellsRungForTests();
  GotoXY(1, 2);
  EXPECT_EQ(ReadAll("M\xc3\xbcller\xe2\x82\xac\x1b[A!\r"), "M\x81ller!\r\n");
  EXPECT_EQ(BellsRungForTests() - bells, 1);
  EXPECT_EQ(RowText(2).substr(0, 8), "M\x81ller! ");
}

}  // namespace
}  // namespace platform
