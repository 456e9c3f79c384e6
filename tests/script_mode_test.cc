// A program in script mode: keys from standard input, the last screen printed to
// standard output at its end, exit code 0 also when its input runs out.
#include <gtest/gtest.h>

#include "tests/support/keys.h"
#include "tests/support/program.h"

namespace {

using testing_support::Keys;
using testing_support::RunProgram;
using testing_support::ScratchFolder;

const char* g_probe = nullptr;

TEST(ScriptModeTest, EndOfInputEndsInOrderAndPrintsTheLastScreen) {
  ScratchFolder folder;
  const auto run = RunProgram(g_probe, folder.path(), Keys("PgDn"));
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("╔═"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("key 0 81"), std::string::npos) << run.output;
  ASSERT_GE(run.output.size(), 2u);
  EXPECT_NE(run.output.substr(run.output.size() - 2), "\n\n") << "trailing empty rows are dropped";
}

TEST(ScriptModeTest, NoInputAtAllStillEndsWithTheScreen) {
  ScratchFolder folder;
  const auto run = RunProgram(g_probe, folder.path(), "");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.output.find("╔═"), std::string::npos) << run.output;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc < 2) {
    fprintf(stderr, "usage: %s PROBE\n", argv[0]);
    return 2;
  }
  g_probe = argv[1];
  return RUN_ALL_TESTS();
}
