// The benchmark church as the programs take it: tessload loads it, tesscheck finds
// nothing wrong, TESSUTIL's export writes the same files back, one seed makes one
// church, and the largest one has the size and shape bench/suite promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program.h"

namespace {

using testing_support::RunCommand;
using testing_support::RunProgram;
using testing_support::ScratchFolder;

const char* const kExchangeFiles[] = {"MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT"};
const char* const kTabFiles[] = {"MAIL.TSV", "MEMBERS.TSV", "MEMBEXT.TSV"};

std::string Read(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a text without their ends (CR LF or LF).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

int Number(const std::string& line, std::size_t at, std::size_t width) {
  return std::stoi(line.substr(at, width));
}

void Make(const ScratchFolder& folder, const std::string& seed, int families, const std::string& tsv = "") {
  std::vector<std::string> command{MAKE_CHURCH_PATH, "--seed", seed};
  if (!tsv.empty()) command.insert(command.end(), {"--tsv", tsv});
  command.insert(command.end(), {folder.path(), std::to_string(families)});
  const testing_support::ProgramRun run = RunCommand(command, folder.path(), "");
  ASSERT_EQ(run.exitCode, 0) << run.errors;
}

TEST(MakeChurchTest, TheChurchLoadsChecksCleanAndExportsAsItWasMade) {
  ScratchFolder church, tsv;
  Make(church, "7", 300, tsv.path());
  std::map<std::string, std::string> made;
  for (const char* name : kExchangeFiles) made[name] = Read(church / name);

  ASSERT_EQ(RunProgram(TESSLOAD_PATH, church.path(), "").exitCode, 0);
  for (const char* name : kExchangeFiles) std::filesystem::remove(church / name);
  ASSERT_EQ(RunProgram(TESSUTIL_PATH, church.path(), "4\r").exitCode, 0);
  for (const char* name : kExchangeFiles) EXPECT_EQ(Read(church / name), made[name]) << name;
  const testing_support::ProgramRun check = RunProgram(TESSCHECK_PATH, church.path(), "");
  EXPECT_EQ(check.exitCode, 0) << check.output;

  // The tab-separated copy: a row for every line, as many fields in every row.
  const std::size_t kFields[] = {21, 30, 3};
  for (std::size_t i = 0; i < std::size(kTabFiles); ++i) {
    const std::vector<std::string> rows = Lines(Read(tsv / kTabFiles[i]));
    EXPECT_EQ(rows.size(), Lines(made[kExchangeFiles[i]]).size()) << kTabFiles[i];
    for (const std::string& row : rows)
      ASSERT_EQ(static_cast<std::size_t>(std::count(row.begin(), row.end(), '\t')) + 1, kFields[i]) << row;
  }
}

TEST(MakeChurchTest, OneSeedMakesOneChurch) {
  ScratchFolder first, again, other;
  Make(first, "7", 100);
  Make(again, "7", 100);
  Make(other, "8", 100);
  for (const char* name : {"MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT", "CHIDENT.DAT"})
    EXPECT_EQ(Read(first / name), Read(again / name)) << name;
  EXPECT_NE(Read(first / "MAIL.TXT"), Read(other / "MAIL.TXT"));
}

// The suite's largest church: 9,999 families of 1 to 6 members, about 30,000 members
// with 0 to 14 extra lines each (each line number once), about 100,000 lines.
TEST(MakeChurchTest, TheLargestChurchHasItsSizeAndShape) {
  ScratchFolder church;
  Make(church, "1994", 9999);
  const std::vector<std::string> families = Lines(Read(church / "MAIL.TXT"));
  const std::vector<std::string> members = Lines(Read(church / "MEMBERS.TXT"));
  const std::vector<std::string> extras = Lines(Read(church / "MEMBEXT.TXT"));
  EXPECT_EQ(families.size(), 9999u);
  EXPECT_NEAR(static_cast<double>(members.size()), 30000, 1500);
  EXPECT_NEAR(static_cast<double>(extras.size()), 100000, 5000);

  std::map<int, int> familySize;
  std::set<std::string> lastNames;
  for (const std::string& family : families) lastNames.insert(family.substr(7, 25));
  std::map<int, std::set<int>> slots;  // person number: extra line numbers
  for (const std::string& member : members) {
    ++familySize[Number(member, 0, 5)];
    slots[Number(member, 246, 5)];
  }
  for (const auto& [mail, size] : familySize) ASSERT_TRUE(size >= 1 && size <= 6) << mail;
  EXPECT_EQ(familySize.size(), families.size());
  // Many families share a name, and there are many names.
  EXPECT_GT(lastNames.size(), 200u);
  EXPECT_LT(lastNames.size(), families.size() / 10);

  for (const std::string& extra : extras) {
    const int person = Number(extra, 0, 5), slot = Number(extra, 5, 2);
    ASSERT_TRUE(slots.count(person)) << extra;
    ASSERT_TRUE(slot >= 1 && slot <= 14) << extra;
    ASSERT_TRUE(slots[person].insert(slot).second) << extra;
  }
  const auto having = [&](std::size_t count) {
    return std::count_if(slots.begin(), slots.end(), [&](const auto& p) { return p.second.size() == count; });
  };
  EXPECT_GT(having(0), 0);
  EXPECT_GT(having(14), 0);
}

}  // namespace
