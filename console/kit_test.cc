// The kit's lower half: key translation, writing at a position, windows and the
// message boxes, dates as text and the text utilities.
#include "console/kit.h"

#include <cstring>
#include <string>
#include <vector>

#include "console/test_support.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/system.h"

namespace {

using namespace std::string_literals;

// Everything a window must give back when it closes.
struct ScreenSnapshot {
  // Every screen cell is read by absolute position, row by row across the whole screen, so a
  // change anywhere shows as a difference, even one outside the active window.
  std::vector<platform::Cell> cells;
  // A closed window must also make the inside of the window below it active again, so the active
  // rectangle is part of what has to match.
  platform::Rect window;
  int cursorCol, cursorRow;
  uint8_t attr;
  // The defaulted comparison checks cells, window, cursor and attribute together, so one EXPECT_EQ
  // on two snapshots covers everything CloseWindow has to give back.
  bool operator==(const ScreenSnapshot&) const = default;
};

ScreenSnapshot TakeSnapshot() {
  ScreenSnapshot s{{}, platform::ActiveWindow(), platform::Screen().cursorCol,
                   platform::Screen().cursorRow, platform::CurrentAttr()};
  // ReadCell takes absolute positions, the same way SaveCells uses it with frame corners, so the
  // active window does not limit what is captured.
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    for (int col = 1; col <= platform::kScreenCols; ++col) {
      s.cells.push_back(platform::ReadCell(col, row));
    }
  }
  return s;
}

// One-byte strings holding the same bytes DrawFrame writes, so expected screen rows can be built
// by concatenation.
const std::string kTopLeft = "\xc9", kTopRight = "\xbb", kBottomLeft = "\xc8",
                  kBottomRight = "\xbc", kHorizontal = "\xcd", kVertical = "\xba";

// A frame from X1 to X2 has X2 - X1 - 1 horizontal characters between its corners; a frame from 1
// to 80, for example, has Horizontal(78).
std::string Horizontal(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kHorizontal;
  return s;
}

// ---- Keys ----

TEST_F(KitTest, ReadKeyCodeTranslatesEveryKindOfKey) {
  struct Case {
    std::string bytes;
    KeyCode code;
  };
  const Case cases[] = {
      // Ordinary characters pass unchanged, control characters included.
      {"a", 'a'}, {"~", '~'}, {"\r", KeyEnter}, {"\t", 9}, {"\x1b", KeyEsc},
      {"\x7f", KeyBackspace}, {"\x08", KeyBackspace}, {"\x19", KeyClear},
      {"\x03", KeyPgDn}, {"\x04", KeyRight}, {"\x05", KeyUp}, {"\x07", KeyDel},
      {"\x12", KeyPgUp}, {"\x13", KeyLeft}, {"\x18", KeyDown},
      // The three control letters that are translated.
      {"\x0a", KeyDown}, {"\x0b", KeyUp}, {"\x0c", KeyRight},
      // Extended keys.
      {keys::Up, KeyUp}, {keys::Down, KeyDown}, {keys::Left, KeyLeft},
      {keys::Right, KeyRight}, {keys::PgUp, KeyPgUp}, {keys::PgDn, KeyPgDn},
      {keys::Del, KeyDel}, {keys::F(1), KeyF1}, {keys::F(4), KeyF1 + 3}, {keys::F(5), KeyF1 + 4},
      {keys::F(6), KeyF1 + 5}, {keys::F(10), KeyF10},
      // Typed characters beyond ASCII are their code page 437 bytes, those of the
      // function keys' old codes included; one the code page lacks is no key.
      {"\xc3\xa9", 130}, {"\xe2\x95\x94", 201}, {"\xe2\x95\xa5", 210}, {"\xe2\x82\xac", 0},
      // Extended keys the kit has no use for.
      {keys::Home, 0}, {keys::End, 0}, {keys::Ins, 0}, {"\x1b[23~", 0}, {"\x1b[24~", 0},
      {"\x1b[1;5A", 0},
      // Raw PC pairs, and a 0 with nothing after it.
      {"\x00\x48"s, KeyUp}, {"\x00\x3b"s, KeyF1}, {"\x00\x44"s, KeyF10},
      {"\x00\x3a"s, 0}, {"\x00\x45"s, 0}, {"\x00\x85"s, 0}, {"\x00"s, 0},
  };
  // Each case types its bytes and reads one key. KeyWaiting must then be false, which shows that a
  // multi-byte sequence is consumed whole and nothing is left over for the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    Type(c.bytes);
    EXPECT_EQ(ReadKeyCode(), c.code);
    EXPECT_FALSE(platform::KeyWaiting());
  }
}

