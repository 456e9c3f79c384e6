// TESSUTIL's start-up and menu, moving a member to another family, and copying
// members and families into the history database.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/records.h"
#include "tests/support/church.h"
#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;

// Each test starts from SmallChurch, written to the test folder with its indexes built, before the
// test's own runs.
class TessutilTest : public ProgramTest {
 protected:
  void SetUp() override { WriteChurch(SmallChurch()); }
  // Tests that need a different church call this so the indexes are rebuilt for the new files
  // before any checked run.
  void WriteChurch(const ChurchFiles& church) {
    ProgramTest::WriteChurch(church);
    RunProgram(TESSUTIL_PATH, Folder(), Keys("'0' Enter"));  // builds the indexes
  }
  ProgramRun Run(const std::string& keys) { return ProgramTest::Run(TESSUTIL_PATH, keys); }
  // Looks the person up by PersonId in the stored members. If none matches, it records a non-fatal
  // failure and returns an empty record so the test goes on to its other checks.
  MemberRecord Person(int16_t personId) {
    for (const auto& m : StoredMembers(Folder()))
      if (m.record.PersonId == personId) return m.record;
    ADD_FAILURE() << "no person " << personId;
    return MemberRecord{};
  }
  // The keys of the history name index, read with key length 17; keys look like "ANDERSON  ROB".
  std::vector<std::string> HistoryNames() { return IndexKeys(Path("MEMBHIST.IDX"), 17, true); }
};

TEST_F(TessutilTest, TheBannerAndTheMenu) {
  const ProgramRun run = Run("'9x' Enter");
  EXPECT_TRUE(Shows(run, "TESSUTIL  Church Management Utility Program  Ver. 2.10")) << run.output;
  EXPECT_TRUE(Shows(run, "8 Edit the CHIDENT.DAT file."));
  EXPECT_TRUE(Shows(run, "<- Enter selection."));
  // The start-up run alone must not print any record counts.
  EXPECT_FALSE(Shows(run, "Records in the"));
}

TEST_F(TessutilTest, MovingAMember) {
  struct Case {
    const char* what;
    const char* target;  // typed at the second family prompt
    int16_t mailNumber, memberSeq;
  };
  // Robert starts as family 1, MemberSeq 1. Moving him within his own family, with an empty
  // target, gives MemberSeq 3. Moving him to the Carter family, which has no members, gives
  // MemberSeq 2.
  const Case cases[] = {
      {"to another family", "'ba' Enter", 2, 2},
      {"within its own family", "", 1, 3},
      {"to a family without members", "'carter' Enter", 4, 2},
  };
  for (const Case& c : cases) {
    // Each case starts again from a fresh church with an added empty Carter family (mail number
    // 4), so the cases do not affect each other.
    ChurchFiles church = SmallChurch();
    church.families.push_back(MakeFamily(4, "Carter", "Ann"));
    WriteChurch(church);
    // Robert, the first member shown of the first family (MemberNo 2).
    Run(std::string("'1' Enter 'END' Enter '2' Enter ") + c.target + " 'END' Enter '1' Enter '0' Enter");
    const MemberRecord robert = Person(1);
    EXPECT_EQ(robert.MailNumber, c.mailNumber) << c.what;
    EXPECT_EQ(robert.MemberSeq, c.memberSeq) << c.what;
    // The member index must drop the old (1, 1) key and hold the new key exactly once.
    const std::vector<std::string> keys = IndexKeys(Path("MEMBIDX.IDX"), 10, false);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), MemberKey(1, 1)), 0) << c.what;
    EXPECT_EQ(std::count(keys.begin(), keys.end(), MemberKey(c.mailNumber, c.memberSeq)), 1) << c.what;
    EXPECT_EQ(IndexKeys(Path("MEMBX.IDX"), 6, false).size(), 4u) << "extra lines untouched";
  }
}

TEST_F(TessutilTest, MemberNumbersOutsideTheCardsDoNothing) {
  const auto before = StoredMembers(Folder()).size();
  // Member numbers 1, 4 and 0, and an empty entry, must leave Robert in family 1 and keep the
  // number of stored members the same.
  for (const char* number : {"'1'", "'4'", "'0'", ""}) {
    Run(std::string("'1' Enter 'END' Enter ") + number + " Enter '0' Enter");
    EXPECT_EQ(Person(1).MailNumber, 1);
    EXPECT_EQ(StoredMembers(Folder()).size(), before);
  }
}

