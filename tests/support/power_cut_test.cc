// The replay behind the power cuts, on logs written by hand as strace -f writes
// them: what a kill leaves, what a power cut leaves (entries no fsync of their
// folder covered are lost, with the bytes their files hold at the kill), and logs
// the model cannot follow told rather than replayed wrongly.
#include "tests/support/power_cut.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

constexpr const char* kFolder = "/srv/church";

// A replacement whose rename is lost, a journal whose deletion is lost, a file and
// a folder made after the last sync of the folder they are in, calls that failed
// or were not made, and calls outside the folder.
TEST(PowerCutTest, EntriesNoFsyncOfTheirFolderCoveredAreLost) {
  const FolderImage before = {
      {{"CHIDENT.DAT", "counters 1"}, {"MAIL.TBF", "old mail"}, {"MEMBERS.TBF", "members"}, {"MEMBX.IDX", "index"}},
      {}};
  const char* const log =
      "4242 openat(AT_FDCWD, \"/lib/x86_64-linux-gnu/libc.so.6\", O_RDONLY|O_CLOEXEC) = 3\n"
      "4242 close(3)                          = 0\n"
      "4242 openat(AT_FDCWD, \".\", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = 3\n"
      // The settings replaced, and the folder synced: kept.
      "4242 openat(AT_FDCWD, \"CHIDENT.DAT.NEW\", O_RDWR|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, 0660) = 4\n"
      "4242 pwrite64(4, \"counters 2\", 10, 0) = 10\n"
      "4242 close(4) = 0\n"
      "4242 rename(\"CHIDENT.DAT.NEW\", \"CHIDENT.DAT\") = 0\n"
      // A new data file, synced; then a journal (its name and first bytes as -xx
      // writes them), synced.
      "4242 openat(AT_FDCWD, \"MAIL.TBF.NEW\", O_RDWR|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, 0660) = 4\n"
      "4242 pwrite64(4, \"new mail\", 8, 0) = 8\n"
      "4242 fdatasync(4) = 0\n"
      "4242 close(4) = 0\n"
      "4242 fsync(3) = 0\n"
      "4242 openat(AT_FDCWD, \"\\x54\\x45\\x53\\x53\\x2e\\x4a\\x4e\\x4c\", O_RDWR|O_CREAT|O_EXCL, 0660) = 4\n"
      "4242 pwrite64(4, \"\\x54\\x45\\x53\\x53 journal\", 12, 0) = 12\n"
      "4242 close(4) = 0\n"
      "4242 fsync(3) = 0\n"
      // The replacement carried out and the journal deleted, never synced.
      "4242 rename(\"MAIL.TBF.NEW\", \"MAIL.TBF\") = 0\n"
      "4242 unlink(\"MEMBX.IDX\") = 0\n"
      "4242 unlink(\"TESS.JNL\") = 0\n"
      "4242 write(1, \"Done.\\n\", 6) = 6\n"
      // A file written by its full name.
      "4242 openat(AT_FDCWD, \"/srv/church/MEMBERS.TBF\", O_RDWR|O_NOFOLLOW|O_CLOEXEC) = 4\n"
      "4242 pwrite64(4, \"M\", 1, 0) = 1\n"
      "4242 close(4) = 0\n"
      // A folder of copies synced itself, but not the folder it is made in.
      "4242 mkdir(\"COPIES\", 0770) = 0\n"
      "4242 openat(AT_FDCWD, \"COPIES/MAIL.TBF\", O_RDWR|O_CREAT|O_EXCL|O_NOFOLLOW|O_CLOEXEC, 0660) = 4\n"
      "4242 pwrite64(4, \"old mail\", 8, 0) = 8\n"
      "4242 close(4) = 0\n"
      "4242 openat(AT_FDCWD, \"COPIES\", O_RDONLY|O_CLOEXEC|O_DIRECTORY) = 4\n"
      "4242 fsync(4) = 0\n"
      "4242 rename(\"/tmp/elsewhere\", \"/tmp/other\") = 0\n"
      "4242 unlink(\"CHIDENT.DAT.NEW\") = -1 ENOENT (No such file or directory)\n"
      "4242 rename(\"MEMBERS.TBF\", \"MEMBERS.OLD\") = ?\n"
      "4242 +++ killed by SIGKILL +++\n";
  const Replay replay = ReplayLog(log, kFolder, before);
  ASSERT_EQ(replay.problem, "");
  const FolderImage left = {{{"CHIDENT.DAT", "counters 2"},
                             {"COPIES/MAIL.TBF", "old mail"},
                             {"MAIL.TBF", "new mail"},
                             {"MEMBERS.TBF", "Members"}},
                            {"COPIES"}};
  EXPECT_EQ(ImageDifference(replay.left, left), "");
  const FolderImage durable = {{{"CHIDENT.DAT", "counters 2"},
                                {"MAIL.TBF", "old mail"},
                                {"MAIL.TBF.NEW", "new mail"},
                                {"MEMBERS.TBF", "Members"},
                                {"MEMBX.IDX", "index"},
                                {"TESS.JNL", "TESS journal"}},
                               {}};
  EXPECT_EQ(ImageDifference(replay.durable, durable), "");
  EXPECT_EQ(ImageDifference(replay.durable, replay.left),
            "more MAIL.TBF.NEW, MEMBX.IDX, TESS.JNL; lacking COPIES/MAIL.TBF, COPIES/; other bytes in MAIL.TBF");
  // Each operation no fsync covered may also reach the disk alone.
  std::vector<std::string> alone;
  for (const auto& [what, image] : replay.landedAlone) alone.push_back(what);
  EXPECT_EQ(alone, (std::vector<std::string>{"the rename of MAIL.TBF.NEW to MAIL.TBF", "the deletion of MEMBX.IDX",
                                             "the deletion of TESS.JNL", "the making of the folder COPIES"}));
  ASSERT_EQ(replay.landedAlone.size(), 4u);
  EXPECT_EQ(ImageDifference(replay.landedAlone[2].second, replay.durable), "lacking TESS.JNL");
  EXPECT_EQ(ImageDifference(replay.landedAlone[0].second, replay.durable),
            "lacking MAIL.TBF.NEW; other bytes in MAIL.TBF");
  EXPECT_EQ(ImageDifference(replay.landedAlone[3].second, replay.durable), "more COPIES/MAIL.TBF, COPIES/");
}

