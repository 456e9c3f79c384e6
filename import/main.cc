// tessload: rebuilds MAIL.TBF, MEMBERS.TBF and MEMBEXT.TBF in the current folder
// from the exchange files MAIL.TXT, MEMBERS.TXT and MEMBEXT.TXT, then deletes the
// main index files so that the next program rebuilds them.
#include "common/frame.h"
#include "import/import.h"
#include "platform/backend.h"

int main() {
  // No keys are ever read: the messages are plain lines, left on the screen at the end.
  platform::UseScriptInput("");
  StartProgram(SettingsWriteBack::Never);
  SetEndOfRunProc(RemoveUnfinishedFiles);
  RunTessload();
}
