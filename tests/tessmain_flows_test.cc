// TESSMAIN's flows driven by keys: adding a family with members, editing,
// deleting, searching and browsing, checked on the last screen and in the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/support/church.h"
#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;

class TessmainFlowsTest : public ProgramTest {
 protected:
  void SetUp() override { WriteChurch(SmallChurch()); }
  void WriteChurch(const ChurchFiles& church, int lastMail = 3, int lastPerson = 5,
                   int lastEnvelope = 0) {
    ProgramTest::WriteChurch(church, SettingsText(lastMail, lastPerson, lastEnvelope));
    RunProgram(TESSMAIN_PATH, Folder(), Keys("'0' Enter"));  // builds the indexes
  }
  void SetEnvelopes(std::string_view assignEnvelopes, std::string_view assignHow) {
    std::string text = ReadRaw("CHIDENT.DAT");
    const std::size_t line4 = text.find("true\r\nseq\r\n");
    text.replace(line4, 11, std::string(assignEnvelopes) + "\r\n" + std::string(assignHow) + "\r\n");
    WriteRaw("CHIDENT.DAT", text);
  }
  ProgramRun Run(const std::string& keys, int exitStatus = platform::kExitDone) {
    return ProgramTest::Run(TESSMAIN_PATH, keys, exitStatus);
  }
  // The data and index files, one after another.
  std::string DatabaseBytes() const {
    std::string bytes;
    for (const char* name : {"MAIL.TBF", "MEMBERS.TBF", "MEMBEXT.TBF", "MAILNAM.IDX", "MEMBIDX.IDX", "MEMBX.IDX"})
      bytes += ReadRaw(name);
    return bytes;
  }
  std::vector<MemberRecord> MembersOf(int16_t mailNumber) {
    std::vector<MemberRecord> found;
    for (const auto& m : StoredMembers(Folder()))
      if (m.record.MailNumber == mailNumber) found.push_back(m.record);
    return found;
  }
};

// The menu's choice 1, the family form with a last name, the first member's two
// screens, a second member from the cards, and the save.
constexpr const char* kAddSmith =
    "'1' Enter "
    "Enter Enter Enter 'Mr.' Enter 'John' Enter 'Smith' Enter '12 Elm St' PgDn "  // family
    "Enter 'John' PgDn "                                                          // member 1
    "'Dayton, Ohio' Down Down Down 'First Lutheran' PgDn "                        // lines 1, 4
    "'9' Enter "                                                                  // a new member
    "Enter 'Mary' Enter Enter Enter Enter Enter Enter Enter Enter 'f' Enter 'y' PgDn PgDn "
    "'0' Enter ";                                                                 // save

TEST_F(TessmainFlowsTest, AddingAFamilyWithTwoMembersAndExtraLines) {
  const ProgramRun run = Run(kAddSmith);
  EXPECT_TRUE(Shows(run, "Records in the Family Database :      4")) << run.output;
  EXPECT_TRUE(Shows(run, "Records in the Member Database :      7"));
  EXPECT_TRUE(Shows(run, "Records in the Extra Database  :      6"));

  const auto families = StoredFamilies(Folder());
  ASSERT_EQ(families.size(), 4u);
  const FamilyRecord& smith = families.back().record;
  EXPECT_EQ(smith.MailNumber, 4);
  EXPECT_EQ(smith.LastName.View(), "Smith");
  EXPECT_EQ(smith.Address.View(), "12 Elm St");
  EXPECT_EQ(smith.City.View(), "Millbrook");
  EXPECT_EQ(smith.Category.View(), "AM");
  const std::vector<MemberRecord> members = MembersOf(4);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].MemberSeq, 1);
  EXPECT_EQ(members[0].Relationship.View(), "H");
  EXPECT_EQ(members[0].PersonId, 6);
  EXPECT_EQ(members[0].LastName.View(), "Smith");
  EXPECT_EQ(members[1].MemberSeq, 2);
  EXPECT_EQ(members[1].Relationship.View(), "W");
  EXPECT_EQ(members[1].FirstName.View(), "Mary");
  EXPECT_EQ(members[1].Sex.View(), "F");
  EXPECT_EQ(members[1].PersonId, 7);
  std::vector<std::pair<int16_t, std::string>> lines;
  for (const auto& x : StoredExtras(Folder()))
    if (x.record.PersonId == 6) lines.emplace_back(x.record.ExtraSlot, x.record.Text.Str());
  EXPECT_EQ(lines, (std::vector<std::pair<int16_t, std::string>>{{1, "Dayton, Ohio"}, {4, "First Lutheran"}}));

  const std::vector<std::string> names = IndexKeys(Path("MAILNAM.IDX"), 17, false);
  EXPECT_EQ(names.back(), "SMITH     JOH" + std::string("\x80\x04", 2));
  EXPECT_EQ(SettingsLine(1), "4");
  EXPECT_EQ(SettingsLine(2), "7");
}

