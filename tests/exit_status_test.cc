// What a script can trust: every program exits with status 1 when what it was
// asked did not happen (the folder in use, a start with nothing to work on, a
// failed save, import, backup or check).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/church.h"
#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

using Command = std::vector<std::string>;

// Every program and way of starting it that works on the database folder.
const std::vector<Command> kEveryProgram = {
    {TESSMAIN_PATH},  {TESSUTIL_PATH},
    {TESSREP_PATH},   {TESSHIST_PATH},
    {TESSLOAD_PATH},  {TESSCHECK_PATH},
    {TESSCHECK_PATH, "--repair"},
    {TESSBACKUP_PATH}, {TESSBACKUP_PATH, "--restore", "OLD.tar.gz"},
};

class ExitStatusTest : public ProgramTest {
 protected:
  void SetUp() override {
    WriteChurch(SmallChurch());
    Run(TESSMAIN_PATH, "'0' Enter");  // builds the indexes
  }
  // The run's output and standard error, for a failed expectation.
  static std::string Shown(const ProgramRun& run) { return run.output + run.errors; }
};

// The folder held as the programs hold it (an exclusive flock on the folder
// itself): each refuses, changes nothing, and says so with status 1.
TEST_F(ExitStatusTest, TheFolderInUseRefusesEveryProgram) {
  WriteRaw("MAIL.TXT", "");
  WriteRaw("MEMBERS.TXT", "");
  WriteRaw("MEMBEXT.TXT", "");
  const auto before = FolderContents();
  const int held = open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  for (const Command& command : kEveryProgram) {
    const ProgramRun run = RunCommand(command, Folder(), Keys("'0' Enter"));
    EXPECT_EQ(run.exitCode, 1) << command.back() << ": " << Shown(run);
    EXPECT_TRUE(Shows(run, "The database folder is in use by another program; nothing was changed."))
        << command.back() << ": " << Shown(run);
  }
  close(held);
  EXPECT_EQ(FolderContents(), before);
}

// A start that finds nothing to work on never shows a menu, and fails.
TEST_F(ExitStatusTest, AStartWithNothingToWorkOnFails) {
  struct Case {
    const char* what;
    Command command;
    std::function<void()> setUp;
    const char* told;
  };
  const Case cases[] = {
      {"no settings file", {TESSMAIN_PATH}, [&] { fs::remove(Path("CHIDENT.DAT")); },
       "Cannot read CHIDENT.DAT: File not found (error 2)."},
      {"no settings file", {TESSUTIL_PATH}, [&] { fs::remove(Path("CHIDENT.DAT")); },
       "Cannot read CHIDENT.DAT: File not found (error 2)."},
      {"no settings file", {TESSREP_PATH}, [&] { fs::remove(Path("CHIDENT.DAT")); },
       "Cannot read CHIDENT.DAT: File not found (error 2)."},
      {"no settings file", {TESSHIST_PATH}, [&] { fs::remove(Path("CHIDENT.DAT")); },
       "Cannot read CHIDENT.DAT: File not found (error 2)."},
      {"a missing data file", {TESSUTIL_PATH}, [&] { fs::remove(Path("MEMBEXT.TBF")); },
       "Missing MEMBEXT.TBF: the database files are made by tessload."},
      {"a missing database folder", {TESSREP_PATH}, [&] { WriteRaw("CHIDENT.DAT", SettingsText(3, 5, 0, "GONE\\")); },
       "The database folder GONE does not exist (DatabasePath, CHIDENT.DAT)."},
      {"no exchange files", {TESSLOAD_PATH}, [] {}, "Some of the required .TXT files are missing."},
      {"a church already there", {TESSLOAD_PATH, "--new"}, [] {},
       "This folder holds a church already; nothing was changed."},
  };
  const std::string settings = ReadRaw("CHIDENT.DAT");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", " + fs::path(c.command.front()).filename().string());
    WriteChurch(SmallChurch(), settings);
    c.setUp();
    const ProgramRun run = RunCommand(c.command, Folder(), Keys("'0' Enter"));
    EXPECT_EQ(run.exitCode, 1) << Shown(run);
    EXPECT_TRUE(Shows(run, c.told)) << Shown(run);
  }
}

}  // namespace
