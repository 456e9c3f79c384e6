// The engine's state, its start-up, and fatal errors: the operation names kept
// for the report, VARNIX.ERR, the "Varnix Error" box and the end of the program.
#include <map>

#include "engine/engine.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/system.h"
#include "platform/textfile.h"

namespace {

// Set by InitEngine when the largest free block is smaller than the page stack needs;
// EngineErrorText has its text.
constexpr uint16_t kNotEnoughMemoryForPageStack = 1005;
// The cut applies to ": " plus the text, so at most 78 characters of the text itself survive.
constexpr int kMaxErrorTextLen = 80;
constexpr const char* kErrorFileName = "VARNIX.ERR";

// The box: corners (5,18) and (75,23) of the screen, inside (7,19)-(73,22).
constexpr int kBoxX1 = 5, kBoxY1 = 18, kBoxX2 = 75, kBoxY2 = 23;
// DrawBox leaves this inside window set, so ShowBox's coordinates are relative to it: inside
// column 2, row 2 is screen column 8, row 20.
constexpr int kInsideX1 = 7, kInsideY1 = 19, kInsideX2 = 73, kInsideY2 = 22;
constexpr uint8_t kWhiteOnBlack = 0x0F;
constexpr uint8_t kBlack = 0x00;

std::string ToText(long n) { return std::to_string(n); }

// ": " and the code's text, or nothing for a code without one.
std::string ErrorSuffix(uint16_t code) {
  // An unknown code yields an empty text, so the report reads just "Error 7", with no colon.
  const std::string text = EngineErrorText(code);
  if (text.empty()) return "";
  return (": " + text).substr(0, kMaxErrorTextLen);
}

// VARNIX.ERR in the current folder: "" when written, else what went wrong
// ("create", "write"); a file that could not be written whole is removed, so that
// no box points at an empty report.
std::string WriteErrorFile(std::string_view fileName, int32_t slot) {
  const EngineState& e = Engine();
  platform::TextWriter out;
  // Fails, for example, when a folder already has the name VARNIX.ERR; nothing is written and the
  // box then says it could not create the file.
  if (out.Create(kErrorFileName) != 0) return "create";
  const platform::ClockTime t = platform::TimeOfDay();
  const platform::CivilDate d = platform::TodayDate();
  // Numbers are not zero-padded, so 9:05:07 on 3 April is written "9:5:7 4/3/…".
  out.WriteLine("Varnix Fatal Error generated at  " + ToText(t.hour) + ":" + ToText(t.minute) +
                ":" + ToText(t.second) + " " + ToText(d.month) + "/" + ToText(d.day) + "/" +
                ToText(d.year));
  out.WriteLine();
  out.WriteLine("Error " + ToText(e.EngineError) + ErrorSuffix(e.EngineError));
  out.WriteLine();
  // The file and record lines are written only when a name is given; InitEngine's memory failure
  // passes an empty name, so its report has neither.
  if (!fileName.empty()) {
    out.WriteLine("File: " + std::string(fileName));
    out.WriteLine("Record: " + ToText(slot));
    if (!e.Damage.empty()) out.WriteLine("Damage: " + e.Damage);
  }
  out.WriteLine();
  // InnerOp is the last operation entered. LeaveOp never restores it, so after a nested operation
  // has returned it may still be named here.
  out.WriteLine("Error occured in procedure/function " + std::string(e.InnerOp));
  // Only when more than two operations were open at the error is the outermost one added.
  if (e.OpDepth > 2) out.WriteLine("As a result from a call to " + std::string(e.OuterOp));
  // Write failures surface at Close; a report that did not close cleanly is deleted rather than
  // left half written.
  if (out.Close() == 0) return "";
  platform::FileDelete(kErrorFileName);
  return "write";
}

// Coordinates are relative to the current window, which DrawBox changes.
void PutAt(int col, int row, std::string_view text) {
  platform::GotoXY(col, row);
  platform::PutText(text);
}

// Cleared to black, framed and titled in white; the screen behind is not saved.
void DrawBox() {
  // The box area is blacked out under its own window. The full screen is restored before the frame
  // is drawn, so the corner coordinates below are absolute.
  platform::SetWindow(kBoxX1, kBoxY1, kBoxX2, kBoxY2);
  platform::SetAttr(kBlack);
  platform::ClearWindow();
  platform::SetWindow(1, 1, platform::kScreenCols, platform::kScreenRows);
  platform::SetAttr(kWhiteOnBlack);
  // 75 - 5 - 1 = 69 double-line characters fill the gap between the corners at columns 5 and 75.
  const std::string horizontal(kBoxX2 - kBoxX1 - 1, static_cast<char>(205));
  PutAt(kBoxX1, kBoxY1, "\xC9" + horizontal + "\xBB");
  for (int row = kBoxY1 + 1; row < kBoxY2; ++row) {
    PutAt(kBoxX1, row, "\xBA");
    PutAt(kBoxX2, row, "\xBA");
  }
  PutAt(kBoxX1, kBoxY2, "\xC8" + horizontal + "\xBC");
  const std::string title = " Varnix Error ";
  // (75 - 5 + 1) / 2 - 14 / 2 = 35 - 7 = 28, so the title starts at screen column 5 + 28 - 1 = 32.
  const int column = (kBoxX2 - kBoxX1 + 1) / 2 - static_cast<int>(title.size()) / 2;
  PutAt(kBoxX1 + column - 1, kBoxY1, title);
  platform::SetWindow(kInsideX1, kInsideY1, kInsideX2, kInsideY2);
}

// `where` (the file and record) is shown only when the report could not be
// written; what is wrong with a damaged file always.
void ShowBox(const std::string& where, const std::string& statusLine) {
  DrawBox();
  const EngineState& e = Engine();
  // Inside (2,2) is screen (8,20); for example "1003: Data File created with different record
  // size".
  PutAt(2, 2, ToText(e.EngineError) + ErrorSuffix(e.EngineError));
  // A damage description replaces the file-and-record text. `where` is non-empty only when the
  // report could not be written.
  const std::string detail = e.Damage.empty() ? where : e.Damage;
  // 66 characters starting at inside column 2 end exactly at the inside window's last column, 73.
  if (!detail.empty()) PutAt(2, 3, detail.substr(0, kInsideX2 - kInsideX1));
  // Centred on the 66-wide inside: "See VARNIX.ERR for more information" has 35 characters, so it
  // starts at inside column 33 - 17 = 16, which is screen column 22.
  PutAt(66 / 2 - static_cast<int>(statusLine.size()) / 2, 4, statusLine);
}

}  // namespace

