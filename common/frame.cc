// Start-up and the end of a run, whichever way it comes.
#include "common/frame.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/database.h"
#include "common/settings.h"
#include "console/kit.h"
#include "engine/engine.h"
#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace {

struct FrameState {
  SettingsWriteBack writeBack = SettingsWriteBack::Never;
  platform::CleanupProc endOfRun = nullptr;  // the program's own, instead of the database's
  bool ending = false;
  std::string settingsFailure;  // a failed write of CHIDENT.DAT, told after the files are closed
  std::vector<std::string> told;  // each operation's lines naming the files it wrote, in order
  // The screen's bottom row as it was before a told line went there.
  std::optional<std::array<platform::Cell, platform::kScreenCols>> bottomRowBefore;
};

FrameState g_frame;

// Settings first, then the database, as every program ends. The numbers handed
// out are kept even when the run ends through a fatal error or a hangup, so that
// none is handed out twice. Runs once.
void EndOfRun() {
  if (g_frame.ending) return;
  g_frame.ending = true;
  AbandonUnit();  // a change cut short is not written; the journal has the rest
  if (g_frame.endOfRun) {
    g_frame.endOfRun();
    return;
  }
  if (g_frame.writeBack == SettingsWriteBack::WhenChanged && Settings().SettingsChanged) {
    if (const int code = WriteSettings(); code != 0) {
      g_frame.settingsFailure = FileErrorMessage("write", SettingsFileName, code);
      platform::MarkRunFailed();
    }
  }
  CloseDatabase();
}

// A message on its own lines of the plain screen, below whatever is there.
void ShowLines(std::string_view message) {
  platform::SetWindow(1, 1, platform::kScreenCols, platform::kScreenRows);
  platform::SetAttr(platform::kNormalAttr);
  int lastUsed = platform::kScreenRows;
  while (lastUsed > 0 && platform::RowText(lastUsed).find_first_not_of(' ') == std::string::npos)
    --lastUsed;
  if (lastUsed == platform::kScreenRows) {
    platform::GotoXY(1, platform::kScreenRows);
    platform::NewLine();
  } else {
    platform::GotoXY(1, lastUsed + 1);
  }
  for (std::size_t start = 0;;) {
    const std::size_t end = message.find('\n', start);
    platform::PutWords(message.substr(start, end - start));
    if (end == std::string_view::npos) break;
    platform::NewLine();
    start = end + 1;
  }
}

// Where told lines go: the banner's inside below a menu box (its last row is 23,
// its columns 2 to 79), then the screen's bottom row under the banner's border.
constexpr int kToldFirstCol = 2;
constexpr std::size_t kToldWidth = 78;
constexpr int kBannerLastRow = 23;

// `text` as lines of at most `width` characters broken at blanks. A word longer
// than a line (a deep folder) fills the line it starts on up to a slash, and goes
// on in the next; it is broken at the width only where no slash fits.
std::vector<std::string> WrapText(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  const auto append = [&](std::string_view piece) {
    if (!line.empty()) line += ' ';
    line += piece;
  };
  const auto endLine = [&] {
    lines.push_back(std::move(line));
    line.clear();
  };
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    start = end + 1;
    while (!word.empty()) {
      const std::size_t used = line.empty() ? 0 : line.size() + 1;
      if (used + word.size() <= width) {
        append(word);
        break;
      }
      if (word.size() <= width) {
        endLine();
        continue;
      }
      const std::size_t slash =
          used < width ? word.substr(0, width - used).find_last_of("/\\") : std::string_view::npos;
      const bool atSlash = slash != std::string_view::npos && slash > 0;
      if (!atSlash && !line.empty()) {
        endLine();
        continue;
      }
      const std::size_t cut = atSlash ? slash + 1 : width;
      append(word.substr(0, cut));
      word.remove_prefix(cut);
      endLine();
    }
  }
  if (!line.empty()) endLine();
  return lines;
}

void WriteToldRow(int row, std::string_view text) {
  for (std::size_t col = 0; col < kToldWidth; ++col)
    platform::WriteCell(kToldFirstCol + static_cast<int>(col), row,
                        {col < text.size() ? static_cast<uint8_t>(text[col]) : uint8_t{' '}, platform::kNormalAttr});
}

