// TESSREP's mailing labels: zip-code order through TEMPIDX.IDX, the selection
// rules, the label lines and the closing lines, checked as whole files.
#include <gtest/gtest.h>

#include <filesystem>

#include "console/kit.h"
#include "platform/system.h"
#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;

// Builds a seven-family church, runs TESSREP's label choices against it and compares the report
// files byte for byte with text built here. Family fills the record fields a label reads, and
// LabelFile rebuilds a whole expected report, closing lines included. SetUp writes the church and
// runs TESSREP once before every test. A later run in the same test overwrites the report an
// earlier run left.
FamilyRecord Family(int16_t mail, std::string_view last, std::string_view first, std::string_view title,
                    std::string_view address, std::string_view zip, std::string_view mailout = "Y",
                    std::string_view special3 = "") {
  FamilyRecord f = MakeFamily(mail, last, first);
  f.Title.Set(title);
  f.Address.Set(address);
  f.Zip.Set(zip);
  f.Mailout.Set(mailout);
  f.Special3.Set(special3);
  return f;
}

std::string Today() {
  const platform::CivilDate d = platform::TodayDate();
  // DateToText takes the date packed as one yyyymmdd integer.
  return DateToText(d.year * 10000 + d.month * 100 + d.day);
}

// The label lines and the closing lines, each ended by CR LF.
std::string LabelFile(const std::vector<std::string>& labels, int count) {
  std::string text;
  // Four CR LF pairs per label: one ends its last line, and three leave blank lines before the
  // next label.
  for (const std::string& label : labels) text += label + "\r\n\r\n\r\n\r\n";
  std::string number = std::to_string(count);
  // Right-aligns the count in five characters, so 5 becomes four spaces and "5".
  number.insert(0, 5 - number.size(), ' ');
  return text + "\r\n" + number + " Labels printed.\r\nGenerated on " + Today() + "\r\n\r\n\r\n\r\n";
}

class ReportsLabelsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ChurchFiles church;
    church.families = {
        Family(1, "Zeller", "Anna", "Mrs.", "9 Elm St", "60601"),
        Family(2, "Adams", "Bob", "", "1 Oak Ave", "10001", "Y", "AB"),
        Family(3, "Brown", "Carl", "Mr.", "", "", "Y", "A"),
        Family(4, "Adams", "Al", "Dr.", "4 Pine Rd", "606011234"),
        Family(5, "Cole", "Dee", "Ms.", "5 Fir Ct", "10001", "N", "AB"),
        Family(6, "Dunn", "Eve", "Ms.", "6 Ash Ln", "10001", "y", "AB"),
        Family(7, "evans", "Fay", "Mrs.", "7 Yew Way", "10001", "Y", "AB"),
    };
    WriteChurch(church);
    // A run that only quits, so every test starts after TESSREP has opened this database once.
    Run(TESSREP_PATH, "'0' Enter");
  }
};

TEST_F(ReportsLabelsTest, AllLabelsInZipCodeThenNameOrder) {
  Run(TESSREP_PATH, "'1' Enter '0' Enter");
  // Cole (mailout "N") and Dunn (mailout "y") are absent, so only an exact "Y" prints, and Bob
  // Adams's empty title leaves a leading space.
  const std::string expected = LabelFile(
      {
          " Bob Adams\r\n1 Oak Ave\r\nMillbrook, OH 10001",
          "Mrs. Fay evans\r\n7 Yew Way\r\nMillbrook, OH 10001",
          "Dr. Al Adams\r\n4 Pine Rd\r\nMillbrook, OH 606011234",
          "Mrs. Anna Zeller\r\n9 Elm St\r\nMillbrook, OH 60601",
          "Mr. Carl Brown\r\n\r\nMillbrook, OH ",  // an empty zip sorts by name, after the digits
      },
      5);
  EXPECT_EQ(ReadRaw("MLABELS.REP"), expected);
  EXPECT_TRUE(std::filesystem::exists(Path("TEMPIDX.IDX")));
}

TEST_F(ReportsLabelsTest, SelectedLabelsByTheirCodeInNameOrder) {
  // Code "ab" matches the "AB" families, and the mailout rule still drops Cole and Dunn.
  Run(TESSREP_PATH, "'2' Enter 'ab' Enter '0' Enter");
  EXPECT_EQ(ReadRaw("SMLABELS.REP"),
            LabelFile({" Bob Adams\r\n1 Oak Ave\r\nMillbrook, OH 10001",
                       "Mrs. Fay evans\r\n7 Yew Way\r\nMillbrook, OH 10001"},
                      2));
  // "a" picks only Brown's "A", not the "AB" families, so the whole code must match.
  Run(TESSREP_PATH, "'2' Enter 'a' Enter '0' Enter");
  EXPECT_EQ(ReadRaw("SMLABELS.REP"), LabelFile({"Mr. Carl Brown\r\n\r\nMillbrook, OH "}, 1));
  // Removed first, so the runs below cannot pass on a file left from the runs above.
  std::filesystem::remove(Path("SMLABELS.REP"));
  Run(TESSREP_PATH, "'2' Enter Enter '2' Enter '  ' Enter '0' Enter");
  EXPECT_FALSE(std::filesystem::exists(Path("SMLABELS.REP")));
}

TEST_F(ReportsLabelsTest, AnEmptyDatabaseGivesOnlyTheClosingLines) {
  // Replaces the church SetUp wrote with one that holds no records.
  WriteChurch(ChurchFiles{});
  Run(TESSREP_PATH, "'1' Enter '0' Enter");
  EXPECT_EQ(ReadRaw("MLABELS.REP"), LabelFile({}, 0));
}

TEST_F(ReportsLabelsTest, ReportsGoToTheReportFolder) {
  std::filesystem::create_directory(Path("OUT"));
  std::string settings = SettingsText(3, 5, 0);
  // Puts "OUT\" on the line after "seq" and the empty line, with a backslash as in the settings
  // file.
  settings.replace(settings.find("seq\r\n\r\n") + 5, 0, "OUT\\");
  WriteRaw("CHIDENT.DAT", settings);
  Run(TESSREP_PATH, "'1' Enter '0' Enter");
  EXPECT_TRUE(std::filesystem::exists(Path("OUT/MLABELS.REP")));
  std::filesystem::remove_all(Path("OUT"));
  // OUT was removed above, so this run must fail with the kExitFailed code.
  const ProgramRun run = Run(TESSREP_PATH, "'1' Enter '0' Enter", platform::kExitFailed);
  EXPECT_TRUE(Shows(run, "Cannot write OUT/MLABELS.REP: Path not found (error 3).")) << run.output;
}

}  // namespace
