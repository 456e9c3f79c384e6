// Fatal errors: VARNIX.ERR line by line, the box on the screen, the operation
// names and depth, the clean-up run once, and a second error inside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>

#include "engine/engine.h"
#include "engine/test_support.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/system.h"

namespace {

class ErrorsTest : public EngineTest {
 protected:
  // Splits the report on LF, requires each line to end in CR and strips it, so a blank report line
  // comes back as "".
  std::vector<std::string> ReportLines() {
    std::vector<std::string> lines;
    std::istringstream in(ReadRaw("VARNIX.ERR"));
    for (std::string line; std::getline(in, line);) {
      EXPECT_FALSE(line.empty() || line.back() != '\r') << "lines end in CR LF";
      if (!line.empty()) line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  static std::string ScreenAt(int col, int row, int length) {
    // Columns are 1-based as on the screen, hence col - 1 into the row's text.
    return platform::RowText(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(length));
  }
};

// Reset before each SetFatalCleanup, so tests can check that the clean-up ran exactly once.
int g_cleanups = 0;
void CountCleanup() { ++g_cleanups; }

TEST_F(ErrorsTest, ReportAndBoxForARecordSizeMismatch) {
  RecordFile f;
  // Made with 209-byte records and reopened below with 234, which is error 1003 while the header
  // in record 0 is read.
  MakeFile(f, Path("MAIL.TBF"), 209);
  const std::vector<uint8_t> record(209, 0);
  int32_t n = 0;
  AddRec(f, n, record.data());
  CloseFile(f);
  g_cleanups = 0;
  SetFatalCleanup(CountCleanup);
  const int bells = platform::BellsRungForTests();
  // Supplies the key that FatalError waits for after showing the box.
  platform::UseScriptInput("x");
  EXPECT_EQ(platform::ExitStatus(), platform::kExitDone);
  EXPECT_TRUE(EndsTheProgram([&] { OpenFile(f, Path("MAIL.TBF"), 234); }));
  EXPECT_EQ(g_cleanups, 1);
  EXPECT_EQ(platform::BellsRungForTests() - bells, 1);
  EXPECT_EQ(platform::ExitStatus(), platform::kExitFailed);

  const std::vector<std::string> lines = ReportLines();
  ASSERT_EQ(lines.size(), 8u);
  // The pattern allows unpadded fields such as "9:5:7 4/3/2024".
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(Varnix Fatal Error generated at  [1-9]?\d:[1-5]?\d:[1-5]?\d [1-9]\d?/[1-9]\d?/\d{4})")))
      << lines[0];
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Error 1003: Data File created with different record size");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "File: " + Path("MAIL.TBF"));
  EXPECT_EQ(lines[5], "Record: 0");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7], "Error occured in procedure/function GetRec");

