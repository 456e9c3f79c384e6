// A small program for looking at the terminal backend in a real terminal: it shows
// a few cells in different attributes and, for every key, the codes the keyboard
// layer delivers ("key <character> <scan code>"). q ends it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"

namespace {

constexpr int kKeyRow = 3;

void WriteCells(int col, int row, std::string_view text, uint8_t attr) {
  for (unsigned char ch : text) platform::WriteCell(col++, row, {ch, attr});
}

void DrawSample() {
  WriteCells(1, 1, "Terminal probe: press keys, q ends", 0x70);
  // A small frame, and a bright and a blinking cell beside a few colours.
  WriteCells(1, 5, "\xC9\xCD\xBB", 0x07);
  WriteCells(1, 6, "\xBA", 0x07);
  WriteCells(2, 6, "B", 0x0E);  // bright yellow on black
  WriteCells(3, 6, "\xBA", 0x07);
  WriteCells(1, 7, "\xC8\xCD\xBC", 0x07);
  WriteCells(5, 6, "blink", 0x8C);  // blinking bright red
  WriteCells(11, 6, "blue", 0x1F);  // white on blue
  WriteCells(16, 6, "grey", 0x70);  // black on light grey
}

void ShowKey(int ch, int scan) {
  platform::GotoXY(1, kKeyRow);
  platform::ClearToEndOfRow();
  platform::PutText("key " + std::to_string(ch) + " " + std::to_string(scan));
}

}  // namespace

int main() {
  platform::StartConsole();
  DrawSample();
  for (;;) {
    const uint8_t ch = platform::ReadKey();
    const uint8_t scan = ch == 0 ? platform::ReadKey() : 0;
    ShowKey(ch, scan);
    if (ch == 'q') platform::EndProgram();
  }
}