TEST_F(KitTest, MoveAndEditKeySets) {
  // All 256 byte values are compared against the listed sets, so a key added to either set by
  // mistake fails here. Function key codes above 255 are not enumerated.
  for (int k = 0; k < 256; ++k) {
    const auto key = static_cast<KeyCode>(k);
    const bool move = key == KeyPgDn || key == KeyUp || key == KeyEnter || key == KeyPgUp ||
                      key == KeyDown || key == KeyEsc;
    const bool edit = key == KeyRight || key == KeyDel || key == KeyBackspace ||
                      key == KeyLeft || key == KeyClear;
    EXPECT_EQ(IsMoveKey(key), move) << k;
    EXPECT_EQ(IsEditKey(key), edit) << k;
  }
}

// ---- Start-up ----

TEST_F(KitTest, InitKitStartsAfreshWithTodaysDate) {
  Kit().FieldNo = 7;
  Kit().ReverseFields = true;
  Kit().FKeyText[3] = "X";
  bool failed = false;
  // The window is open only to show that InitKit sets depth and WindowActive back to zero. InitKit
  // assigns a fresh KitState and draws nothing.
  OpenWindow("", 1, 1, 10, 10, 7, 0, failed);
  InitKit();
  const platform::CivilDate today = platform::TodayDate();
  // For example, a clock date of 4 July 1990 packs as 1990*10000 + 7*100 + 4 = 19900704.
  EXPECT_EQ(Kit().Today, today.year * 10000 + today.month * 100 + today.day);
  EXPECT_EQ(Kit().WindowDepth, 0);
  EXPECT_FALSE(Kit().WindowActive);
  EXPECT_FALSE(Kit().ReverseFields);
  EXPECT_EQ(Kit().FieldNo, 0);
  EXPECT_EQ(Kit().ScreenNo, 0);
  EXPECT_EQ(Kit().FKeyText[3], "");
}

// ---- Writing at a position ----

