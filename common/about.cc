// --help and --version for every program (about.h). The version is the CMake
// project's, passed in as TESS_VERSION.
#include "common/about.h"

#include <string>

namespace {

// Printed after each program's own options in --help, so every program lists these two the same
// way.
constexpr std::string_view kCommonOptions =
    "  --help          show this help and end\n"
    "  --version       show the version and end\n";

void Print(std::string_view text, std::FILE* to) { std::fwrite(text.data(), 1, text.size(), to); }

}  // namespace

void PrintUsage(const ProgramAbout& about, std::FILE* to) {
  // The usage's last line carries no '\n' of its own; the one printed next ends it.
  Print(about.usage, to);
  Print("\n", to);
  std::fflush(to);
}

bool AnswerAbout(int argc, char** argv, const ProgramAbout& about) {
  // Only a lone argument counts: "tesscheck --help --repair" returns false, and the program reads
  // its command line as usual.
  if (argc != 2) return false;
  const std::string_view asked = argv[1];
  if (asked == "--version") {
    Print(std::string(about.name) + " " + TESS_VERSION + "\n", stdout);
  } else if (asked == "--help") {
    // The help runs: usage, blank line, description, "Options:", own options, these common ones,
    // blank line, folder text.
    PrintUsage(about, stdout);
    Print("\n", stdout);
    Print(about.description, stdout);
    Print("\nOptions:\n", stdout);
    Print(about.options, stdout);
    Print(kCommonOptions, stdout);
    Print("\n", stdout);
    Print(about.folder, stdout);
  } else {
    return false;
  }
  std::fflush(stdout);
  return true;
}
