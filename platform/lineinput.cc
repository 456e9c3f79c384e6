// Typed lines for the menus, handed out one character per read with CR LF after.
#include "platform/lineinput.h"

#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/system.h"

namespace platform {
namespace {

struct LineInputState {
  std::string line;  // what is left of the current line, line end included
  std::size_t next = 0;
};

LineInputState g_line;

// The user types a line at the cursor. Enter ends it (a line feed too, so that a
// script may end its lines either way); extended keys and other control keys are
// ignored. A character code page 437 does not have rings the bell.
std::string TypeLine() {
  std::string typed;
  for (;;) {
    const uint8_t ch = ReadKey();
    if (ch == 0) {
      if (ReadKey() == scan::kNotCp437) Bell();  // else the scan code of an extended key
      continue;
    }
    if (ch == 13 || ch == 10) {
      NewLine();  // the cursor goes to the next line, as the console's line input did
      break;
    }
    if (ch == 8) {
      if (!typed.empty()) {
        typed.pop_back();
        PutChar(8);
        PutChar(' ');
        PutChar(8);
      }
      continue;
    }
    if (ch < 32 || static_cast<int>(typed.size()) >= kMaxLineLength) continue;
    typed += static_cast<char>(ch);
    PutChar(ch);
  }
  return typed + "\r\n";
}

}  // namespace

uint8_t ReadLineChar() {
  if (g_line.next >= g_line.line.size()) {
    g_line.line = TypeLine();
    g_line.next = 0;
  }
  return static_cast<uint8_t>(g_line.line[g_line.next++]);
}

void ResetLineInput() { g_line = LineInputState{}; }

}  // namespace platform