TEST_F(KitTest, NumbersAreRightAlignedAndNeverCut) {
  struct Case {
    int32_t n;
    int width;
    bool isLong;
    std::string shown;
  };
  // RightAlign never adds a negative number of blanks, so a width smaller than the digits returns
  // the whole number: -32768 at width 2 stays "-32768".
  const Case cases[] = {
      {-5, 4, false, "  -5"},         {42, 5, false, "   42"},
      {0, 1, false, "0"},             {0, 0, false, "0"},
      {12345, 3, false, "12345"},     {-32768, 2, false, "-32768"},
      {19891225, 10, true, "  19891225"}, {-2147483647 - 1, 5, true, "-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    platform::ResetScreen();
    if (c.isLong) {
      WriteLongAt(c.n, c.width, 3, 2);
    } else {
      WriteIntAt(static_cast<int16_t>(c.n), c.width, 3, 2);
    }
    // The cell after the number must be blank, which shows that nothing is written beyond the
    // text.
    EXPECT_EQ(ScreenText(3, 2, static_cast<int>(c.shown.size()) + 1), c.shown + " ");
    // The cursor ends just after the text: "  -5" written from column 3 leaves it at column 7.
    EXPECT_EQ(CursorCol(), 3 + static_cast<int>(c.shown.size()));
  }
}

TEST_F(KitTest, FieldValuesStandInSwappedColoursInsideAWindow) {
  struct Case {
    int fg, bg;
    uint8_t swapped, window;
  };
  // Swapping fg 14 and bg 1 gives foreground 1 and background 14; 14 keeps three bits and becomes
  // 6, so the attribute is 0x61.
  const Case cases[] = {
      {7, 0, 0x70, 0x07},
      {14, 1, 0x61, 0x1E},  // a background takes only three bits: 14 gives 6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fg);
    InitKit();
    platform::ResetScreen();
    bool failed = true;
    OpenWindow("", 10, 5, 40, 15, c.fg, c.bg, failed);
    ASSERT_FALSE(failed);
    Kit().ReverseFields = true;
    // Inside coordinates 2,3 land on screen column 12, row 8. The date goes to row 9 and the
    // number to row 10.
    WriteAt("ABC", 2, 3);  // inside starts at column 11 of row 6
    WriteDateAt(19900704, 2, 4);
    WriteIntAt(-5, 3, 2, 5);
    EXPECT_EQ(ScreenText(12, 8, 3), "ABC");
    EXPECT_EQ(ScreenText(12, 9, 10), "07/04/1990");
    EXPECT_EQ(ScreenText(12, 10, 3), " -5");
    for (int col = 12; col <= 14; ++col) EXPECT_EQ(AttrAt(col, 8), c.swapped);
    // Column 21 holds the last of the date's ten characters, which run from column 12 to 21.
    EXPECT_EQ(AttrAt(21, 9), c.swapped);
    EXPECT_EQ(AttrAt(12, 10), c.swapped);
    // The cell just after "ABC" keeps the window's own attribute, which ClearWindow gave it.
    EXPECT_EQ(AttrAt(15, 8), c.window);
    EXPECT_EQ(platform::CurrentAttr(), c.window);
  }
}

TEST_F(KitTest, SwappedColoursNeedAnOpenWindow) {
  platform::SetAttr(0x1E);
  Kit().ReverseFields = true;
  // No window is open, so WindowActive is false and ReverseFields has no effect.
  WriteAt("AB", 1, 1);
  EXPECT_EQ(AttrAt(1, 1), 0x1E);

  bool failed = true;
  OpenWindow("", 10, 5, 40, 15, 7, 0, failed);
  CloseWindow();
  // CloseWindow restores the attribute saved at opening, so the attribute is set again before the
  // second write. WindowActive is now false, and the text again takes the current attribute.
  platform::SetAttr(0x1E);
  WriteAt("CD", 1, 2);
  EXPECT_EQ(AttrAt(1, 2), 0x1E);
  EXPECT_EQ(platform::CurrentAttr(), 0x1E);
}

TEST_F(KitTest, APositionOutsideTheWindowWritesWhereTheCursorStands) {
  bool failed = true;
  OpenWindow("", 10, 5, 40, 15, 7, 0, failed);
  platform::GotoXY(3, 2);
  // This relies on GotoXY leaving the cursor where it is when given a position outside the window.
  // The cursor starts at inside 3,2, which is screen 13,7. X is written there, and Y follows it
  // because column 0 is also ignored.
  WriteAt("X", 99, 1);
  WriteAt("Y", 0, 1);
  EXPECT_EQ(ScreenText(13, 7, 2), "XY");
}

TEST_F(KitTest, DateToText) {
  // Worked example: for -19891225, C++ remainders keep the sign, so the day is -25, the month -12
  // and the year -1989. Only "-198" of the year is copied, and the eleven characters are cut to
  // ten.
  const std::pair<PackedDate, std::string> cases[] = {
      {0, "MM/DD/YYYY"},        {19900704, "07/04/1990"}, {19891225, "12/25/1989"},
      {20000101, "01/01/2000"}, {1981225, "12/25/198"},   {101, "01/01/0"},
      {123451225, "12/25/1234"},  // a year of five digits keeps its first four
      {-1234, "-12/-34/0"},       // damaged values still give a text to correct
      {-19891225, "-12/-25/-1"},  // ... of at most ten characters
  };
  for (const auto& [date, text] : cases) {
    EXPECT_EQ(DateToText(date), text) << date;
  }
  WriteDateAt(0, 5, 3);
  EXPECT_EQ(ScreenText(5, 3, 10), "MM/DD/YYYY");
}

// ---- Windows ----

TEST_F(KitTest, FullScreenWindowFrameAndCentredTitle) {
  bool failed = true;
  // The title is 22 characters. The opening blank goes at 1 + 79/2 - 24/2 = 28, the title fills 29
  // to 50 and the closing blank is at 51. Columns 28 to 51 therefore show white, 0x0F.
  OpenWindow("ADD FAMILY to Database", 1, 1, 80, 24, 7, 0, failed);
  ASSERT_FALSE(failed);
  EXPECT_EQ(platform::RowText(1), kTopLeft + Horizontal(26) + " ADD FAMILY to Database " +
                                      Horizontal(28) + kTopRight);
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(AttrAt(col, 1), col >= 28 && col <= 51 ? 0x0F : 0x07) << col;
  }
  for (int row = 2; row <= 23; ++row) {
    EXPECT_EQ(platform::RowText(row), kVertical + std::string(78, ' ') + kVertical) << row;
  }
  EXPECT_EQ(platform::RowText(24), kBottomLeft + Horizontal(78) + kBottomRight);
  // The active window becomes the inside of the frame, one cell in from each side.
  EXPECT_EQ(platform::ActiveWindow(), (platform::Rect{2, 2, 79, 23}));
  EXPECT_EQ(Kit().WindowDepth, 1);
  EXPECT_TRUE(Kit().WindowActive);
}