TEST_F(TessutilTest, AFullFamilyTakesNoMoreMembers) {
  ChurchFiles church = SmallChurch();
  // Adds eleven Bakers to family 2 (MemberSeq 2 to 12, person ids 102 to 112) so the family cannot
  // take Robert.
  for (int16_t seq = 2; seq <= 12; ++seq)
    church.members.push_back(MakeMember(2, seq, static_cast<int16_t>(100 + seq), "Baker", "Kid"));
  WriteChurch(church);
  const ProgramRun run = Run("'1' Enter 'END' Enter '2' Enter 'ba' Enter 'END' Enter '1' Enter");
  EXPECT_TRUE(Shows(run, "That family is full: no member can be added to it")) << run.output;
  EXPECT_EQ(Person(1).MailNumber, 1);
}

// The steps share one history database, so each count builds on the one before.
TEST_F(TessutilTest, CopyingAMemberAndAFamilyToHistory) {
  // Robert (two extra lines) to history: the four files are made.
  Run("'2' Enter 'END' Enter '2' Enter '0' Enter");
  for (const char* name : {"MEMBHIST.TBF", "MEMXHIST.TBF", "MEMBHIST.IDX", "MEMXHIST.IDX"})
    EXPECT_TRUE(std::filesystem::exists(Path(name))) << name;
  EXPECT_EQ(HistoryNames(), std::vector<std::string>{"ANDERSON  ROB"});
  EXPECT_EQ(IndexKeys(Path("MEMXHIST.IDX"), 6, false).size(), 2u);
  EXPECT_EQ(Person(1).MailNumber, 1) << "the main database keeps the person";

  // The Anderson Roberta family: Roberta's name part equals Robert's, both are kept.
  Run("'3' Enter 'N' Enter 'END' Enter 'y' '0' Enter");
  // Copying the family adds two names (1 to 3) and one extra line (2 to 3).
  EXPECT_EQ(HistoryNames().size(), 3u);
  EXPECT_EQ(IndexKeys(Path("MEMXHIST.IDX"), 6, false).size(), 3u);

  // Robert again, the run ending at the first refusal: a copy cut short leaves nothing.
  const ProgramRun cut = Run("'2' Enter 'END' Enter '2' Enter");
  EXPECT_TRUE(Shows(cut, "May be a duplicate")) << cut.output;
  EXPECT_EQ(HistoryNames().size(), 3u);
  EXPECT_EQ(DatabaseProblems(Folder()), std::vector<std::string>{});

  // And to its end: his record is copied, his lines are refused once each.
  Run("'2' Enter 'END' Enter '2' Enter Space Space '0' Enter");
  EXPECT_EQ(HistoryNames().size(), 4u);
  EXPECT_EQ(IndexKeys(Path("MEMXHIST.IDX"), 6, false).size(), 3u);
}

TEST_F(TessutilTest, AMissingHistoryIndexIsRebuiltFromItsFile) {
  Run("'3' Enter 'END' Enter 'y' '0' Enter");
  std::filesystem::remove(Path("MEMBHIST.IDX"));
  std::filesystem::remove(Path("MEMXHIST.IDX"));
  // Copying Baker must rebuild both indexes from their data files, so the earlier Anderson names
  // are listed beside Baker's.
  Run("'2' Enter 'ba' Enter 'END' Enter '2' Enter '0' Enter");
  EXPECT_EQ(HistoryNames(), (std::vector<std::string>{"ANDERSON  ROB", "ANDERSON  RUT", "BAKER     ELL"}));
  EXPECT_EQ(IndexKeys(Path("MEMXHIST.IDX"), 6, false).size(), 3u);
}

TEST_F(TessutilTest, AFamilyWithoutMembersAddsNothingToHistory) {
  ChurchFiles church = SmallChurch();
  church.families.push_back(MakeFamily(4, "Carter", "Ann"));
  WriteChurch(church);
  Run("'3' Enter 'carter' Enter 'END' Enter 'y' '0' Enter");
  EXPECT_TRUE(HistoryNames().empty());
  // The history data file is still made, although no name is added to it.
  EXPECT_EQ(ReadRaw("MEMBHIST.TBF").size(), 234u);
}

}  // namespace
