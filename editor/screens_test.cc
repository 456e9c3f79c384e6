// The family and member screens driven by keys inside a full-screen window: what
// they write where and in which colours, what each form stores, and the rules of
// the envelope, relationship, parents' and person numbers and the extra lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/records.h"
#include "common/settings.h"
#include "console/editors.h"
#include "console/kit.h"
#include "editor/working_family.h"
#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "tests/support/folder_test.h"
#include "tests/support/keys.h"

namespace {

using testing_support::Keys;

constexpr uint8_t kPlain = 0x07;     // the window's 7 on 0
constexpr uint8_t kReversed = 0x70;  // the same swapped, as fields stand
// Put into Kit().Today in SetUp, so the registration date NewFamily stores and shows is known to
// the tests that check it.
constexpr PackedDate kToday = 19900704;

// A number of a packed record, copied out: the test macros take their arguments by
// reference, which cannot be bound to a packed field.
template <class T>
T Value(T field) {
  return field;
}

// n presses of Enter, as key words.
std::string Enters(int n) {
  // Each press adds a leading space, so Enters(3) is " Enter Enter Enter" and Enters(0) is empty.
  // Callers can therefore join the result with " " and more key words without doubled or missing
  // separators.
  std::string words;
  for (int i = 0; i < n; ++i) words += " Enter";
  return words;
}

// The Enters that bring the member form from field 1 to field n while envelopes
// are not given (field 5 is passed over).
std::string MemberEntersTo(int n) { return Enters(n <= 5 ? n - 1 : n - 2); }

// Each test starts from a fresh kit, default ChurchSettings and an empty WorkingFamily, inside one
// full-screen window whose frame shifts every inner position by one column and one row.
class ScreensTest : public testing_support::InProcessRunTest {
 protected:
  // The base SetUp runs first and InitKit runs before anything reads or writes Kit(). Both must
  // come before the window opens.
  void SetUp() override {
    InProcessRunTest::SetUp();
    InitKit();
    Kit().Today = kToday;
    // Screen 1 is the starting point that the leaving tests compare ScreenNo against.
    Kit().ScreenNo = 1;
    // Settings and the working family are global, so they are reset here; otherwise counters and
    // records from an earlier test would leak into this one.
    Settings() = ChurchSettings{};
    Work() = WorkingFamily{};
    // Starts out true, so the assertion also fails if OpenWindow never clears it.
    bool failed = true;
    OpenWindow("X", 1, 1, 80, 24, 7, 0, failed);
    ASSERT_FALSE(failed);
  }
  void TearDown() override {
    // Windows are closed before the base TearDown, while the run they belong to still exists.
    CloseAllWindows();
    InProcessRunTest::TearDown();
  }

  // Clears any keys still queued from an earlier Type in the same test, so each call scripts
  // exactly the words given. Quoted words in the string are typed as text; the other words name
  // keys.
  static void Type(std::string_view words) {
    platform::ResetKeyboard();
    platform::UseScriptInput(Keys(words));
  }
  // Runs a form that is to stop waiting for a key once the typed keys run out.
  template <class Form>
  static void RunUntilKeysRunOut(Form form) {
    // When the scripted keys run out while the form waits for a key, the run ends with
    // ProgramEnded, and the test expects exactly that.
    EXPECT_THROW(form(), platform::ProgramEnded);
    // The throw leaves RunForm before it can turn reversed fields off, so this is done here;
    // otherwise later writes in the test would come out reversed.
    Kit().ReverseFields = false;
  }

  // Positions inside the window: the frame takes the first column and row.
  static std::string At(int x, int y, int len) {
    // The +1 on the row and the frame offset on the column turn a window position into the
    // platform's screen coordinates. The same cell is read by AttrAt.
    return platform::RowText(y + 1).substr(static_cast<size_t>(x), static_cast<size_t>(len));
  }
  static uint8_t AttrAt(int x, int y) { return platform::ReadCell(x + 1, y + 1).attr; }
  // Every column of the text at x, y in the attribute.
  static void ExpectText(int x, int y, std::string_view text, uint8_t attr) {
    // Names the position in any failure, since many ExpectText calls in one test share one message
    // otherwise.
    SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
    EXPECT_EQ(At(x, y, static_cast<int>(text.size())), text);
    // Checks each column separately, so a field that is reversed only in part still fails.
    for (int i = 0; i < static_cast<int>(text.size()); ++i) EXPECT_EQ(AttrAt(x + i, y), attr);
  }
  // A whole row of the window without its trailing blanks.
  static std::string Row(int y) {
    // substr(1, 78) drops the frame column at each edge of the 80-wide window.
    std::string row = platform::RowText(y + 1).substr(1, 78);
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row becomes
    // "". The empty-row expectations rely on this.
    return row.erase(row.find_last_not_of(' ') + 1);
  }

