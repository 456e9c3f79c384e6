// Every program driven by long runs of random keys over the sample church: each
// run must end in order (exit code 0, nothing on standard error, which is where a
// sanitizer reports) and leave every database file whole. The seeds are fixed, so
// a failure repeats.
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

TEST_F(RandomKeysTest, EveryProgramEndsInOrderAndLeavesTheDatabaseWhole) {
  const char* const programs[] = {TESSMAIN_PATH, TESSUTIL_PATH, TESSREP_PATH, TESSHIST_PATH};
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    for (const char* program : programs) {
      const ProgramRun run = RunProgram(program, Folder(), RandomKeys(random, 400));
      ASSERT_EQ(run.exitCode, 0) << program << " seed " << seed << "\n" << run.output << run.errors;
      ASSERT_EQ(run.errors, "") << program << " seed " << seed;
      ASSERT_EQ(DatabaseProblems(Folder()), std::vector<std::string>{}) << program << " seed " << seed;
    }
  }
}

}  // namespace