EngineState TheEngine;

void InitEngine() {
  EngineState& e = Engine();
  e.EngineOk = true;
  e.EngineError = 0;
  e.OuterOp = {};
  e.InnerOp = {};
  e.OpDepth = 0;
  e.FatalCleanup = nullptr;
  e.InFatalCleanup = false;
  e.Damage.clear();
  e.Unit = UnitState{};
  // One buffer more than PageBufferCount, because index 0 serves as the list's end marker, plus
  // the link arrays, the held pages and one IndexPage for the scratch buffer.
  const std::size_t needed = (PageBufferCount + 1) * sizeof(PageBuffer) + sizeof e.Older +
                             sizeof e.Newer + sizeof e.Held + sizeof(IndexPage);
  if (platform::LargestFreeBlock() < needed) {
    // The code is set before FatalError so that the report and the box show 1005 and no file.
    e.EngineError = kNotEnoughMemoryForPageStack;
    FatalError("", 0);
  }
  e.Buffers.assign(PageBufferCount + 1, PageBuffer{});
  // Links buffers 1..PageBufferCount into a list ending in 0 on both sides; with 3 buffers Older
  // is {_,0,1,2} and Newer is {_,2,3,0}.
  for (int i = 1; i <= PageBufferCount; ++i) {
    e.Older[i] = i - 1;
    e.Newer[i] = i < PageBufferCount ? i + 1 : 0;
  }
  e.Oldest = 1;
  e.Newest = PageBufferCount;
  e.Held.fill(CachedPage{});
  e.ScratchBuffer.assign(sizeof(IndexPage), 0);
}

void SetFatalCleanup(CleanupProc proc) { Engine().FatalCleanup = proc; }

// OuterOp is taken only at depth 1, so it keeps the outermost operation while InnerOp follows each
// nested entry.
void EnterOp(std::string_view name) {
  EngineState& e = Engine();
  ++e.OpDepth;
  e.InnerOp = name;
  if (e.OpDepth == 1) e.OuterOp = name;
}

