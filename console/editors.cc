// The text, integer and yes/no field editors and the field-navigation protocol.
// The editors show a form's value with WriteAt (swapped colours while a form is
// edited) but write what the user types at the cursor in the current colours.
#include "console/editors.h"

#include <algorithm>
#include <utility>

#include "platform/screen.h"

namespace {

// The in-field editing shared by the text and integer editors: the text being
// edited and P, the number of its characters left of the cursor. Typing always
// inserts; a full field drops the character.
class FieldText {
 public:
  FieldText(std::string text, int width, int x, int y)
      : text_(std::move(text)), width_(width), x_(x), y_(y), p_(Length()) {}

  const std::string& text() const { return text_; }
  int Length() const { return static_cast<int>(text_.size()); }
  int Cursor() const { return p_; }

  // Shows the text from (X, Y) and a '.' for every empty position.
  void Show() const {
    WriteAt(text_, x_, y_);
    platform::PutText(RepeatChar('.', width_ - Length()));
  }

  void PlaceCursor() const { platform::GotoXY(x_ + p_, y_); }

  // Returns whether the character went in.
  bool Insert(char c) {
    if (Length() >= width_) return false;
    text_.insert(static_cast<size_t>(p_), 1, c);
    ++p_;
    platform::PutText(Rest(p_ - 1));
    return true;
  }

  void Edit(KeyCode key) {
    switch (key) {
      case KeyLeft:
        if (p_ > 0) --p_;
        break;
      case KeyRight:
        if (p_ < Length()) ++p_;
        break;
      case KeyBackspace:
        if (p_ > 0) Backspace();
        break;
      case KeyDel:
        if (p_ < Length()) {
          text_.erase(static_cast<size_t>(p_), 1);
          platform::PutText(Rest(p_) + ".");
        }
        break;
      case KeyClear:
        text_.clear();
        p_ = 0;
        WriteAt(RepeatChar('.', width_), x_, y_);
        break;
      default:
        break;
    }
  }

  void Backspace() {
    PlaceCursor();  // an integer's digit taken back at once follows a longer write
    text_.erase(static_cast<size_t>(p_ - 1), 1);
    platform::PutChar(8);
    platform::PutText(Rest(p_ - 1) + ".");
    --p_;
  }

 private:
  // The text from 0-based index i, at most a field's width of it.
  std::string Rest(int i) const {
    return text_.substr(static_cast<size_t>(i), static_cast<size_t>(std::max(width_, 0)));
  }

  std::string text_;
  int width_, x_, y_;
  int p_;
};

// A character a text field takes: 32 to 126, and every code page 437 character
// above 127 (typed UTF-8 arrives as these bytes). Control codes and 127 are not text.
bool IsPrintable(KeyCode key) { return key >= 32 && key <= 255 && key != 127; }

bool IsFunctionKey(KeyCode key) { return key >= KeyF1 && key <= KeyF10; }

// The value of an integer field's text. A text without one (a lone minus sign, or
// a digit typed left of the sign) counts as an empty field rather than ending
// the program and losing the form.
int16_t IntegerValue(const std::string& text) {
  const size_t digits = text.starts_with('-') ? 1 : 0;
  if (text.size() == digits || text.size() - digits > 5 ||
      text.find_first_not_of("0123456789", digits) != std::string::npos) {
    return 0;
  }
  const long value = std::stol(text);
  return value < -32768 || value > 32767 ? int16_t{0} : static_cast<int16_t>(value);
}

}  // namespace