// Counters that wrapped (or were set back) never hand out a number still in use:
// mail numbers 1 to 3, persons 1 to 5 and envelopes 1 and 2 are taken, in the main
// files, or those of the family of Robert and Ruth Anderson (mail 1, persons and
// envelopes 1 and 2) in the history alone (copied there, then gone from the main
// files).
TEST_F(TessmainFlowsTest, AWrappedCounterPassesOverNumbersInUse) {
  ChurchFiles church = SmallChurch();
  church.members[0].EnvelopeNumber = 1;
  church.members[1].EnvelopeNumber = 2;
  for (const bool history : {false, true}) {
    SCOPED_TRACE(history ? "in the history" : "in the main files");
    WriteChurch(church);
    if (history) {
      ProgramTest::Run(TESSUTIL_PATH, "'3' Enter 'END' Enter 'y' '0' Enter");
      ChurchFiles main = church;
      std::erase_if(main.families, [](const FamilyRecord& f) { return f.MailNumber == 1; });
      std::erase_if(main.members, [](const MemberRecord& m) { return m.MailNumber == 1; });
      std::erase_if(main.extras, [](const MemberExtraRecord& x) { return x.PersonId <= 2; });
      WriteChurch(main, 9999, 9999, 9999);
    } else {
      WriteChurch(church, 9999, 9999, 9999);
    }
    // One member, whose envelope number is asked for ("seq": Backspace, then a letter).
    Run("'1' Enter Enter Enter Enter Enter Enter 'Smith' PgDn "
        "Enter Enter Enter Enter Backspace 'a' PgDn PgDn '0' Enter '0' Enter");
    const std::vector<MemberRecord> members = MembersOf(4);
    ASSERT_EQ(members.size(), 1u) << "the new family has mail number 4";
    EXPECT_EQ(members[0].PersonId, 6);
    EXPECT_EQ(members[0].EnvelopeNumber, 3);
    EXPECT_EQ(SettingsLine(1), "4");
    EXPECT_EQ(SettingsLine(2), "6");
    EXPECT_EQ(SettingsLine(3), "3");
  }
}

TEST_F(TessmainFlowsTest, EnvelopeNumbersByTheSettings) {
  struct Case {
    const char* enabled;
    const char* how;
    const char* keys;  // at field 5 of the first member
    int16_t envelope;
  };
  const Case cases[] = {
      {"false", "seq", "'7'", 0},      // passed over: the 7 lands in Work Phone
      {"true", "man", "'123'", 123},
      {"true", "seq", "Backspace 'a'", 41},
      {"true", "seq", "", 0},          // Enter accepts the proposed N
      {"true", "what", "'7'", 0},
  };
  for (const Case& c : cases) {
    WriteChurch(SmallChurch(), 3, 5, 40);
    SetEnvelopes(c.enabled, c.how);
    Run(std::string("'1' Enter Enter Enter Enter Enter Enter 'Smith' PgDn "
                    "Enter Enter Enter Enter ") + c.keys + " PgDn PgDn '0' Enter '0' Enter");
    const std::vector<MemberRecord> members = MembersOf(4);
    ASSERT_EQ(members.size(), 1u) << c.enabled << " " << c.how;
    EXPECT_EQ(members[0].EnvelopeNumber, c.envelope) << c.enabled << " " << c.how;
  }
}

TEST_F(TessmainFlowsTest, EditingAFamilyAndAMember) {
  // The browser opens on the first family (Anderson Robert); card 1 is its screen,
  // card 3 its second member.
  Run("'2' Enter '1' Enter Enter Enter 'a' Enter Enter Enter Enter '7 Oak Lane' PgDn "
      "'3' Enter Enter Enter Enter 'Jane' PgDn PgDn '0' Enter 'END' Enter '0' Enter");
  const auto families = StoredFamilies(Folder());
  const auto robert = std::find_if(families.begin(), families.end(),
                                   [](const auto& f) { return f.record.MailNumber == 1; });
  ASSERT_NE(robert, families.end());
  EXPECT_EQ(robert->record.Address.View(), "7 Oak Lane");
  EXPECT_EQ(robert->record.MaritalCode.View(), "A");
  const std::vector<MemberRecord> members = MembersOf(1);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1].MiddleName.View(), "Jane");
  EXPECT_EQ(members[1].FirstName.View(), "Ruth");
  EXPECT_EQ(SettingsLine(1), "3");  // editing hands out no number
}

