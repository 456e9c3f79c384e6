// Recovery at start, in every program that opens the database: a change a killed
// run left unfinished is undone (a replacement of the whole database completed)
// before anything is read, and the screen says so; index files that no finished
// write could have left are rebuilt like missing ones. The kills themselves are
// in crash_test.cc.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine.h"
#include "engine/journal.h"
#include "tests/support/church.h"
#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;

class RecoveryTest : public ProgramTest {
 protected:
  void SetUp() override {
    WriteChurch(SmallChurch());
    Run(TESSMAIN_PATH, "'0' Enter");  // builds the indexes
  }
  // A journal in the folder, as a run killed after writing it leaves it.
  void LeaveJournal(const engine_internal::Journal& journal) {
    InitEngine();
    Engine().Unit.JournalFolder = Folder() + "/";
    ASSERT_EQ(engine_internal::WriteJournal(journal), 0);
  }
  // A journal that puts MAIL.TBF back as it is now; the file is then changed.
  std::string LeaveUnfinishedChange() {
    const std::string mail = ReadRaw("MAIL.TBF");
    engine_internal::Journal journal;
    journal.Files.push_back({"MAIL.TBF", static_cast<int64_t>(mail.size()),
                             {{0, std::vector<uint8_t>(mail.begin(), mail.end())}}});
    LeaveJournal(journal);
    WriteRaw("MAIL.TBF", mail.substr(0, 209) + std::string(mail.size(), 'x'));
    return mail;
  }
};

TEST_F(RecoveryTest, EveryProgramUndoesAnUnfinishedChangeBeforeReadingAnything) {
  const char* programs[] = {TESSMAIN_PATH, TESSUTIL_PATH, TESSREP_PATH, TESSHIST_PATH};
  for (const char* program : programs) {
    const std::string mail = LeaveUnfinishedChange();
    const ProgramRun run = Run(program, "'0' Enter");
    EXPECT_TRUE(Shows(run, "The last change was not finished; it was undone.")) << program << run.output;
    EXPECT_EQ(ReadRaw("MAIL.TBF"), mail) << program;
    EXPECT_FALSE(std::filesystem::exists(Path(JournalFileName))) << program;
  }
  // tesscheck too, before it checks: what it checks is the file put back.
  LeaveUnfinishedChange();
  const ProgramRun check = RunCommand({TESSCHECK_PATH}, Folder(), "");
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_TRUE(check.output.starts_with("The last change was not finished; it was undone.\nChecking the database in "))
      << check.output;
  EXPECT_TRUE(check.output.ends_with("All is well.\n")) << check.output;

  // tessload undoes it too, before it replaces anything.
  const std::string mail = LeaveUnfinishedChange();
  const ProgramRun load = Run(TESSLOAD_PATH, "", platform::kExitFailed);  // nothing to import
  EXPECT_TRUE(Shows(load, "The last change was not finished; it was undone.")) << load.output;
  EXPECT_TRUE(Shows(load, "Some of the required .TXT files are missing."));
  EXPECT_EQ(ReadRaw("MAIL.TBF"), mail);

  const ProgramRun clean = Run(TESSMAIN_PATH, "'0' Enter");
  EXPECT_FALSE(Shows(clean, "not finished")) << clean.output;

  // The banner, which covers the flags line, says it under the menu.
  LeaveUnfinishedChange();
  const ProgramRun banner = Run(TESSMAIN_PATH, "");
  EXPECT_TRUE(Shows(banner, "Main Menu")) << banner.output;
  EXPECT_TRUE(Shows(banner, "The last change was not finished; it was undone.")) << banner.output;
}

TEST_F(RecoveryTest, AnUnfinishedReplacementOfTheDatabaseIsCompleted) {
  // tessload was killed after its first rename: MAIL.TBF is new, the rest waits.
  ChurchFiles other = SmallChurch();
  other.families.pop_back();
  other.members.resize(3);
  ScratchFolder built;
  WriteDatabase(built.path(), other);
  for (const char* name : {MemberFileName, ExtraFileName})
    std::filesystem::copy_file(built / name, Path(std::string(name) + ".NEW"));
  std::filesystem::copy_file(built / MemberFileName, Path("EXPECTED"));
  std::filesystem::copy_file(built / MailFileName, Path(MailFileName), std::filesystem::copy_options::overwrite_existing);
  engine_internal::Journal journal;
  for (const char* name : {MailFileName, MemberFileName, ExtraFileName})
    journal.Change.Renames.emplace_back(std::string(name) + ".NEW", name);
  journal.Change.Deletions = {NameIndexName, MemberIndexName, ExtraIndexName};
  LeaveJournal(journal);

  const ProgramRun run = Run(TESSMAIN_PATH, "'0' Enter");
  EXPECT_TRUE(Shows(run, "The last import or restore was not finished; it was completed.")) << run.output;
  EXPECT_TRUE(Shows(run, "Index file flag is FALSE"));
  const ProgramRun banner = Run(TESSMAIN_PATH, "");
  EXPECT_TRUE(Shows(banner, "Records in the Family Database :      2")) << banner.output;
  EXPECT_TRUE(Shows(banner, "Records in the Member Database :      3"));
  EXPECT_EQ(ReadRaw(MemberFileName), ReadRaw("EXPECTED"));
  EXPECT_FALSE(std::filesystem::exists(Path(std::string(MemberFileName) + ".NEW")));
}

TEST_F(RecoveryTest, AnIndexFileNoFinishedWriteLeavesIsRebuilt) {
  const std::string members = ReadRaw(MemberIndexName);
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"shorter than its header", members.substr(0, 400)},
      {"root outside its pages", members.substr(0, 8) + std::string("\x7F\x00\x00\x00", 4) + members.substr(12)},
  };
  for (const auto& [what, bytes] : cases) {
    WriteRaw(MemberIndexName, bytes);
    const ProgramRun run = Run(TESSMAIN_PATH, "'0' Enter");
    EXPECT_TRUE(Shows(run, "Index file flag is FALSE")) << what << run.output;
    EXPECT_EQ(IndexKeys(Path(MemberIndexName), 10, false).size(), 5u) << what;
  }
}

}  // namespace
