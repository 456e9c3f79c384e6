// The kit's lower half: key translation, writing at a position with the swapped
// colours of a form's values, framed windows that save and give back the cells
// under them, the two message boxes, and the text utilities the editors and the
// programs share.
#include "console/kit.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/keyboard.h"
#include "platform/system.h"

namespace {

// The longest text the programs keep: a length byte and up to 255 characters.
constexpr int kMaxTextLength = 255;

// Code page 437 line characters of the double frame.
constexpr uint8_t kFrameTopLeft = 201;
constexpr uint8_t kFrameTopRight = 187;
constexpr uint8_t kFrameBottomLeft = 200;
constexpr uint8_t kFrameBottomRight = 188;
constexpr uint8_t kFrameHorizontal = 205;
constexpr uint8_t kFrameVertical = 186;

constexpr uint8_t kFrameAttr = 0x07;   // light grey on black, whatever the window's colours
constexpr int kTitleForeground = 15;   // white

// Month and day take two digits; a negative part (only in a damaged value) is
// written as it is. Written at `to`; returns the end.
char* PutTwoDigits(char* to, int n) {
  if (n >= 0 && n < 10) *to++ = '0';
  return std::to_chars(to, to + 12, n).ptr;
}

void PutRepeated(uint8_t ch, int count) {
  for (int i = 0; i < count; ++i) platform::PutChar(ch);
}

// Drawn while the whole screen is the active window, so positions are absolute.
void DrawFrame(std::string_view Title, int X1, int Y1, int X2, int Y2) {
  const uint8_t remembered = platform::CurrentAttr();
  platform::SetAttr(kFrameAttr);

  platform::GotoXY(X1, Y1);
  platform::PutChar(kFrameTopLeft);
  PutRepeated(kFrameHorizontal, X2 - X1 - 1);
  platform::PutChar(kFrameTopRight);
  for (int y = Y1 + 1; y <= Y2 - 1; ++y) {
    platform::GotoXY(X1, y);
    platform::PutChar(kFrameVertical);
    platform::GotoXY(X2, y);
    platform::PutChar(kFrameVertical);
  }
  platform::GotoXY(X1, Y2);
  platform::PutChar(kFrameBottomLeft);
  PutRepeated(kFrameHorizontal, X2 - X1 - 1);
  platform::PutChar(kFrameBottomRight);

  if (!Title.empty()) {
    const int room = std::max(0, X2 - X1 - 4);
    if (static_cast<int>(Title.size()) > room) {
      Title = Title.substr(0, static_cast<size_t>(room));
    }
    const int length = static_cast<int>(Title.size());
    platform::GotoXY(X1 + (X2 - X1) / 2 - (length + 2) / 2, Y1);
    platform::SetForeground(kTitleForeground);
    platform::PutChar(' ');
    platform::PutText(Title);
    platform::PutChar(' ');
  }
  platform::SetAttr(remembered);
}

bool WindowRefused(int X1, int Y1, int X2, int Y2) {
  const KitState& k = Kit();
  const long cells = static_cast<long>(std::max(0, X2 - X1 + 1)) * std::max(0, Y2 - Y1 + 1);
  return k.WindowDepth >= MaxWindows ||
         platform::LargestFreeBlock() < static_cast<size_t>(cells) * 2 ||
         X1 < 1 || X1 > k.ScreenCols - 2 ||
         Y2 < 3 || Y2 > k.ScreenRows ||
         Y2 - Y1 < 2;
}

// Saves the cells of the rectangle row by row; cells off the screen read as blanks.
std::vector<platform::Cell> SaveCells(int X1, int Y1, int X2, int Y2) {
  std::vector<platform::Cell> cells;
  for (int y = Y1; y <= Y2; ++y) {
    for (int x = X1; x <= X2; ++x) cells.push_back(platform::ReadCell(x, y));
  }
  return cells;
}

void RestoreCells(const WindowEntry& e) {
  auto cell = e.SavedCells.begin();
  for (int y = e.Y1; y <= e.Y2; ++y) {
    for (int x = e.X1; x <= e.X2; ++x) platform::WriteCell(x, y, *cell++);
  }
}

void MakeInsideActive(const WindowEntry& e) {
  platform::SetWindow(e.X1 + 1, e.Y1 + 1, e.X2 - 1, e.Y2 - 1);
}

}  // namespace

bool IsMoveKey(KeyCode key) {
  return key == KeyPgDn || key == KeyUp || key == KeyEnter || key == KeyPgUp ||
         key == KeyDown || key == KeyEsc;
}

