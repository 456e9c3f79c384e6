// TESSMAIN from start to end: the flags line, rebuilding indexes, the banner with
// its counts, the menu, and the ways a start can fail.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files.h"
#include "tests/support/church.h"
#include "tests/support/folder_test.h"
#include "tests/support/keys.h"
#include "tests/support/program.h"

namespace {

using namespace testing_support;

class TessmainTest : public FolderTest {
 protected:
  // Writes only the SmallChurch data files and a settings file with counters 3, 5 and 0, and runs
  // nothing, so the next Run is a first start that finds no index files and must build them.
  void WriteChurch() {
    WriteDatabase(Folder(), SmallChurch());
    WriteRaw("CHIDENT.DAT", SettingsText(3, 5, 0));
  }
  ProgramRun Run(const std::string& keys) { return RunProgram(TESSMAIN_PATH, Folder(), Keys(keys)); }
  // A plain substring search over the whole output, so text on any screen of the run counts, not
  // only the last one.
  static bool Shows(const ProgramRun& run, const std::string& text) {
    return run.output.find(text) != std::string::npos;
  }
};

TEST_F(TessmainTest, AFirstStartRebuildsTheIndexesThenShowsTheBannerWithTheCounts) {
  WriteChurch();
  const ProgramRun atMenu = Run("");  // input ends at the menu: its screen is the last
  EXPECT_EQ(atMenu.exitCode, 0);
  EXPECT_TRUE(Shows(atMenu, "TESSMAIN  Church Management Program      Ver. 2.10")) << atMenu.output;
  EXPECT_TRUE(Shows(atMenu, "Grace Fellowship Church"));
  EXPECT_TRUE(Shows(atMenu, "Records in the Family Database :      3"));
  EXPECT_TRUE(Shows(atMenu, "Records in the Member Database :      5"));
  EXPECT_TRUE(Shows(atMenu, "Records in the Extra Database  :      4"));
  EXPECT_TRUE(Shows(atMenu, "<- Enter selection."));

  // Both Andersons share the 13-character name "ANDERSON  ROB", so their keys differ only in the
  // bytes after it, and mail 1 sorts before mail 3.
  const std::vector<std::string> names = IndexKeys(Path("MAILNAM.IDX"), 17, false);
  ASSERT_EQ(names.size(), 3u);  // both Andersons are reachable
  EXPECT_EQ(names[0], "ANDERSON  ROB" + std::string("\x80\x01", 2));
  EXPECT_EQ(names[1], "ANDERSON  ROB" + std::string("\x80\x03", 2));
  EXPECT_EQ(IndexKeys(Path("MEMBIDX.IDX"), 10, false).size(), 5u);
  EXPECT_EQ(IndexKeys(Path("MEMBX.IDX"), 6, false).size(), 4u);
}

TEST_F(TessmainTest, LeavingTheMenuUncoversTheFlagsLineAndTheProgressLines) {
  WriteChurch();
  const ProgramRun run = Run("'0' Enter");
  EXPECT_EQ(run.exitCode, 0);
  // The whole output is compared, so any extra line the program prints on leaving breaks this
  // test.
  EXPECT_EQ(run.output,
            "Database file flag is TRUE    Index file flag is FALSE\n"
            "Creating New Main index files.\n"
            "\n"
            "Creating Family Alpha Last name index.\n"
            "Creating Family link to Members index.\n"
            "Creating Member link to extra records index.\n");
  // A second start finds every index.
  EXPECT_EQ(Run("'0' Enter").output, "Database file flag is TRUE    Index file flag is TRUE\n");
}

TEST_F(TessmainTest, OneMissingIndexRebuildsAllThree) {
  WriteChurch();
  Run("'0' Enter");
  // The name index is kept from the first start, so the comparison below shows that rebuilding all
  // three indexes gives a byte-identical MAILNAM.IDX.
  const std::string names = ReadRaw("MAILNAM.IDX");
  std::filesystem::remove(Path("MEMBX.IDX"));
  const ProgramRun run = Run("'0' Enter");
  EXPECT_TRUE(Shows(run, "Index file flag is FALSE\nCreating New Main index files.")) << run.output;
  EXPECT_TRUE(Shows(run, "Creating Member link to extra records index."));
  EXPECT_EQ(IndexKeys(Path("MEMBX.IDX"), 6, false).size(), 4u);
  EXPECT_EQ(ReadRaw("MAILNAM.IDX"), names);  // made anew, the same tree
}

TEST_F(TessmainTest, AMissingDataFileEndsTheRunAfterTheFlagsLineAndCreatesNothing) {
  WriteChurch();
  std::filesystem::remove(Path("MEMBERS.TBF"));
  const ProgramRun run = Run("'0' Enter");
  EXPECT_EQ(run.exitCode, 1);  // the start failed
  EXPECT_EQ(run.output,
            "Database file flag is FALSE    Index file flag is FALSE\n"
            "Missing MEMBERS.TBF: the database files are made by tessload.\n");
  // The listing holds no index file, so the failed start stopped before building any; MEMBERS.TBF
  // is absent because the test removed it.
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"CHIDENT.DAT", "MAIL.TBF", "MEMBEXT.TBF"}));
}

