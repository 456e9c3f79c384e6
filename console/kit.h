// The field-entry kit, lower half: its state, the key reader, writing texts,
// numbers and dates at a position, framed windows on a stack, the beep and the two
// message boxes. Positions are 1-based and, unless said otherwise, relative to the
// active window. Everything works on the in-memory screen of the platform layer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

// A date as Year*10000 + Month*100 + Day; 0 is no date.
using PackedDate = int32_t;
inline constexpr PackedDate NoDate = 0;
inline constexpr std::string_view EmptyDateText = "MM/DD/YYYY";

// Key codes delivered by ReadKeyCode: a character is its code page 437 byte, the
// keys below are control codes, and the function keys lie above every character
// (so that a typed ╔, byte 201, is a character). An extended key the kit has no
// use for, and a typed character code page 437 does not have, are 0.
using KeyCode = uint16_t;
inline constexpr KeyCode KeyPgDn = 3;
inline constexpr KeyCode KeyRight = 4;
inline constexpr KeyCode KeyUp = 5;
inline constexpr KeyCode KeyDel = 7;
inline constexpr KeyCode KeyBackspace = 8;
inline constexpr KeyCode KeyEnter = 13;
inline constexpr KeyCode KeyPgUp = 18;
inline constexpr KeyCode KeyLeft = 19;
inline constexpr KeyCode KeyDown = 24;
inline constexpr KeyCode KeyClear = 25;
inline constexpr KeyCode KeyEsc = 27;
inline constexpr KeyCode KeyF1 = 257;  // F1..F10 are 257..266
inline constexpr KeyCode KeyF10 = 266;

// Keys that end a field, and keys that edit inside one.
bool IsMoveKey(KeyCode key);
bool IsEditKey(KeyCode key);

inline constexpr int MaxWindows = 10;

struct WindowEntry {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;       // frame corners, absolute
  std::vector<platform::Cell> SavedCells;  // the screen under the window, row by row
  int CursorCol = 1, CursorRow = 1;        // relative to the window active before
  uint8_t Attribute = platform::kNormalAttr;
};

// All of the kit's state, one instance for the program.
struct KitState {
  int WindowDepth = 0;
  std::array<WindowEntry, MaxWindows + 1> WindowStack;  // entry 0 is the whole screen
  bool WindowActive = false;
  bool ReverseFields = false;
  uint8_t WindowFg = 7, WindowBg = 0;
  int ScreenCols = platform::kScreenCols, ScreenRows = platform::kScreenRows;
  int16_t FieldNo = 0, ScreenNo = 0;
  std::array<std::string, 11> FKeyText;  // 1..10; the settings file fills them
  PackedDate Today = NoDate;
};

KitState& Kit();

// Start-up: no window open, fields reset, Today from the clock.
void InitKit();

// Windows and messages.
void OpenWindow(std::string_view Title, int X1, int Y1, int X2, int Y2, int Fg, int Bg,
                bool& Failed);
void CloseWindow();
void CloseAllWindows();
void PressSpaceBar();
void ErrorMessage(std::string_view Msg);
void Beep();

// Writing at a position; while ReverseFields is set inside a window the text
// stands in the window's colours swapped.
void WriteAt(std::string_view S, int X, int Y);
void WriteIntAt(int16_t N, int Width, int X, int Y);
void WriteLongAt(int32_t N, int Width, int X, int Y);
std::string DateToText(PackedDate D);
void WriteDateAt(PackedDate D, int X, int Y);

// Waits for one key and translates it to a KeyCode.
KeyCode ReadKeyCode();

// Text utilities.
std::string RepeatChar(char Ch, int Count);
std::string UpperCase(std::string_view S);
std::string PadTo(std::string_view S, char Fill, int Len);
std::string RemoveChar(std::string_view S, char Ch);
std::string StripLeading(std::string_view S, char Ch);
std::string TrimToWidth(std::string_view S, int Len);
// S with blanks in front to make Width characters (a longer S as it is), and a
// number written that way, as the screens and reports align numbers.
std::string RightAlign(std::string_view S, int Width);
std::string NumberText(long N, int Width);
std::string IntToKey(int16_t N);
int16_t KeyToInt(std::string_view K);
