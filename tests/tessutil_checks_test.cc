// TESSUTIL's walks over every family (parents' and persons' numbers, the highest
// numbers in use, the envelope number index) and its settings form, run as a user
// runs them and checked on the last screen and in the files left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "tests/support/church.h"
#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;

// A number of a packed record, copied out: the test macros take their arguments by
// reference, which cannot be bound to a packed field.
template <class T>
T Value(T field) {
  return field;
}

struct Person {
  int16_t seq, personId;
  const char* firstName;
  const char* relationship;
  const char* sex;
  int16_t fatherId = 0, motherId = 0, envelope = 0;
};

MemberRecord MakePerson(int16_t mailNumber, const Person& p) {
  MemberRecord m = MakeMember(mailNumber, p.seq, p.personId, "Family" + std::to_string(mailNumber),
                              p.firstName);
  m.Relationship.Set(p.relationship);
  m.Sex.Set(p.sex);
  m.FatherId = p.fatherId;
  m.MotherId = p.motherId;
  m.EnvelopeNumber = p.envelope;
  return m;
}

// The keys of an index with the data reference each one carries, in key order. The
// run before has checked the index whole (ProgramTest::Run).
using IndexEntries = std::vector<std::pair<std::string, DataRef>>;
IndexEntries ReadIndex(const std::string& path, int keyLength) {
  if (!std::filesystem::exists(path)) ADD_FAILURE() << "no " << path;
  return IndexKeysWithSlots(path, keyLength, false);
}

std::string EnvelopeKey(int16_t envelope, int16_t position) {
  return IntToKey(envelope) + IntToKey(position);
}

class TessutilChecksTest : public ProgramTest {
 protected:
  // The database of `church` with the families at the given MAIL.TBF slots
  // deleted, the settings' counters, and the indexes built by a first run.
  void WriteChurch(const ChurchFiles& church, int lastMail, int lastPerson, int lastEnvelope,
                   std::vector<int32_t> deletedFamilies = {}) {
    ProgramTest::WriteChurch(church, SettingsText(lastMail, lastPerson, lastEnvelope));
    if (!deletedFamilies.empty()) {
      RecordFile mail;
      OpenFile(mail, Path(MailFileName), FamilyRecordLength);
      // The free chain's link replaces Status; the rest of the family stays
      // readable in the slot, as it may in files from elsewhere.
      for (int32_t slot : deletedFamilies) {
        DeleteRec(mail, slot);
        FamilyRecord freed;
        GetRec(mail, slot, &freed);
        FamilyRecord deleted = church.families[static_cast<std::size_t>(slot - 1)];
        deleted.Status = freed.Status;
        PutRec(mail, slot, &deleted);
      }
      CloseFile(mail);
    }
    Run("'0' Enter");
  }
  ProgramRun Run(const std::string& keys) { return ProgramTest::Run(TESSUTIL_PATH, keys); }
  // The live members by first name (unique in these fixtures).
  std::map<std::string, MemberRecord> MembersByName() {
    std::map<std::string, MemberRecord> members;
    for (const auto& m : StoredMembers(Folder())) members.emplace(m.record.FirstName.Str(), m.record);
    return members;
  }
  // Every index key leads to the live record that it names, and every live
  // record has its key.
  void ExpectIndexesMatchRecords() { EXPECT_EQ(IndexDataMismatches(Folder()), std::vector<std::string>{}); }
};

// ---- Choice 5: parents' and persons' numbers -----------------------------------

