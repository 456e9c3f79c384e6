// Every program driven by long runs of random keys over the sample church, and by
// bytes no keyboard sends: each run must end in order (exit code 0, nothing on
// standard error, which is where a sanitizer reports) and leave every database
// file whole. The seeds are fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;

// Keys and words a user might give any screen of any program; no 0, so that a
// run is not cut short at a menu (Enter on an empty number field still gives 0).
const char* const kVocabulary[] = {
    "Enter", "Up", "Down", "Left", "Right", "PgUp", "PgDn", "Esc", "Backspace", "Del",
    "Ctrl-Y", "Ctrl-C", "F1", "F3", "Home", "Tab", "Space", "'1'", "'2'", "'3'",
    "'4'", "'5'", "'6'", "'7'", "'8'", "'9'", "'N'", "'P'", "'n'", "'y'", "'Y'", "'a'",
    "'*DELETE*'", "'END' Enter", "'b'", "'Smith'", "'12'"};

std::string RandomKeys(std::mt19937& random, int count) {
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kVocabulary) - 1);
  std::string words;
  for (int i = 0; i < count; ++i) words += std::string(kVocabulary[pick(random)]) + " ";
  return Keys(words);
}

class RandomKeysTest : public ProgramTest {
 protected:
  void SetUp() override {
    for (const char* name : {"CHIDENT.DAT", "MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT"})
      std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/" + name, Path(name));
    RunProgram(TESSLOAD_PATH, Folder(), "");
  }
};

const char* const kPrograms[] = {TESSMAIN_PATH, TESSUTIL_PATH, TESSREP_PATH, TESSHIST_PATH};

TEST_F(RandomKeysTest, EveryProgramEndsInOrderAndLeavesTheDatabaseWhole) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    for (const char* program : kPrograms) {
      const ProgramRun run = RunProgram(program, Folder(), RandomKeys(random, 400));
      ASSERT_EQ(run.exitCode, 0) << program << " seed " << seed << "\n" << run.output << run.errors;
      ASSERT_EQ(run.errors, "") << program << " seed " << seed;
      ASSERT_EQ(DatabaseProblems(Folder()), std::vector<std::string>{}) << program << " seed " << seed;
    }
  }
}

// Escape sequences as a paste or line noise may bring them: numbers too large to
// read, more parameters than any key has, a sequence broken by the next Esc or cut
// short by the end of input, Esc after Esc. Each is a key the menus pass over, so
// every program ends in order showing what it shows for the one digit typed among
// them.
TEST_F(RandomKeysTest, SequencesNoKeyboardSendsAreKeysTheMenusPassOver) {
  const ProgramRun run = RunProgram(TESSMAIN_PATH, Folder(), "\x1b[99999999999~0");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.output.find("║ 0 <- Enter selection."), std::string::npos) << run.output;

  const std::string before = "\x1b[99999999999~\x1b[" + std::string(200, '9') + "~\x1b[1;1;1;1;1;1;1;1;1;1;1A" +
                             "\x1b[2\x1b[5;4294967297~\x1b\x1b\x1b\x1bO" + std::string(40, ';') + "P";
  for (const char* program : kPrograms) {
    const ProgramRun digit = RunProgram(program, Folder(), "0");
    const ProgramRun hostile = RunProgram(program, Folder(), before + "0\x1b[12");
    ASSERT_EQ(hostile.exitCode, 0) << program << "\n" << hostile.errors;
    EXPECT_EQ(hostile.errors, "") << program;
    EXPECT_EQ(hostile.output, digit.output) << program;
  }
  EXPECT_EQ(DatabaseProblems(Folder()), std::vector<std::string>{});
}

}  // namespace