// The bottom row given back as it was, so that the plain screen the run ends on
// has only its own lines.
void RestoreBottomRow() {
  if (!g_frame.bottomRowBefore) return;
  for (int col = 1; col <= platform::kScreenCols; ++col)
    platform::WriteCell(col, platform::kScreenRows, (*g_frame.bottomRowBefore)[static_cast<std::size_t>(col - 1)]);
  g_frame.bottomRowBefore.reset();
}

}  // namespace

void TellFilesWritten(std::string_view folder, const std::vector<std::string>& names, int firstRow) {
  std::string text = "Written in " + std::string(folder) + ":";
  if (platform::ReadsAsUtf8(text)) platform::Utf8ToCp437(text);
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? " " : ", ") + names[i];
  text += ".";
  const std::vector<std::string> lines = WrapText(text, kToldWidth);
  if (!g_frame.bottomRowBefore) {
    g_frame.bottomRowBefore.emplace();
    for (int col = 1; col <= platform::kScreenCols; ++col)
      (*g_frame.bottomRowBefore)[static_cast<std::size_t>(col - 1)] = platform::ReadCell(col, platform::kScreenRows);
  }
  std::size_t next = 0;
  for (int row = firstRow; row <= kBannerLastRow; ++row)
    WriteToldRow(row, next < lines.size() ? lines[next++] : std::string());
  WriteToldRow(platform::kScreenRows, next < lines.size() ? lines[next] : std::string());

  std::string block;
  for (const std::string& line : lines) block += (block.empty() ? "" : "\n") + line;
  std::erase(g_frame.told, block);  // told again, it moves to the end
  g_frame.told.push_back(std::move(block));
}

void StartProgram(SettingsWriteBack writeBack) {
  g_frame = FrameState{};
  g_frame.writeBack = writeBack;
  InitKit();
  Kit().ScreenNo = 1;
  InitEngine();
  SetFatalCleanup(EndOfRun);
  platform::SetCleanup(EndOfRun);
}

void RunOnMainDatabase(void (*menu)()) {
  platform::StartConsole();
  StartProgram(SettingsWriteBack::WhenChanged);
  ReadSettings();
  OpenDatabase();
  RunMenuIfOpen(Db().DataFilesOpen && Db().IndexFilesOpen, menu);
}

void RunMenuIfOpen(bool filesOpen, void (*menu)()) {
  if (filesOpen)
    menu();
  else
    platform::MarkRunFailed();  // the lines on the screen say why the menu never came
  ShutDown();
}

void SetEndOfRunProc(platform::CleanupProc proc) { g_frame.endOfRun = proc; }

void ShutDown() {
  platform::RunCleanupOnce();
  CloseAllWindows();
  RestoreBottomRow();
  for (const std::string& block : g_frame.told) ShowLines(block);
  if (!g_frame.settingsFailure.empty()) ShowLines(g_frame.settingsFailure);
  platform::TerminateProgram();
}

void StopWithMessage(std::string_view message) {
  platform::MarkRunFailed();
  platform::RunCleanupOnce();
  ShowLines(message);
  if (!g_frame.settingsFailure.empty()) ShowLines(g_frame.settingsFailure);
  platform::TerminateProgram();
}

std::string FileErrorMessage(std::string_view action, std::string_view fileName, int code) {
  if (code == platform::ioerr::kNotPlainFile)
    return "Cannot " + std::string(action) + " " + std::string(fileName) + ": " + platform::LastRefusedName() +
           " is a link or another special file, and the programs never write through one (error " +
           std::to_string(code) + "). Remove it, or put the file itself in its place.";
  return "Cannot " + std::string(action) + " " + std::string(fileName) + ": " + ErrorReason(code) + ".";
}

std::string ErrorReason(int code) {
  std::string reason = EngineErrorText(static_cast<uint16_t>(code));
  if (reason.empty()) reason = "error";
  return reason + " (error " + std::to_string(code) + ")";
}