// Slot order differs from name order, so the person numbers handed out show the walk.
ChurchFiles ParentsChurch() {
  ChurchFiles church;
  church.families = {MakeFamily(1, "Family1", "Robert"), MakeFamily(2, "Family2", "Ellen"),
                     MakeFamily(3, "Family3", "Hank"), MakeFamily(4, "Aaa", "Dunn")};
  const std::pair<int16_t, Person> people[] = {
      // A man at the head, his wife, children with and without a father's number.
      {1, {1, 1, "Robert", "H", "M"}},
      {1, {2, 2, "Ruth", "W", "F"}},
      {1, {3, 6, "Sam", "S", "M"}},
      {1, {4, 7, "Dora", "D", "F", 99}},
      {1, {5, 8, "Gus", "G", "M"}},    // not a child
      {1, {6, 9, "Lee", "s", "M"}},    // the letters are compared exactly
      {1, {7, 13, "Nell", "", "F"}},   // no relationship is no child either
      // A woman at the head; the wife at position 2 is not taken for the mother.
      {2, {1, 3, "Ellen", "H", "F"}},
      {2, {2, 10, "Wanda", "W", "F"}},
      {2, {3, 11, "Daisy", "D", "F"}},
      // A head without a person number; a member of MemberSeq 0 is not loaded.
      {3, {0, 0, "Ghost", "S", "M"}},
      {3, {1, 0, "Hank", "H", "M"}},
      {3, {2, 12, "Sonny", "S", "M"}},
      {3, {3, -1, "Minus", "D", "F"}},
      // Alone, without a number, and first in name order.
      {4, {1, 0, "Dunn", "H", "M"}},
  };
  for (const auto& [mail, person] : people) church.members.push_back(MakePerson(mail, person));
  return church;
}

TEST_F(TessutilChecksTest, ParentsAndPersonsNumbers) {
  WriteChurch(ParentsChurch(), 4, 20, 0);
  Run("'5' Enter '0' Enter");
  auto after = MembersByName();
  ASSERT_EQ(after.size(), ParentsChurch().members.size());

  struct Expected {
    const char* name;
    int16_t personId, fatherId, motherId;
  };
  const Expected firstRun[] = {
      {"Sam", 6, 1, 2},      // from the head and the wife
      {"Dora", 7, 99, 2},    // a father's number already set stays
      {"Daisy", 11, 0, 3},   // the mother from the woman at the head, not the wife
      {"Hank", 21, 0, 0},    // the next person number, in slot order
      {"Dunn", 22, 0, 0},
      {"Sonny", 12, 0, 0},   // the head had no number yet when the children were done
      {"Minus", -1, 0, 0},   // -1 is not "no number"
      {"Ghost", 0, 0, 0},    // MemberSeq 0 is not walked
      {"Robert", 1, 0, 0},   // no one else is a child
      {"Ruth", 2, 0, 0},
      {"Gus", 8, 0, 0},
      {"Lee", 9, 0, 0},
      {"Nell", 13, 0, 0},
      {"Wanda", 10, 0, 0},
  };
  for (const Expected& e : firstRun) {
    SCOPED_TRACE(e.name);
    const MemberRecord& m = after.at(e.name);
    EXPECT_EQ(Value(m.PersonId), e.personId);
    EXPECT_EQ(Value(m.FatherId), e.fatherId);
    EXPECT_EQ(Value(m.MotherId), e.motherId);
  }
  EXPECT_EQ(SettingsLine(2), "22");
  ExpectIndexesMatchRecords();

  // The next run gives the children the head's new number and hands out none.
  Run("'5' Enter '0' Enter");
  after = MembersByName();
  EXPECT_EQ(Value(after.at("Sonny").FatherId), 21);
  EXPECT_EQ(Value(after.at("Minus").FatherId), 21);
  EXPECT_EQ(Value(after.at("Minus").PersonId), -1);
  EXPECT_EQ(Value(after.at("Dora").FatherId), 99);
  EXPECT_EQ(SettingsLine(2), "22");
  ExpectIndexesMatchRecords();
}

// ---- Choice 6: the highest numbers -----------------------------------------------

// The small church with envelope numbers, and a deleted family at slot 2 whose
// numbers are higher than all others: the walk passes over it.
ChurchFiles NumbersChurch() {
  ChurchFiles church = SmallChurch();
  church.members[1].EnvelopeNumber = 17;
  church.members[4].EnvelopeNumber = 4;
  church.families.insert(church.families.begin() + 1, MakeFamily(50, "Gone", "Away"));
  MemberRecord gone = MakeMember(50, 1, 60, "Gone", "Away");
  gone.EnvelopeNumber = 70;
  church.members.push_back(gone);
  return church;
}