// A folder made and synced in the folder it is in, whose own entries never were:
// it comes back empty. Files and folders reached through a folder's descriptor.
TEST(PowerCutTest, AFolderWhoseEntriesWereNeverSyncedIsEmpty) {
  const char* const log =
      "7 mkdirat(AT_FDCWD, \"COPIES\", 0770) = 0\n"
      "7 openat(AT_FDCWD, \"COPIES\", O_RDONLY|O_DIRECTORY) = 5\n"
      "7 openat(5, \"A\", O_WRONLY|O_CREAT|O_TRUNC, 0660) = 6\n"
      "7 write(6, \"ab\", 2) = 2\n"
      "7 write(6, \"cd\", 2) = 2\n"
      "7 ftruncate(6, 3) = 0\n"
      "7 openat(AT_FDCWD, \"COPIES/../.\", O_RDONLY|O_DIRECTORY) = 4\n"
      "7 fsync(4) = 0\n";
  const Replay replay = ReplayLog(log, kFolder, {});
  ASSERT_EQ(replay.problem, "");
  EXPECT_EQ(ImageDifference(replay.left, {{{"COPIES/A", "abc"}}, {"COPIES"}}), "");
  EXPECT_EQ(ImageDifference(replay.durable, {{}, {"COPIES"}}), "");
}

// A log that disagrees with the folder, or holds less than the calls did, is told
// with its line, never replayed into a folder no run could leave.
TEST(PowerCutTest, ALogTheModelCannotFollowIsTold) {
  const FolderImage before = {{{"MAIL.TBF", "mail"}}, {}};
  const struct {
    const char* log;
    const char* problem;
  } cases[] = {
      {"1 rename(\"GONE\", \"MAIL.TBF\") = 0\n",
       "line 1 of the log (1 rename(\"GONE\", \"MAIL.TBF\") = 0): GONE: the replay does not have it"},
      {"1 openat(AT_FDCWD, \"MAIL.TBF\", O_RDWR|O_CREAT|O_EXCL, 0660) = 3\n",
       "MAIL.TBF: made anew, but the replay has it already"},
      {"1 openat(AT_FDCWD, \"MEMBERS.TBF\", O_RDWR) = 3\n", "MEMBERS.TBF: opened, but the replay does not have it"},
      {"1 openat(AT_FDCWD, \"MAIL.TBF\", O_RDWR) = 3\n1 pwrite64(3, \"ma\"..., 4, 0) = 4\n",
       "line 2 of the log (1 pwrite64(3, \"ma\"..., 4, 0) = 4): a string cut short in the log"},
      {"1 openat(AT_FDCWD, \"CHURCH/MAIL.TBF\", O_RDWR) = 3\n", "CHURCH/MAIL.TBF: the replay has no such folder"},
      {"1 renameat2(AT_FDCWD, \"MAIL.TBF\", AT_FDCWD, \"X\", RENAME_EXCHANGE) = 0\n", "a rename with RENAME_EXCHANGE"},
      {"1 link(\"MAIL.TBF\", \"X\") = 0\n", "a call the replay does not know"},
      {"1 rename(\"MAIL.TBF\", \"X\" <unfinished ...>\n", "a call of one process interleaved with another's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    const std::string problem = ReplayLog(c.log, kFolder, before).problem;
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

}  // namespace
