// A database folder shared with co-users who may write in it: a link planted under
// any name the programs write is never written through or moved into place, a
// database file that is a link is refused by name, a crafted journal changes
// nothing outside the folder, and every file and folder the programs make keeps
// the permissions of the folder's CHIDENT.DAT (never readable by others where
// there is none yet).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/journal.h"
#include "tests/support/church.h"
#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// A file outside the test's folder.
std::string ReadOutside(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteOutside(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A run's output with its lines joined, so that a message wrapped between two
// words at the screen's edge is found whole.
std::string Joined(const ProgramRun& run) {
  std::string text = run.output;
  std::ranges::replace(text, '\n', ' ');
  return text;
}

constexpr const char* kAddFamily =
    "'1' Enter Enter Enter Enter Enter 'Ann' Enter 'Zeller' Enter '3 Mill Rd' PgDn Enter 'Ann' PgDn PgDn "
    "'0' Enter '0' Enter";

class SharedFolderTest : public ProgramTest {
 protected:
  void SetUp() override {
    WriteChurch(SmallChurch());
    Run(TESSMAIN_PATH, "'0' Enter");  // builds the indexes
  }

  // The exchange files of the small church, beside its database.
  void Export() { Run(TESSUTIL_PATH, "'4' Enter '0' Enter"); }

  // A backup of the folder as it is, in the scratch folder `other`.
  std::string Backup(const ScratchFolder& other) {
    const std::string archive = other / "SMALL.tar.gz";
    const ProgramRun run = RunCommand({TESSBACKUP_PATH, archive}, Folder(), "");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return archive;
  }

  // The folder's files that are links, or whose bits are not `mode` (folders: with search bits).
  std::vector<std::string> Against(mode_t mode) const {
    std::vector<std::string> wrong;
    for (const auto& entry : fs::recursive_directory_iterator(Folder())) {
      struct stat st;
      lstat(entry.path().c_str(), &st);
      const mode_t want = S_ISDIR(st.st_mode) ? mode | ((mode & 0444) >> 2) : mode;
      if (S_ISLNK(st.st_mode) || (st.st_mode & 0777) != want)
        wrong.push_back(fs::relative(entry.path(), Folder()).string() + " " + std::to_string(st.st_mode & 0777));
    }
    return wrong;
  }
};

// Each name a run writes, planted as a link to a co-user's file outside the folder.
TEST_F(SharedFolderTest, ALinkPlantedUnderANameTheProgramsWriteIsNeverWrittenThrough) {
  const ScratchFolder elsewhere;
  struct Case {
    const char* name;
    const char* what;
    std::function<void()> prepare;
    std::vector<std::string> command;  // empty: TESSMAIN
    std::string keys;
    // What the run says (empty: that the planted name is a link), or, for a fatal
    // error, what VARNIX.ERR says.
    std::string told = "";
    bool inErrorFile = false;
  };
  const ScratchFolder backups;
  const Case cases[] = {
      {"CHIDENT.DAT.tmp", "the settings written after a save draws numbers", [] {}, {}, kAddFamily},
      {"TESS.JNL", "the journal of a save", [] {}, {}, kAddFamily,
       "TESS.JNL was not played back: it is not a plain file. It is kept as TESS.JNL.BAD."},
      {"MAILNAM.IDX.NEW", "an index rebuilt at start", [&] { fs::remove(Path("MAILNAM.IDX")); }, {}, "'0' Enter",
       "Error 128: Not a plain file; a link is never followed\r\n\r\nFile: MAILNAM.IDX.NEW", true},
      {"MAIL.TBF.NEW", "a data file built by tessload", [&] { Export(); }, {TESSLOAD_PATH}, ""},
      // The restore renames the file it checked over the name, which takes the link away.
      {"MEMBERS.TBF.NEW", "a data file put back by a restore", [] {},
       {TESSBACKUP_PATH, "--restore", backups / "SMALL.tar.gz"}, "", "Restored "},
      {"MAIL.CSV.tmp", "a CSV file of the export", [] {}, {TESSUTIL_PATH}, "'4' Enter '0' Enter"},
      {"OUT.tar.gz.NEW", "a backup being written", [] {}, {TESSBACKUP_PATH, "OUT.tar.gz"}, ""},
      {"MLABELS.REP", "a report", [] {}, {TESSREP_PATH}, "'1' Enter '0' Enter"},
      {"VARNIX.ERR", "the report of a fatal error",
       [&] { fs::resize_file(Path("MEMBERS.TBF"), fs::file_size(Path("MEMBERS.TBF")) - 1); }, {}, "'0' Enter",
       "Could not create error file VARNIX.ERR"},
  };
  Backup(backups);
  const std::string pristine = Folder() + ".pristine";
  fs::copy(Folder(), pristine, fs::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + c.what);
    fs::remove_all(Folder());
    fs::copy(pristine, Folder(), fs::copy_options::recursive);
    c.prepare();
    WriteOutside(elsewhere / "victim", "a co-user's file");
    fs::create_symlink(elsewhere / "victim", Path(c.name));
    std::vector<std::string> command = c.command.empty() ? std::vector<std::string>{TESSMAIN_PATH} : c.command;
    const ProgramRun run = RunCommand(command, Folder(), Keys(c.keys));
    EXPECT_EQ(ReadOutside(elsewhere / "victim"), "a co-user's file") << run.output;
    // The link is never moved into a database file's place (a journal is set aside
    // under another name; a run that stops may take its unfinished names away).
    const std::string planted = std::string(c.name) == JournalFileName ? SetAsideJournalName : c.name;
    for (const auto& entry : fs::directory_iterator(Folder()))
      EXPECT_TRUE(entry.path().filename() == planted || !fs::is_symlink(entry.path())) << entry.path();
    // The run names what is in its way, or goes round it.
    EXPECT_TRUE(std::string(c.name) != JournalFileName || fs::is_symlink(Path(planted)));
    const std::string told = c.told.empty() ? std::string(c.name) + " is a link or another special file" : c.told;
    EXPECT_NE((c.inErrorFile ? ReadRaw("VARNIX.ERR") : Joined(run)).find(told), std::string::npos) << run.output;
  }
  fs::remove_all(pristine);
}

TEST_F(SharedFolderTest, ADatabaseFileThatIsALinkIsRefusedByName) {
  for (const char* name : {MailFileName, MemberIndexName}) {
    SCOPED_TRACE(name);
    const ScratchFolder elsewhere;
    fs::rename(Path(name), elsewhere / name);
    fs::create_symlink(elsewhere / name, Path(name));
    const ProgramRun run = RunProgram(TESSMAIN_PATH, Folder(), Keys("'0' Enter"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(Joined(run).find(std::string(name) + " is a link or another special file"), std::string::npos)
        << run.output;
    fs::remove(Path(name));
    fs::rename(elsewhere / name, Path(name));
  }
}

// A whole journal in our own form, written by someone who may write in the folder,
// that names a file outside it.
TEST_F(SharedFolderTest, ACraftedJournalChangesNothingOutsideTheFolder) {
  const ScratchFolder elsewhere;
  WriteOutside(elsewhere / "outside.txt", "someone's file");
  const std::string outside = fs::relative(elsewhere / "outside.txt", Folder()).string();
  engine_internal::Journal journal;
  journal.Files.push_back({outside, 3, {{0, {'b', 'a', 'd'}}}});
  journal.Change.Deletions.push_back(outside);
  InitEngine();
  Engine().Unit.JournalFolder = Folder() + "/";
  ASSERT_EQ(engine_internal::WriteJournal(journal), 0);
  const ProgramRun run = Run(TESSMAIN_PATH, "'0' Enter");
  EXPECT_EQ(ReadOutside(elsewhere / "outside.txt"), "someone's file");
  EXPECT_NE(Joined(run).find("TESS.JNL was not played back: it names \"" + outside +
                            "\", which is not a database file. It is kept as TESS.JNL.BAD."),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(fs::exists(Path(SetAsideJournalName)));
  // tesscheck says what the file is, and that it is no damage.
  const ProgramRun check = RunCommand({TESSCHECK_PATH}, Folder(), "");
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_NE(Joined(check).find("TESS.JNL.BAD: a journal that was not played back"), std::string::npos)
      << check.output;
}

// Every kind of run that makes files, in a folder made private or shared with an
// office group: what it makes takes CHIDENT.DAT's bits exactly, whatever the umask.
TEST_F(SharedFolderTest, EveryFileMadeKeepsTheSettingsFilesPermissions) {
  const mode_t umaskBefore = umask(022);
  for (const mode_t mode : {mode_t{0600}, mode_t{0660}}) {
    SCOPED_TRACE(mode);
    for (const auto& entry : fs::directory_iterator(Folder())) {
      if (entry.is_directory()) fs::remove_all(entry.path());  // copies aside of the other mode
      else fs::permissions(entry.path(), fs::perms(mode));
    }
    const ScratchFolder backups;
    Export();
    RunCommand({TESSLOAD_PATH}, Folder(), "");
    Run(TESSMAIN_PATH, kAddFamily);
    Run(TESSUTIL_PATH, "'3' Enter 'END' Enter 'y' '7' Enter '0' Enter");  // history, ENVNUMB.IDX
    Run(TESSREP_PATH, "'1' Enter '3' Enter '0' Enter");
    fs::remove(Path("MEMBX.IDX"));
    Run(TESSMAIN_PATH, "'0' Enter");  // an index rebuilt
    const std::string archive = Backup(backups);
    EXPECT_EQ(RunCommand({TESSBACKUP_PATH, "HERE.tar.gz"}, Folder(), "").exitCode, 0);
    EXPECT_EQ(RunCommand({TESSBACKUP_PATH, "--restore", archive}, Folder(), "").exitCode, 0);
    fs::resize_file(Path("MEMBX.IDX"), 100);
    EXPECT_EQ(RunCommand({TESSCHECK_PATH, "--repair"}, Folder(), "").exitCode, 0);  // DAMAGED-...
    EXPECT_EQ(Against(mode), std::vector<std::string>{});
  }
  umask(umaskBefore);
}

TEST_F(SharedFolderTest, ANewDatabaseIsNeverReadableByOthers) {
  const mode_t umaskBefore = umask(022);
  const ScratchFolder empty;
  const ProgramRun run = RunCommand({TESSLOAD_PATH, "--new"}, empty.path(), "");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  RunProgram(TESSMAIN_PATH, empty.path(), Keys(kAddFamily));
  for (const auto& entry : fs::recursive_directory_iterator(empty.path())) {
    struct stat st;
    lstat(entry.path().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0007, 0u) << entry.path();
    EXPECT_EQ(st.st_mode & 0777, S_ISDIR(st.st_mode) ? 0750u : 0640u) << entry.path();
  }
  umask(umaskBefore);
}

}  // namespace
