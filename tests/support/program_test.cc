// ProgramTest.
#include "tests/support/program_test.h"

#include <filesystem>

#include "tests/support/keys.h"

namespace testing_support {

void ProgramTest::WriteChurch(const ChurchFiles& church, const std::string& settings) {
  // std::filesystem::remove returns false without throwing for an index that is not there.
  for (const char* index : {NameIndexName, MemberIndexName, ExtraIndexName}) std::filesystem::remove(Path(index));
  WriteDatabase(Folder(), church);
  WriteRaw("CHIDENT.DAT", settings);
}

ProgramRun ProgramTest::Run(const char* program, const std::string& keys, int exitStatus) {
  ProgramRun run = RunProgram(program, Folder(), Keys(keys));
  EXPECT_EQ(run.exitCode, exitStatus) << run.output << run.errors;
  EXPECT_EQ(DatabaseProblems(Folder()), std::vector<std::string>{});
  return run;
}

std::string ProgramTest::SettingsLine(int n) {
  const std::string text = ReadRaw("CHIDENT.DAT");
  std::size_t start = 0;
  // Each pass moves past one CRLF: for "a\r\nb\r\n" and n 2, start becomes 3, the next CRLF is at
  // 4, and the line is "b".
  for (int i = 1; i < n; ++i) start = text.find("\r\n", start) + 2;
  return text.substr(start, text.find("\r\n", start) - start);
}

}  // namespace testing_support
