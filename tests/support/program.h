// Running a real program of the suite in script mode, as a test or a user's
// script would: keys on standard input, the last screen on standard output.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

struct ProgramRun {
  int exitCode = -1;       // -1 when the program did not exit normally
  std::string output;      // standard output: the last screen, in UTF-8
  std::string errors;      // standard error
};

// Runs `program` in `folder` with `input` as its standard input. A program still
// running after a generous limit is killed (a hang is a failure, not a slow test).
ProgramRun RunProgram(const std::string& program, const std::string& folder,
                      const std::string& input);
// The same for a command line: its first word is the program, looked up in PATH
// when it holds no slash (a program that cannot be started exits with 127).
ProgramRun RunCommand(const std::vector<std::string>& command, const std::string& folder,
                      const std::string& input);

// A fresh temporary folder, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace testing_support