TEST_F(TessmainFlowsTest, DeletingAnExtraLineAMemberAndAFamily) {
  // The BORN line of Robert (card 2, screen 3, line 1).
  Run("'2' Enter '2' Enter PgDn Ctrl-Y PgDn '0' Enter 'END' Enter '0' Enter");
  EXPECT_EQ(StoredExtras(Folder()).size(), 3u);
  // Ruth (card 3), her last name emptied; the question answered yes.
  Run("'2' Enter '3' Enter Enter Enter Ctrl-Y PgDn PgDn '0' Enter 'y' 'END' Enter '0' Enter");
  EXPECT_EQ(MembersOf(1).size(), 1u);
  // The Anderson Roberta family with both members and Tim's line.
  const ProgramRun run =
      Run("'2' Enter '0' Enter 'N' Enter '1' Enter Enter Enter Enter Enter Enter Ctrl-Y "
          "'*DELETE* them' PgDn '0' Enter 'Y' 'END' Enter");
  EXPECT_TRUE(Shows(run, "Records in the Family Database :      2")) << run.output;
  EXPECT_TRUE(Shows(run, "Records in the Member Database :      2"));
  EXPECT_TRUE(Shows(run, "Records in the Extra Database  :      2"));
  EXPECT_TRUE(MembersOf(3).empty());
  EXPECT_EQ(IndexKeys(Path("MAILNAM.IDX"), 17, false).size(), 2u);
}