TEST_F(KitTest, FrameHasItsOwnColoursAndTheInsideTakesTheWindows) {
  // The attribute that was current, 0x4E, affects neither the frame nor the inside: the frame uses
  // 0x07 and the inside uses fg 14 on bg 1, which is 0x1E.
  platform::SetAttr(0x4E);
  bool failed = true;
  OpenWindow("T", 10, 5, 30, 10, 14, 1, failed);
  ASSERT_FALSE(failed);
  for (int col = 10; col <= 30; ++col) {
    // A title of one letter starts at 10 + 20/2 - 3/2 = 19, so columns 19 to 21 hold the blank, T
    // and blank.
    const bool title = col >= 19 && col <= 21;
    EXPECT_EQ(AttrAt(col, 5), title ? 0x0F : 0x07) << col;
    EXPECT_EQ(AttrAt(col, 10), 0x07) << col;
  }
  EXPECT_EQ(AttrAt(10, 7), 0x07);
  EXPECT_EQ(AttrAt(30, 7), 0x07);
  for (int row = 6; row <= 9; ++row) {
    EXPECT_EQ(ScreenText(11, row, 19), std::string(19, ' '));
    for (int col = 11; col <= 29; ++col) EXPECT_EQ(AttrAt(col, row), 0x1E);
  }
  EXPECT_EQ(AttrAt(9, 7), 0x07);  // outside the window: untouched
  EXPECT_EQ(platform::CurrentAttr(), 0x1E);
  EXPECT_EQ(Kit().WindowFg, 14);
  EXPECT_EQ(Kit().WindowBg, 1);
  EXPECT_EQ(platform::ActiveWindow(), (platform::Rect{11, 6, 29, 9}));
  // After ClearWindow the cursor stands at the inside's first cell.
  EXPECT_EQ(CursorCol(), 11);
  EXPECT_EQ(CursorRow(), 6);
}

TEST_F(KitTest, TitlesAreCentredAndCutToTheFrame) {
  // Window 10..30: the title has room for 16 characters.
  const std::pair<std::string, std::string> cases[] = {
      {"", kTopLeft + Horizontal(19) + kTopRight},
      {"AB", kTopLeft + Horizontal(7) + " AB " + Horizontal(8) + kTopRight},
      {"ABCDEFGHIJKLMNOP", kTopLeft + " ABCDEFGHIJKLMNOP " + Horizontal(1) + kTopRight},
      {"ABCDEFGHIJKLMNOPQRST", kTopLeft + " ABCDEFGHIJKLMNOP " + Horizontal(1) + kTopRight},
  };
  for (const auto& [title, top] : cases) {
    SCOPED_TRACE(title);
    InitKit();
    platform::ResetScreen();
    bool failed = true;
    // Room is 30 - 10 - 4 = 16. "AB" starts at 10 + 10 - 2 = 18, leaving 7 horizontals before it
    // and 8 after. Sixteen or more characters start at 11, and a longer title is cut to 16.
    OpenWindow(title, 10, 5, 30, 10, 7, 0, failed);
    EXPECT_EQ(ScreenText(10, 5, 21), top);
  }
}

