// tessload: rebuilds MAIL.TBF, MEMBERS.TBF and MEMBEXT.TBF in the current folder
// from the exchange files MAIL.TXT, MEMBERS.TXT and MEMBEXT.TXT (the files it
// replaces kept in a dated folder BEFORE-LOAD-...), then deletes the main index
// files so that the next program rebuilds them. `tessload --new` makes a
// new, empty church in an empty folder instead.
#include <cstdio>
#include <string_view>

#include "common/about.h"
#include "common/frame.h"
#include "common/settings.h"
#include "import/import.h"
#include "platform/backend.h"
#include "platform/files.h"

namespace {

const ProgramAbout kAbout = {
    "tessload",
    "Usage: tessload          (import MAIL.TXT, MEMBERS.TXT, MEMBEXT.TXT here)\n"
    "       tessload --new    (a new, empty church in this empty folder)",
    "The text import: makes the data files of families, members and lines of\n"
    "history anew from the exchange files MAIL.TXT, MEMBERS.TXT and MEMBEXT.TXT in\n"
    "the current folder (as TESSUTIL writes them), and deletes the index files so\n"
    "that the next program rebuilds them.\n",
    "  --new           make a new, empty church (with its CHIDENT.DAT) in this\n"
    "                  empty folder\n",
    "It works in the folder it is started in: it reads the exchange files there and\n"
    "writes the data files there.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (AnswerAbout(argc, argv, kAbout)) return 0;
  const bool makeNew = argc == 2 && std::string_view(argv[1]) == "--new";
  if (argc > 1 && !makeNew) {
    PrintUsage(kAbout, stderr);
    return 2;
  }
  // No keys are ever read: the messages are plain lines, left on the screen at the end.
  platform::UseScriptInput("");
  StartProgram(SettingsWriteBack::Never);
  SetEndOfRunProc(RemoveUnfinishedFiles);
  // The files made take the permission bits of the CHIDENT.DAT here (none for others without one).
  platform::SetNewFileModeFrom(SettingsFileName);
  if (makeNew) MakeNewChurch();
  RunTessload();
}