// A data file that cannot be opened for another reason than being missing: the
// line says why.
TEST_F(TessmainTest, ADataFileThatCannotBeOpenedIsToldWithItsCause) {
  WriteChurch();
  std::filesystem::remove(Path("MEMBERS.TBF"));
  // A folder under the data file's name makes the open fail although the name exists.
  std::filesystem::create_directory(Path("MEMBERS.TBF"));
  EXPECT_TRUE(Shows(Run("'0' Enter"), "MEMBERS.TBF is a folder, not a database file."));

  WriteRaw("CHIDENT.DAT", SettingsText(3, 5, 0, "NOWHERE\\"));
  EXPECT_TRUE(Shows(Run("'0' Enter"), "The database folder NOWHERE does not exist (DatabasePath, CHIDENT.DAT)."));
  EXPECT_FALSE(std::filesystem::exists(Path("NOWHERE")));
}

TEST_F(TessmainTest, ChoosingZeroAtOnceLeavesTheSettingsFileUntouched) {
  WriteChurch();
  // This first start builds the indexes, so the run measured below only shows the menu, takes an
  // invalid choice and leaves.
  Run("'0' Enter");
  struct stat before{};
  ASSERT_EQ(stat(Path("CHIDENT.DAT").c_str(), &before), 0);
  const std::string bytes = ReadRaw("CHIDENT.DAT");
  const ProgramRun run = Run("'4x' Enter Enter '0' Enter");
  EXPECT_EQ(run.exitCode, 0);
  struct stat after{};
  ASSERT_EQ(stat(Path("CHIDENT.DAT").c_str(), &after), 0);
  EXPECT_EQ(ReadRaw("CHIDENT.DAT"), bytes);
  // Equal bytes alone would also pass a rewrite with the same text; the unchanged modification
  // time and inode also rule out a rewrite in place or a replacement by a new file.
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(TessmainTest, WithoutASettingsFileTheRunEndsWithAClearMessage) {
  const ProgramRun run = Run("");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "Cannot read CHIDENT.DAT: File not found (error 2).\n");
  // With no settings file the program writes nothing, not even index files.
  EXPECT_TRUE(FolderNames().empty());
}

TEST_F(TessmainTest, ADatabaseInUseByAnotherProgramIsLeftAlone) {
  WriteChurch();
  platform::FolderLock lock;
  // The test holds the folder lock for the whole run and releases it before checking, so the
  // program meets a folder already taken.
  ASSERT_EQ(platform::LockFolder(Folder(), lock), 0);
  const ProgramRun run = Run("'0' Enter");
  platform::UnlockFolder(lock);
  EXPECT_EQ(run.exitCode, 1);
  // The message names the folder in its canonical form, so the expected text is built with
  // std::filesystem::canonical.
  EXPECT_EQ(run.output, "The database folder is in use by another program; nothing was changed.\n" +
                            std::filesystem::canonical(Folder()).string() + "\n");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"CHIDENT.DAT", "MAIL.TBF", "MEMBERS.TBF", "MEMBEXT.TBF"}));
}

TEST_F(TessmainTest, ADatabaseFolderFromAPcSettingsFile) {
  std::filesystem::create_directory(Path("CHURCH"));
  ChurchFiles church;
  church.families = {MakeFamily(1, "Baker", "Ellen")};
  WriteDatabase(Path("CHURCH"), church);
  // One family and zero persons and envelopes, matching the single Baker family; the relative
  // PC-style path "CHURCH\" is found under the test folder.
  WriteRaw("CHIDENT.DAT", SettingsText(1, 0, 0, "CHURCH\\"));
  const ProgramRun run = Run("");
  EXPECT_TRUE(Shows(run, "Records in the Family Database :      1")) << run.output;
  // The same folder given with a drive letter is refused by name instead of being looked for.
  WriteRaw("CHIDENT.DAT", SettingsText(1, 0, 0, "C:\\CHURCH\\"));
  EXPECT_TRUE(Shows(Run(""), "The setting DatabasePath (C:\\CHURCH\\) names a drive"));
}

}  // namespace
