// tesscheck [--repair]: checks the database named by CHIDENT.DAT in the current
// folder (and repairs it); exit code 0 when all is well, 1 when not, 2 for a
// command line it does not know.
#include <cstdio>
#include <string_view>

#include "check/check.h"
#include "common/about.h"
#include "common/frame.h"
#include "platform/backend.h"

namespace {

const ProgramAbout kAbout = {
    "tesscheck", "Usage: tesscheck [--repair]",
    "Checks every file of the database, its indexes, its history and the settings,\n"
    "and says what is wrong with which file; exit status 0 when all is well.\n",
    "  --repair        mend what can be mended, after copying the files it changes\n"
    "                  into a dated folder beside them\n",
    kFolderOfSettings};

}  // namespace

int main(int argc, char** argv) {
  if (AnswerAbout(argc, argv, kAbout)) return 0;
  const bool repair = argc == 2 && std::string_view(argv[1]) == "--repair";
  if (argc > 2 || (argc == 2 && !repair)) {
    PrintUsage(kAbout, stdout);
    return 2;
  }
  // No keys are ever read: the report goes to standard output line by line.
  platform::UseScriptInput("");
  StartProgram(SettingsWriteBack::Never);
  RunTesscheck(repair ? CheckMode::Repair : CheckMode::Check);
}
