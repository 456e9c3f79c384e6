// The in-memory PC text screen: window-relative cursor, wrapping and scrolling
// writes, attribute rules. Backends read Screen().cells; nothing here draws.
#include "platform/screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace platform {
namespace {

// Every function below reads and changes this one state; the cursor is kept in absolute screen
// coordinates, and only GotoXY, WhereX and WhereY translate to and from window-relative ones.
ScreenState g_screen;

bool OnScreen(int col, int row) {
  return col >= 1 && col <= kScreenCols && row >= 1 && row <= kScreenRows;
}

// Takes 1-based coordinates with no check, so callers either test OnScreen first or stay inside
// the window, which SetWindow keeps on screen.
Cell& At(int col, int row) { return g_screen.cells[row - 1][col - 1]; }

void BlankRow(int row, int x1, int x2) {
  for (int col = x1; col <= x2; ++col) At(col, row) = Cell{' ', g_screen.attr};
}

// Only the window's columns move, so text beside the window stays put; the freed bottom row is
// blanked in the current attribute.
void ScrollWindowUp() {
  const Rect& w = g_screen.window;
  for (int row = w.y1; row < w.y2; ++row)
    for (int col = w.x1; col <= w.x2; ++col) At(col, row) = At(col, row + 1);
  BlankRow(w.y2, w.x1, w.x2);
}

}  // namespace

ScreenState& Screen() { return g_screen; }

void ResetScreen() { g_screen = ScreenState{}; }

void SetWindow(int x1, int y1, int x2, int y2) {
  // A window off the screen or with its corners swapped is ignored and the old window and cursor
  // are kept.
  if (!OnScreen(x1, y1) || !OnScreen(x2, y2) || x1 > x2 || y1 > y2) return;
  g_screen.window = Rect{x1, y1, x2, y2};
  g_screen.cursorCol = x1;
  g_screen.cursorRow = y1;
}

Rect ActiveWindow() { return g_screen.window; }

// With the window's left edge at column 10, col 3 gives absolute column 12; a position outside the
// window leaves the cursor where it was.
void GotoXY(int col, int row) {
  const Rect& w = g_screen.window;
  const int absCol = w.x1 + col - 1;
  const int absRow = w.y1 + row - 1;
  if (col < 1 || row < 1 || absCol > w.x2 || absRow > w.y2) return;
  g_screen.cursorCol = absCol;
  g_screen.cursorRow = absRow;
}

int WhereX() { return g_screen.cursorCol - g_screen.window.x1 + 1; }
int WhereY() { return g_screen.cursorRow - g_screen.window.y1 + 1; }

void PutChar(uint8_t ch) {
  const Rect& w = g_screen.window;
  // Backspace only moves left, never past the window's left edge and never across rows; it erases
  // nothing.
  if (ch == 8) {
    if (g_screen.cursorCol > w.x1) --g_screen.cursorCol;
    return;
  }
  At(g_screen.cursorCol, g_screen.cursorRow) = Cell{ch, g_screen.attr};
  // Writing the window's last column wraps at once, and at the bottom row that scrolls the window.
  if (++g_screen.cursorCol > w.x2) NewLine();
}

void PutText(std::string_view text) {
  for (char c : text) PutChar(static_cast<uint8_t>(c));
}

// With a window spanning columns 1..10 and the cursor at 8, " word" needs 5 but 3 are left, so the
// row breaks and the spaces are dropped; a word wider than the window is still split by PutChar's
// wrapping.
void PutWords(std::string_view text) {
  const Rect& w = g_screen.window;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t wordStart = std::min(text.find_first_not_of(' ', pos), text.size());
    const std::size_t wordEnd = std::min(text.find(' ', wordStart), text.size());
    const std::string_view spaces = text.substr(pos, wordStart - pos);
    const std::string_view word = text.substr(wordStart, wordEnd - wordStart);
    const int rowLeft = w.x2 - g_screen.cursorCol + 1;
    const auto needed = static_cast<int>(spaces.size() + word.size());
    const bool rowStart = g_screen.cursorCol == w.x1;
    if (!word.empty() && !rowStart && needed > rowLeft)
      NewLine();
    else if (!(rowStart && pos > 0))  // spaces after a word that ended the row are the break
      PutText(spaces);
    PutText(word);
    pos = wordEnd;
  }
}

void NewLine() {
  const Rect& w = g_screen.window;
  g_screen.cursorCol = w.x1;
  if (++g_screen.cursorRow > w.y2) {
    g_screen.cursorRow = w.y2;
    ScrollWindowUp();
  }
}

void PutLine(std::string_view text) {
  PutWords(text);
  NewLine();
}

void ClearWindow() {
  const Rect& w = g_screen.window;
  for (int row = w.y1; row <= w.y2; ++row) BlankRow(row, w.x1, w.x2);
  g_screen.cursorCol = w.x1;
  g_screen.cursorRow = w.y1;
}

void ClearToEndOfRow() { BlankRow(g_screen.cursorRow, g_screen.cursorCol, g_screen.window.x2); }

void SetForeground(int color) {
  // The blink bit is always rebuilt: color 17 keeps the background and gives foreground 1 with
  // 0x80 set.
  uint8_t attr = g_screen.attr & 0x70;
  attr |= static_cast<uint8_t>(color & 0x0F);
  if (color > 15) attr |= 0x80;
  g_screen.attr = attr;
}

void SetBackground(int color) {
  // Only bits 4 to 6 change, so foreground, intensity and blink survive.
  g_screen.attr = static_cast<uint8_t>((g_screen.attr & 0x8F) | ((color & 7) << 4));
}

void SetNormalIntensity() { g_screen.attr &= static_cast<uint8_t>(~0x08); }

uint8_t CurrentAttr() { return g_screen.attr; }
void SetAttr(uint8_t attr) { g_screen.attr = attr; }

// Cells off the screen read as a default Cell, so RowText never reads outside the array.
Cell ReadCell(int col, int row) { return OnScreen(col, row) ? At(col, row) : Cell{}; }

void WriteCell(int col, int row, Cell cell) {
  if (OnScreen(col, row)) At(col, row) = cell;
}

std::string RowText(int row) {
  std::string text;
  for (int col = 1; col <= kScreenCols; ++col) text += static_cast<char>(ReadCell(col, row).ch);
  return text;
}

std::vector<std::string> ScreenLinesUtf8() {
  std::vector<std::string> lines;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string text = RowText(row);
    // A NUL cell shows as a blank, so it trims like one.
    for (char& c : text)
      if (c == '\0') c = ' ';
    // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which erases the
    // whole row.
    text.erase(text.find_last_not_of(' ') + 1);
    std::string line;
    for (char c : text) line += Cp437ToUtf8(static_cast<uint8_t>(c));
    lines.push_back(std::move(line));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace platform