TEST_F(KitTest, ClosingWindowsGivesBackCellsCursorColoursAndWindow) {
  FillScreenWithPattern();
  platform::GotoXY(7, 3);
  platform::SetAttr(0x2C);
  const ScreenSnapshot before = TakeSnapshot();

  bool failed = true;
  OpenWindow("OUTER", 3, 4, 50, 15, 14, 1, failed);
  ASSERT_FALSE(failed);
  WriteAt("inside the outer window", 2, 2);
  platform::GotoXY(5, 6);
  // The cursor and attribute are changed after writing, so the snapshot records the state the
  // inner window must give back, not the state from when the outer window was opened.
  platform::SetAttr(0x5A);
  const ScreenSnapshot outer = TakeSnapshot();

  // The inner window overlaps the outer frame and its text. The cells saved for it include that
  // overlap, so closing it restores the outer window's drawing.
  OpenWindow("INNER", 20, 10, 70, 22, 7, 0, failed);
  ASSERT_FALSE(failed);
  WriteAt("inner", 1, 1);
  EXPECT_EQ(Kit().WindowDepth, 2);

  CloseWindow();
  EXPECT_EQ(TakeSnapshot(), outer);
  EXPECT_TRUE(Kit().WindowActive);

  CloseWindow();
  EXPECT_EQ(TakeSnapshot(), before);
  EXPECT_EQ(Kit().WindowDepth, 0);
  EXPECT_FALSE(Kit().WindowActive);
}

TEST_F(KitTest, CloseAllWindowsEmptiesTheStack) {
  FillScreenWithPattern();
  const ScreenSnapshot before = TakeSnapshot();
  bool failed = true;
  // The four windows overlap one another, and CloseAllWindows pops them from the top. Each restore
  // therefore writes the cells that were under that window when it opened.
  for (int k = 1; k <= 4; ++k) OpenWindow("W", k * 3, k, 60 + k, 10 + k, 7, 0, failed);
  EXPECT_EQ(Kit().WindowDepth, 4);
  CloseAllWindows();
  EXPECT_EQ(Kit().WindowDepth, 0);
  EXPECT_FALSE(Kit().WindowActive);
  EXPECT_EQ(TakeSnapshot(), before);
}

