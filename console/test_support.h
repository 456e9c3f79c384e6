// The fixture shared by the kit's tests: a blank screen, a fresh kit, keys fed
// from a string, and the end of the keys thrown instead of ending the process, so
// a test can stop an editor mid-edit and look at the screen it left.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "console/kit.h"

// Key bytes as a terminal sends them.
namespace keys {
inline const std::string Up = "\x1b[A";
inline const std::string Down = "\x1b[B";
inline const std::string Right = "\x1b[C";
inline const std::string Left = "\x1b[D";
inline const std::string PgUp = "\x1b[5~";
inline const std::string PgDn = "\x1b[6~";
inline const std::string Del = "\x1b[3~";
inline const std::string Home = "\x1b[H";
inline const std::string End = "\x1b[F";
inline const std::string Ins = "\x1b[2~";
inline const std::string Enter = "\r";
inline const std::string Backspace = "\x7f";
inline const std::string Esc = "\x1b";
inline const std::string Tab = "\t";
inline const std::string CtrlY = "\x19";
std::string F(int n);  // F1..F10
}  // namespace keys

// The key bytes Key, N times.
std::string Repeat(const std::string& Key, int N);

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // The keys the code under test reads next.
  static void Type(const std::string& bytes);

  // Runs code that reads keys; true if it was still waiting for one when the
  // typed keys ran out.
  static bool WaitsForMore(const std::function<void()>& run);

  // Len characters of the screen from absolute column Col of row Row.
  static std::string ScreenText(int Col, int Row, int Len);
  static uint8_t AttrAt(int Col, int Row);
  // The cursor as an absolute screen position.
  static int CursorCol();
  static int CursorRow();

  // Fills every cell with a character and attribute that differ from cell to
  // cell, so that a restore that misses or shifts a cell shows.
  static void FillScreenWithPattern();
};