  // Positions are counted from 1 in every test, so Members[0] is never used here.
  static MemberRecord& MemberAt(int k) { return Work().Members[k].Record; }
  // Position k holds a member created in this visit.
  static MemberRecord& PlaceMember(int k, int16_t seq, int16_t personId) {
    WorkingFamily& w = Work();
    w.Members[k].Record = MemberRecord{};
    w.Members[k].Changed = true;
    w.Members[k].Record.MemberSeq = seq;
    w.Members[k].Record.PersonId = personId;
    // MemberCount only grows. Placing at 3 while the count is 1 raises it to 3, while placing at 1
    // with a count of 3 leaves it at 3.
    if (w.MemberCount < k) w.MemberCount = static_cast<int16_t>(k);
    return w.Members[k].Record;
  }
};

// ---- Screen 1, the family ----------------------------------------------------------

TEST_F(ScreensTest, FamilyLabelsStandAtTheirRows) {
  // Each pair is a window row and its text with trailing blanks cut off; rows listed as "" must be
  // wholly blank.
  DrawFamilyLabels();
  const std::pair<int, std::string> rows[] = {
      {1, "             Scr 1.0             FAMILY (MAIL) DATA"},
      {2, ""},
      {3, "Mail #:          Mailout :      Category :       Marital Cd :"},
      {8, "      City :                     State :    Zip :"},
      {12, "Date Reg.  :                   And Family (Y/N) :"},
      {17, "     Note  :"},
  };
  for (const auto& [y, text] : rows) EXPECT_EQ(Row(y), text) << "row " << y;
  // Labels are written in the window's plain colours, not reversed.
  EXPECT_EQ(AttrAt(1, 3), kPlain);
}

// The mail number is only displayed, so it stands plain and right-aligned in five columns ("
// 42"). Every other value stands reversed like an editable field.
TEST_F(ScreensTest, FamilyValuesStandReversedBesideAPlainMailNumber) {
  FamilyRecord& f = Work().Family;
  f.MailNumber = 42;
  f.Mailout.Set("Y");
  f.Category.Set("AM");
  f.LastName.Set("Baker");
  f.State.Set("OH");
  f.DateRegistered = 19891225;
  f.WhoVisits.Set("JB");
  f.Note.Set("Gate code 12");
  DrawFamilyLabels();
  ShowFamilyFields();
  ExpectText(8, 3, "   42", kPlain);
  ExpectText(27, 3, "Y", kReversed);
  ExpectText(43, 3, "AM", kReversed);
  ExpectText(46, 6, "Baker", kReversed);
  ExpectText(41, 8, "OH", kReversed);
  ExpectText(13, 12, "12/25/1989", kReversed);
  ExpectText(50, 16, "JB", kReversed);
  ExpectText(13, 17, "Gate code 12", kReversed);
  // Showing must leave reversed fields off once it is done.
  EXPECT_FALSE(Kit().ReverseFields);
}

// With LastMailNumber at 41, NewFamily is expected to take 42, store the counter back and flag the
// settings as changed. It also copies the default city, state, zip and telephone into the new
// record.
TEST_F(ScreensTest, NewFamilyShowsTheNextMailNumberAndToday) {
  ChurchSettings& s = Settings();
  s.LastMailNumber = 41;
  s.DefaultCity = "Springfield";
  s.DefaultState = "IL";
  s.DefaultZip = "62701";
  s.DefaultTelephone = "217-555-0100";
  NewFamily();
  DrawFamilyLabels();
  ShowFamilyFields();

  EXPECT_EQ(s.LastMailNumber, 42);
  EXPECT_TRUE(s.SettingsChanged);
  EXPECT_TRUE(Work().FamilyChanged);
  ExpectText(8, 3, "   42", kPlain);
  ExpectText(13, 12, "07/04/1990", kReversed);
  const FamilyRecord& f = Work().Family;
  EXPECT_EQ(Value(f.MailNumber), 42);
  EXPECT_EQ(Value(f.DateRegistered), kToday);
  const std::pair<std::string_view, std::string_view> texts[] = {
      {f.Category.View(), "AM"},     {f.Mailout.View(), "Y"},
      {f.AndFamily.View(), "N"},     {f.Publish.View(), "Y"},
      {f.City.View(), "Springfield"}, {f.State.View(), "IL"},
      {f.Zip.View(), "62701"},       {f.HomePhone.View(), "217-555-0100"},
      {f.LastName.View(), ""},       {f.Note.View(), ""},
  };
  for (const auto& [stored, expected] : texts) EXPECT_EQ(stored, expected);
}

// Each case walks from field 1 with field - 1 Enters, types the quoted text and leaves with PgDn.
// For example, field 9 gets 8 Enters, and "oh" is stored as "OH". Fields 4, 19 and 20 keep their
// text exactly as typed.
TEST_F(ScreensTest, FamilyFormRaisesCodesToCapitals) {
  using Get = std::string (*)(const FamilyRecord&);
  struct Case {
    int field;
    const char* typed;
    Get stored;
    const char* expected;
  };
  const Case cases[] = {
      {1, "y", [](const FamilyRecord& f) { return f.Mailout.Str(); }, "Y"},
      {2, "am", [](const FamilyRecord& f) { return f.Category.Str(); }, "AM"},
      {3, "m", [](const FamilyRecord& f) { return f.MaritalCode.Str(); }, "M"},
      {9, "oh", [](const FamilyRecord& f) { return f.State.Str(); }, "OH"},
      {11, "x1", [](const FamilyRecord& f) { return f.Special1.Str(); }, "X1"},
      {13, "zz", [](const FamilyRecord& f) { return f.Special3.Str(); }, "ZZ"},
      {15, "y", [](const FamilyRecord& f) { return f.AndFamily.Str(); }, "Y"},
      {17, "y", [](const FamilyRecord& f) { return f.Publish.Str(); }, "Y"},
      {4, "mr", [](const FamilyRecord& f) { return f.Title.Str(); }, "mr"},
      {19, "jb", [](const FamilyRecord& f) { return f.WhoVisits.Str(); }, "jb"},
      {20, "side door", [](const FamilyRecord& f) { return f.Note.Str(); }, "side door"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Reset for each case, so a value typed in an earlier case cannot satisfy a later one.
    Work() = WorkingFamily{};
    Type(Enters(c.field - 1) + " '" + c.typed + "' PgDn");
    EditFamilyFields();
    EXPECT_EQ(c.stored(Work().Family), c.expected);
    EXPECT_EQ(Kit().FieldNo, FieldNoPgDn);
  }
}

// Whichever way the form is left, the family must come out marked changed, and ScreenNo moves with
// the key. Esc sets it to FieldNoEscape, Up from field 1 and PgUp both give screen 0, and PgDn
// moves to screen 2.
TEST_F(ScreensTest, FamilyFormMarksTheFamilyChangedHoweverItIsLeft) {
  struct Case {
    const char* keys;
    int16_t field;
    int16_t screen;  // from 1
  };
  const Case cases[] = {
      {"Esc", FieldNoEscape, FieldNoEscape},
      {"Up", 0, 0},
      {"PgUp", FieldNoPgUp, 0},
      {"Enter Enter PgDn", FieldNoPgDn, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Work() = WorkingFamily{};
    Work().Family.MailNumber = 42;
    // Each case starts again from screen 1, because the previous case moved it.
    Kit().ScreenNo = 1;
    Type(c.keys);
    EditFamilyFields();
    EXPECT_TRUE(Work().FamilyChanged);
    EXPECT_EQ(Kit().FieldNo, c.field);
    EXPECT_EQ(Kit().ScreenNo, c.screen);
    EXPECT_FALSE(Kit().ReverseFields);
    // The mail number still stands plain, which shows that reversed fields were switched off on
    // leaving.
    ExpectText(8, 3, "   42", kPlain);
  }
  Work() = WorkingFamily{};
  // Twenty Enters walk off the last field to 21. RunForm stops once FieldNo leaves 1..count, so
  // the family form has 20 fields.
  Type(Enters(20));
  EditFamilyFields();
  EXPECT_EQ(Kit().FieldNo, 21);
}

// ---- Screen 2, a member ---------------------------------------------------------------

TEST_F(ScreensTest, MemberLabelsStandAtTheirRows) {
  // Row 1 carries the page marker "1 of 2"; the extra lines' screen shows "2 of 2".
  DrawMemberLabels();
  const std::pair<int, std::string> rows[] = {
      {1, "      Scr 2.0             MEMBER (PERSONS) DATA           1 of 2"},
      {3, "        Title :               Mail_no :         Person No :"},
      {7, "         -------------------- ^^ FAMILY ^^ -------------------"},
      {8, ""},
      {11, "  Work Phone :                         (A)dd, (D)el, (N)one Env. # :"},
      {15, "Adult (Y/N) :        Family relationship :    (H)ead, (W)ife."},
      {20, "Person ID # :         Father ID # :            Mother ID # :"},
  };
  for (const auto& [y, text] : rows) EXPECT_EQ(Row(y), text) << "row " << y;
}

// The member screen repeats the family's name and address plain, as read-only context. The
// person's own fields stand reversed.
TEST_F(ScreensTest, MemberValuesShowTheFamilyPlainAndThePersonReversed) {
  FamilyRecord& f = Work().Family;
  f.Title.Set("Mr.");
  f.FirstName.Set("John");
  f.LastName.Set("Baker");
  f.City.Set("Dayton");
  f.State.Set("OH");
  f.Zip.Set("45402");
  MemberRecord& m = PlaceMember(2, 2, 77);
  m.MailNumber = 42;
  m.FirstName.Set("Ellen");
  m.Relationship.Set("W");
  m.BirthDate = 19600315;
  m.SpecialNeeds5.Set("WC");
  m.EnvelopeNumber = 123;
  m.FatherId = 5;

  // Runs twice: the envelope number is reversed only while envelopes are assigned. The person
  // number (77) stays plain either way, and an unset mother number shows as "    0".
  for (const bool envelopes : {true, false}) {
    SCOPED_TRACE(envelopes);
    Settings().AssignEnvelopes = envelopes;
    DrawMemberLabels();
    ShowMemberFields(2);
    ExpectText(16, 3, "Mr.", kPlain);
    ExpectText(49, 4, "Baker", kPlain);
    ExpectText(16, 6, "Dayton", kPlain);
    ExpectText(47, 6, "OH", kPlain);
    ExpectText(58, 6, "45402", kPlain);
    ExpectText(40, 3, "   42", kPlain);
    ExpectText(60, 3, " 2", kPlain);
    ExpectText(24, 9, "Ellen", kReversed);
    ExpectText(43, 15, "W", kReversed);
    ExpectText(14, 16, "03/15/1960", kReversed);
    ExpectText(46, 19, "WC", kReversed);
    ExpectText(57, 10, "  123", envelopes ? kReversed : kPlain);
    ExpectText(14, 20, "   77", kPlain);
    ExpectText(36, 20, "    5", kReversed);
    ExpectText(61, 20, "    0", kReversed);
    EXPECT_FALSE(Kit().ReverseFields);
  }
}

// Position 3 was never placed, so its stale first name must not show. The family's last name is
// not shown either, leaving only the labels on rows 4 and 9.
TEST_F(ScreensTest, AnEmptyPositionShowsTheLabelsAlone) {
  Work().Family.LastName.Set("Baker");
  Work().Members[3].Record.FirstName.Set("Stale");  // left by an earlier family
  DrawMemberLabels();
  ShowMemberFields(3);
  EXPECT_EQ(Row(4), "   First Name :                      Last Name :");
  EXPECT_EQ(Row(9), "Title:           First:                     Last:");
}

// LastPersonNumber starts at 76, so the cases expect person numbers 77, 78 and 79. Each new member
// also takes the family's mail number, last name and home telephone (as its work phone) and the
// status AM.
TEST_F(ScreensTest, NewMembersStartFromTheFamily) {
  FamilyRecord& f = Work().Family;
  f.MailNumber = 42;
  f.LastName.Set("Baker");
  f.HomePhone.Set("555-0100");
  Settings().LastPersonNumber = 76;
  struct Case {
    int k;
    int16_t seq;
    const char* relationship;
  };
  const Case cases[] = {{1, 1, "H"}, {2, 2, "W"}, {3, 3, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    // A leftover father number, which NewMember must clear for the new member.
    Work().Members[c.k].Record.FatherId = 9;  // left by an earlier family
    NewMember(c.k);
    const MemberRecord& m = MemberAt(c.k);
    EXPECT_EQ(Value(m.MemberSeq), c.seq);
    EXPECT_EQ(Work().HighWater, c.seq);
    EXPECT_EQ(m.Relationship.View(), c.relationship);
    EXPECT_EQ(Value(m.PersonId), 76 + c.k);
    EXPECT_EQ(Value(m.MailNumber), 42);
    EXPECT_EQ(m.LastName.View(), "Baker");
    EXPECT_EQ(m.WorkPhone.View(), "555-0100");
    EXPECT_EQ(m.MemberStatus.View(), "AM");
    EXPECT_EQ(Value(m.FatherId), 0);
    EXPECT_EQ(Value(m.BirthDate), NoDate);
    EXPECT_TRUE(Work().Members[c.k].Changed);
    EXPECT_EQ(Work().MemberCount, c.k);
  }
  // A loaded family whose highest number is 6 gets its next member as 7.
  Work().HighWater = 6;
  NewMember(4);
  EXPECT_EQ(Value(MemberAt(4).MemberSeq), 7);
  EXPECT_EQ(MemberAt(4).Relationship.View(), "");
}

// MemberEntersTo assumes field 5 is passed over, which holds because SetUp resets the settings.
// For field 21, for example, that is 19 Enters. Occupation (field 7) keeps its small letters.
TEST_F(ScreensTest, MemberFormRaisesCodesToCapitals) {
  using Get = std::string (*)(const MemberRecord&);
  struct Case {
    int field;
    const char* typed;
    Get stored;
    const char* expected;
  };
  const Case cases[] = {
      {9, "am", [](const MemberRecord& m) { return m.MemberStatus.Str(); }, "AM"},
      {10, "f", [](const MemberRecord& m) { return m.Sex.Str(); }, "F"},
      {11, "y", [](const MemberRecord& m) { return m.Adult.Str(); }, "Y"},
      {21, "wc", [](const MemberRecord& m) { return m.SpecialNeeds1.Str(); }, "WC"},
      {25, "hd", [](const MemberRecord& m) { return m.SpecialNeeds5.Str(); }, "HD"},
      {7, "clerk", [](const MemberRecord& m) { return m.Occupation.Str(); }, "clerk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    PlaceMember(1, 1, 77);
    Type(MemberEntersTo(c.field) + " '" + c.typed + "' PgDn");
    EditMemberFields(1);
    EXPECT_EQ(c.stored(MemberAt(1)), c.expected);
  }
}

// Changed starts false and a stored Ref is set, yet Esc must still leave the member marked
// changed. Esc also sets ScreenNo to FieldNoEscape.
TEST_F(ScreensTest, MemberFormMarksTheMemberChangedEvenOnEsc) {
  PlaceMember(1, 1, 77);
  Work().Members[1].Changed = false;
  Work().Members[1].Ref = 5;
  Type("Esc");
  EditMemberFields(1);
  EXPECT_TRUE(Work().Members[1].Changed);
  EXPECT_EQ(Kit().ScreenNo, FieldNoEscape);
  EXPECT_FALSE(Kit().ReverseFields);
}

// ---- Envelope numbers ------------------------------------------------------------------

TEST_F(ScreensTest, EnvelopeFieldIsPassedOverUnlessEnvelopesAreGiven) {
  struct Setting {
    bool assign;
    const char* how;
  };
  // Only "seq" and "man" with AssignEnvelopes on open field 5. "SEQ", an empty word, or either
  // word with envelopes off all pass over it.
  const Setting settings[] = {{false, "seq"}, {false, "man"}, {true, "SEQ"}, {true, ""}};
  // From field 4, Enter lands on field 6; Up from 6 comes back to 6.
  const char* const ways[] = {"Enter Enter Enter Enter 'Z' PgDn",
                              "Enter Enter Enter Enter Up 'Z' PgDn"};
  for (const Setting& s : settings) {
    for (const char* keys : ways) {
      SCOPED_TRACE(testing::Message() << s.assign << " " << s.how << " " << keys);
      Settings().AssignEnvelopes = s.assign;
      Settings().AssignHow = s.how;
      // The held number 12 must come through untouched. The 'Z' landing in WorkPhone, with
      // MiddleName still empty, shows the typing reached field 6 and no earlier field, whether by
      // Enter or by Up.
      PlaceMember(1, 1, 77).EnvelopeNumber = 12;
      Type(keys);
      EditMemberFields(1);
      EXPECT_EQ(MemberAt(1).WorkPhone.View(), "Z");
      EXPECT_EQ(MemberAt(1).MiddleName.View(), "");
      EXPECT_EQ(Value(MemberAt(1).EnvelopeNumber), 12);
    }
  }
}

// In manual mode the typed number is stored as it is and the sequential counter stays at 200.
TEST_F(ScreensTest, ManualEnvelopeNumberIsTyped) {
  Settings().AssignEnvelopes = true;
  Settings().AssignHow = "man";
  Settings().LastEnvelopeNumber = 200;
  PlaceMember(1, 1, 77);
  Type(Enters(4) + " '57' Enter PgDn");
  EditMemberFields(1);
  EXPECT_EQ(Value(MemberAt(1).EnvelopeNumber), 57);
  // The number is redrawn right-aligned in the field after the edit.
  EXPECT_EQ(At(58, 10, 4), "  57");
  EXPECT_EQ(Settings().LastEnvelopeNumber, 200);
}

TEST_F(ScreensTest, SequentialEnvelopeAnswers) {
  struct Case {
    int16_t before;
    const char* answer;
    int16_t after;
    int16_t counter;  // from 200
  };
  // Whenever 'a' or 'A' is the answer, it takes the counter's next number (201) and stores the
  // counter back. When nothing is held the form proposes N, so Enter accepts the proposal and
  // stores 0. Ctrl-Y clears the proposal before a letter is typed.
  const Case cases[] = {
      {0, "Enter", 0, 200},                 // the proposed N
      {0, "Ctrl-Y 'a' Enter", 201, 201},    //
      {12, "Enter", 12, 200},               // nothing proposed: Enter keeps it
      {12, "'n' Enter", 0, 200},            //
      {12, "'D' Enter", 0, 200},            //
      {12, "'x' Enter", 12, 200},           // any other letter keeps it
      {12, "'a' Enter", 201, 201},          // a new number even over one held
      {12, "F2", 201, 201},                 // a function key's text is the answer
  };
  // Set before the loop so F2 supplies this text as the answer.
  Kit().FKeyText[2] = "Add";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " " << c.answer);
    Settings().AssignEnvelopes = true;
    Settings().AssignHow = "seq";
    Settings().LastEnvelopeNumber = 200;
    PlaceMember(1, 1, 77).EnvelopeNumber = c.before;
    Type(Enters(4) + " " + c.answer + " PgDn");
    EditMemberFields(1);
    EXPECT_EQ(Value(MemberAt(1).EnvelopeNumber), c.after);
    EXPECT_EQ(Settings().LastEnvelopeNumber, c.counter);
    const std::string shown = std::to_string(c.after);
    // The stored number is shown right-aligned in five columns, so 0 appears as "    0".
    ExpectText(58, 10, std::string(5 - shown.size(), ' ') + shown, kReversed);
  }
}

TEST_F(ScreensTest, SequentialEnvelopeProposesNoneOnlyWithoutANumber) {
  Settings().AssignEnvelopes = true;
  Settings().AssignHow = "seq";
  // Without a number the form proposes N. With one held, the proposal shown at 69,11 is "."
  // instead.
  for (const auto& [number, proposal] : {std::pair{0, "N"}, std::pair{12, "."}}) {
    SCOPED_TRACE(number);
    PlaceMember(1, 1, 77).EnvelopeNumber = static_cast<int16_t>(number);
    Type(Enters(4));
    // After four Enters the form waits at the envelope answer, so it is run until the script runs
    // dry and the screen is then inspected.
    RunUntilKeysRunOut([] { EditMemberFields(1); });
    EXPECT_EQ(At(69, 11, 1), proposal);
  }
}

// Each 'A' takes a fresh number even when the member already holds one. Over two visits the
// counter goes from 200 to 201 and then to 202, and the member keeps the last one.
TEST_F(ScreensTest, AnsweringATwiceOnTwoVisitsUsesTwoNumbers) {
  Settings().AssignEnvelopes = true;
  Settings().AssignHow = "seq";
  Settings().LastEnvelopeNumber = 200;
  PlaceMember(1, 1, 77);
  Type(Enters(4) + " Ctrl-Y 'A' PgDn");
  EditMemberFields(1);
  Type(Enters(4) + " 'A' PgDn");
  EditMemberFields(1);
  EXPECT_EQ(Value(MemberAt(1).EnvelopeNumber), 202);
  EXPECT_EQ(Settings().LastEnvelopeNumber, 202);
}

// ---- Relationship, numbers within the family, parents ------------------------------

TEST_F(ScreensTest, RelationshipProposalAndRenumbering) {
  struct Case {
    const char* what;
    int16_t seq;
    const char* sex;
    const char* adult;
    const char* relationship;
    int16_t mark;
    const char* keys;  // at field 12
    const char* relationshipAfter;
    int16_t seqAfter;
    int16_t markAfter;
  };
  // The cases expect the following. A woman answering Enter at sequence 2 gets W, and an adult
  // woman at 3 gets D. A blank relationship or a changed W at sequence 2 moves the member to
  // HighWater + 1, for example mark 5 giving 6, and the mark rises with it. A typed 'h' is raised
  // to H and takes sequence 1 without moving the mark. A stored W at sequence 1 moves to 2 and
  // raises the mark to 2.
  const Case cases[] = {
      {"first member", 1, "", "", "", 1, "Enter", "H", 1, 1},
      {"adult woman second", 2, "F", "Y", "", 2, "Enter", "W", 2, 2},
      {"girl second moves up", 2, "F", "N", "", 2, "Enter", "", 3, 3},
      {"woman third", 3, "F", "Y", "", 3, "Enter", "D", 3, 3},
      {"man third", 3, "M", "N", " ", 3, "Enter", "S", 3, 3},
      {"D changed to S keeps", 3, "F", "N", "", 3, "Ctrl-Y 's' Enter", "S", 3, 3},
      {"W changed, mark 2", 2, "F", "Y", "", 2, "Ctrl-Y 'x' Enter", "X", 3, 3},
      {"W changed, mark 1", 2, "F", "Y", "", 1, "Ctrl-Y 'x' Enter", "X", 3, 3},
      {"W changed, mark 5", 2, "F", "Y", "", 5, "Ctrl-Y 'x' Enter", "X", 6, 6},
      {"head typed small", 4, "M", "Y", "S", 4, "Ctrl-Y 'h' Enter", "H", 1, 4},
      {"stored relationship kept", 4, "M", "Y", "S", 4, "Enter", "S", 4, 4},
      {"wife raises the mark", 1, "F", "Y", "W", 1, "Enter", "W", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset per case because renumbering changes HighWater and the member's sequence.
    Work() = WorkingFamily{};
    MemberRecord& m = PlaceMember(3, c.seq, 77);
    m.Sex.Set(c.sex);
    m.Adult.Set(c.adult);
    m.Relationship.Set(c.relationship);
    Work().HighWater = c.mark;
    Type(MemberEntersTo(12) + " " + c.keys + " PgDn");
    EditMemberFields(3);
    EXPECT_EQ(m.Relationship.View(), c.relationshipAfter);
    EXPECT_EQ(Value(m.MemberSeq), c.seqAfter);
    EXPECT_EQ(Work().HighWater, c.markAfter);
  }
}

TEST_F(ScreensTest, ParentsAreFilledOnlyWhereNotGiven) {
  struct Position {
    bool inUse;
    const char* relationship;
    const char* sex;
  };
  struct Case {
    const char* what;
    Position first, second;
    const char* relationship;  // of the member at position 3
    int16_t father, mother;    // before
    int16_t fatherAfter, motherAfter;
  };
  const Position head{true, "H", "M"}, wife{true, "W", "F"};
  // The cases expect the father from position 1 only when it is a male head, and the mother from a
  // female head there or from a wife at position 2. A position whose Changed flag is off counts as
  // nobody. Numbers already given stay as they are, and a member whose relationship is W gets no
  // parents.
  const Case cases[] = {
      {"head and wife", head, wife, "S", 0, 0, 101, 102},
      {"female head is the mother", {true, "H", "F"}, {true, "S", "M"}, "D", 0, 0, 0, 101},
      {"son at position 2 is no mother", head, {true, "S", "M"}, "S", 0, 0, 101, 0},
      {"given numbers stay", head, wife, "S", 55, 66, 55, 66},
      {"one given, one filled", head, wife, "S", 55, 0, 55, 102},
      {"nobody at position 2", head, {false, "W", "F"}, "S", 0, 0, 101, 0},
      {"no head at position 1", {true, "S", "M"}, wife, "S", 0, 0, 0, 102},
      {"a wife gets no parents", head, wife, "W", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Work() = WorkingFamily{};
    const Position positions[] = {c.first, c.second};
    for (int k = 1; k <= 2; ++k) {
      // Parents carry person numbers 101 and 102, so a filled number shows where it came from.
      MemberRecord& parent = PlaceMember(k, static_cast<int16_t>(k), static_cast<int16_t>(100 + k));
      parent.Relationship.Set(positions[k - 1].relationship);
      parent.Sex.Set(positions[k - 1].sex);
      Work().Members[k].Changed = positions[k - 1].inUse;
    }
    MemberRecord& m = PlaceMember(3, 3, 103);
    m.Relationship.Set(c.relationship);
    m.FatherId = c.father;
    m.MotherId = c.mother;
    Work().HighWater = 3;
    // The walk passes the relationship field 12 and stops at 13 before PgDn leaves the form.
    Type(MemberEntersTo(13) + " PgDn");
    EditMemberFields(3);
    EXPECT_EQ(Value(m.FatherId), c.fatherAfter);
    EXPECT_EQ(Value(m.MotherId), c.motherAfter);
  }
}

TEST_F(ScreensTest, OnlyAMissingPersonNumberIsTyped) {
  struct Case {
    int16_t personId;
    const char* keys;  // from field 25
    int16_t personIdAfter;
    int16_t fatherAfter;
  };
  // A member who already has a person number passes over field 26, so the '5' goes to the father's
  // number. With 0 held, field 26 opens and takes the '5', leaving the father at 0.
  const Case cases[] = {
      {77, "Enter '5' PgDn", 77, 5},     // passed over to the father's number
      {77, "Enter Up '5' PgDn", 77, 5},  // Up from 27 lands on 27 again
      {0, "Enter '5' PgDn", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.personId << " " << c.keys);
    PlaceMember(1, 1, c.personId);
    Type(MemberEntersTo(25) + " " + c.keys);
    EditMemberFields(1);
    EXPECT_EQ(Value(MemberAt(1).PersonId), c.personIdAfter);
    EXPECT_EQ(Value(MemberAt(1).FatherId), c.fatherAfter);
    const std::string shown = std::to_string(c.personIdAfter);
    // Whether typed or kept, the person number is shown plain and right-aligned in five columns at
    // 14,20.
    EXPECT_EQ(At(14, 20, 5), std::string(5 - shown.size(), ' ') + shown);
  }
}

// ---- Screen 3, the extra lines ---------------------------------------------------------

TEST_F(ScreensTest, ExtraLabelsCarryTheNameAndDates) {
  // The labels screen writes the member's name and the birth, baptism and membership dates into
  // its labels. A date that was never set, such as death, shows the MM/DD/YYYY pattern instead.
  MemberRecord& m = PlaceMember(1, 1, 77);
  m.FirstName.Set("Ellen");
  m.LastName.Set("Baker");
  m.BirthDate = 19800102;
  m.BaptizedDate = 19800301;
  m.MemberSince = 19990915;
  DrawExtraLabels(1);
  const std::pair<int, std::string> rows[] = {
      {1, "Scr 3.0             MEMBER (PERSONS) EXTRA DATA           2 of 2"},
      {3, "         DATA for :Ellen Baker"},
      {5, "BORN  :01/02/1980"},
      {6, "FATHER:"},
      {8, "BAPTIZ:03/01/1980"},
      {13, "XFER  :09/15/1999"},
      {14, "DEATH :MM/DD/YYYY"},
      {17, "CHILD2:"},
      {18, "CHILD3:"},
  };
  for (const auto& [y, text] : rows) EXPECT_EQ(Row(y), text) << "row " << y;
  EXPECT_EQ(AttrAt(8, 5), kPlain);
}

TEST_F(ScreensTest, ExtraLinesInUseAreShownReversed) {
  // An extra line counts as in use when it is stored (Ref set) or changed in this visit. Slot k
  // stands on row k + 4, so slot 3's stale text must not reach row 7.
  PlaceMember(1, 1, 77);
  WorkingExtra* lines = Work().Members[1].Extras.data();
  lines[1].Record.Text.Set("St. Mary's");
  lines[1].Ref = 9;
  lines[2].Record.Text.Set("John Baker");
  lines[2].Changed = true;
  lines[3].Record.Text.Set("stale");  // neither stored nor typed in this visit
  DrawExtraLabels(1);
  ShowExtraLines(1);
  ExpectText(19, 5, "St. Mary's", kReversed);
  ExpectText(19, 6, "John Baker", kReversed);
  EXPECT_EQ(Row(7), "MOTHER:");
  EXPECT_FALSE(Kit().ReverseFields);
}

TEST_F(ScreensTest, ExtraLinesPassingThroughTheForm) {
  PlaceMember(1, 1, 77);
  WorkingMember& member = Work().Members[1];
  // Slot 1 is stored, with Ref 9. The keys pass it with Enter, type into slot 2, Enter ten times
  // to slot 13, type there and clear it with Ctrl-Y, then Enter past slot 14. That leaves FieldNo
  // at 15 and returns to screen 2.
  member.Extras[1].Record = MemberExtraRecord{0, 77, 1, {}};
  member.Extras[1].Record.Text.Set("St. Mary's");
  member.Extras[1].Ref = 9;
  // Slot 1 stored, passed with Enter; slot 2 typed; slot 13 (CHILD2) typed and
  // emptied again in the same edit.
  Type("Enter 'John Baker' Enter" + Enters(10) + " 'Kid' Ctrl-Y Enter Enter");
  EditExtraLines(1);
  EXPECT_EQ(Kit().FieldNo, 15);
  EXPECT_EQ(Kit().ScreenNo, 2);

  struct Expected {
    int slot;
    bool changed;
    int16_t personId, extraSlot;
  };
  // The cases expect that passing a stored line marks it changed, and that a kept line gets the
  // member's person number and its slot. Slot 3 was never reached, slot 13 was emptied before
  // leaving, and slot 14 was passed while empty, so those three stay unchanged with zero numbers.
  const Expected lines[] = {{1, true, 77, 1}, {2, true, 77, 2}, {3, false, 0, 0},
                            {13, false, 0, 0}, {14, false, 0, 0}};
  for (const Expected& e : lines) {
    SCOPED_TRACE(e.slot);
    const WorkingExtra& line = member.Extras[e.slot];
    EXPECT_EQ(line.Changed, e.changed);
    EXPECT_EQ(Value(line.Record.PersonId), e.personId);
    EXPECT_EQ(Value(line.Record.ExtraSlot), e.extraSlot);
  }
  EXPECT_EQ(member.Extras[2].Record.Text.View(), "John Baker");
}

TEST_F(ScreensTest, ANewLineEmptiedOnALaterVisitIsNotStored) {
  // On the first visit slot 13 is typed and the stored slot 5 is passed, so both are marked
  // changed.
  PlaceMember(1, 1, 77);
  WorkingMember& member = Work().Members[1];
  member.Extras[5].Record.Text.Set("First Lutheran");
  member.Extras[5].Ref = 9;
  Type(Enters(12) + " 'Kid' PgDn");
  EditExtraLines(1);
  EXPECT_TRUE(member.Extras[13].Changed);
  EXPECT_TRUE(member.Extras[5].Changed);

  member.Extras[5].Changed = false;  // as after a save
  // Slot 13 has no Ref, so emptying it on a later visit drops its changed mark rather than keeping
  // an empty line to store. Slot 5 is passed again and is marked changed again.
  Type(Enters(12) + " Ctrl-Y PgDn");
  EditExtraLines(1);
  EXPECT_FALSE(member.Extras[13].Changed);
  EXPECT_EQ(member.Extras[13].Record.Text.View(), "");
  EXPECT_TRUE(member.Extras[5].Changed);

  // A stored line the form never reached stays as it was.
  member.Extras[5].Changed = false;
  // PgDn leaves at slot 1, before the form reaches slot 5.
  Type("PgDn");
  EditExtraLines(1);
  EXPECT_FALSE(member.Extras[5].Changed);
}

}  // namespace