// Leaving a family that would delete stored things asks first; no leaves every
// stored byte as it was, and the question names what would go.
TEST_F(TessmainFlowsTest, ADeletionIsAskedFirstAndNoKeepsEverything) {
  struct Case {
    const char* what;
    const char* keys;  // after choice 2, up to the question
    const char* question;
  };
  const Case cases[] = {
      {"a member", "'3' Enter Enter Enter Ctrl-Y PgDn PgDn '0' Enter",
       "Delete member Ruth ANDERSON and the history lines? (Y/N)"},
      {"a family", "'0' Enter 'N' Enter '1' Enter Enter Enter Enter Enter Enter Ctrl-Y PgDn '0' Enter",
       "Delete family ANDERSON Roberta, 2 members and their history lines? (Y/N)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = DatabaseBytes();
    const ProgramRun asked = Run(std::string("'2' Enter ") + c.keys);
    EXPECT_TRUE(Shows(asked, c.question)) << asked.output;
    Run(std::string("'2' Enter ") + c.keys + " 'n' 'END' Enter '0' Enter");
    EXPECT_TRUE(DatabaseBytes() == before);
  }
}

TEST_F(TessmainFlowsTest, SearchingAndStepping) {
  struct Case {
    const char* keys;  // after choice 3; input ends in the found family's cards
    const char* shown;
  };
  const Case cases[] = {
      {"", "1 FAMILY-> Robert Anderson"},
      {"'0' Enter 'ba' Enter", "1 FAMILY-> Ellen Baker"},
      {"'0' Enter 'n' Enter", "1 FAMILY-> Roberta Anderson"},
      // Only 13 characters fit: both Andersons share them, the first comes first.
      {"'0' Enter 'ANDERSON  ROBERTA' Enter", "1 FAMILY-> Robert Anderson"},
      // P before the first family finds nothing; the next P wraps to the last.
      {"'0' Enter 'P' Enter 'P' Enter", "1 FAMILY-> Ellen Baker"},
      {"'0' Enter 'ba' Enter '0' Enter 'N' Enter 'N' Enter", "1 FAMILY-> Robert Anderson"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(std::string("'3' Enter ") + c.keys);
    EXPECT_TRUE(Shows(run, c.shown)) << c.keys << "\n" << run.output;
    EXPECT_TRUE(Shows(run, "Number to display (0=Exit) :")) << c.keys;
  }
  // A name after the last one finds nothing: the prompt comes again.
  const ProgramRun none = Run("'3' Enter '0' Enter 'ZZ' Enter");
  EXPECT_TRUE(Shows(none, "Family last name(10) + first name(3) (END=Quit)->"));
}

// Accented names typed in UTF-8, as a terminal sends them, with a settings file in
// UTF-8: stored in code page 437, found again by the name as typed, shown on the
// cards, and written in UTF-8 in the directory; the settings file stays UTF-8.
TEST_F(TessmainFlowsTest, AccentedNamesAreTypedFoundShownAndReported) {
  std::string settings = ReadRaw("CHIDENT.DAT");
  settings.replace(settings.find("Grace Fellowship Church"), 23, "\xc3\x89glise Saint-Andr\xc3\xa9");
  WriteRaw("CHIDENT.DAT", settings);
  Run("'1' Enter Enter Enter Enter 'Mr.' Enter 'Hans' Enter 'Müller' Enter 'Lindenstraße 5' PgDn "
      "Enter 'Hans' PgDn PgDn "
      "'9' Enter Enter 'Renée' Enter Enter Enter Enter Enter Enter Enter Enter 'f' Enter 'y' PgDn PgDn "
      "'9' Enter Enter 'Carlos' Enter Ctrl-Y 'Peña' Enter Enter Enter Enter Enter Enter 'm' Enter 'n' PgDn PgDn "
      "'0' Enter '0' Enter");
  const auto families = StoredFamilies(Folder());
  ASSERT_EQ(families.size(), 4u);
  EXPECT_EQ(families.back().record.LastName.View(), "M\x81ller");
  EXPECT_EQ(families.back().record.Address.View(), "Lindenstra\xe1" "e 5");
  const std::vector<MemberRecord> members = MembersOf(4);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[1].FirstName.View(), "Ren\x82" "e");
  EXPECT_EQ(members[1].LastName.View(), "M\x81ller");
  EXPECT_EQ(members[2].LastName.View(), "Pe\xa4" "a");
  // Only a to z are raised in the key, as other programs raise them.
  const std::vector<std::string> names = IndexKeys(Path("MAILNAM.IDX"), 17, false);
  EXPECT_EQ(names.back().substr(0, 13), "M\x81LLER    HAN");
  EXPECT_EQ(SettingsLine(1), "4");
  EXPECT_EQ(SettingsLine(8), "\xc3\x89glise Saint-Andr\xc3\xa9") << "written back in UTF-8";

  for (const char* typed : {"müller", "Müller"}) {
    const ProgramRun found = Run(std::string("'3' Enter '0' Enter '") + typed + "' Enter");
    EXPECT_TRUE(Shows(found, "1 FAMILY-> Hans Müller")) << typed << "\n" << found.output;
    EXPECT_TRUE(Shows(found, "3 Renée Müller")) << typed;
    EXPECT_TRUE(Shows(found, "4 Carlos Peña")) << typed;
  }
  // Ü is not ü raised: nothing stands at or after it, and the prompt comes again.
  const ProgramRun capital = Run("'3' Enter '0' Enter 'MÜLLER' Enter");
  EXPECT_FALSE(Shows(capital, "Hans Müller")) << capital.output;
  EXPECT_TRUE(Shows(capital, "Family last name(10) + first name(3) (END=Quit)->"));

  // The directory raises the last name the same way (member 1 has no title of his
  // own); its dots fill 62 characters, not bytes.
  ProgramTest::Run(TESSREP_PATH, "'3' Enter '0' Enter");
  const std::string directory = ReadRaw("DIRECTY.REP");
  EXPECT_NE(directory.find(std::string(27, ' ') + "\xc3\x89glise Saint-Andr\xc3\xa9\r\n"), std::string::npos)
      << directory;
  EXPECT_NE(directory.find("     M\xc3\xbcLLER,  Hans & Ren\xc3\xa9" "e (Carlos)\r\n"), std::string::npos)
      << directory;
  EXPECT_NE(directory.find("         Lindenstra\xc3\x9f" "e 5, Millbrook, OH 45123" + std::string(18, '.') +
                           "(555) 214-0000\r\n"),
            std::string::npos);
}

TEST_F(TessmainFlowsTest, DisplayOnlyChangesNoFile) {
  const auto before = FolderContents();
  Run("'3' Enter '1' Enter Space '2' Enter Space Space '5' Enter '0' Enter 'n' Enter '3' Enter "
      "Space Space '0' Enter 'end' Enter '0' Enter");
  EXPECT_EQ(FolderContents(), before);
}

TEST_F(TessmainFlowsTest, StepsAfterASaveStartAtTheFirstFamily) {
  // Only looked at: the position stays and N gives the next family.
  EXPECT_TRUE(Shows(Run("'2' Enter '0' Enter 'N' Enter"), "1 FAMILY-> Roberta Anderson"));
  // The family screen was run, so the family was rewritten: N starts again.
  EXPECT_TRUE(Shows(Run("'2' Enter '1' Enter PgDn '0' Enter 'N' Enter"), "1 FAMILY-> Robert Anderson"));
}

TEST_F(TessmainFlowsTest, CardTitles) {
  ChurchFiles church = SmallChurch();
  church.families[0].FirstName.Set("Bartholomew-Jonathan");
  church.families[0].LastName.Set("Andersonwilliamsonsmithee");
  church.members[0].EnvelopeNumber = 123;
  WriteChurch(church);
  const ProgramRun run = Run("'3' Enter '0' Enter 'andersonw' Enter");
  EXPECT_TRUE(Shows(run, "\u2554 1 FAMILY-> Bartholomew-Jonathan Ande \u2557")) << run.output;
  EXPECT_TRUE(Shows(run, " 2 Robert Anderson<123> \u2550")) << run.output;
}

// Two heads in one family: the second takes the lowest free number above the
// family's highest and the user is told, instead of being stored out of reach.
TEST_F(TessmainFlowsTest, AMemberWhoseNumberIsTakenGetsAFreeOne) {
  const ProgramRun run =
      Run("'2' Enter '4' Enter Enter 'Sam' Enter Enter Enter Enter Enter Enter Enter Enter 'm' Enter "
          "'y' Enter Ctrl-Y 'h' PgDn PgDn '0' Enter Space 'END' Enter '0' Enter");
  const std::vector<MemberRecord> members = MembersOf(1);
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[2].FirstName.View(), "Sam");
  EXPECT_EQ(members[2].MemberSeq, 4);
  EXPECT_EQ(IndexKeys(Path("MEMBIDX.IDX"), 10, false).size(), 6u);
}

