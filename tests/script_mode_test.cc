// A program in script mode: keys from standard input, the last screen printed to
// standard output at its end, exit code 0 also when its input runs out.
#include <gtest/gtest.h>

#include "tests/support/keys.h"
#include "tests/support/program.h"

namespace {

using testing_support::Keys;
using testing_support::RunProgram;
using testing_support::ScratchFolder;


TEST(ScriptModeTest, EndOfInputEndsInOrderAndPrintsTheLastScreen) {
  ScratchFolder folder;
  const auto run = RunProgram(PROBE_PATH, folder.path(), Keys("PgDn"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("╔═"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("key 0 81"), std::string::npos) << run.output;
  ASSERT_GE(run.output.size(), 2u);
  EXPECT_NE(run.output.substr(run.output.size() - 2), "\n\n") << "trailing empty rows are dropped";
}

TEST(ScriptModeTest, NoInputAtAllStillEndsWithTheScreen) {
  ScratchFolder folder;
  const auto run = RunProgram(PROBE_PATH, folder.path(), "");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("╔═"), std::string::npos) << run.output;
}

}  // namespace