void LeaveOp() { --Engine().OpDepth; }

// Any non-zero EngineError left by the preceding I/O becomes fatal, with this file's name and slot
// in the report.
void CheckIo(const RecordFile& f, int32_t slot) {
  if (Engine().EngineError != 0) FatalError(f.Name, slot);
}

void FatalError(std::string_view fileName, int32_t slot) {
  EngineState& e = Engine();
  // Marked first, so the exit status is failed even when a second error during clean-up ends the
  // run on the next line.
  platform::MarkRunFailed();
  // A fatal error raised from inside the clean-up ends at once: no bell and no new report, so the
  // first VARNIX.ERR stands.
  if (e.InFatalCleanup) platform::TerminateProgram();
  platform::Bell();
  // The report and the box both use the shortened name.
  fileName = fileName.substr(0, MaxFileNameLen);
  const std::string failed = WriteErrorFile(fileName, slot);
  if (failed.empty()) {
    ShowBox("", std::string("See ") + kErrorFileName + " for more information");
  } else {
    const std::string where =
        fileName.empty() ? "" : "File: " + std::string(fileName) + "  Record: " + ToText(slot);
    ShowBox(where, "Could not " + failed + " error file " + kErrorFileName);
  }
  // A key ends the wait; so does the end of scripted input, after which the
  // program still closes its files below.
  platform::ReadWholeKeyUnlessEnded();
  // Restores the full-screen window left as the box's inside, then clears row 24 from column 1 in
  // normal intensity.
  platform::SetWindow(1, 1, platform::kScreenCols, platform::kScreenRows);
  platform::GotoXY(1, 24);
  platform::SetNormalIntensity();
  platform::ClearToEndOfRow();
  if (e.FatalCleanup) {
    // Set before the call, so that a fatal error inside the clean-up takes the early exit above
    // and the clean-up runs at most once.
    e.InFatalCleanup = true;
    e.FatalCleanup();
  }
  platform::TerminateProgram();
}

std::string EngineErrorText(uint16_t code) {
  static const std::map<uint16_t, const char*> texts = {
      {1, "Invalid DOS function code"},
      {2, "File not found"},
      {3, "Path not found"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {6, "Invalid file handle"},
      {8, "Not enough memory"},
      {12, "Invalid file access code"},
      {15, "Invalid drive number"},
      {16, "Cannot remove current directory"},
      {17, "Cannot rename across drives"},
      {100, "Disk read error"},
      {101, "Disk write error"},
      {102, "File not assigned"},
      {103, "File not open"},
      {104, "File not open for input"},
      {105, "File not open for output"},
      {106, "Invalid numeric format"},
      {platform::ioerr::kDiskFull, "Disk full"},
      {platform::ioerr::kIoError, "Input/output error"},
      {platform::ioerr::kQuotaExceeded, "Disk quota exceeded"},
      {platform::ioerr::kReadOnlyDisk, "Read-only file system"},
      {platform::ioerr::kIsAFolder, "A folder, not a file"},
      {platform::ioerr::kFileTooLarge, "File too large"},
      {platform::ioerr::kAlreadyExists, "Already exists"},
      {platform::ioerr::kInUse, "In use by another program"},
      {200, "Division by zero"},
      {201, "Range check error"},
      {202, "Stack overflow error"},
      {203, "Heap overflow error"},
      {204, "Invalid pointer operation"},
      {1000, "Record size is greater than MaxDataRecSize"},
      {1001, "Record size is too small"},
      {1002, "Key length is greater than MaxKeyLen"},
      {1003, "Data File created with different record size"},
      {1004, "Index File created with different key or page size"},
      {kNotEnoughMemoryForPageStack, "Not enough memory for page stack"},
      {DamagedFileError, "File is damaged"},
      {platform::ioerr::kNotPlainFile, "Not a plain file; a link is never followed"},
  };
  const auto text = texts.find(code);
  // Codes not in the table go to SystemErrorText. For 7 or 999 it returns an empty text; for
  // kSystemErrorBase plus an errno it returns that errno's text.
  return text == texts.end() ? platform::SystemErrorText(code) : text->second;
}
