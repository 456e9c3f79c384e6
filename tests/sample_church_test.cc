// The bundled sample church loads cleanly (the first load: no index to name, no
// copy to keep) and opens in TESSMAIN.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/folder_test.h"
#include "tests/support/program.h"

namespace {

using namespace testing_support;

class SampleChurchTest : public FolderTest {};

TEST_F(SampleChurchTest, LoadsWithoutAMessageAndOpensWithItsCounts) {
  for (const char* name : {"CHIDENT.DAT", "MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT"})
    std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/" + name, Path(name));
  const ProgramRun load = RunProgram(TESSLOAD_PATH, Folder(), "");
  EXPECT_EQ(load.output,
            "Converting the mail database.\n"
            "Converting the member database.\n"
            "Converting the membext database.\n"
            "End of tessload.\n");
  const ProgramRun start = RunProgram(TESSMAIN_PATH, Folder(), "");
  EXPECT_NE(start.output.find("Records in the Family Database :     40"), std::string::npos) << start.output;
  EXPECT_NE(start.output.find("Records in the Member Database :    104"), std::string::npos);
  EXPECT_NE(start.output.find("Records in the Extra Database  :    381"), std::string::npos);
}

}  // namespace
