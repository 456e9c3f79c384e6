// The fixture of whole-program tests: a fixture church in a scratch folder, runs
// of a program with readable keys, and the checks every run must pass (the exit
// status expected, 0 unless the run is meant to fail, and nothing wrong with any
// database file afterwards).
#pragma once

#include <string>

#include "platform/lifecycle.h"
#include "tests/support/church.h"
#include "tests/support/folder_test.h"
#include "tests/support/program.h"

namespace testing_support {

class ProgramTest : public FolderTest {
 protected:
  // The church's data files and settings; any index files go, so that the next
  // run rebuilds them.
  void WriteChurch(const ChurchFiles& church, const std::string& settings = SettingsText(3, 5, 0));

  // Runs the program in the folder with the keys (tests/support/keys.h names).
  ProgramRun Run(const char* program, const std::string& keys, int exitStatus = platform::kExitDone);

  static bool Shows(const ProgramRun& run, const std::string& text) {
    return run.output.find(text) != std::string::npos;
  }

  // Line n of CHIDENT.DAT, from 1.
  std::string SettingsLine(int n);
};

}  // namespace testing_support
