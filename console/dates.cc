// The date field: digits typed into a MM/DD/YYYY template with the slashes put in
// by themselves, completed with zeros and a two-digit year taken as 1980-2079,
// then checked before the form may move forwards.
#include "console/dates.h"

#include <string>

#include "console/editors.h"
#include "platform/screen.h"

namespace {

constexpr std::string_view kTemplate = "../../....";
constexpr size_t kFullLength = 10;  // eight digits and two slashes

// The number in one part of the text: an optional sign and digits, nothing else.
// A part without a value (only in a damaged stored date) counts as 0, so the
// user sees the date and can type it anew.
int PartValue(std::string_view part) {
  size_t i = 0;
  if (!part.empty() && (part[0] == '-' || part[0] == '+')) i = 1;
  if (i == part.size()) return 0;
  int value = 0;
  for (; i < part.size(); ++i) {
    if (part[i] < '0' || part[i] > '9') return 0;
    value = value * 10 + (part[i] - '0');
  }
  return part[0] == '-' ? -value : value;
}

int FullYear(int year) {
  if (year >= 0 && year <= 79) return year + 2000;
  if (year >= 80 && year <= 99) return year + 1900;
  return year;
}

void MoveCursorLeft(int columns) {
  platform::GotoXY(platform::WhereX() - columns, platform::WhereY());
}

void ShowTemplate(int X, int Y) {
  WriteAt(kTemplate, X, Y);
  platform::GotoXY(X, Y);
}

// Takes back the last digit typed; after an automatic slash the digit before it
// goes too, while the slash stays on the screen as part of the template.
void TakeBackDigit(std::string& text) {
  if (text.empty()) {
    Beep();
    return;
  }
  const bool afterSlash = text.size() == 3 || text.size() == 6;
  MoveCursorLeft(afterSlash ? 2 : 1);
  platform::PutChar('.');
  MoveCursorLeft(1);
  text.pop_back();
  if (afterSlash) text.pop_back();
}

void TypeDigit(std::string& text, char digit) {
  if (text.size() >= kFullLength) {
    Beep();
    return;
  }
  std::string typed(1, digit);
  if (text.size() == 1 || text.size() == 4) typed += '/';
  text += typed;
  platform::PutText(typed);
}

}  // namespace

bool IsLeapYear(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

PackedDate ConvertDateText(std::string_view T) {
  std::string text(T);
  if (text.size() < 8) text.resize(8, '0');
  for (size_t i = 0; i < 8; ++i) {
    if (text[i] == ' ') text[i] = '0';
  }
  const int month = PartValue(text.substr(0, 2));
  const int day = PartValue(text.substr(3, 2));
  const int year = PartValue(text.substr(6, 4));
  if (year == 0 && month == 0 && day == 0) return NoDate;
  return FullYear(year) * 10000 + month * 100 + day;
}

DateCheck ValidateDate(PackedDate D) {
  if (D == NoDate) return DateCheck::Valid;
  const int day = D % 100;
  const int month = (D / 100) % 100;
  const int year = D / 10000;
  if (month < 1 || month > 12) return DateCheck::InvalidMonth;
  if (day < 1 || day > 31) return DateCheck::InvalidDay;
  if ((month == 4 || month == 6 || month == 9 || month == 11) && day > 30) {
    return DateCheck::InvalidDay;
  }
  if (month == 2 && day > (IsLeapYear(year) ? 29 : 28)) return DateCheck::InvalidDay;
  return DateCheck::Valid;
}

// The cursor is never placed between keys: each write moves it, so the typed
// digits and the template's dots stay in step with the text.
void EditDate(PackedDate& D, int X, int Y) {
  const int16_t entryField = Kit().FieldNo;
  std::string text;
  if (D == NoDate) {
    ShowTemplate(X, Y);
  } else {
    text = DateToText(D);
    for (char& c : text) {
      if (c == ' ') c = '0';
    }
    WriteAt(text, X, Y);
  }

  KeyCode key;
  do {
    key = ReadKeyCode();
    if (key >= '0' && key <= '9') {
      TypeDigit(text, static_cast<char>(key));
    } else if (key == KeyClear) {
      text.clear();
      ShowTemplate(X, Y);
    } else if (key == KeyBackspace || key == KeyLeft) {
      TakeBackDigit(text);
    } else if (IsMoveKey(key)) {
      D = ConvertDateText(text);
      const DateCheck check = ValidateDate(D);
      StepField(key);
      const int16_t field = Kit().FieldNo;
      if (field > entryField && field < FieldNoEscape && check != DateCheck::Valid) {
        ErrorMessage(check == DateCheck::InvalidMonth ? "INVALID MONTH" : "INVALID DAY");
        Kit().FieldNo = entryField;
      }
    }
  } while (!IsMoveKey(key));
  WriteDateAt(D, X, Y);
}