bool IsEditKey(KeyCode key) {
  return key == KeyRight || key == KeyDel || key == KeyBackspace || key == KeyLeft ||
         key == KeyClear;
}

KitState& Kit() {
  static KitState state;
  return state;
}

void InitKit() {
  KitState& k = Kit();
  k = KitState{};
  const platform::CivilDate today = platform::TodayDate();
  k.Today = today.year * 10000 + today.month * 100 + today.day;
}

void OpenWindow(std::string_view Title, int X1, int Y1, int X2, int Y2, int Fg, int Bg,
                bool& Failed) {
  KitState& k = Kit();
  if (k.WindowDepth == 0) {
    const platform::Rect screen = platform::ActiveWindow();
    k.ScreenCols = screen.x2;
    k.ScreenRows = screen.y2;
    WindowEntry& whole = k.WindowStack[0];
    whole.X1 = 0;
    whole.Y1 = 0;
    whole.X2 = k.ScreenCols + 1;
    whole.Y2 = k.ScreenRows + 1;
  }

  if (WindowRefused(X1, Y1, X2, Y2)) {
    Failed = true;
    Beep();
    k.WindowActive = true;
    return;
  }

  Failed = false;
  ++k.WindowDepth;
  WindowEntry& e = k.WindowStack[k.WindowDepth];
  e.X1 = X1;
  e.Y1 = Y1;
  e.X2 = X2;
  e.Y2 = Y2;
  e.SavedCells = SaveCells(X1, Y1, X2, Y2);
  e.CursorCol = platform::WhereX();
  e.CursorRow = platform::WhereY();
  e.Attribute = platform::CurrentAttr();

  platform::SetWindow(1, 1, k.ScreenCols, k.ScreenRows);
  DrawFrame(Title, X1, Y1, X2, Y2);

  MakeInsideActive(e);
  platform::SetForeground(Fg);
  platform::SetBackground(Bg);
  k.WindowFg = static_cast<uint8_t>(Fg);
  k.WindowBg = static_cast<uint8_t>(Bg);
  platform::ClearWindow();
  k.WindowActive = true;
}

void CloseWindow() {
  KitState& k = Kit();
  if (k.WindowDepth > 0) {
    WindowEntry& e = k.WindowStack[k.WindowDepth];
    RestoreCells(e);
    e.SavedCells = {};
    platform::SetAttr(e.Attribute);
    --k.WindowDepth;
    MakeInsideActive(k.WindowStack[k.WindowDepth]);
    platform::GotoXY(e.CursorCol, e.CursorRow);
  }
  if (k.WindowDepth == 0) k.WindowActive = false;
}

void CloseAllWindows() {
  do {
    CloseWindow();
  } while (Kit().WindowDepth > 0);
}

// Without its window (ten are open) the box still waits for its key, but writes
// nothing and closes nothing, so the windows of the caller stay intact.
void PressSpaceBar() {
  KitState& k = Kit();
  bool failed = false;
  OpenWindow("", 5, 23, 35, 25, 7, 0, failed);
  if (!failed) WriteAt("PRESS SPACE BAR TO CONTINUE", 2, 1);
  for (;;) {
    const KeyCode key = ReadKeyCode();
    if (key == ' ') {
      k.FieldNo = static_cast<int16_t>(k.FieldNo + 1);
      break;
    }
    if (key == KeyEsc) {
      k.FieldNo = 32767;
      break;
    }
  }
  if (!failed) CloseWindow();
}

void ErrorMessage(std::string_view Msg) {
  constexpr int kInsideWidth = 76;
  const int16_t remembered = Kit().FieldNo;
  Beep();
  bool failed = false;
  OpenWindow("ERROR MESSAGE", 2, 21, 79, 23, 7, 0, failed);
  if (!failed) {
    if (static_cast<int>(Msg.size()) > kInsideWidth) Msg = Msg.substr(0, kInsideWidth);
    WriteAt(Msg, (kInsideWidth - static_cast<int>(Msg.size())) / 2, 1);
  }
  PressSpaceBar();
  if (!failed) CloseWindow();
  Kit().FieldNo = remembered;
}

// The three tones of the error sound are one ring of the terminal bell.
void Beep() { platform::Bell(); }

// A form's values stand in the window's colours swapped; afterwards the window's
// own colours are current again, whatever was current before.
void WriteAt(std::string_view S, int X, int Y) {
  KitState& k = Kit();
  platform::GotoXY(X, Y);
  if (k.WindowActive && k.ReverseFields) {
    platform::SetForeground(k.WindowBg);
    platform::SetBackground(k.WindowFg);
    platform::PutText(S);
    platform::SetForeground(k.WindowFg);
    platform::SetBackground(k.WindowBg);
  } else {
    platform::PutText(S);
  }
}

