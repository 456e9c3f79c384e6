// The end of a run, whichever way it comes: numbers handed out are kept, the
// database is closed, and a settings file that cannot be written is told.
#include "common/frame.h"

#include <gtest/gtest.h>

#include "common/database.h"
#include "common/settings.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tests/support/church.h"
#include "tests/support/folder_test.h"

namespace {

using namespace testing_support;

class FrameTest : public InProcessRunTest {
 protected:
  void SetUp() override {
    InProcessRunTest::SetUp();
    WriteDatabase(Folder(), ChurchFiles{{MakeFamily(1, "Baker", "Ellen")}, {}, {}});
    WriteRaw("CHIDENT.DAT", SettingsText(7, 20, 0));
  }
  // Starts a program, opens the database and hands out one mail number.
  void StartAndHandOutANumber(SettingsWriteBack writeBack) {
    StartProgram(writeBack);
    ReadSettings();
    OpenDatabase();
    ASSERT_TRUE(Db().DataFilesOpen && Db().IndexFilesOpen);
    EXPECT_EQ(NextMailNumber(), 8);
  }
  static bool Ends(const std::function<void()>& run) {
    try {
      run();
    } catch (const platform::ProgramEnded&) {
      return true;
    }
    return false;
  }
  std::string FirstSettingsLine() { return ReadRaw("CHIDENT.DAT").substr(0, ReadRaw("CHIDENT.DAT").find('\r')); }
};

TEST_F(FrameTest, EveryWayOfEndingKeepsTheNumbersAndClosesTheDatabase) {
  const std::pair<const char*, std::function<void()>> endings[] = {
      {"menu", [] { ShutDown(); }},
      {"end of input", [] { platform::ReadKey(); }},
      {"fatal error", [] {
         Engine().EngineError = 101;
         FatalError("X", 1);
       }},
  };
  for (const auto& [what, end] : endings) {
    WriteRaw("CHIDENT.DAT", SettingsText(7, 20, 0));
    StartAndHandOutANumber(SettingsWriteBack::WhenChanged);
    EXPECT_TRUE(Ends(end)) << what;
    EXPECT_EQ(FirstSettingsLine(), "8") << what;
    EXPECT_FALSE(Db().DataFilesOpen) << what;
    EXPECT_FALSE(Db().MailFile.Handle.IsOpen()) << what;
    EXPECT_FALSE(Db().NameIndex.File.Handle.IsOpen()) << what;
  }
}

TEST_F(FrameTest, TheHistoryBrowserNeverWritesTheSettings) {
  StartAndHandOutANumber(SettingsWriteBack::Never);
  EXPECT_TRUE(Ends([] { ShutDown(); }));
  EXPECT_EQ(FirstSettingsLine(), "7");
}

TEST_F(FrameTest, ASettingsFileThatCannotBeWrittenIsToldAfterTheDatabaseIsClosed) {
  StartAndHandOutANumber(SettingsWriteBack::WhenChanged);
  platform::FailNthWriteForTests(1);
  EXPECT_TRUE(Ends([] { ShutDown(); }));
  EXPECT_FALSE(Db().MailFile.Handle.IsOpen());
  EXPECT_EQ(FirstSettingsLine(), "7");
  bool told = false;
  for (int row = 1; row <= platform::kScreenRows; ++row)
    told = told || platform::RowText(row).find("Cannot write CHIDENT.DAT: Disk write error (error 101).") == 0;
  EXPECT_TRUE(told);
}

}  // namespace
