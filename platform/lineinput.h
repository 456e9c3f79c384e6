// Line-buffered console input for the menus. When nothing is left of the last
// line, the user types a new one at the cursor (echoed; Backspace removes the last
// character; at most 126 characters) and ends it with Enter. Each read hands out
// the next character of the line, then carriage return and line feed. Enter moves
// the cursor to the start of the next line (scrolling the window at its bottom).
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int kMaxLineLength = 126;

uint8_t ReadLineChar();

// Forgets what is left of the current line.
void ResetLineInput();

}  // namespace platform
