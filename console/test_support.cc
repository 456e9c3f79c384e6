// The fixture shared by the kit's tests.
#include "console/test_support.h"

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/system.h"

// F1 to F4 use the ESC O form with a final letter counted from 'P': for n = 3 the last byte is 'P'
// + 2, which is 'R'. F5 has its own code, and from F6 on the number is n + 11.
std::string keys::F(int n) {
  if (n <= 4) return std::string("\x1bO") + static_cast<char>('P' + n - 1);
  if (n == 5) return "\x1b[15~";
  return "\x1b[" + std::to_string(n + 11) + "~";  // F6..F10 are 17..21
}

// An N of zero or less gives an empty string.
std::string Repeat(const std::string& Key, int N) {
  std::string bytes;
  for (int i = 0; i < N; ++i) bytes += Key;
  return bytes;
}

void KitTest::SetUp() {
  // Everything is reset and the script input is emptied before InitKit, so each test starts from a
  // kit that no earlier test has touched.
  platform::ThrowOnEndForTests(true);
  platform::ResetLifecycle();
  platform::ResetScreen();
  platform::SetLargestFreeBlockForTests(0);
  Type("");
  InitKit();
}

void KitTest::Type(const std::string& bytes) { platform::UseScriptInput(bytes); }

// Only ProgramEnded is caught: any other exception still reaches the test, and a normal return
// means every key the code needed was already typed.
bool KitTest::WaitsForMore(const std::function<void()>& run) {
  try {
    run();
  } catch (const platform::ProgramEnded&) {
    return true;
  }
  return false;
}

std::string KitTest::ScreenText(int Col, int Row, int Len) {
  // Col is 1-based while substr counts from 0, so Col 5 with Len 3 takes characters 4 to 6 of the
  // row text. A Len that runs past the row's end gives a shorter string.
  return platform::RowText(Row).substr(static_cast<size_t>(Col - 1), static_cast<size_t>(Len));
}

uint8_t KitTest::AttrAt(int Col, int Row) { return platform::ReadCell(Col, Row).attr; }

int KitTest::CursorCol() { return platform::Screen().cursorCol; }
int KitTest::CursorRow() { return platform::Screen().cursorRow; }

void KitTest::FillScreenWithPattern() {
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      // The character stays within '!'..'z' because the modulo keeps the offset in 0..89. At col
      // 1, row 1 the character is '!' + 8 = ')' and the attribute is 4. Side-by-side cells differ
      // by 7 in the character, and the attribute cast wraps at 256.
      platform::WriteCell(col, row,
                          platform::Cell{static_cast<uint8_t>('!' + (col * 7 + row) % 90),
                                         static_cast<uint8_t>(col + row * 3)});
    }
  }
}
