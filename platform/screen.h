// The PC text screen, kept in memory: 80 x 25 cells of (code page 437 character,
// attribute), an active window to which the cursor and every write are relative,
// and the current text attribute. This buffer is the truth; a backend only shows it.
// Coordinates are 1-based; window rectangles are absolute screen positions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

// A PC text attribute: bits 0-3 foreground, 4-6 background, 7 blink.
inline constexpr uint8_t kNormalAttr = 0x07;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = kNormalAttr;
  bool operator==(const Cell&) const = default;
};

struct Rect {
  int x1, y1, x2, y2;  // absolute, inclusive
  bool operator==(const Rect&) const = default;
};

struct ScreenState {
  std::array<std::array<Cell, kScreenCols>, kScreenRows> cells;
  Rect window{1, 1, kScreenCols, kScreenRows};
  int cursorCol = 1;  // absolute
  int cursorRow = 1;
  uint8_t attr = kNormalAttr;
};

// The one screen of the program.
ScreenState& Screen();

// Blank screen in the normal attribute, whole-screen window, cursor top-left.
void ResetScreen();

// Makes the rectangle the active window and puts the cursor at its top-left cell.
// A rectangle off the screen or with its corners the wrong way round is ignored.
void SetWindow(int x1, int y1, int x2, int y2);
Rect ActiveWindow();

// Cursor relative to the active window; a position outside it leaves the cursor.
void GotoXY(int col, int row);
int WhereX();
int WhereY();

// Writes at the cursor in the current attribute, wrapping at the window's right
// edge and scrolling the window at its bottom. Character 8 moves one column left
// (not past the left edge) without erasing.
void PutChar(uint8_t ch);
void PutText(std::string_view text);

// Writes a message as PutText does, but a word that does not fit in the rest of
// the row starts the next one (the spaces before it dropped), so no word of a long
// message is cut at the right edge; only a word longer than a whole row is cut,
// after filling the row it starts. The screens and forms keep PutText's exact
// placement.
void PutWords(std::string_view text);

// Ends the line: the cursor goes to the first column of the next row, scrolling
// the window at its bottom. PutLine writes the text as PutWords does, then ends
// the line.
void NewLine();
void PutLine(std::string_view text);

// Clears the window (cursor to its top-left) / from the cursor to the row's end.
void ClearWindow();
void ClearToEndOfRow();

// Foreground above 15 is (c and 15) with blinking; background takes (c and 7).
void SetForeground(int color);
void SetBackground(int color);
// Normal, not bright, intensity of the current foreground.
void SetNormalIntensity();
uint8_t CurrentAttr();
void SetAttr(uint8_t attr);

// Direct cell access by absolute position; positions off the screen read as a
// blank cell and are not written.
Cell ReadCell(int col, int row);
void WriteCell(int col, int row, Cell cell);

// One row as its code page 437 characters (80 bytes), for tests.
std::string RowText(int row);

// The screen as UTF-8 lines, trailing blanks of each line and trailing empty
// lines dropped: what stays in front of the user when a program ends.
std::vector<std::string> ScreenLinesUtf8();

}  // namespace platform