// A value wider than the field shows its first Width characters and comes back
// whole unless the user changes the field; any typed character, editing key or
// function key counts as a change, and from then on the cut text is edited.
void EditText(std::string& S, int Width, int X, int Y) {
  const bool tooLong = static_cast<int>(S.size()) > Width;
  bool changed = false;
  FieldText field(S.substr(0, static_cast<size_t>(std::max(Width, 0))), Width, X, Y);
  field.Show();

  bool functionKey = false;
  KeyCode key;
  do {
    field.PlaceCursor();
    key = ReadKeyCode();
    if (IsPrintable(key)) {
      field.Insert(static_cast<char>(key));
      changed = true;
    } else if (IsEditKey(key)) {
      field.Edit(key);
      changed = true;
    } else if (IsMoveKey(key)) {
      StepField(key);
    } else if (IsFunctionKey(key)) {
      // Ends the edit without moving: the form calls this field's editor again,
      // which shows the new text.
      S = Kit().FKeyText[key - KeyF1 + 1].substr(0, static_cast<size_t>(std::max(Width, 0)));
      functionKey = true;
      key = KeyEnter;
    } else {
      Beep();
    }
  } while (!IsMoveKey(key));

  if (!functionKey && (!tooLong || changed)) S = field.text();
  const int shown = std::min(static_cast<int>(S.size()), std::max(Width, 0));
  platform::GotoXY(X + shown, Y);
  platform::PutText(RepeatChar(' ', Width - shown));
}

void EditInteger(int16_t& N, int Width, int X, int Y) {
  FieldText field(N == 0 ? std::string() : std::to_string(N), Width, X, Y);
  field.Show();

  KeyCode key;
  do {
    field.PlaceCursor();
    key = ReadKeyCode();
    if (key == '-') {
      if (field.text().find('-') == std::string::npos && field.Cursor() == 0) field.Insert('-');
    } else if (key >= '0' && key <= '9') {
      // Five digits above 32767 would not fit the number: the digit comes out again.
      if (field.Insert(static_cast<char>(key)) && field.Length() == 5 && field.text() > "32767") {
        field.Backspace();
      }
    } else if (IsEditKey(key)) {
      field.Edit(key);
    } else if (IsMoveKey(key)) {
      StepField(key);
    }
  } while (!IsMoveKey(key));

  N = IntegerValue(field.text());
  platform::GotoXY(X, Y);
  std::string shown = std::to_string(N);
  platform::PutText(RepeatChar(' ', Width - static_cast<int>(shown.size())) + shown);
}

void EditYesNo(YesNoAnswer& B, int X, int Y) {
  WriteYesNoAt(B, X, Y);
  for (;;) {
    platform::GotoXY(X, Y);
    KeyCode key = ReadKeyCode();
    if (key == 'Y' || key == 'y') {
      B = 1;
      key = KeyDown;
    } else if (key == 'N' || key == 'n') {
      B = 0;
      key = KeyDown;
    } else if (!IsMoveKey(key)) {
      continue;
    } else if (!IsAnswered(B) && (key == KeyEnter || key == KeyDown || key == KeyPgDn)) {
      continue;  // an open question cannot be left forwards
    }
    StepField(key);
    break;
  }
  WriteYesNoAt(B, X, Y);
}

void AskYesNo(bool& Answer, int X, int Y) {
  platform::GotoXY(X, Y);
  platform::PutText("   ");
  platform::GotoXY(X, Y);
  for (;;) {
    const KeyCode key = ReadKeyCode();
    if (key == 'Y' || key == 'y' || key == 'N' || key == 'n') {
      Answer = key == 'Y' || key == 'y';
      platform::PutText(Answer ? "YES" : "NO ");
      return;
    }
  }
}

void WriteYesNoAt(YesNoAnswer B, int X, int Y) {
  WriteAt(!IsAnswered(B) ? "___" : B != 0 ? "YES" : "NO ", X, Y);
}

bool IsAnswered(YesNoAnswer B) { return B != Unanswered; }

void StepField(int Key) {
  int16_t& field = Kit().FieldNo;
  switch (Key) {
    case KeyEnter:
    case KeyDown:
      field = static_cast<int16_t>(field + 1);
      break;
    case KeyUp:
      field = static_cast<int16_t>(field - 1);
      break;
    case KeyPgDn:
      field = FieldNoPgDn;
      break;
    case KeyPgUp:
      field = FieldNoPgUp;
      break;
    case KeyEsc:
      field = FieldNoEscape;
      break;
    default:
      break;
  }
}

void StepScreen() {
  KitState& k = Kit();
  if (k.FieldNo <= 0) {
    k.ScreenNo = static_cast<int16_t>(k.ScreenNo - 1);
  } else if (k.FieldNo == FieldNoEscape) {
    k.ScreenNo = FieldNoEscape;
  } else {
    k.ScreenNo = static_cast<int16_t>(k.ScreenNo + 1);
  }
}