TEST_F(TessmainFlowsTest, PassingThroughTheFormKeepsEnvelopeAndParentNumbers) {
  ChurchFiles church = SmallChurch();
  church.members[0].EnvelopeNumber = 77;
  church.members[4].MotherId = 99;
  WriteChurch(church, 3, 5, 100);
  // Robert, then Tim (family 3, position 2): every field of screen 2 passed with Enter.
  std::string throughTheForm;
  for (int field = 1; field <= 28; ++field) throughTheForm += "Enter ";
  Run("'2' Enter '2' Enter " + throughTheForm + "PgDn '0' Enter 'END' Enter '0' Enter");
  Run("'2' Enter '0' Enter 'N' Enter '3' Enter " + throughTheForm + "PgDn '0' Enter 'END' Enter '0' Enter");
  EXPECT_EQ(MembersOf(1)[0].EnvelopeNumber, 77);
  const std::vector<MemberRecord> family3 = MembersOf(3);
  ASSERT_EQ(family3.size(), 2u);
  EXPECT_EQ(family3[1].MotherId, 99);  // kept, although the head is a woman
  EXPECT_EQ(family3[1].FatherId, 0);   // and she is not taken for a father
}

TEST_F(TessmainFlowsTest, AFamilyBeyondTheWorkspaceIsLoadedInPartAndNotDeletedWhole) {
  ChurchFiles church = SmallChurch();
  for (int16_t seq = 3; seq <= 13; ++seq)
    church.members.push_back(MakeMember(1, seq, static_cast<int16_t>(100 + seq), "Anderson", "Kid"));
  WriteChurch(church);
  const ProgramRun shown = Run("'3' Enter");
  EXPECT_TRUE(Shows(shown, "Not all of this family could be loaded")) << shown.output;
  // The deletion asked for did not happen: the run fails, though the user went on.
  Run("'2' Enter Space '1' Enter Enter Enter Enter Enter Enter Ctrl-Y PgDn '0' Enter Space 'END' Enter '0' Enter",
      platform::kExitFailed);
  EXPECT_EQ(StoredFamilies(Folder()).size(), 3u);
  EXPECT_EQ(MembersOf(1).size(), 13u);
}

}  // namespace
