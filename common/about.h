// What every program answers about itself without starting: `--help`, a short
// usage on standard output, and `--version`, its name and the suite's version.
// Neither touches the terminal or the folder.
#pragma once

#include <cstdio>
#include <string_view>

struct ProgramAbout {
  std::string_view name;         // "tesscheck"
  std::string_view usage;        // "Usage: tesscheck [--repair]", a line per way to start
                                 // it, the last without its '\n'
  std::string_view description;  // what it does, lines ended with '\n'
  std::string_view options;      // its own options, "  --repair        ...\n" each; may be empty
  std::string_view folder;       // where it finds its folder (kFolderOfSettings for most)
};

// Where every program but the import finds its files: the settings file names them.
inline constexpr std::string_view kFolderOfSettings =
    "It works in the folder it is started in: CHIDENT.DAT there holds the settings,\n"
    "and its DatabasePath and ReportPath lines name the database and report folders\n"
    "(empty: that same folder).\n";

// When the only argument is --help or --version: the answer printed on standard
// output, and true (the program then exits 0, nothing started). Otherwise false,
// and the program reads its command line as it always does.
bool AnswerAbout(int argc, char** argv, const ProgramAbout& about);

// The usage lines, for a command line the program does not know.
void PrintUsage(const ProgramAbout& about, std::FILE* to);