TEST_F(TessutilChecksTest, HighestNumbersAgainstTheCounters) {
  struct Case {
    int lastMail, lastPerson, lastEnvelope;
    const char* verdicts[3];
  };
  const Case cases[] = {
      {3, 5, 17, {" Matches OK", " Matches OK", " Matches OK"}},
      {4, 6, 16, {" Number Error!", " Number Error!", " Number Error!"}},
      {3, 4, 17, {" Matches OK", " Number Error!", " Matches OK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastPerson);
    WriteChurch(NumbersChurch(), c.lastMail, c.lastPerson, c.lastEnvelope, {2});
    const std::string settings = ReadRaw("CHIDENT.DAT");
    // The input ends while the results wait for the space bar.
    const ProgramRun run = Run("'6' Enter");
    EXPECT_TRUE(Shows(run, "Finding Highest numbers used")) << run.output;
    // The record number is written from the colon's column on.
    EXPECT_TRUE(Shows(run, "\u2551 Processing Mail record number     4"));
    EXPECT_TRUE(Shows(run, "\u2551Maximum Mail Number found =     3" + std::string(c.verdicts[0])));
    EXPECT_TRUE(Shows(run, "\u2551Maximum Person ID found   =     5" + std::string(c.verdicts[1])));
    EXPECT_TRUE(Shows(run, "\u2551Maximum Envelope Number   =    17" + std::string(c.verdicts[2])));
    EXPECT_TRUE(Shows(run, "PRESS SPACE BAR TO CONTINUE"));
    EXPECT_EQ(ReadRaw("CHIDENT.DAT"), settings);  // nothing is corrected
  }
}

TEST_F(TessutilChecksTest, AnEmptyDatabase) {
  struct Case {
    int lastMail;
    const char* mailVerdict;
  };
  for (const Case& c : {Case{0, " Matches OK"}, Case{1, " Number Error!"}}) {
    WriteChurch(ChurchFiles{}, c.lastMail, 0, 0);
    const ProgramRun run = Run("'6' Enter");
    EXPECT_TRUE(Shows(run, "\u2551Maximum Mail Number found =     0" + std::string(c.mailVerdict)))
        << run.output;
    EXPECT_TRUE(Shows(run, "\u2551Maximum Person ID found   =     0 Matches OK"));
    EXPECT_TRUE(Shows(run, "\u2551Maximum Envelope Number   =     0 Matches OK"));
  }
  Run("'7' Enter '0' Enter");
  ASSERT_TRUE(std::filesystem::exists(Path("ENVNUMB.IDX")));
  EXPECT_EQ(ReadIndex(Path("ENVNUMB.IDX"), 6), IndexEntries{});
}

// ---- Choice 7: the envelope number index ----------------------------------------

// Zimmer (slot 1) comes after Adams (slot 2) by name, before it by record number.
ChurchFiles EnvelopeChurch() {
  ChurchFiles church;
  church.families = {MakeFamily(1, "Zimmer", "Karl"), MakeFamily(2, "Adams", "Jo"),
                     MakeFamily(3, "Young", "Ann")};
  const std::pair<int16_t, Person> people[] = {
      {1, {1, 1, "Karl", "H", "M", 0, 0, 12}},
      {1, {2, 2, "Kate", "W", "F", 0, 0, 5}},
      {2, {1, 3, "Jo", "H", "F", 0, 0, 12}},  // envelope 12 at position 1 again
      {2, {3, 4, "Jim", "S", "M", 0, 0, 12}},  // MemberSeq 3 is position 2
      {2, {7, 5, "Jen", "D", "F", 0, 0, 0}},   // no envelope
      {3, {1, 6, "Ann", "H", "F", 0, 0, -3}},
      {3, {2, 7, "Al", "S", "M", 0, 0, 9999}},
  };
  for (const auto& [mail, person] : people) church.members.push_back(MakePerson(mail, person));
  return church;
}

TEST_F(TessutilChecksTest, EnvelopeIndex) {
  WriteChurch(EnvelopeChurch(), 3, 7, 9999);
  // A file left from before is replaced with all its keys.
  KeyIndex old;
  MakeIndex(old, Path("ENVNUMB.IDX"), 6, false);
  std::string stale = EnvelopeKey(1, 1);
  AddKey(old, 3, stale);
  CloseIndex(old);

  const auto before = ReadRaw(MemberFileName);
  const ProgramRun run = Run("'7' Enter '0' Enter");
  const IndexEntries expected = {
      {EnvelopeKey(5, 2), 1},
      {EnvelopeKey(12, 1), 1},  // the first family walked keeps the key
      {EnvelopeKey(12, 2), 2},
      {EnvelopeKey(9999, 2), 3},
  };
  EXPECT_EQ(ReadIndex(Path("ENVNUMB.IDX"), 6), expected);
  EXPECT_EQ(ReadRaw(MemberFileName), before);

  // A second run builds the same index.
  Run("'7' Enter '0' Enter");
  EXPECT_EQ(ReadIndex(Path("ENVNUMB.IDX"), 6), expected);
}

// ---- Choice 8: the settings form ------------------------------------------------

// Folders of 64 characters and function-key texts of 255, wider than their fields.
const std::string kLongReportPath = "reports/" + std::string(52, 'r') + "/end";
std::string LongKeyText(int n) {
  const std::string start = std::string("F").append(std::to_string(n)).append(" ");
  return start + std::string(250 - start.size(), static_cast<char>('a' + n)) + "  end";
}

class SettingsFormTest : public TessutilChecksTest {
 protected:
  void SetUp() override {
    WriteChurch(SmallChurch(), 3, 5, 40);
    // The report path (line 6) and the ten function-key texts (15 to 24).
    std::string text = ReadRaw("CHIDENT.DAT");
    text.replace(text.find("seq\r\n\r\n") + 5, 0, kLongReportPath);
    text.erase(text.find("(555) 214-0000\r\n") + 16);
    for (int n = 1; n <= 10; ++n) text += LongKeyText(n) + "\r\n";
    WriteRaw("CHIDENT.DAT", text);
    settings_ = text;
    ASSERT_EQ(SettingsLine(6), kLongReportPath);
    ASSERT_EQ(kLongReportPath.size(), 64u);
    ASSERT_EQ(LongKeyText(1).size(), 255u);
  }
  std::string settings_;
};

TEST_F(SettingsFormTest, LeavingTheFormWritesEveryValueUnchanged) {
  std::string allFields;
  for (int field = 1; field <= 24; ++field) allFields += "Enter ";
  // Out at once, forward, backward, from a later field, after passing the long
  // report path, and after passing every field.
  const std::vector<std::string> ways = {"Esc", "PgDn", "Up", "Enter Enter PgUp",
                                         "Enter Enter Enter Enter Enter Enter Esc", allFields};
  for (const std::string& keys : ways) {
    SCOPED_TRACE(keys);
    // Read as 3 and written back without the zeros: the file was written.
    WriteRaw("CHIDENT.DAT", "00" + settings_);
    Run("'8' Enter " + keys + " '0' Enter");
    EXPECT_EQ(ReadRaw("CHIDENT.DAT"), settings_);
  }
}

TEST_F(SettingsFormTest, TheFormShowsEveryValueAtItsPlace) {
  // The input ends in the first field.
  const ProgramRun run = Run("'8' Enter");
  const std::vector<std::string> rows = [&] {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(run.output.substr(start, end - start));
    return lines;
  }();
  ASSERT_GE(rows.size(), 24u) << run.output;
  EXPECT_NE(rows[0].find("Edit CHIDENT.DAT file"), std::string::npos);
  const std::string side = "\u2551";
  const std::string reportRow = side + "Report Drive/Path :" + kLongReportPath.substr(0, 59) + side;
  const std::string expected[] = {
      side + "Last Mail Number  :3....",  // being edited
      side + "Last Person Number:    5" + std::string(16, ' ') + "Assign Env.(Y/N)  :YES",
      side + "Last Envelope Numb:   40" + std::string(16, ' ') + "Assign How        :seq",
      reportRow,
      side + "Database Dr/Path  :",
      side + "Church Name       :Grace Fellowship Church",
      side + "Church Address    :412 Orchard Street",
      side + "Church City,State :Millbrook, OH 45123",
      side + "Default City      :Millbrook",
      side + "Default State     :OH",
      side + "Default Zip       :45123",
      side + "Default Telephone :(555) 214-0000",
  };
  for (int row = 1; row <= 12; ++row)
    EXPECT_EQ(rows[static_cast<std::size_t>(row)].substr(0, expected[row - 1].size()), expected[row - 1])
        << row;
  for (int n = 1; n <= 10; ++n) {
    const std::string label = n < 10
                                  ? std::string("F").append(std::to_string(n)).append(" Key Information:")
                                  : std::string("F10 Key Informatio:");
    EXPECT_EQ(rows[static_cast<std::size_t>(12 + n)], side + label + LongKeyText(n).substr(0, 50) +
                                                          std::string(9, ' ') + side)
        << n;
  }
}

TEST_F(SettingsFormTest, ChangedValuesAreWrittenAndUsedAtOnce) {
  // A new report path typed over the long one; the other long values passed.
  std::string keys = "'8' Enter Enter Enter Enter Enter Enter Ctrl-Y 'out\\' ";
  for (int field = 6; field <= 24; ++field) keys += "Enter ";
  Run(keys + "'0' Enter");
  EXPECT_EQ(SettingsLine(6), "out\\");
  EXPECT_EQ(SettingsLine(15), LongKeyText(1));
  EXPECT_EQ(SettingsLine(24), LongKeyText(10));

  // The member without a number gets the next one after the number typed; after
  // 9999 the counter starts at 1 again and passes over the numbers in use (1, 2).
  struct Case {
    const char* typed;
    int16_t personId;
  };
  for (const Case& c : {Case{"40", 41}, Case{"9999", 3}}) {
    ChurchFiles church = SmallChurch();
    church.members[2].PersonId = 0;
    WriteChurch(church, 3, 5, 40);
    Run(std::string("'8' Enter Down Ctrl-Y '") + c.typed + "' Esc '5' Enter '0' Enter");
    int16_t given = 0;
    for (const auto& m : StoredMembers(Folder()))
      if (m.record.FirstName.View() == "Ellen") given = m.record.PersonId;
    EXPECT_EQ(given, c.personId) << c.typed;
    EXPECT_EQ(SettingsLine(2), std::to_string(c.personId));
  }
}

// Input that ends in the middle of the form still keeps what was typed.
TEST_F(SettingsFormTest, ARunEndingInTheFormWritesWhatWasTyped) {
  Run("'8' Enter Ctrl-Y '50' Enter");
  EXPECT_EQ(SettingsLine(1), "50");
}

// A new database folder is written for the next start, and said so; the run goes
// on in the folder it locked (the envelope index goes there).
TEST_F(SettingsFormTest, ANewDatabaseFolderTakesEffectAtTheNextStart) {
  std::filesystem::create_directory(Path("elsewhere"));
  const ProgramRun told = Run("'8' Enter Enter Enter Enter Enter Enter Enter 'elsewhere\\' Esc");
  EXPECT_TRUE(Shows(told, "The new folders take effect when a program starts again")) << told.output;
  WriteRaw("CHIDENT.DAT", settings_);
  Run("'8' Enter Enter Enter Enter Enter Enter Enter 'elsewhere\\' Esc Space '7' Enter '0' Enter");
  EXPECT_EQ(SettingsLine(7), "elsewhere\\");
  EXPECT_TRUE(std::filesystem::exists(Path("ENVNUMB.IDX")));
  EXPECT_FALSE(std::filesystem::exists(Path("elsewhere/ENVNUMB.IDX")));
  const ProgramRun next = RunProgram(TESSUTIL_PATH, Folder(), Keys("'0' Enter"));
  EXPECT_TRUE(Shows(next, "Missing elsewhere/MAIL.TBF")) << next.output;
}

}  // namespace
