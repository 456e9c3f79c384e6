// What a script can trust: every program exits with status 1 when what it was
// asked did not happen (the folder in use, a start with nothing to work on, a
// failed save, import, backup or check), and says the real cause when a call of
// the system fails: strace makes the call fail on one file (a full disk, an I/O
// error, a quota, a refusal), as no test could make a disk do on demand.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/church.h"
#include "tests/support/keys.h"
#include "tests/support/program_test.h"
#include "tests/support/strace.h"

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
  // CHIDENT.DAT and the data files, one after another: what a run that failed
  // must leave as it found (once the next start has undone a change cut short).
  std::string DatabaseBytes() const {
    std::string bytes = ReadRaw("CHIDENT.DAT");
    for (const char* name : {"MAIL.TBF", "MEMBERS.TBF", "MEMBEXT.TBF"}) bytes += ReadRaw(prefix_ + name);
    return bytes;
  }
  std::string prefix_;  // where the data files are: the settings' DatabasePath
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

// A call on one file fails as a disk can make it fail: the message names the
// file and the real cause, and the exit status says whether the program did
// what it was asked. Without strace there is no way to make a disk fail.
TEST_F(ExitStatusTest, AFailingCallIsToldForWhatItIs) {
  if (const std::string why = StraceUnusable(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    Command command;
    std::string keys, call, path, error;
    int nth;
    std::vector<std::string> told;
    int exitStatus;
  };
  const Case cases[] = {
      {"settings refused", {TESSMAIN_PATH}, "'0' Enter", "openat", "CHIDENT.DAT", "EACCES", 0,
       {"Cannot read CHIDENT.DAT: File access denied (error 5)."}, 1},
      // Longer than the screen is wide: it breaks between two words.
      {"data file refused", {TESSMAIN_PATH}, "'0' Enter", "openat", "MAIL.TBF", "EACCES", 0,
       {"Cannot open MAIL.TBF: File access denied (error 5). The database files must be\n"
        "readable and writable."}, 1},
      {"data file unreadable", {TESSMAIN_PATH}, "'0' Enter", "openat", "MAIL.TBF", "EIO", 0,
       {"Cannot open MAIL.TBF: Input/output error (error 121)."}, 1},
      {"index unopenable, rebuilt", {TESSMAIN_PATH}, "'0' Enter", "openat", "MAILNAM.IDX", "EIO", 1,
       {"Cannot open MAILNAM.IDX: Input/output error (error 121).", "Creating New Main index files."}, 0},
      {"index unreadable, rebuilt", {TESSREP_PATH}, "'0' Enter", "pread64", "MEMBX.IDX", "EIO", 1,
       {"Cannot open MEMBX.IDX: Input/output error (error 121).", "Creating New Main index files."}, 0},
      {"a save on a full disk", {TESSMAIN_PATH}, "'2' Enter '1' Enter Enter Enter Enter 'X' PgDn '0' Enter 'END' Enter",
       "pwrite64", "MAIL.TBF", "ENOSPC", 0, {"120: Disk full"}, 1},
      {"exchange file unopenable", {TESSLOAD_PATH}, "", "openat", "MEMBERS.TXT", "EIO", 0,
       {"Cannot read MEMBERS.TXT: Input/output error (error 121).", "Aborting program."}, 1},
      {"exchange file unreadable", {TESSLOAD_PATH}, "", "pread64", "MEMBERS.TXT", "EIO", 0,
       {"Converting the member database.", "Cannot read MEMBERS.TXT: Input/output error (error 121)."}, 1},
      {"new data file over quota", {TESSLOAD_PATH}, "", "openat", "MEMBEXT.TBF.NEW", "EDQUOT", 0,
       {"Cannot create MEMBEXT.TBF.NEW: Disk quota exceeded (error 122)."}, 1},
      {"new data file on a full disk", {TESSLOAD_PATH}, "", "pwrite64", "MEMBERS.TBF.NEW", "ENOSPC", 0,
       {"120: Disk full"}, 1},
      {"report on a full disk", {TESSREP_PATH}, "'1' Enter '0' Enter", "pwrite64", "MLABELS.REP", "ENOSPC", 0,
       {"Cannot write MLABELS.REP: Disk full (error 120)."}, 1},
      {"check of an unreadable data file", {TESSCHECK_PATH}, "", "openat", "MAIL.TBF", "EIO", 0,
       {"MAIL.TBF      cannot be read: Input/output error (error 121)",
        "1 file could not be read: the check is not complete."}, 1},
      {"check of an unreadable index", {TESSCHECK_PATH, "--repair"}, "", "pread64", "MAILNAM.IDX", "EIO", 0,
       {"MAILNAM.IDX   cannot be read: Input/output error (error 121)",
        "1 file could not be read: the check is not complete and nothing was repaired."}, 1},
      {"backup whose check copy fills the disk", {TESSBACKUP_PATH, "NIGHTLY.tar.gz"}, "", "pwrite64",
       "TESSBACKUP.TMP/MAIL.TBF", "ENOSPC", 0,
       {"The archive NIGHTLY.tar.gz could not be checked, so it was deleted: Cannot write "
        "TESSBACKUP.TMP/MAIL.TBF: Disk full (error 120)."}, 1},
  };
  WriteRaw("MAIL.TXT", "    1AMSmith\r\n");
  WriteRaw("MEMBERS.TXT", "    1 1AMSmith\r\n");
  WriteRaw("MEMBEXT.TXT", "    1 1Born at home\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = DatabaseBytes();
    const ProgramRun run = FailingRun(c.command, Folder(), Keys(c.keys), c.call, c.path, c.error, c.nth);
    EXPECT_EQ(run.exitCode, c.exitStatus) << Shown(run);
    for (const std::string& line : c.told) EXPECT_TRUE(Shows(run, line)) << line << "\n" << Shown(run);
    EXPECT_FALSE(Shows(run, "damaged")) << Shown(run);
    EXPECT_FALSE(fs::exists(Path("NIGHTLY.tar.gz")));
    // The next start finds a sound database, and after a failure the one that was there.
    EXPECT_EQ(RunProgram(TESSMAIN_PATH, Folder(), Keys("'0' Enter")).exitCode, 0);
    if (c.exitStatus != 0) {
      EXPECT_TRUE(DatabaseBytes() == before);
    }
    EXPECT_EQ(DatabaseProblems(Folder()), std::vector<std::string>{});
    fs::remove(Path("VARNIX.ERR"));
  }
}

// A database folder that cannot be opened is told as such, never as one in use.
TEST_F(ExitStatusTest, AFolderThatCannotBeOpenedIsNotInUse) {
  if (const std::string why = StraceUnusable(); !why.empty()) GTEST_SKIP() << why;
  fs::create_directory(Path("DB"));
  WriteDatabase(Path("DB"), SmallChurch());
  WriteRaw("CHIDENT.DAT", SettingsText(3, 5, 0, "DB\\"));
  prefix_ = "DB/";
  const std::string before = DatabaseBytes();
  for (const Command& command : kEveryProgram) {
    if (command.front() == TESSLOAD_PATH) continue;  // it works in the current folder
    const ProgramRun run = FailingRun(command, Folder(), Keys("'0' Enter"), "openat", "DB", "EACCES");
    EXPECT_EQ(run.exitCode, 1) << command.back() << ": " << Shown(run);
    // The line may be folded at the screen's width, between two words.
    std::string unfolded = run.output;
    std::ranges::replace(unfolded, '\n', ' ');
    EXPECT_NE(unfolded.find("Cannot open the database folder " + fs::canonical(Path("DB")).string() +
                            ": File access denied (error 5)."),
              std::string::npos)
        << command.back() << ": " << Shown(run);
    EXPECT_FALSE(Shows(run, "in use")) << Shown(run);
  }
  EXPECT_TRUE(DatabaseBytes() == before);
}

}  // namespace
