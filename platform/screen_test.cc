// The in-memory screen: window-relative cursor, wrapping, scrolling, attributes.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetScreen(); }
};

TEST_F(ScreenTest, WindowIsRelativeAndCursorStartsTopLeft) {
  SetWindow(10, 5, 20, 8);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  GotoXY(3, 2);
  PutText("ab");
  EXPECT_EQ(ReadCell(12, 6).ch, 'a');
  EXPECT_EQ(ReadCell(13, 6).ch, 'b');
  EXPECT_EQ(WhereX(), 5);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(ScreenTest, BadWindowsAndPositionsAreIgnored) {
  SetWindow(10, 5, 20, 8);
  GotoXY(2, 2);
  const Rect before = ActiveWindow();
  for (Rect r : {Rect{0, 1, 10, 10}, Rect{5, 5, 4, 9}, Rect{1, 9, 10, 8}, Rect{1, 1, 81, 25},
                 Rect{1, 1, 80, 26}}) {
    SetWindow(r.x1, r.y1, r.x2, r.y2);
    EXPECT_EQ(ActiveWindow(), before);
  }
  for (auto [col, row] : {std::pair{0, 1}, {1, 0}, {12, 1}, {1, 5}}) {
    GotoXY(col, row);
    EXPECT_EQ(WhereX(), 2);
    EXPECT_EQ(WhereY(), 2);
  }
}

TEST_F(ScreenTest, WritingWrapsAtTheRightEdgeAndScrollsTheWindow) {
  SetWindow(3, 3, 6, 4);  // 4 columns, 2 rows
  SetAttr(0x1E);
  PutText("abcdefgh");  // fills both rows; cursor wraps past the bottom
  EXPECT_EQ(RowText(3).substr(2, 4), "efgh");
  EXPECT_EQ(RowText(4).substr(2, 4), "    ");
  EXPECT_EQ(ReadCell(3, 4).attr, 0x1E);  // the new row is blank in the current attribute
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(ReadCell(2, 3).ch, ' ');  // outside the window: untouched
  EXPECT_EQ(ReadCell(7, 3).ch, ' ');
}

TEST_F(ScreenTest, LinesBreakBetweenWordsAndCutOnlyAWordLongerThanARow) {
  struct Case {
    const char* text;
    int startCol;  // where the cursor stands when the line begins
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"must be readable", 1, {"must be", "readable", ""}},
      {"one  two three", 1, {"one  two", "three", ""}},         // the spaces at the break go
      {"abcdefghij klm", 1, {"abcdefghij", "klm", ""}},         // a word filling the row
      {"ab abcdefghijkl", 1, {"ab", "abcdefghij", "kl"}},       // a word wider than a row is cut
      {"  indented text", 1, {"  indented", "text", ""}},       // leading spaces kept
      {"word", 8, {"", "word", ""}},                    // the rest of a started row
      {"fits here", 1, {"fits here", "", ""}},
  };
  for (const Case& c : cases) {
    ResetScreen();
    SetWindow(1, 1, 10, 4);  // 10 columns, a row to spare for the last line's end
    GotoXY(c.startCol, 1);
    PutLine(c.text);
    for (int row = 1; row <= 3; ++row) {
      std::string text = RowText(row).substr(0, 10);
      text.erase(text.find_last_not_of(' ') + 1);
      std::string want = c.rows[row - 1];
      want.erase(want.find_last_not_of(' ') + 1);
      EXPECT_EQ(text, want) << c.text << " row " << row;
    }
  }
}

TEST_F(ScreenTest, BackspaceMovesLeftWithoutErasingAndStopsAtTheEdge) {
  SetWindow(5, 1, 20, 3);
  PutText("xy");
  PutChar(8);
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(ReadCell(6, 1).ch, 'y');
  PutChar(8);
  PutChar(8);
  EXPECT_EQ(WhereX(), 1);
}

TEST_F(ScreenTest, ClearingUsesTheCurrentAttribute) {
  SetWindow(2, 2, 5, 3);
  SetAttr(0x70);
  ClearWindow();
  EXPECT_EQ(ReadCell(2, 2), (Cell{' ', 0x70}));
  EXPECT_EQ(ReadCell(5, 3), (Cell{' ', 0x70}));
  EXPECT_EQ(ReadCell(6, 3), Cell{});
  SetAttr(0x07);
  GotoXY(2, 1);
  PutText("abc");
  GotoXY(3, 1);
  ClearToEndOfRow();
  EXPECT_EQ(RowText(2).substr(1, 5), " a   ");
  EXPECT_EQ(ReadCell(4, 2).attr, 0x07);
  EXPECT_EQ(ReadCell(5, 2).attr, 0x07);
  EXPECT_EQ(ReadCell(6, 2), Cell{});
}

TEST_F(ScreenTest, AttributeBitRules) {
  struct Case {
    uint8_t start;
    int fg, bg;  // -1: not set
    uint8_t want;
  };
  const Case cases[] = {
      {0x07, 15, -1, 0x0F}, {0x17, 4, -1, 0x14},  // foreground keeps the background
      {0x07, 20, -1, 0x84},                       // above 15: (c and 15) with blink
      {0x8F, -1, 3, 0xBF},                        // background keeps fg and blink
      {0x07, -1, 9, 0x17},                        // background takes (c and 7)
      {0x8F, 7, -1, 0x07},                        // a plain foreground clears blink
  };
  for (const Case& c : cases) {
    SetAttr(c.start);
    if (c.fg >= 0) SetForeground(c.fg);
    if (c.bg >= 0) SetBackground(c.bg);
    EXPECT_EQ(CurrentAttr(), c.want) << int(c.start) << " " << c.fg << " " << c.bg;
  }
  SetAttr(0x1F);
  SetNormalIntensity();
  EXPECT_EQ(CurrentAttr(), 0x17);
}

TEST_F(ScreenTest, LastScreenDropsTrailingBlanksAndEmptyRowsAndDrawsGlyphs) {
  GotoXY(1, 2);
  PutText("\xC9\xCD\xBB  ");
  GotoXY(3, 4);
  PutText("x");
  const std::vector<std::string> lines = ScreenLinesUtf8();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "╔═╗");
  EXPECT_EQ(lines[3], "  x");
}

}  // namespace
}  // namespace platform
