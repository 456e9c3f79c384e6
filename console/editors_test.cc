// The field editors driven by keys: what each key does to the value, to the
// screen and to FieldNo, and the form protocol built on them.
#include "console/editors.h"

#include <functional>
#include <string>

#include "console/dates.h"
#include "console/test_support.h"
#include "platform/screen.h"
#include "platform/system.h"

namespace {

using keys::Backspace;
using keys::CtrlY;
using keys::Del;
using keys::Down;
using keys::End;
using keys::Enter;
using keys::Esc;
using keys::Home;
using keys::Ins;
using keys::Left;
using keys::PgDn;
using keys::PgUp;
using keys::Right;
using keys::Tab;
using keys::Up;

// Every field of these tests stands at column 3 of row 2 of the whole screen, and
// the form is at field 5 when the editor starts.
constexpr int kX = 3, kY = 2;
constexpr int16_t kField = 5;

struct TextCase {
  std::string value;
  int width;
  std::string typed;
  std::string result;
  int16_t field;      // FieldNo afterwards, from kField
  std::string shown;  // the field's columns afterwards
};

class EditorsTest : public KitTest {
 protected:
  static void RunTextCases(const TextCase* begin, const TextCase* end);
};

void EditorsTest::RunTextCases(const TextCase* begin, const TextCase* end) {
  for (const TextCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c->value) << " typed "
                                    << testing::PrintToString(c->typed));
    platform::ResetScreen();
    Kit().FieldNo = kField;
    Type(c->typed);
    std::string s = c->value;
    EditText(s, c->width, kX, kY);
    EXPECT_EQ(s, c->result);
    EXPECT_EQ(Kit().FieldNo, c->field);
    EXPECT_EQ(ScreenText(kX, kY, static_cast<int>(c->shown.size()) + 1), c->shown + " ");
  }
}

// ---- Navigation ----

