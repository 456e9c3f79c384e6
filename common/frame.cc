// Start-up and the end of a run, whichever way it comes.
#include "common/frame.h"

#include "common/database.h"
#include "common/settings.h"
#include "console/kit.h"
#include "engine/engine.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace {

struct FrameState {
  SettingsWriteBack writeBack = SettingsWriteBack::Never;
  platform::CleanupProc endOfRun = nullptr;  // the program's own, instead of the database's
  bool ending = false;
  std::string settingsFailure;  // a failed write of CHIDENT.DAT, told after the files are closed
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

}  // namespace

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