void WriteIntAt(int16_t N, int Width, int X, int Y) {
  WriteAt(NumberText(N, Width), X, Y);
}

void WriteLongAt(int32_t N, int Width, int X, int Y) {
  WriteAt(NumberText(N, Width), X, Y);
}

std::string DateToText(PackedDate D) {
  if (D == 0) return std::string(EmptyDateText);
  const int day = D % 100;
  const int month = ((D - day) / 100) % 100;
  const int year = ((D - day) / 100) / 100;
  // Made in place (reports write a date for every member several times over):
  // each part at most three characters, a damaged value's minus sign included.
  std::array<char, 24> text;
  char* end = PutTwoDigits(text.data(), month);
  *end++ = '/';
  end = PutTwoDigits(end, day);
  *end++ = '/';
  std::array<char, 12> yearText;
  const char* yearEnd = std::to_chars(yearText.data(), yearText.data() + yearText.size(), year).ptr;
  const char* yearStart = yearText.data();
  end = std::copy(yearStart, std::min(yearEnd, yearStart + 4), end);
  // The text holds at most ten characters, which only a damaged value exceeds.
  return std::string(text.data(), std::min<std::size_t>(static_cast<std::size_t>(end - text.data()), 10));
}

void WriteDateAt(PackedDate D, int X, int Y) { WriteAt(DateToText(D), X, Y); }

KeyCode ReadKeyCode() {
  const uint8_t ch = platform::ReadKey();
  if (ch == 0 && platform::KeyWaiting()) {
    const uint8_t scan = platform::ReadKey();
    switch (scan) {
      case platform::scan::kUp: return KeyUp;
      case platform::scan::kDown: return KeyDown;
      case platform::scan::kLeft: return KeyLeft;
      case platform::scan::kRight: return KeyRight;
      case platform::scan::kPgUp: return KeyPgUp;
      case platform::scan::kPgDn: return KeyPgDn;
      case platform::scan::kDel: return KeyDel;
      default:
        if (scan >= platform::scan::kF1 && scan < platform::scan::kF1 + 10) {
          return static_cast<KeyCode>(KeyF1 + (scan - platform::scan::kF1));
        }
        return 0;
    }
  }
  switch (ch) {
    case 10: return KeyDown;   // Ctrl-J
    case 11: return KeyUp;     // Ctrl-K
    case 12: return KeyRight;  // Ctrl-L
    default: return ch;
  }
}

std::string RepeatChar(char Ch, int Count) {
  return std::string(static_cast<size_t>(std::clamp(Count, 0, kMaxTextLength)), Ch);
}

std::string UpperCase(std::string_view S) {
  std::string result(S);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string PadTo(std::string_view S, char Fill, int Len) {
  const size_t len = static_cast<size_t>(std::clamp(Len, 0, kMaxTextLength));
  std::string result(S.substr(0, len));
  result.resize(len, Fill);
  return result;
}

std::string RemoveChar(std::string_view S, char Ch) {
  std::string result;
  for (char c : S) {
    if (c != Ch) result += c;
  }
  return result;
}

std::string StripLeading(std::string_view S, char Ch) {
  const size_t first = S.find_first_not_of(Ch);
  return first == std::string_view::npos ? std::string() : std::string(S.substr(first));
}

std::string RightAlign(std::string_view S, int Width) {
  const int blanks = Width - static_cast<int>(S.size());
  std::string text(static_cast<std::size_t>(std::max(blanks, 0)), ' ');
  text += S;
  return text;
}

std::string NumberText(long N, int Width) {
  std::array<char, 24> digits;
  const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), N).ptr;
  return RightAlign(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())), Width);
}

std::string TrimToWidth(std::string_view S, int Len) {
  if (static_cast<int>(S.size()) > Len) {
    return std::string(S.substr(0, static_cast<size_t>(std::max(Len, 0))));
  }
  const size_t last = S.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(S.substr(0, last + 1));
}

std::string IntToKey(int16_t N) {
  const auto u = static_cast<uint16_t>(N + 32768);
  return {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
}

int16_t KeyToInt(std::string_view K) {
  const auto byte = [&K](size_t i) { return i < K.size() ? static_cast<uint8_t>(K[i]) : 0; };
  return static_cast<int16_t>(256 * byte(0) + byte(1) - 32768);
}
