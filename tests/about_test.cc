// What every program says of itself: --help and --version answered on standard
// output with status 0 before anything starts, in a folder without CHIDENT.DAT,
// which is left as it was; and the usage of a command line a program for scripts
// does not know.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/folder_test.h"

namespace {

using namespace testing_support;

struct Program {
  const char* path;
  std::string name;
  std::string usage;  // the first line of --help, and of the usage for a wrong option
};

const Program kPrograms[] = {
    {TESSMAIN_PATH, "TESSMAIN", "Usage: TESSMAIN"},
    {TESSUTIL_PATH, "TESSUTIL", "Usage: TESSUTIL"},
    {TESSREP_PATH, "TESSREP", "Usage: TESSREP"},
    {TESSHIST_PATH, "TESSHIST", "Usage: TESSHIST"},
    {TESSLOAD_PATH, "tessload", "Usage: tessload          (import MAIL.TXT, MEMBERS.TXT, MEMBEXT.TXT here)"},
    {TESSCHECK_PATH, "tesscheck", "Usage: tesscheck [--repair]"},
    {TESSBACKUP_PATH, "tessbackup",
     "Usage: tessbackup [PATH]         (write an archive of the database, and check it)"},
};

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class AboutTest : public FolderTest {};

TEST_F(AboutTest, HelpAndVersionAnswerWithoutStarting) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    ProgramRun run = RunCommand({program.path, "--help"}, Folder(), "");
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(FirstLine(run.output), program.usage) << run.output;
    for (const char* part :
         {"\nOptions:\n", "  --help ", "  --version ", "\nIt works in the folder it is started in"})
      EXPECT_NE(run.output.find(part), std::string::npos) << part << " is missing:\n" << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "the terminal was written to";
    EXPECT_EQ(run.errors, "");

    run = RunCommand({program.path, "--version"}, Folder(), "");
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_EQ(run.output, program.name + " " TESS_VERSION "\n");
    EXPECT_EQ(run.errors, "");

    EXPECT_TRUE(FolderNames().empty()) << "the run left " << FolderNames().front();
  }
}

// The programs for scripts refuse an option they do not know with their usage and
// status 2 (tessload on standard error), touching nothing.
TEST_F(AboutTest, AnUnknownOptionGetsTheUsage) {
  for (const Program& program : kPrograms) {
    if (program.name != "tessload" && program.name != "tesscheck" && program.name != "tessbackup") continue;
    SCOPED_TRACE(program.name);
    const ProgramRun run = RunCommand({program.path, "--helpme"}, Folder(), "");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(FirstLine(program.name == "tessload" ? run.errors : run.output), program.usage)
        << run.output << run.errors;
    EXPECT_TRUE(FolderNames().empty());
  }
}

}  // namespace
