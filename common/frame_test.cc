// The end of a run, whichever way it comes: numbers handed out are kept, the
// database is closed, a settings file that cannot be written is told, and the
// exit status says whether the run did what it was asked.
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

// Each test starts from a database with one family and a settings file whose first line is 7.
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
    // Handing out mail number 8 is the change that must reach the first line of CHIDENT.DAT.
    EXPECT_EQ(NextMailNumber(), 8);
  }
  // True only when the run ends by throwing platform::ProgramEnded; returning normally means it
  // did not end.
  static bool Ends(const std::function<void()>& run) {
    try {
      run();
    } catch (const platform::ProgramEnded&) {
      return true;
    }
    return false;
  }
  // Up to the first carriage return, or the whole file when there is none.
  std::string FirstSettingsLine() { return ReadRaw("CHIDENT.DAT").substr(0, ReadRaw("CHIDENT.DAT").find('\r')); }
};

TEST_F(FrameTest, EveryWayOfEndingKeepsTheNumbersAndClosesTheDatabase) {
  const struct {
    const char* what;
    std::function<void()> end;
    int exitStatus;
  } endings[] = {
      {"menu", [] { ShutDown(); }, platform::kExitDone},
      {"end of input", [] { platform::ReadKey(); }, platform::kExitDone},
      {"fatal error", [] {
         Engine().EngineError = 101;
         FatalError("X", 1);
       }, platform::kExitFailed},
      {"a message that stops the run", [] { StopWithMessage("Cannot go on."); }, platform::kExitFailed},
  };
  for (const auto& [what, end, exitStatus] : endings) {
    // The settings are rewritten and the lifecycle reset for every ending, so each one starts from
    // 7 with no earlier clean-up counted as done.
    WriteRaw("CHIDENT.DAT", SettingsText(7, 20, 0));
    platform::ResetLifecycle();
    StartAndHandOutANumber(SettingsWriteBack::WhenChanged);
    EXPECT_TRUE(Ends(end)) << what;
    EXPECT_EQ(platform::ExitStatus(), exitStatus) << what;
    // "8" shows the number was kept even for the endings that fail the run.
    EXPECT_EQ(FirstSettingsLine(), "8") << what;
    EXPECT_FALSE(Db().DataFilesOpen) << what;
    EXPECT_FALSE(Db().MailFile.Handle.IsOpen()) << what;
    EXPECT_FALSE(Db().NameIndex.File.Handle.IsOpen()) << what;
  }
}

TEST_F(FrameTest, TheHistoryBrowserNeverWritesTheSettings) {
  StartAndHandOutANumber(SettingsWriteBack::Never);
  EXPECT_TRUE(Ends([] { ShutDown(); }));
  // The number moved in memory, yet with Never the file keeps 7.
  EXPECT_EQ(FirstSettingsLine(), "7");
}

TEST_F(FrameTest, ASettingsFileThatCannotBeWrittenIsToldAfterTheDatabaseIsClosed) {
  StartAndHandOutANumber(SettingsWriteBack::WhenChanged);
  // The first write to fail is the write of the settings at the end, so the file keeps 7 while the
  // database is still closed.
  platform::FailNthWriteForTests(1);
  EXPECT_TRUE(Ends([] { ShutDown(); }));
  EXPECT_FALSE(Db().MailFile.Handle.IsOpen());
  EXPECT_EQ(FirstSettingsLine(), "7");
  bool told = false;
  // Looks at every row for a line that starts with the message.
  for (int row = 1; row <= platform::kScreenRows; ++row)
    told = told || platform::RowText(row).find("Cannot write CHIDENT.DAT: Disk write error (error 101).") == 0;
  EXPECT_TRUE(told);
  EXPECT_EQ(platform::ExitStatus(), platform::kExitFailed);
}

}  // namespace