TEST_F(EditorsTest, StepFieldAndStepScreen) {
  struct Case {
    int key;
    int16_t field;   // FieldNo after StepField from 5
    int16_t screen;  // ScreenNo after StepScreen from 3
  };
  const Case cases[] = {
      {KeyEnter, 6, 4},      {KeyDown, 6, 4},        {KeyUp, 4, 4},
      {KeyPgDn, 999, 4},     {KeyPgUp, -999, 2},     {KeyEsc, 32767, 32767},
      {'a', 5, 4},           {KeyLeft, 5, 4},        {KeyF1, 5, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Kit().FieldNo = kField;
    Kit().ScreenNo = 3;
    StepField(c.key);
    EXPECT_EQ(Kit().FieldNo, c.field);
    StepScreen();
    EXPECT_EQ(Kit().ScreenNo, c.screen);
  }
  // Up on the first field leaves the screen backwards.
  Kit().FieldNo = 1;
  Kit().ScreenNo = 3;
  StepField(KeyUp);
  StepScreen();
  EXPECT_EQ(Kit().FieldNo, 0);
  EXPECT_EQ(Kit().ScreenNo, 2);
}

// ---- EditText ----

TEST_F(EditorsTest, EditTextKeys) {
  const TextCase cases[] = {
      {"", 10, "ABC" + Enter, "ABC", 6, "ABC       "},
      {"ABC", 10, Left + Left + Del + Enter, "AC", 6, "AC        "},
      {"ABC", 10, Repeat(Left, 3) + Backspace + Enter, "ABC", 6, "ABC       "},
      {"ABCD", 10, Left + Backspace + Enter, "ABD", 6, "ABD       "},
      {"AC", 10, Left + "B" + Enter, "ABC", 6, "ABC       "},
      {"ABC", 10, Right + Del + Enter, "ABC", 6, "ABC       "},
      {"ABC", 10, Repeat(Left, 5) + Right + "x" + Enter, "AxBC", 6, "AxBC      "},
      {"ABC", 10, CtrlY + Enter, "", 6, "          "},
      {"", 10, "ABCDEFGHIJK" + Enter, "ABCDEFGHIJ", 6, "ABCDEFGHIJ"},
      {"ABCDEFGHIJ", 10, Left + "X" + Enter, "ABCDEFGHIJ", 6, "ABCDEFGHIJ"},
      // Keys it cannot use beep and change nothing.
      {"ABC", 10, Home + End + Ins + Tab + "\x01" + Enter, "ABC", 6, "ABC       "},
      // No capitals and no trimming: the forms do that.
      {" ab ", 6, "c" + Enter, " ab c", 6, " ab c "},
      // The keys that end the field.
      {"AB", 5, Down, "AB", 6, "AB   "},
      {"AB", 5, Up, "AB", 4, "AB   "},
      {"AB", 5, PgDn, "AB", 999, "AB   "},
      {"AB", 5, PgUp, "AB", -999, "AB   "},
      {"AB", 5, "C" + Esc, "ABC", 32767, "ABC  "},
      {"AB", 5, "\x03", "AB", 999, "AB   "},   // Ctrl-C is PgDn
      {"AB", 5, "\x12", "AB", -999, "AB   "},  // Ctrl-R is PgUp
      {"AB", 5, "\x05", "AB", 4, "AB   "},     // Ctrl-E is Up
      {"AB", 5, "\x0a", "AB", 6, "AB   "},     // Ctrl-J is Down
      {"AB", 5, "\x13\x07" + Enter, "A", 6, "A    "},  // Ctrl-S, Ctrl-G: Left, Del
  };
  RunTextCases(std::begin(cases), std::end(cases));
}

// Typed UTF-8 comes in as code page 437: a text field stores the byte (the
// screen draws its glyph), the box characters whose bytes were once the function
// keys' codes included; a byte that is not UTF-8 is the character it is in code
// page 437. A character the code page does not have is not stored.
TEST_F(EditorsTest, EditTextTakesEveryCodePage437Character) {
  Kit().FKeyText[1] = "F1";
  Kit().FKeyText[5] = "F5";
  const TextCase cases[] = {
      {"", 10, "M\xc3\xbcller" + Enter, "M\x81ller", 6, "M\x81ller    "},
      {"Rene", 10, Left + "\xc3\xa9" + Enter, "Ren\x82" "e", 6, "Ren\x82" "e      "},
      {"", 5, "\xe2\x95\x94\xe2\x95\x90" + Enter, "\xc9\xcd", 6, "\xc9\xcd   "},  // not F1, F5
      {"", 5, "\x82" "a" + Enter, "\x82" "a", 6, "\x82" "a   "},
      {"AB", 5, "\xe2\x82\xac\xf0\x9f\x98\x80" + Enter, "AB", 6, "AB   "},  // € and an emoji
      {"ABCD", 5, "\xc3\xb1\xc3\xb1" + Enter, "ABCD\xa4", 6, "ABCD\xa4"},    // a full field
  };
  RunTextCases(std::begin(cases), std::end(cases));
}

TEST_F(EditorsTest, EditTextFunctionKeysPutTheirTextAndStayOnTheField) {
  Kit().FKeyText[3] = "ABCDEFGH";
  Kit().FKeyText[10] = "Z";
  const TextCase cases[] = {
      // The closing blanks start after the new text, over the old one; the form
      // calls the editor again, which shows the new text.
      {"", 5, keys::F(3), "ABCDE", kField, "....."},
      {"QQ", 5, keys::F(10), "Z", kField, "Q    "},
      {"QQ", 5, keys::F(1), "", kField, "     "},
  };
  RunTextCases(std::begin(cases), std::end(cases));
}

TEST_F(EditorsTest, EditTextValueWiderThanTheField) {
  const std::string wide = "ABCDEFGHIJKLMNO";  // 15 characters in 10 columns
  Kit().FKeyText[2] = "0123456789abcdef";
  const TextCase cases[] = {
      // Unchanged, the whole value comes back whichever way the field is left.
      {wide, 10, Enter, wide, 6, "ABCDEFGHIJ"},
      {wide, 10, Up, wide, 4, "ABCDEFGHIJ"},
      {wide, 10, Esc, wide, 32767, "ABCDEFGHIJ"},
      {wide, 10, Home + Tab + Enter, wide, 6, "ABCDEFGHIJ"},
      // Any change works on the cut text.
      {wide, 10, "X" + Enter, "ABCDEFGHIJ", 6, "ABCDEFGHIJ"},
      {wide, 10, Right + Enter, "ABCDEFGHIJ", 6, "ABCDEFGHIJ"},
      {wide, 10, Left + Enter, "ABCDEFGHIJ", 6, "ABCDEFGHIJ"},
      {wide, 10, Backspace + Enter, "ABCDEFGHI", 6, "ABCDEFGHI "},
      {wide, 10, CtrlY + "Z" + Enter, "Z", 6, "Z         "},
      {wide, 10, keys::F(2), "0123456789", kField, "ABCDEFGHIJ"},
  };
  RunTextCases(std::begin(cases), std::end(cases));
}

TEST_F(EditorsTest, EditTextScreenWhileTyping) {
  struct Case {
    std::string value;
    std::string typed;
    std::string shown;
    int cursor;  // columns right of the field's start
  };
  const Case cases[] = {
      {"", "", "..........", 0},
      {"", "AB", "AB........", 2},
      {"ABC", "", "ABC.......", 3},
      {"ABCD", Left + Left + Del, "ABD.......", 2},
      {"ABCD", Left + Left + Backspace, "ACD.......", 1},
      {"ACD", Left + Left + "B", "ABCD......", 2},
      {"ABC", CtrlY, "..........", 0},
      {"ABC", Repeat(Left, 3) + Backspace, "ABC.......", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " typed " << testing::PrintToString(c.typed));
    platform::ResetScreen();
    Type(c.typed);
    std::string s = c.value;
    EXPECT_TRUE(WaitsForMore([&] { EditText(s, 10, kX, kY); }));
    EXPECT_EQ(ScreenText(kX, kY, 11), c.shown + " ");
    EXPECT_EQ(CursorCol(), kX + c.cursor);
    EXPECT_EQ(CursorRow(), kY);
  }
}

TEST_F(EditorsTest, EditTextColoursInAForm) {
  bool failed = true;
  OpenWindow("", 1, 1, 80, 24, 7, 0, failed);  // the inside starts at column 2 of row 2
  Kit().ReverseFields = true;
  std::string s = "AB";
  Type("C");
  EXPECT_TRUE(WaitsForMore([&] { EditText(s, 5, kX, kY); }));
  // The value as shown stands reversed; what is typed and the dots do not.
  EXPECT_EQ(ScreenText(4, 3, 5), "ABC..");
  EXPECT_EQ(AttrAt(4, 3), 0x70);
  EXPECT_EQ(AttrAt(5, 3), 0x70);
  EXPECT_EQ(AttrAt(6, 3), 0x07);
  EXPECT_EQ(AttrAt(7, 3), 0x07);

  Type(CtrlY);  // clearing shows the dots as a value: reversed
  s = "AB";
  EXPECT_TRUE(WaitsForMore([&] { EditText(s, 5, kX, kY); }));
  EXPECT_EQ(ScreenText(4, 3, 5), ".....");
  EXPECT_EQ(AttrAt(8, 3), 0x70);

  Type("D" + Enter);
  s = "";
  EditText(s, 5, kX, kY);
  EXPECT_EQ(ScreenText(4, 3, 5), "D    ");
  EXPECT_EQ(AttrAt(5, 3), 0x07);  // the closing blanks
}

// ---- EditInteger ----

TEST_F(EditorsTest, EditIntegerKeys) {
  struct Case {
    int16_t value;
    int width;
    std::string typed;
    int16_t result;
    int16_t field;
    std::string shown;
  };
  const Case cases[] = {
      {0, 5, Enter, 0, 6, "    0"},
      {-12, 5, Enter, -12, 6, "  -12"},
      {0, 5, "42" + Enter, 42, 6, "   42"},
      {0, 5, "32768" + Enter, 3276, 6, " 3276"},  // the 8 comes out again
      {0, 5, "32767" + Enter, 32767, 6, "32767"},
      {0, 5, "99999" + Enter, 9999, 6, " 9999"},
      {3276, 5, Repeat(Left, 4) + "9" + Enter, 3276, 6, " 3276"},
      {0, 5, "-9999" + Enter, -9999, 6, "-9999"},
      {0, 5, "3-2" + Enter, 32, 6, "   32"},        // a minus after a digit
      {-5, 5, Left + Left + "-" + Enter, -5, 6, "   -5"},  // a second minus
      {12, 5, Left + Left + "-" + Enter, -12, 6, "  -12"},
      {0, 5, "1a2" + keys::F(1) + Home + Enter, 12, 6, "   12"},  // ignored silently
      {0, 3, "1234" + Enter, 123, 6, "123"},
      {42, 5, CtrlY + "7" + Enter, 7, 6, "    7"},
      {123, 5, Backspace + Enter, 12, 6, "   12"},
      {123, 5, Left + Del + Enter, 12, 6, "   12"},
      {12, 5, Left + Left + "5" + Enter, 512, 6, "  512"},
      {0, 5, CtrlY + Enter, 0, 6, "    0"},
      // A lone minus sign, or a digit typed left of the sign, is an empty field.
      {0, 5, "-" + Enter, 0, 6, "    0"},
      {-12, 5, Backspace + Backspace + Enter, 0, 6, "    0"},
      {-12, 5, Repeat(Left, 3) + "5" + Enter, 0, 6, "    0"},
      // The keys that end the field.
      {7, 5, Up, 7, 4, "    7"},
      {7, 5, PgDn, 7, 999, "    7"},
      {7, 5, PgUp, 7, -999, "    7"},
      {7, 5, "1" + Esc, 71, 32767, "   71"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " typed " << testing::PrintToString(c.typed));
    platform::ResetScreen();
    Kit().FieldNo = kField;
    Type(c.typed);
    int16_t n = c.value;
    EditInteger(n, c.width, kX, kY);
    EXPECT_EQ(n, c.result);
    EXPECT_EQ(Kit().FieldNo, c.field);
    EXPECT_EQ(ScreenText(kX, kY, c.width + 1), c.shown + " ");
  }
}

TEST_F(EditorsTest, EditIntegerScreenWhileTyping) {
  struct Case {
    int16_t value;
    std::string typed;
    std::string shown;
    int cursor;
  };
  const Case cases[] = {
      {0, "", ".....", 0},
      {-12, "", "-12..", 3},
      {0, "3276", "3276.", 4},
      {0, "32768", "3276.", 4},
      {3276, Repeat(Left, 4) + "9", "3276.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " typed " << testing::PrintToString(c.typed));
    platform::ResetScreen();
    Type(c.typed);
    int16_t n = c.value;
    EXPECT_TRUE(WaitsForMore([&] { EditInteger(n, 5, kX, kY); }));
    EXPECT_EQ(ScreenText(kX, kY, 6), c.shown + " ");
    EXPECT_EQ(CursorCol(), kX + c.cursor);
  }
}

// ---- Yes/no ----

TEST_F(EditorsTest, EditYesNoKeys) {
  struct Case {
    YesNoAnswer value;
    std::string typed;
    YesNoAnswer result;
    int16_t field;
    std::string shown;
  };
  const Case cases[] = {
      {Unanswered, "y", 1, 6, "YES"},
      {Unanswered, "Y", 1, 6, "YES"},
      {Unanswered, "n", 0, 6, "NO "},
      {1, "N", 0, 6, "NO "},
      // An open question cannot be left forwards, only backwards or with Esc.
      {Unanswered, Enter + Down + PgDn + "x" + Up, Unanswered, 4, "___"},
      {Unanswered, Enter + PgUp, Unanswered, -999, "___"},
      {Unanswered, Enter + Esc, Unanswered, 32767, "___"},
      {1, Enter, 1, 6, "YES"},
      {0, PgDn, 0, 999, "NO "},
      {0x42, Down, 0x42, 6, "YES"},
      {0, "q" + Left + Up, 0, 4, "NO "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.value} << " typed "
                                    << testing::PrintToString(c.typed));
    platform::ResetScreen();
    Kit().FieldNo = kField;
    Type(c.typed);
    YesNoAnswer b = c.value;
    EditYesNo(b, kX, kY);
    EXPECT_EQ(b, c.result);
    EXPECT_EQ(Kit().FieldNo, c.field);
    EXPECT_EQ(ScreenText(kX, kY, 4), c.shown + " ");
  }
}

TEST_F(EditorsTest, EditYesNoShowsAnOpenQuestionAndWaits) {
  Type(Enter + Down + PgDn);
  YesNoAnswer b = Unanswered;
  EXPECT_TRUE(WaitsForMore([&] { EditYesNo(b, kX, kY); }));
  EXPECT_EQ(ScreenText(kX, kY, 3), "___");
  EXPECT_EQ(CursorCol(), kX);
  EXPECT_FALSE(IsAnswered(Unanswered));
  EXPECT_TRUE(IsAnswered(0));
  EXPECT_TRUE(IsAnswered(1));
  EXPECT_TRUE(IsAnswered(0xFF));
}

TEST_F(EditorsTest, AskYesNoWaitsForYOrN) {
  const std::tuple<std::string, bool, std::string> cases[] = {
      {Esc + Enter + "x" + Up + "Y", true, "YES"},
      {"y", true, "YES"},
      {"n", false, "NO "},
      {"1N", false, "NO "},
  };
  for (const auto& [typed, answer, shown] : cases) {
    SCOPED_TRACE(testing::PrintToString(typed));
    platform::ResetScreen();
    platform::GotoXY(kX, kY);
    platform::PutText("ZZZZ");
    Kit().FieldNo = kField;
    Type(typed);
    bool result = !answer;
    AskYesNo(result, kX, kY);
    EXPECT_EQ(result, answer);
    EXPECT_EQ(ScreenText(kX, kY, 4), shown + "Z");
    EXPECT_EQ(Kit().FieldNo, kField);
  }
  // While it waits the place of the answer is blank.
  Type(Esc);
  bool result = false;
  EXPECT_TRUE(WaitsForMore([&] { AskYesNo(result, kX, kY); }));
  EXPECT_EQ(ScreenText(kX, kY, 4), "   Z");
  EXPECT_EQ(CursorCol(), kX);
}

// ---- A form ----

// Three fields: a name, a count and a yes/no answer, edited in the form's order.
struct SmallForm {
  std::string name = "SMITH";
  int16_t count = 2;
  YesNoAnswer member = Unanswered;

  void Run() {
    Kit().FieldNo = 1;
    Kit().ReverseFields = true;
    do {
      switch (Kit().FieldNo) {
        case 1: EditText(name, 10, 10, 1); break;
        case 2: EditInteger(count, 3, 10, 2); break;
        case 3: EditYesNo(member, 10, 3); break;
      }
    } while (Kit().FieldNo >= 1 && Kit().FieldNo <= 3);
    Kit().ReverseFields = false;
  }
};

TEST_F(EditorsTest, AFormRunsFieldByFieldUntilFieldNoLeavesIt) {
  struct Case {
    std::string typed;
    int16_t field;
    std::string name;
    int16_t count;
    YesNoAnswer member;
  };
  const Case cases[] = {
      {"S" + Enter + "5" + Enter + "y", 4, "SMITHS", 25, 1},
      {Down + Down + Enter + Up + Up + "X" + Up, 0, "SMITHX", 2, Unanswered},
      {Enter + PgDn, 999, "SMITH", 2, Unanswered},
      {Enter + Enter + PgUp, -999, "SMITH", 2, Unanswered},
      {Enter + "7" + Esc, 32767, "SMITH", 27, Unanswered},
      // F1 leaves the text field for its own editor again, which shows the key text.
      {keys::F(1) + Enter + Enter + "n", 4, "JONES", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.typed));
    platform::ResetScreen();
    Kit().FKeyText[1] = "JONES";
    Type(c.typed);
    SmallForm form;
    form.Run();
    EXPECT_EQ(Kit().FieldNo, c.field);
    EXPECT_EQ(form.name, c.name);
    EXPECT_EQ(form.count, c.count);
    EXPECT_EQ(form.member, c.member);
  }
}

}  // namespace

