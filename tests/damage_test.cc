// Damaged files never pass silently: a data file whose header cannot be right
// stops the program with a report saying what is wrong and nothing written; a
// damaged index is told and rebuilt; a record that does not give back the key
// that led to it is shown but never saved over.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/support/church.h"
#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;

class DamageTest : public ProgramTest {
 protected:
  void SetUp() override {
    WriteChurch(SmallChurch());
    ProgramTest::Run(TESSMAIN_PATH, "'0' Enter");  // builds the indexes
    // A history of the Anderson Robert family.
    ProgramTest::Run(TESSUTIL_PATH, "'3' Enter 'END' Enter 'y' '0' Enter");
  }
  ProgramRun RunDamaged(const char* program, const std::string& keys, int exitStatus = platform::kExitDone) {
    ProgramRun run = RunProgram(program, Folder(), Keys(keys));
    EXPECT_EQ(run.exitCode, exitStatus) << run.output << run.errors;
    EXPECT_EQ(run.errors, "");
    return run;
  }
  // `bytes` written over the file from `at` (past its end: the file grows).
  void Patch(const std::string& name, std::size_t at, const std::string& bytes) {
    std::string file = ReadRaw(name);
    if (file.size() < at + bytes.size()) file.resize(at + bytes.size());
    file.replace(at, bytes.size(), bytes);
    WriteRaw(name, file);
  }
  static std::string Int32(int32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); }
  static std::string Int16(int16_t n) { return std::string(reinterpret_cast<const char*>(&n), 2); }
};

TEST_F(DamageTest, ADamagedDataFileStopsTheProgramBeforeAnythingIsWritten) {
  struct Case {
    const char* program;
    const char* file;
    std::size_t at;
    std::string bytes;
    const char* shown;  // in the box
  };
  const std::string mail = ReadRaw("MAIL.TBF");
  const Case cases[] = {
      {TESSMAIN_PATH, "MAIL.TBF", 4, Int32(973078528), "a free count of 973078528 for the slots 1..3"},
      {TESSREP_PATH, "MEMBERS.TBF", 0, Int32(99), "a free chain starting at 99, outside the slots 1..5"},
      {TESSMAIN_PATH, "MAIL.TBF", mail.size(), "short", "the last slot is cut short"},
      {TESSHIST_PATH, "MEMBHIST.TBF", 12, Int16(4000), "1003: Data File created with different record size"},
  };
  for (const Case& c : cases) {
    const std::string original = ReadRaw(c.file);
    Patch(c.file, c.at, c.bytes);
    std::filesystem::remove(Path("VARNIX.ERR"));
    const auto before = FolderContents();
    const ProgramRun run = RunDamaged(c.program, "'0' Enter", platform::kExitFailed);
    EXPECT_TRUE(Shows(run, "Varnix Error")) << c.file << run.output;
    EXPECT_TRUE(Shows(run, c.shown)) << c.file << run.output;
    auto after = FolderContents();
    after.erase("VARNIX.ERR");
    EXPECT_EQ(after, before) << c.file << ": the files are left as they were";
    WriteRaw(c.file, original);
  }
}

TEST_F(DamageTest, ADamagedIndexIsToldAndRebuilt) {
  struct Case {
    const char* program;
    const char* file;
    std::size_t at;
    std::string bytes;
    const char* told;
  };
  const Case cases[] = {
      {TESSMAIN_PATH, "MAILNAM.IDX", 837, std::string(1, '\0'), "MAILNAM.IDX is damaged: root page 1 holds 0 items."},
      {TESSMAIN_PATH, "MEMBX.IDX", 485 + 5 + 8, "\x40", "MEMBX.IDX is damaged: root page 1, item 1: a key of 64"},
      {TESSHIST_PATH, "MEMBHIST.IDX", 12, Int16(8000), "MEMBHIST.IDX is damaged: a record length of 8000, no page size."},
  };
  for (const Case& c : cases) {
    Patch(c.file, c.at, c.bytes);
    const ProgramRun run = RunDamaged(c.program, "'0' Enter");
    EXPECT_TRUE(Shows(run, c.told)) << run.output;
    EXPECT_TRUE(Shows(run, "Index file flag is FALSE")) << run.output;
    EXPECT_FALSE(Shows(run, "Varnix Error"));
    EXPECT_EQ(DatabaseProblems(Folder()), std::vector<std::string>{}) << c.file;
    EXPECT_EQ(IndexDataMismatches(Folder()), std::vector<std::string>{}) << c.file;
  }
}

// Two member records trade places: the member index now leads to records of
// other keys. The family is shown with the warning, and leaving it saves nothing.
TEST_F(DamageTest, AnIndexOutOfStepWithItsRecordsIsToldAndNothingIsSaved) {
  const std::string members = ReadRaw("MEMBERS.TBF");
  const std::size_t length = 234;
  std::string swapped = members;
  swapped.replace(1 * length, length, members.substr(3 * length, length));
  swapped.replace(3 * length, length, members.substr(1 * length, length));
  WriteRaw("MEMBERS.TBF", swapped);
  const auto before = FolderContents();
  // The first family (Anderson Robert) in the editor: a name changed, then left,
  // and the user goes on, back to the menu. The save did not happen: the run failed.
  const ProgramRun run = RunDamaged(TESSMAIN_PATH, "'2' Enter Space '1' Enter Enter Enter Enter 'X' PgDn '0' Enter 'END' Enter",
                                    platform::kExitFailed);
  EXPECT_TRUE(Shows(run, "Records in the Family Database :      3")) << run.output;
  EXPECT_EQ(FolderContents(), before);

  const ProgramRun told = RunDamaged(TESSMAIN_PATH, "'2' Enter");
  EXPECT_TRUE(Shows(told, "MEMBIDX.IDX is out of step; nothing is saved. Run tesscheck --repair")) << told.output;
  // An entry leading past the end of the data file is out of step the same way.
  WriteRaw("MEMBERS.TBF", members);
  Patch("MEMBIDX.IDX", 613 + 5, Int32(999));  // item 1 of the root page: mail 1, member 1
  const ProgramRun past = RunDamaged(TESSMAIN_PATH, "'2' Enter");
  EXPECT_TRUE(Shows(past, "MEMBIDX.IDX is out of step; nothing is saved. Run tesscheck --repair")) << past.output;
  WriteRaw("MEMBERS.TBF", swapped);

  // The report leaves out both families whose members the index mixes up.
  RunDamaged(TESSREP_PATH, "'4' Enter '0' Enter");
  const std::string report = ReadRaw("FMEMBER.REP");
  EXPECT_NE(report.find("Roberta"), std::string::npos) << report;
  EXPECT_EQ(report.find("Ellen"), std::string::npos) << report;
}

}  // namespace
