// The settings form run in-process: values standing out from their labels, and a
// settings file that cannot be written, which is told and leaves the old file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/settings.h"
#include "console/kit.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "tests/support/folder_test.h"
#include "tests/support/keys.h"
#include "utility/utility.h"

namespace {

constexpr uint8_t kPlain = 0x07;
constexpr uint8_t kReversed = 0x70;
constexpr std::string_view kOldFile = "old file\r\n";

class SettingsFormUnitTest : public testing_support::InProcessRunTest {
 protected:
  void SetUp() override {
    InProcessRunTest::SetUp();
    InitKit();
    Settings() = ChurchSettings{};
    Settings().LastPersonNumber = 5;
    Settings().ChurchName = "Grace";
    WriteRaw(SettingsFileName, std::string(kOldFile));
  }
  void TearDown() override {
    CloseAllWindows();
    Kit().ReverseFields = false;
    InProcessRunTest::TearDown();
  }
  static void Type(std::string_view words) {
    platform::ResetKeyboard();
    platform::UseScriptInput(testing_support::Keys(words));
  }
  // Text and colour at a position of the form's window (the frame takes column 1).
  static std::string At(int x, int y, int len) {
    return platform::RowText(y + 1).substr(static_cast<size_t>(x), static_cast<size_t>(len));
  }
  static uint8_t AttrAt(int x, int y) { return platform::ReadCell(x + 1, y + 1).attr; }
};

TEST_F(SettingsFormUnitTest, ValuesStandInReversedColours) {
  Type("Down");  // the keys run out in field 2
  EXPECT_THROW(EditSettingsFile(), platform::ProgramEnded);
  struct Case {
    int x, y;
    const char* text;
    uint8_t attr;
  };
  const Case cases[] = {
      {1, 2, "Last Person Number:", kPlain},
      {20, 1, "    0", kPlain},  // written again by its editor when left
      {20, 3, "    0", kReversed},
      {41, 2, "Assign Env.(Y/N)  :", kPlain},
      {60, 2, "NO ", kReversed},
      {20, 6, "Grace", kReversed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(At(c.x, c.y, static_cast<int>(std::string_view(c.text).size())), c.text);
    for (int i = 0; c.text[i] != '\0'; ++i) EXPECT_EQ(AttrAt(c.x + i, c.y), c.attr) << i;
  }
}

TEST_F(SettingsFormUnitTest, AFileThatCannotBeWrittenIsToldAndTheRunGoesOn) {
  platform::FailNthWriteForTests(1);
  Type("Esc");  // the keys run out while the error waits for the space bar
  EXPECT_THROW(EditSettingsFile(), platform::ProgramEnded);
  EXPECT_NE(platform::RowText(22).find("Cannot write CHIDENT.DAT"), std::string::npos)
      << platform::RowText(22);

  CloseAllWindows();
  InitKit();
  platform::ResetScreen();
  platform::FailNthWriteForTests(1);
  Type("Esc Space");
  EditSettingsFile();
  EXPECT_EQ(Kit().WindowDepth, 0);
  EXPECT_FALSE(Kit().ReverseFields);
  EXPECT_TRUE(Settings().SettingsChanged);  // the end of the run tries again
  EXPECT_EQ(ReadRaw(SettingsFileName), kOldFile);

  Type("Esc");
  EditSettingsFile();
  EXPECT_EQ(ReadRaw(SettingsFileName).substr(0, 6), "0\r\n5\r\n");
}

}  // namespace
