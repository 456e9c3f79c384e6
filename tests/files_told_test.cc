// The files a run wrote, told on the screen: after TESSUTIL's export and after each
// of TESSREP's reports the lines below the menu name every file written with its
// folder, without a key more, and the last screen of the run keeps them, each
// operation's once, within 80 columns.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;

std::vector<std::string> LinesOf(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "Written in FOLDER: A, B." for each operation, in the order expected.
std::string Told(const std::string& folder, const std::vector<std::string>& names) {
  std::string text = "Written in " + folder + ":";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i == 0 ? " " : ", ") + names[i];
  return text + ".";
}

constexpr const char* kExportNames[] = {"MAIL.TXT",    "MAIL.CSV",    "MAILING.CSV", "MEMBERS.TXT",
                                        "MEMBERS.CSV", "MEMBEXT.TXT", "MEMBEXT.CSV"};

class FilesToldTest : public ProgramTest {
 protected:
  // The church with `reportPath` as its report folder, made under the scratch
  // folder, and the indexes built.
  void WriteChurchReportingTo(const std::string& reportPath) {
    std::string folder = reportPath;
    for (char& c : folder)
      if (c == '\\') c = '/';
    if (!folder.empty()) std::filesystem::create_directories(Path(folder));
    std::string settings = SettingsText(3, 5, 0);
    settings.replace(settings.find("seq\r\n"), 5, "seq\r\n" + reportPath);
    WriteChurch(SmallChurch(), settings);
    Run(TESSREP_PATH, "'0' Enter");
    reportFolder_ = Folder();
    if (!folder.empty()) reportFolder_.append("/").append(std::string_view(folder).substr(0, folder.size() - 1));
  }

  const std::string& ReportFolder() const { return reportFolder_; }

  // The texts told at the end of the run: the last screen's lines from the first
  // "Written in", each text's lines joined again (with no blank after a line
  // broken at a slash). Every line fits the screen's 80 columns less the banner's
  // border.
  static std::vector<std::string> ToldAtEnd(const ProgramRun& run) {
    std::vector<std::string> told;
    bool broken = false;
    for (const std::string& line : LinesOf(run.output)) {
      EXPECT_LE(line.size(), 78u) << line;
      if (line.rfind("Written in ", 0) == 0) {
        told.push_back(line);
      } else if (!told.empty()) {
        told.back() += (broken ? "" : " ") + line;
      }
      broken = line.ends_with('/');
    }
    return told;
  }

 private:
  std::string reportFolder_;
};

TEST_F(FilesToldTest, EachReportNamesItsFileWithTheReportFolder) {
  WriteChurchReportingTo("REPORTS\\");
  struct Case {
    const char* keys;
    const char* file;
  };
  const Case cases[] = {
      {"'1' Enter '0' Enter", "MLABELS.REP"},
      {"'2' Enter 'ab' Enter '0' Enter", "SMLABELS.REP"},
      {"'3' Enter '0' Enter", "DIRECTY.REP"},
      {"'4' Enter '0' Enter", "FMEMBER.REP"},
      {"'5' Enter Space '0' Enter", "DETAIL.REP"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = Run(TESSREP_PATH, c.keys);
    EXPECT_TRUE(std::filesystem::exists(ReportFolder() + "/" + c.file)) << c.file;
    EXPECT_EQ(ToldAtEnd(run), std::vector<std::string>{Told(ReportFolder(), {c.file})}) << c.keys;
  }
}

// Each report told once, at the place of its last run; a run that writes nothing
// (an empty Special 3 code) tells nothing.
TEST_F(FilesToldTest, SeveralReportsInOneRunAreEachToldOnceInTheOrderLastWritten) {
  WriteChurchReportingTo("");
  EXPECT_EQ(ToldAtEnd(Run(TESSREP_PATH, "'2' Enter Enter '0' Enter")), std::vector<std::string>{});
  EXPECT_EQ(ToldAtEnd(Run(TESSREP_PATH, "'343' Enter '0' Enter")),
            (std::vector<std::string>{Told(Folder(), {"FMEMBER.REP"}), Told(Folder(), {"DIRECTY.REP"})}));
}

TEST_F(FilesToldTest, TheExportNamesItsSevenFilesWithTheReportFolder) {
  WriteChurchReportingTo("REPORTS\\");
  const std::vector<std::string> names(std::begin(kExportNames), std::end(kExportNames));
  EXPECT_EQ(ToldAtEnd(Run(TESSUTIL_PATH, "'4' Enter '0' Enter")), std::vector<std::string>{Told(ReportFolder(), names)});
}

// A folder too long for one line is broken after a slash. The first lines are
// shown below the menu at once, while it waits for its next choice (the input
// ends there): on the banner's last row and the screen's bottom row.
TEST_F(FilesToldTest, ALongFolderIsBrokenAfterASlashAndShownBelowTheMenuAtOnce) {
  WriteChurchReportingTo("REPORTS\\" + std::string(55, 'F') + "\\");
  const std::vector<std::string> names(std::begin(kExportNames), std::end(kExportNames));
  EXPECT_EQ(ToldAtEnd(Run(TESSUTIL_PATH, "'4' Enter '0' Enter")), std::vector<std::string>{Told(ReportFolder(), names)});

  const ProgramRun menu = RunProgram(TESSUTIL_PATH, Folder(), Keys("'4' Enter"));
  const std::vector<std::string> rows = LinesOf(menu.output);
  ASSERT_EQ(rows.size(), 25u) << menu.output;
  EXPECT_NE(rows[22].find("Written in " + Folder() + "/REPORTS/ "), std::string::npos) << rows[22];
  EXPECT_EQ(rows[24], " " + std::string(55, 'F') + ": MAIL.TXT, MAIL.CSV,");
}

}  // namespace
