// TESSHIST over history files made by TESSUTIL: the banner's counts, finding and
// stepping through persons, their two screens, the rebuild of a missing index,
// an empty or missing history, and no file changed by a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/engine.h"
#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;

class TesshistTest : public ProgramTest {
 protected:
  // Robert (lines in slots 1, 4 and 10) and Ruth, then Roberta (whose name part
  // equals Robert's) and Tim, copied into the history in that order.
  void SetUp() override {
    ChurchFiles church = SmallChurch();
    church.extras.push_back(MakeExtra(1, 10, "Died at home"));
    WriteChurch(church);
    Run(TESSUTIL_PATH, "'3' Enter 'END' Enter 'y' '3' Enter 'N' Enter 'END' Enter 'y' '0' Enter");
  }
  ProgramRun Hist(const std::string& keys) { return Run(TESSHIST_PATH, keys); }
  // The history files with their contents.
  std::map<std::string, std::string> HistoryFiles() {
    std::map<std::string, std::string> files = FolderContents();
    std::erase_if(files, [](const auto& file) { return file.first.find("HIST") == std::string::npos; });
    return files;
  }
};

TEST_F(TesshistTest, TheBannerCountsTheHistory) {
  const ProgramRun run = Hist("");
  EXPECT_TRUE(Shows(run, "TESSHIST    Church History Management Program      Ver. 1.10")) << run.output;
  EXPECT_TRUE(Shows(run, "Records in the Member Database :      4"));
  EXPECT_TRUE(Shows(run, "Records in the Extra Database  :      4"));
  EXPECT_TRUE(Shows(run, "1 Search/Display database."));
}

TEST_F(TesshistTest, FindingAndSteppingThroughPersons) {
  struct Case {
    const char* keys;   // after choice 1; the input ends on the person's screen 2
    const char* first;  // the first name shown
    const char* mail;   // the mail number at 40,3
  };
  const Case cases[] = {
      {"", "Robert", "1"},
      {"Space Space 'n' Enter", "Roberta", "3"},  // equal name parts in slot order
      {"Space Space 'N' Enter Space Space 'N' Enter", "Ruth", "1"},
      {"Space Space 'anderson  t' Enter", "Tim", "3"},
      // P before the first person finds nothing; the next P wraps to the last.
      {"Space Space 'P' Enter 'P' Enter", "Tim", "3"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Hist(std::string("'1' Enter ") + c.keys);
    EXPECT_TRUE(Shows(run, std::string("Title:           First:") + c.first)) << c.keys << "\n" << run.output;
    // The mail number right-aligned in 5 columns at column 40 of the window.
    EXPECT_TRUE(Shows(run, "║" + std::string(43, ' ') + c.mail + "    ")) << c.keys;
    EXPECT_FALSE(Shows(run, "^^ FAMILY ^^")) << "no family part in the history";
    EXPECT_TRUE(Shows(run, "Return to continue :"));
  }
}

TEST_F(TesshistTest, ThePersonsExtraLinesOnScreenThree) {
  const ProgramRun run = Hist("'1' Enter Space");
  EXPECT_TRUE(Shows(run, "DATA for :Robert Anderson")) << run.output;
  EXPECT_TRUE(Shows(run, "BORN  :MM/DD/YYYY Dayton, Ohio"));
  EXPECT_TRUE(Shows(run, "BAPTIZ:MM/DD/YYYY St. Paul's"));
  EXPECT_TRUE(Shows(run, "DEATH :MM/DD/YYYY Died at home"));
}

TEST_F(TesshistTest, AMissingIndexIsRebuiltWithOneKeyPerPerson) {
  std::filesystem::remove(Path("MEMBHIST.IDX"));
  const ProgramRun run = Hist("'0' Enter");
  EXPECT_EQ(run.output,
            "Database file flag is TRUE    Index file flag is FALSE\n"
            "Creating New Main index files.\n"
            "\n"
            "Creating Member history alpha index.\n"
            "Creating Member link to extra records index.\n");
  EXPECT_EQ(IndexKeys(Path("MEMBHIST.IDX"), 17, true),
            (std::vector<std::string>{"ANDERSON  ROB", "ANDERSON  ROB", "ANDERSON  RUT", "ANDERSON  TIM"}));
}

TEST_F(TesshistTest, TheMenuIgnoresOtherCharactersAndARunChangesNoFile) {
  const auto before = HistoryFiles();
  const std::string settings = ReadRaw("CHIDENT.DAT");
  const ProgramRun run = Hist("'29' Enter '1' Enter Space Space 'n' Enter Space Space 'end' Enter '0' Enter");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(HistoryFiles(), before);
  EXPECT_EQ(ReadRaw("CHIDENT.DAT"), settings);
}

TEST_F(TesshistTest, AnEmptyHistoryShowsOnlyThePrompt) {
  for (const char* name : {"MEMBHIST.TBF", "MEMXHIST.TBF", "MEMBHIST.IDX", "MEMXHIST.IDX"})
    std::filesystem::remove(Path(name));
  InitEngine();
  for (auto [name, length] : {std::pair{"MEMBHIST.TBF", 234}, std::pair{"MEMXHIST.TBF", 69}}) {
    RecordFile f;
    MakeFile(f, Path(name), length);
    CloseFile(f);
  }
  const ProgramRun run = Hist("'1' Enter 'N' Enter 'P' Enter 'anderson' Enter");
  EXPECT_TRUE(Shows(run, "Member last name(10) + first name(3) (END=Quit)->")) << run.output;
  EXPECT_FALSE(Shows(run, "Title:"));
}

TEST_F(TesshistTest, WithoutAHistoryTheRunEndsAfterTheFlagsLine) {
  for (const char* name : {"MEMBHIST.TBF", "MEMXHIST.TBF", "MEMBHIST.IDX", "MEMXHIST.IDX"})
    std::filesystem::remove(Path(name));
  const ProgramRun run = Hist("'1' Enter");
  EXPECT_EQ(run.output,
            "Database file flag is FALSE    Index file flag is FALSE\n"
            "There is no history yet: TESSUTIL makes it when it moves persons there.\n");
  EXPECT_TRUE(HistoryFiles().empty()) << "no index is made beside missing data";
}

}  // namespace
