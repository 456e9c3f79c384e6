// tesscheck [--repair]: checks the database named by CHIDENT.DAT in the current
// folder (and repairs it); exit code 0 when all is well, 1 when not, 2 for a
// command line it does not know.
#include <string_view>

#include "check/check.h"
#include "common/frame.h"
#include "platform/backend.h"
#include "platform/lifecycle.h"

int main(int argc, char** argv) {
  const bool repair = argc == 2 && std::string_view(argv[1]) == "--repair";
  if (argc > 2 || (argc == 2 && !repair)) {
    platform::PrintLine("Usage: tesscheck [--repair]");
    return 2;
  }
  // No keys are ever read: the report goes to standard output line by line.
  platform::UseScriptInput("");
  StartProgram(SettingsWriteBack::Never);
  RunTesscheck(repair ? CheckMode::Repair : CheckMode::Check);
}