namespace {

// How many bells the code rang.
int BellsDuring(const std::function<void()>& run) {
  const int before = platform::BellsRungForTests();
  run();
  return platform::BellsRungForTests() - before;
}

TEST_F(EditorsTest, OnlyTheTextEditorBeepsAtKeysItCannotUse) {
  const std::string unusable = Home + End + Ins + Tab;
  std::string s = "AB";
  int16_t n = 12;
  YesNoAnswer b = 1;
  PackedDate d = 0;
  Type(unusable + Enter);
  EXPECT_EQ(BellsDuring([&] { EditText(s, 5, kX, kY); }), 4);
  Type("x" + unusable + Enter);
  EXPECT_EQ(BellsDuring([&] { EditInteger(n, 5, kX, kY); }), 0);
  Type("x" + unusable + Enter);
  EXPECT_EQ(BellsDuring([&] { EditYesNo(b, kX, kY); }), 0);
  Type("x" + unusable + Enter);
  EXPECT_EQ(BellsDuring([&] { EditDate(d, kX, kY); }), 0);
  // A date field rings for a digit that does not fit, and so does a refused window.
  d = 19891225;
  Type("1" + Enter);
  EXPECT_EQ(BellsDuring([&] { EditDate(d, kX, kY); }), 1);
  bool failed = false;
  EXPECT_EQ(BellsDuring([&] { OpenWindow("", 0, 1, 10, 10, 7, 0, failed); }), 1);
  EXPECT_TRUE(failed);
}

// Only a text field rings for a character code page 437 does not have; the other
// fields pass over it, and over accented letters, as over any key they cannot use.
TEST_F(EditorsTest, ACharacterWithoutACodePage437FormRingsInTextFieldsOnly) {
  const std::string euro = "\xe2\x82\xac", eAcute = "\xc3\xa9";
  std::string s;
  int16_t n = 0;
  YesNoAnswer b = Unanswered;
  PackedDate d = 0;
  Type(euro + eAcute + euro + Enter);
  EXPECT_EQ(BellsDuring([&] { EditText(s, 5, kX, kY); }), 2);
  EXPECT_EQ(s, "\x82");
  Type(euro + eAcute + "7" + Enter);
  EXPECT_EQ(BellsDuring([&] { EditInteger(n, 5, kX, kY); }), 0);
  EXPECT_EQ(n, 7);
  Type(euro + eAcute + "n");
  EXPECT_EQ(BellsDuring([&] { EditYesNo(b, kX, kY); }), 0);
  EXPECT_EQ(b, 0);
  Type(euro + eAcute + "12251989" + Enter);
  EXPECT_EQ(BellsDuring([&] { EditDate(d, kX, kY); }), 0);
  EXPECT_EQ(d, 19891225);
}

}  // namespace