TEST_F(KitTest, TheEleventhWindowIsRefusedAndTheTenStayIntact) {
  bool failed = true;
  for (int k = 1; k <= MaxWindows; ++k) {
    // Window k runs from k,k to 80-k,25-k, so the tenth is 10,10 to 70,15 and every one passes the
    // size checks.
    OpenWindow(std::string("W").append(std::to_string(k)), k, k, 80 - k, 25 - k, 7, 0, failed);
    ASSERT_FALSE(failed) << k;
  }
  WriteAt("top", 1, 1);
  const ScreenSnapshot ten = TakeSnapshot();

  // Depth is already MaxWindows, so WindowRefused stops the open before anything is saved, drawn
  // or recoloured; WindowFg keeps the tenth window's 7.
  OpenWindow("ELEVEN", 30, 10, 40, 14, 14, 1, failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(Kit().WindowDepth, MaxWindows);
  EXPECT_EQ(TakeSnapshot(), ten);
  EXPECT_EQ(Kit().WindowFg, 7);

  CloseAllWindows();
  // The first window's top row of frame is replaced by the blank row it had saved.
  EXPECT_EQ(platform::RowText(1), std::string(80, ' '));
}

TEST_F(KitTest, WindowsThatDoNotFitAreRefusedWithoutDrawing) {
  struct Case {
    int x1, y1, x2, y2;
    bool refused;
  };
  // With an 80 by 25 screen the rules are X1 from 1 to 78, Y2 from 3 to 25, and at least two rows
  // between Y1 and Y2. Y1 itself is not checked, as the case 1,0,10,2 shows, where Y2 is the
  // reason.
  const Case cases[] = {
      {0, 1, 10, 5, true},    // X1 left of the screen
      {79, 1, 80, 5, true},   // X1 at ScreenCols - 1
      {78, 1, 80, 5, false},  // the last X1 allowed
      {1, 0, 10, 2, true},    // Y2 = 2
      {1, 1, 10, 3, false},   // Y2 = 3 with two rows between
      {1, 20, 10, 26, true},  // Y2 below the screen
      {1, 22, 10, 25, false},
      {1, 5, 10, 6, true},    // Y2 = Y1 + 1
      {1, 5, 10, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    InitKit();
    platform::ResetScreen();
    FillScreenWithPattern();
    const ScreenSnapshot before = TakeSnapshot();
    // The flag starts opposite to the expected answer, so the check proves OpenWindow wrote it.
    bool failed = !c.refused;
    OpenWindow("T", c.x1, c.y1, c.x2, c.y2, 14, 1, failed);
    EXPECT_EQ(failed, c.refused);
    // OpenWindow sets WindowActive even when it refuses.
    EXPECT_TRUE(Kit().WindowActive);
    if (c.refused) {
      EXPECT_EQ(Kit().WindowDepth, 0);
      EXPECT_EQ(TakeSnapshot(), before);
    } else {
      EXPECT_EQ(Kit().WindowDepth, 1);
      CloseWindow();
      EXPECT_EQ(TakeSnapshot(), before);
    }
  }
}

TEST_F(KitTest, AWindowNeedsRoomToSaveItsCells) {
  // 21 columns by 6 rows at two bytes per cell is 252 bytes. A free block one byte smaller is
  // refused.
  constexpr size_t kBytes = 21 * 6 * 2;  // window 10,5 to 30,10
  bool failed = false;
  platform::SetLargestFreeBlockForTests(kBytes - 1);
  OpenWindow("T", 10, 5, 30, 10, 7, 0, failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(Kit().WindowDepth, 0);

  platform::SetLargestFreeBlockForTests(kBytes);
  OpenWindow("T", 10, 5, 30, 10, 7, 0, failed);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Kit().WindowDepth, 1);
}

TEST_F(KitTest, CloseWindowWithNoneOpenOnlyClearsWindowActive) {
  bool failed = false;
  // Column 0 is refused, leaving depth 0 with WindowActive set.
  OpenWindow("T", 0, 1, 10, 5, 7, 0, failed);
  ASSERT_TRUE(failed);
  ASSERT_TRUE(Kit().WindowActive);
  FillScreenWithPattern();
  const ScreenSnapshot before = TakeSnapshot();
  // At depth 0 there is nothing to restore, so the call only clears WindowActive and the screen
  // stays as it was.
  CloseWindow();
  EXPECT_FALSE(Kit().WindowActive);
  EXPECT_EQ(TakeSnapshot(), before);
}

// ---- Message boxes ----

TEST_F(KitTest, PressSpaceBarShowsItsBoxUntilSpaceOrEsc) {
  // Neither x nor Enter ends the box, so the checks that follow see it as drawn while it waits.
  Type("x\r");
  EXPECT_TRUE(WaitsForMore(PressSpaceBar));
  EXPECT_EQ(ScreenText(5, 23, 31), kTopLeft + Horizontal(29) + kTopRight);
  EXPECT_EQ(ScreenText(5, 24, 31), kVertical + " PRESS SPACE BAR TO CONTINUE " + kVertical);
  EXPECT_EQ(ScreenText(5, 25, 31), kBottomLeft + Horizontal(29) + kBottomRight);
  // The box 5,23 to 35,25 has a one-row inside from column 6 to 34. The text, written at inside
  // column 2, starts at screen column 7.
  EXPECT_EQ(platform::ActiveWindow(), (platform::Rect{6, 24, 34, 24}));

  const std::pair<std::string, int16_t> cases[] = {
      {"x\r ", 6}, {keys::Up + "a" + keys::Esc, 32767}, {" ", 6}};
  for (const auto& [typed, field] : cases) {
    SCOPED_TRACE(testing::PrintToString(typed));
    InitKit();
    platform::ResetScreen();
    FillScreenWithPattern();
    const ScreenSnapshot before = TakeSnapshot();
    Kit().FieldNo = 5;
    Type(typed);
    PressSpaceBar();
    EXPECT_EQ(Kit().FieldNo, field);
    EXPECT_EQ(Kit().WindowDepth, 0);
    EXPECT_EQ(TakeSnapshot(), before);
  }
}

TEST_F(KitTest, ErrorMessageIsCentredInItsBox) {
  const std::string long75(75, 'L');
  struct Case {
    std::string msg;
    int col;  // screen column where the message starts on row 22
  };
  const Case cases[] = {
      {"INVALID DAY", 34}, {"INVALID MONTH", 33}, {"X", 39}, {long75, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    InitKit();
    platform::ResetScreen();
    Type("");
    EXPECT_TRUE(WaitsForMore([&] { ErrorMessage(c.msg); }));
    const std::string row = platform::RowText(22);
    // The substring covers screen columns 3 to 78, the whole inside of the error box.
    EXPECT_EQ(row.substr(2, 76),
              std::string(c.col - 3, ' ') + c.msg + std::string(79 - c.col - c.msg.size(), ' '));
    EXPECT_EQ(ScreenText(2, 21, 78),
              kTopLeft + Horizontal(30) + " ERROR MESSAGE " + Horizontal(31) + kTopRight);
    // The space bar box overlaps the error box's bottom line while it waits.
    EXPECT_EQ(ScreenText(2, 23, 34), kBottomLeft + Horizontal(2) + kTopLeft + Horizontal(29) +
                                         kTopRight);
  }
}

TEST_F(KitTest, ErrorMessageCutsAtTheRowAndAFullRowScrollsAway) {
  Type("");
  // 77 characters are cut to 76, which gives position 0, so the text starts at the cursor's column
  // 3.
  EXPECT_TRUE(WaitsForMore([] { ErrorMessage(std::string(76, 'A') + "B"); }));
  // Seventy-six characters fill the one-row inside, which scrolls up.
  EXPECT_EQ(ScreenText(3, 22, 76), std::string(76, ' '));
}

TEST_F(KitTest, ErrorMessageLeavesFieldNoAndTheScreenAsTheyWere) {
  for (const std::string& closing : {" "s, keys::Esc}) {
    SCOPED_TRACE(testing::PrintToString(closing));
    InitKit();
    platform::ResetScreen();
    FillScreenWithPattern();
    const ScreenSnapshot before = TakeSnapshot();
    Kit().FieldNo = 4;
    // Enter and q are ignored by PressSpaceBar. Space raises FieldNo and Esc sets 32767, but
    // ErrorMessage restores the value it saved on entry either way.
    Type("\rq" + closing);
    ErrorMessage("INVALID DAY");
    EXPECT_EQ(Kit().FieldNo, 4);
    EXPECT_EQ(Kit().WindowDepth, 0);
    EXPECT_EQ(TakeSnapshot(), before);
  }
}

TEST_F(KitTest, MessageBoxesWaitForTheirKeyEvenWithoutRoomForAWindow) {
  bool failed = true;
  // All ten windows are open, so both boxes fail to open. They still wait for the space, write
  // nothing and leave the screen unchanged.
  for (int k = 1; k <= MaxWindows; ++k) OpenWindow("", k, k, 80 - k, 25 - k, 7, 0, failed);
  const ScreenSnapshot ten = TakeSnapshot();
  Kit().FieldNo = 2;
  Type("x ");
  ErrorMessage("INVALID DAY");
  EXPECT_EQ(Kit().FieldNo, 2);
  EXPECT_EQ(Kit().WindowDepth, MaxWindows);
  EXPECT_EQ(TakeSnapshot(), ten);
}

// ---- Text utilities ----

TEST_F(KitTest, TextUtilities) {
  EXPECT_EQ(RepeatChar('*', 3), "***");
  EXPECT_EQ(RepeatChar('*', 0), "");
  // RepeatChar clamps the count to 0..255, so a negative count gives an empty text and 300 gives
  // 255.
  EXPECT_EQ(RepeatChar('*', -4), "");
  EXPECT_EQ(RepeatChar('*', 300).size(), 255u);

  // Only a to z change; punctuation next to the letters and bytes above 127 stay as they are.
  EXPECT_EQ(UpperCase("abz AZ 09 {}`@\xe4"), "ABZ AZ 09 {}`@\xe4");

  EXPECT_EQ(PadTo("ABC", '.', 5), "ABC..");
  EXPECT_EQ(PadTo("ABCDEF", ' ', 4), "ABCD");
  EXPECT_EQ(PadTo("ABCD", ' ', 4), "ABCD");
  EXPECT_EQ(PadTo("", '0', 2), "00");

  EXPECT_EQ(RemoveChar(" 1 2 ", ' '), "12");
  EXPECT_EQ(RemoveChar("//", '/'), "");
  EXPECT_EQ(RemoveChar("abc", 'x'), "abc");

  EXPECT_EQ(StripLeading("0042", '0'), "42");
  EXPECT_EQ(StripLeading("000", '0'), "");
  EXPECT_EQ(StripLeading("4200", '0'), "4200");

  EXPECT_EQ(TrimToWidth("AB   ", 10), "AB");
  // A text longer than Len is only cut, so the trailing blank inside the kept part stays. A
  // shorter text loses its trailing blanks but keeps its leading ones.
  EXPECT_EQ(TrimToWidth("ABC   ", 4), "ABC ");
  EXPECT_EQ(TrimToWidth("    ", 10), "");
  EXPECT_EQ(TrimToWidth("  A B  ", 7), "  A B");
  EXPECT_EQ(TrimToWidth("ABCDEF", 0), "");
}

TEST_F(KitTest, IntegerKeysKeepTheOrderOfTheNumbers) {
  // Adding 32768 moves -32768 to 0x0000 and 0 to 0x8000. The high byte is written first, so
  // comparing bytes gives the same order as comparing numbers.
  EXPECT_EQ(IntToKey(0), "\x80\x00"s);
  EXPECT_EQ(IntToKey(-32768), "\x00\x00"s);
  EXPECT_EQ(IntToKey(32767), "\xff\xff"s);
  EXPECT_EQ(IntToKey(1), "\x80\x01"s);
  EXPECT_EQ(IntToKey(-1), "\x7f\xff"s);
  std::string previous = IntToKey(-32768);
  // All 65536 values must make two-byte keys that convert back to the same number and rise
  // strictly under memcmp.
  for (int n = -32768; n <= 32767; ++n) {
    const std::string key = IntToKey(static_cast<int16_t>(n));
    ASSERT_EQ(key.size(), 2u);
    ASSERT_EQ(KeyToInt(key), n);
    if (n > -32768) {
      ASSERT_LT(std::memcmp(previous.data(), key.data(), 2), 0) << n;
    }
    previous = key;
  }
}

}  // namespace

namespace {

// NumberText and RightAlign touch no screen or kit state, so these checks need no fixture.
TEST(KitTextTest, RightAlignedNumbers) {
  const std::tuple<long, int, const char*> cases[] = {
      {42, 5, "   42"}, {-5, 4, "  -5"}, {123456, 3, "123456"}, {0, 1, "0"}};
  for (auto [n, width, text] : cases) EXPECT_EQ(NumberText(n, width), text) << n;
  EXPECT_EQ(RightAlign("AB", 4), "  AB");
}

}  // namespace
