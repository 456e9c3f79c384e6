// Date entry: the conversion of typed digits with the century rule, the checks,
// and the date field driven by keys.
#include "console/dates.h"

#include <string>

#include "console/editors.h"
#include "console/test_support.h"
#include "platform/screen.h"

namespace {

using keys::Backspace;
using keys::CtrlY;
using keys::Enter;
using keys::Esc;
using keys::Left;
using keys::PgDn;
using keys::PgUp;
using keys::Up;

// The date field stands at column 3 of row 2 of the whole screen; the form is at
// field 5 when the editor starts.
constexpr int kX = 3, kY = 2;
constexpr int16_t kField = 5;

using DatesTest = KitTest;

TEST_F(DatesTest, LeapYears) {
  const std::pair<int, bool> cases[] = {
      {1900, false}, {2000, true}, {1996, true}, {1999, false},
      {2100, false}, {2400, true}, {0, true},    {1989, false},
  };
  for (const auto& [year, leap] : cases) EXPECT_EQ(IsLeapYear(year), leap) << year;
}

TEST_F(DatesTest, TypedTextBecomesADate) {
  const std::pair<std::string, PackedDate> cases[] = {
      {"12/25/1989", 19891225},
      {"12/25/89", 19891225},
      {"01/01/00", 20000101},
      {"12/25/79", 20791225},
      {"12/25/80", 19801225},
      {"12/25/99", 19991225},
      {"12/25/100", 1001225},   // three digits and more stay as they are
      {"12/25/198", 1981225},
      {"12/25/", 20001225},     // completed with zeros
      {"12/2", 20001220},
      {"1", 20001000},
      {"", 0},
      {"00/00/0000", 0},        // no date
      {"00/00/00", 0},
      {"13/45/1989", 19891345},  // converted even when it is no real date
      {"12/25/8 ", 19801225},    // a blank among the first eight is a 0
      // A part without a number counts as 0.
      {"1a/25/1989", 19890025},
      {"12/3x/1990", 19901200},
      {"12/25/19c9", 20001225},
      {"1a/2b/19c9", 0},
      {"-12/-34/0", 19999900},  // from a damaged value: month -1, day and year empty
  };
  for (const auto& [text, date] : cases) EXPECT_EQ(ConvertDateText(text), date) << text;
}

TEST_F(DatesTest, Validation) {
  const std::pair<PackedDate, DateCheck> cases[] = {
      {0, DateCheck::Valid},
      {19891225, DateCheck::Valid},
      {19000229, DateCheck::InvalidDay},
      {20000229, DateCheck::Valid},
      {19960229, DateCheck::Valid},
      {19970229, DateCheck::InvalidDay},
      {19970228, DateCheck::Valid},
      {19900431, DateCheck::InvalidDay},
      {19900631, DateCheck::InvalidDay},
      {19900931, DateCheck::InvalidDay},
      {19901131, DateCheck::InvalidDay},
      {19900430, DateCheck::Valid},
      {19900131, DateCheck::Valid},
      {19901231, DateCheck::Valid},
      {19901301, DateCheck::InvalidMonth},
      {19900015, DateCheck::InvalidMonth},
      {19901332, DateCheck::InvalidMonth},  // the month is checked first
      {19900100, DateCheck::InvalidDay},
      {19900132, DateCheck::InvalidDay},
  };
  for (const auto& [date, check] : cases) EXPECT_EQ(ValidateDate(date), check) << date;
}

TEST_F(DatesTest, EditDateKeys) {
  struct Case {
    PackedDate value;
    std::string typed;
    PackedDate result;
    int16_t field;
    std::string shown;  // the field afterwards
  };
  const Case cases[] = {
      {0, Enter, 0, 6, "MM/DD/YYYY"},
      {0, "12251989" + Enter, 19891225, 6, "12/25/1989"},
      {0, "122589" + Enter, 19891225, 6, "12/25/1989"},
      {0, "010100" + Enter, 20000101, 6, "01/01/2000"},
      {0, "122579" + Enter, 20791225, 6, "12/25/2079"},
      {0, "1225" + Enter, 20001225, 6, "12/25/2000"},
      {0, "122" + keys::Down, 20001220, 6, "12/20/2000"},
      {0, "122519891" + Enter, 19891225, 6, "12/25/1989"},  // the ninth digit beeps
      {0, "12" + Backspace + "12251989" + Enter, 51981122, 6, "11/22/5198"},
      {0, "1225" + Left + Left + "3" + Enter, 20001230, 6, "12/30/2000"},
      {0, "12" + keys::Right + keys::Del + "ab" + keys::F(2) + "25" + Enter, 20001225, 6,
       "12/25/2000"},
      {0, Backspace + "0704" + PgDn, 20000704, 999, "07/04/2000"},
      // A stored date: the cursor stands after it and digits beep until taken back.
      {19891225, Enter, 19891225, 6, "12/25/1989"},
      {19891225, "5" + Enter, 19891225, 6, "12/25/1989"},
      {19891225, Backspace + "0" + Enter, 19801225, 6, "12/25/1980"},
      {19891225, Repeat(Backspace, 6) + "3" + Enter, 20001230, 6, "12/30/2000"},
      {19891225, CtrlY + Enter, 0, 6, "MM/DD/YYYY"},
      {1981225, "7" + Enter, 19871225, 6, "12/25/1987"},  // year 198 takes a digit
      // Backwards or Esc keep an invalid date without a message.
      {0, "02291900" + Up, 19000229, 4, "02/29/1900"},
      {0, "1301" + PgUp, 20001301, -999, "13/01/2000"},
      {0, "1345" + Esc, 20001345, 32767, "13/45/2000"},
      {0, "02290" + Enter, 20000229, 6, "02/29/2000"},
      // Forwards on an invalid date: the message, then the same field again.
      {0, "04311990" + Enter + " ", 19900431, kField, "04/31/1990"},
      {0, "00151990" + PgDn + Esc, 19900015, kField, "00/15/1990"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " typed " << testing::PrintToString(c.typed));
    platform::ResetScreen();
    Kit().FieldNo = kField;
    Type(c.typed);
    PackedDate d = c.value;
    EditDate(d, kX, kY);
    EXPECT_EQ(d, c.result);
    EXPECT_EQ(Kit().FieldNo, c.field);
    EXPECT_EQ(ScreenText(kX, kY, 11), c.shown + " ");
    EXPECT_EQ(Kit().WindowDepth, 0);
  }
}

TEST_F(DatesTest, EditDateScreenWhileTyping) {
  struct Case {
    PackedDate value;
    std::string typed;
    std::string shown;
    int cursor;  // columns right of the field's start
  };
  const Case cases[] = {
      {0, "", "../../....", 0},
      {0, "1", "1./../....", 1},
      {0, "12", "12/../....", 3},  // the slash comes by itself
      {0, "12" + Backspace, "1./../....", 1},  // and goes with the digit before it
      {0, "1225", "12/25/....", 6},
      {0, "1225" + Backspace, "12/2./....", 4},
      {0, "12251", "12/25/1...", 7},
      {0, "12251989", "12/25/1989", 10},
      {0, Backspace, "../../....", 0},
      {19891225, "", "12/25/1989", 10},
      {19891225, Backspace, "12/25/198.", 9},
      {19891225, CtrlY, "../../....", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " typed " << testing::PrintToString(c.typed));
    platform::ResetScreen();
    Type(c.typed);
    PackedDate d = c.value;
    EXPECT_TRUE(WaitsForMore([&] { EditDate(d, kX, kY); }));
    EXPECT_EQ(ScreenText(kX, kY, 11), c.shown + " ");
    EXPECT_EQ(CursorCol(), kX + c.cursor);
  }
}

TEST_F(DatesTest, InvalidDatesShowTheirMessage) {
  const std::pair<std::string, std::string> cases[] = {
      {"02291900" + Enter, "INVALID DAY"},
      {"04311990" + PgDn, "INVALID DAY"},
      {"13011990" + Enter, "INVALID MONTH"},
      {"00001990" + keys::Down, "INVALID MONTH"},
  };
  for (const auto& [typed, message] : cases) {
    SCOPED_TRACE(message);
    InitKit();
    platform::ResetScreen();
    Type(typed);
    PackedDate d = 0;
    EXPECT_TRUE(WaitsForMore([&] { EditDate(d, kX, kY); }));
    const int col = 2 + (76 - static_cast<int>(message.size())) / 2;
    EXPECT_EQ(ScreenText(col, 22, static_cast<int>(message.size()) + 1), message + " ");
  }
}

TEST_F(DatesTest, ADamagedStoredDateCanBeSeenAndRetyped) {
  // -1234 shows as -12/-34/0: its day and year have no number.
  PackedDate d = -1234;
  Type(Up);
  EditDate(d, kX, kY);
  EXPECT_EQ(d, ConvertDateText("-12/-34/0"));
  EXPECT_EQ(Kit().FieldNo, -1);

  d = -1234;
  Kit().FieldNo = kField;
  Type(CtrlY + "07041990" + Enter);
  EditDate(d, kX, kY);
  EXPECT_EQ(d, 19900704);
  EXPECT_EQ(Kit().FieldNo, kField + 1);
}

TEST_F(DatesTest, AFormStaysOnAnInvalidDateUntilItIsCorrected) {
  bool failed = true;
  OpenWindow("DATES", 1, 1, 80, 24, 7, 0, failed);
  PackedDate birth = 0;
  // 04/31 is refused; Space closes the message; the date is shown again and
  // corrected with Backspace.
  Type("04311990" + Enter + " " + Repeat(Backspace, 5) + "0" + Enter);
  Kit().FieldNo = 1;
  Kit().ReverseFields = true;
  int calls = 0;
  while (Kit().FieldNo == 1) {
    ++calls;
    EditDate(birth, 10, 5);
  }
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Kit().FieldNo, 2);
  EXPECT_EQ(birth, 20000430);
  EXPECT_EQ(ScreenText(11, 6, 10), "04/30/2000");
  EXPECT_EQ(AttrAt(11, 6), 0x70);  // the value as a form shows it
  EXPECT_EQ(Kit().WindowDepth, 1);
}

}  // namespace