  // The box: frame at (5,18)-(75,23) in white, title from column 32, the code on
  // the second inside row, the status line centred on the fourth.
  EXPECT_EQ(ScreenAt(5, 18, 27), "\xC9" + std::string(26, '\xCD'));
  // Title column 32 follows from DrawBox's centring: 5 + 28 - 1.
  EXPECT_EQ(ScreenAt(32, 18, 16), " Varnix Error \xCD\xCD");
  EXPECT_EQ(platform::ReadCell(32, 18).attr, 0x0F);
  EXPECT_EQ(ScreenAt(75, 20, 1), "\xBA");
  EXPECT_EQ(ScreenAt(5, 23, 1), "\xC8");
  // Screen column 7 is inside column 1, which stays blank; the code starts at inside column 2. The
  // rest is spaces from the cleared box.
  std::string codeRow = " 1003: Data File created with different record size";
  codeRow.resize(60, ' ');
  EXPECT_EQ(ScreenAt(7, 20, 60), codeRow);
  EXPECT_EQ(ScreenAt(22, 22, 35), "See VARNIX.ERR for more information");
  // Column 6, between the frame and the inside window, keeps the black attribute from the clear.
  EXPECT_EQ(platform::ReadCell(6, 20).attr, 0x00);
  // Afterwards row 24 is cleared from column 1 in normal intensity.
  EXPECT_EQ(platform::ReadCell(1, 24), (platform::Cell{' ', 0x07}));
}

TEST_F(ErrorsTest, TheOperationNamesAndDepthLine) {
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string inner, outer;  // outer empty: no "As a result" line
  };
  KeyIndex idx;
  RecordFile f;
  std::vector<uint8_t> buffer(32);
  const Case cases[] = {
      {"read past the end", [&] {
         MakeFile(f, Path("D.TBF"), 32);
         // Slot 5 of a file that has only its header slot is past the end.
         GetRec(f, 5, buffer.data());
       }, "GetRec", ""},
      {"header write at CloseIndex", [&] {
         MakeIndex(idx, Path("I.IDX"), 6, false);
         // The next write fails: CloseIndex writes its header through PutRec, so both names
         // appear.
         platform::FailNthWriteForTests(1);
         CloseIndex(idx);
       }, "PutRec", "CloseIndex"},
      {"page written back during AddKey", [&] {
         // 27 pages in the cache, every one dirty: the next split must write one.
         MakeIndex(idx, Path("I.IDX"), 6, false);
         std::string key;
         int ref = 0;
         // Fills the index until it has more slots than the cache holds buffers, so a further
         // split must write a page back.
         while (idx.File.Slots <= PageBufferCount) {
           key = std::string("K").append(std::to_string(100000 + ref));
           AddKey(idx, ++ref, key);
         }
         platform::FailNthWriteForTests(1);
         // Never leaves normally; only the fatal error from the failed write-back ends it.
         for (;;) {
           key = std::string("K").append(std::to_string(100000 + ref));
           AddKey(idx, ++ref, key);
         }
       }, "PutRec", ""},
      {"header write at FlushFile", [&] {
         MakeFile(f, Path("D.TBF"), 32);
         platform::FailNthWriteForTests(1, 5);
         FlushFile(f);
       }, "PutRec", ""},
  };
  for (const Case& c : cases) {
    InitEngine();
    EXPECT_TRUE(EndsTheProgram(c.run)) << c.what;
    const std::vector<std::string> lines = ReportLines();
    ASSERT_GE(lines.size(), 8u) << c.what;
    EXPECT_EQ(lines[7], "Error occured in procedure/function " + c.inner) << c.what;
    if (c.outer.empty()) {
      EXPECT_EQ(lines.size(), 8u) << c.what;
    } else {
      ASSERT_EQ(lines.size(), 9u) << c.what;
      EXPECT_EQ(lines[8], "As a result from a call to " + c.outer) << c.what;
    }
    // Clears any pending fault so that the next case's writes succeed.
    platform::ClearFileFaultsForTests();
  }
}

TEST_F(ErrorsTest, ACodeWithoutTextAndAnEmptyFileName) {
  Engine().EngineError = 7;
  EnterOp("NextKey");
  EXPECT_TRUE(EndsTheProgram([] { FatalError("", 0); }));
  const std::vector<std::string> lines = ReportLines();
  // With no file name there are no File or Record lines: date, blank, error, blank, blank,
  // procedure.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "Error 7");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "Error occured in procedure/function NextKey");
  // Code 7 has no text, so the cells after it stay blank.
  EXPECT_EQ(ScreenAt(8, 20, 3), "7  ");
}

TEST_F(ErrorsTest, TooLittleMemoryAtStartUp) {
  // Far below what the page stack needs, so InitEngine fails before it allocates anything.
  platform::SetLargestFreeBlockForTests(1000);
  EXPECT_TRUE(EndsTheProgram([] { InitEngine(); }));
  const std::vector<std::string> lines = ReportLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "Error 1005: Not enough memory for page stack");
  EXPECT_EQ(ReadRaw("VARNIX.ERR").find("File: "), std::string::npos);
  EXPECT_EQ(ScreenAt(8, 20, 38), "1005: Not enough memory for page stack");
}

TEST_F(ErrorsTest, AnErrorFileThatCannotBeMadeIsSaidOnTheScreen) {
  // A folder in the report's place makes Create fail.
  std::filesystem::create_directory(Path("VARNIX.ERR"));
  g_cleanups = 0;
  SetFatalCleanup(CountCleanup);
  Engine().EngineError = 101;
  EXPECT_TRUE(EndsTheProgram([] { FatalError("X", 1); }));
  EXPECT_EQ(g_cleanups, 1);
  const std::string status = "Could not create error file VARNIX.ERR";
  // 6 + 33 - len/2 is screen column 7 - 1 plus the centring offset; for 38 characters that is 6 +
  // 33 - 19 = 20.
  EXPECT_EQ(ScreenAt(6 + 33 - static_cast<int>(status.size()) / 2, 22, static_cast<int>(status.size())), status);
}

// A full disk: the report is not left half written, and the box carries its file
// and record instead of pointing at it.
TEST_F(ErrorsTest, AnErrorFileThatCannotBeWrittenIsRemovedAndTheBoxSaysWhere) {
  Engine().EngineError = 101;
  // The report's first write fails, so Close fails, the file is deleted, and the box shows where
  // the error occurred.
  platform::FailNthWriteForTests(1);
  EXPECT_TRUE(EndsTheProgram([] { FatalError("MAIL.TBF", 7); }));
  platform::ClearFileFaultsForTests();
  EXPECT_FALSE(std::filesystem::exists(Path("VARNIX.ERR")));
  EXPECT_EQ(ScreenAt(8, 20, 21), "101: Disk write error");
  // Damage is empty, so row 21 carries the file and record instead.
  EXPECT_EQ(ScreenAt(8, 21, 25), "File: MAIL.TBF  Record: 7");
  const std::string status = "Could not write error file VARNIX.ERR";
  EXPECT_EQ(ScreenAt(6 + 33 - static_cast<int>(status.size()) / 2, 22, static_cast<int>(status.size())), status);
}

// The clean-up closes files; if that fails too, the program ends at once and the
// first report stands.
TEST_F(ErrorsTest, ASecondFatalErrorInsideTheCleanUpEndsSilently) {
  // Static, so that the capture-less clean-up lambda can reach it.
  static RecordFile f;
  MakeFile(f, Path("D.TBF"), 32);
  SetFatalCleanup([] {
    ++g_cleanups;
    // Closing the file then writes and fails, which is a second fatal error raised inside the
    // clean-up.
    platform::FailNthWriteForTests(1);
    CloseFile(f);
  });
  g_cleanups = 0;
  Engine().EngineError = 100;
  const int bells = platform::BellsRungForTests();
  EXPECT_TRUE(EndsTheProgram([] { FatalError("FIRST.TBF", 3); }));
  EXPECT_EQ(g_cleanups, 1);
  // Only the first error rings; the second exits before the bell.
  EXPECT_EQ(platform::BellsRungForTests() - bells, 1);
  const std::vector<std::string> lines = ReportLines();
  ASSERT_GE(lines.size(), 5u);
  // The report still belongs to the first error.
  EXPECT_EQ(lines[4], "File: FIRST.TBF");
}

TEST_F(ErrorsTest, EveryCodeHasItsText) {
  const std::pair<uint16_t, const char*> cases[] = {
      {2, "File not found"}, {100, "Disk read error"}, {106, "Invalid numeric format"},
      {204, "Invalid pointer operation"}, {1002, "Key length is greater than MaxKeyLen"},
      {1004, "Index File created with different key or page size"}, {7, ""}, {999, ""},
      // Our own: what a PC had no code for.
      {120, "Disk full"}, {121, "Input/output error"}, {122, "Disk quota exceeded"},
      {123, "Read-only file system"}, {124, "A folder, not a file"}, {127, "In use by another program"},
      {platform::ioerr::kSystemErrorBase + ENXIO, std::strerror(ENXIO)}};
  for (auto [code, text] : cases) EXPECT_EQ(EngineErrorText(code), text) << code;
}

}  // namespace
