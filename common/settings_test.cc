// CHIDENT.DAT: the line rules both ways, the counters, and the failures.
#include "common/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "common/frame.h"
#include "console/kit.h"
#include "platform/files.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/textfile.h"
#include "tests/support/folder_test.h"

namespace {

// The 24 lines joined with CR LF.
std::string SettingsText(std::vector<std::string> lines) {
  lines.resize(24);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

const std::vector<std::string> kSample = {
    "17", "230", "-4", "true", "seq", "REPORTS\\", "", "Grace Fellowship Church",
    "412 Orchard Street", "Millbrook, OH 45123", "Millbrook", "OH", "45123", "(555) 214-0000",
    "Millbrook", "", "Baptized at Grace Fellowship"};

class SettingsTest : public testing_support::InProcessRunTest {
 protected:
  void SetUp() override {
    InProcessRunTest::SetUp();
    StartProgram(SettingsWriteBack::Never);
    Settings() = ChurchSettings{};
  }
  // Reads settings that should end the run; the message it left on the screen.
  std::string StopMessage() {
    try {
      ReadSettings();
    } catch (const platform::ProgramEnded&) {
      for (int row = platform::kScreenRows; row >= 1; --row) {
        std::string text = platform::RowText(row);
        text.erase(text.find_last_not_of(' ') + 1);
        if (!text.empty()) return text;
      }
    }
    return "(no stop)";
  }
};

TEST_F(SettingsTest, ReadingAndWritingBackGivesTheSameFile) {
  WriteRaw("CHIDENT.DAT", SettingsText(kSample));
  ReadSettings();
  const ChurchSettings& s = Settings();
  EXPECT_EQ(s.LastMailNumber, 17);
  EXPECT_EQ(s.LastPersonNumber, 230);
  EXPECT_EQ(s.LastEnvelopeNumber, -4);
  EXPECT_TRUE(s.AssignEnvelopes);
  EXPECT_EQ(s.AssignHow, "seq");
  EXPECT_EQ(s.ReportPath, "REPORTS\\");
  EXPECT_EQ(s.ChurchCityState, "Millbrook, OH 45123");
  EXPECT_EQ(Kit().FKeyText[1], "Millbrook");
  EXPECT_EQ(Kit().FKeyText[3], "Baptized at Grace Fellowship");
  EXPECT_FALSE(s.SettingsChanged);
  ASSERT_EQ(WriteSettings(), 0);
  EXPECT_EQ(ReadRaw("CHIDENT.DAT"), SettingsText(kSample));
}

// The same settings in code page 437 and in UTF-8 (with or without the mark some
// editors put in front): each file is written back as it was read, byte for byte,
// and a counter that moved is written in the same encoding.
TEST_F(SettingsTest, AFileIsWrittenBackInTheEncodingItWasReadIn) {
  std::vector<std::string> cp437 = kSample, utf8 = kSample;
  cp437.resize(24);
  utf8.resize(24);
  cp437[7] = "\x90glise Saint-Andr\x82";  // Église Saint-André
  utf8[7] = "\xc3\x89glise Saint-Andr\xc3\xa9";
  cp437[18] = "Pe\xa4" "a \xc9\xcd\xbb";
  utf8[18] = "Pe\xc3\xb1" "a \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97";
  struct Case {
    const char* what;
    std::string text;
    platform::TextEncoding encoding;
  };
  const Case cases[] = {
      {"code page 437", SettingsText(cp437), platform::TextEncoding::kCp437},
      {"UTF-8", SettingsText(utf8), platform::TextEncoding::kUtf8},
      {"UTF-8 with a mark", "\xef\xbb\xbf" + SettingsText(utf8), platform::TextEncoding::kUtf8WithMark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRaw("CHIDENT.DAT", c.text);
    ReadSettings();
    EXPECT_EQ(Settings().FileEncoding, c.encoding);
    EXPECT_EQ(Settings().ChurchName, "\x90glise Saint-Andr\x82");
    EXPECT_EQ(Kit().FKeyText[5], "Pe\xa4" "a \xc9\xcd\xbb");
    ASSERT_EQ(WriteSettings(), 0);
    EXPECT_EQ(ReadRaw("CHIDENT.DAT"), c.text);
    NextMailNumber();
    ASSERT_EQ(WriteSettings(), 0);
    std::string moved = c.text;
    moved.replace(moved.find("17\r\n"), 2, "18");
    EXPECT_EQ(ReadRaw("CHIDENT.DAT"), moved);
  }
}

// A file that is not UTF-8 stays code page 437, and a letter typed in the
// settings form is written as its byte; only code page 437 text whose bytes would
// be taken for UTF-8 (├⌐, the bytes of é) is written in UTF-8, to read back as
// it was.
TEST_F(SettingsTest, CodePage437ThatWouldReadAsUtf8IsWrittenInUtf8) {
  WriteRaw("CHIDENT.DAT", SettingsText(kSample));
  ReadSettings();
  Settings().ChurchName = "Saint-Andr\x82";
  ASSERT_EQ(WriteSettings(), 0);
  EXPECT_NE(ReadRaw("CHIDENT.DAT").find("\r\nSaint-Andr\x82\r\n"), std::string::npos);
  Settings().ChurchName = "\xc3\xa9";
  ASSERT_EQ(WriteSettings(), 0);
  EXPECT_NE(ReadRaw("CHIDENT.DAT").find("\r\n\xe2\x94\x9c\xe2\x8c\x90\r\n"), std::string::npos);
  ReadSettings();
  EXPECT_EQ(Settings().ChurchName, "\xc3\xa9");
}

TEST_F(SettingsTest, LinesAreTakenByTheirRules) {
  std::vector<std::string> lines = kSample;
  lines.resize(24);
  lines[0] = " 42 ";
  lines[3] = "True";
  lines[4] = "SEQUENCE";
  lines[7] = std::string(40, 'C');
  lines[23] = std::string(300, 'F');
  WriteRaw("CHIDENT.DAT", SettingsText(lines));
  ReadSettings();
  EXPECT_EQ(Settings().LastMailNumber, 42);
  EXPECT_FALSE(Settings().AssignEnvelopes);
  EXPECT_EQ(Settings().AssignHow, "SEQ");
  EXPECT_EQ(Settings().ChurchName, std::string(30, 'C'));
  EXPECT_EQ(Kit().FKeyText[10], std::string(255, 'F'));
  ASSERT_EQ(WriteSettings(), 0);
  const std::string written = ReadRaw("CHIDENT.DAT");
  EXPECT_EQ(written.substr(0, 4), "42\r\n");
  EXPECT_NE(written.find("\r\nfalse\r\nSEQ\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\n" + std::string(30, 'C') + "\r\n"), std::string::npos);
}

// A Ctrl-Z is an end-of-file mark, never text: one inside a line is dropped, and
// one in the last line ends the file there; the settings read back the same.
TEST_F(SettingsTest, ACtrlZIsNoPartOfAnyValue) {
  std::vector<std::string> lines = kSample;
  lines.resize(24);
  lines[22] = "Ends\x1a here";
  lines[23] = "\x1a";
  WriteRaw("CHIDENT.DAT", SettingsText(lines));
  ReadSettings();
  EXPECT_EQ(Kit().FKeyText[9], "Ends here");
  EXPECT_EQ(Kit().FKeyText[10], "");
  ASSERT_EQ(WriteSettings(), 0);
  ReadSettings();
  EXPECT_EQ(Kit().FKeyText[9], "Ends here");
  EXPECT_EQ(Kit().FKeyText[10], "");
}

TEST_F(SettingsTest, AFileWithBareLineFeedsReadsTheSame) {
  std::string text = SettingsText(kSample);
  std::erase(text, '\r');
  WriteRaw("CHIDENT.DAT", text);
  ReadSettings();
  EXPECT_EQ(Settings().ChurchName, "Grace Fellowship Church");
}

TEST_F(SettingsTest, CountersRunFromOneToNineThousandNineHundredNinetyNine) {
  Settings().LastMailNumber = 9999;
  Settings().LastPersonNumber = 0;
  Settings().LastEnvelopeNumber = 41;
  EXPECT_EQ(NextMailNumber(), 1);
  EXPECT_TRUE(Settings().SettingsChanged);
  EXPECT_EQ(NextPersonNumber(), 1);
  EXPECT_EQ(NextEnvelopeNumber(), 42);
  EXPECT_EQ(NextEnvelopeNumber(), 43);
  ASSERT_EQ(WriteSettings(), 0);
  EXPECT_EQ(ReadRaw("CHIDENT.DAT").substr(0, 10), "1\r\n1\r\n43\r\n");
}

TEST_F(SettingsTest, AFileThatCannotBeReadEndsTheRunWithAClearMessage) {
  EXPECT_EQ(StopMessage(), "Cannot read CHIDENT.DAT: File not found (error 2).");
  EXPECT_TRUE(FolderNames().empty());
  for (const char* bad : {"abc", "", "12x", "99999"}) {
    std::vector<std::string> lines = kSample;
    lines[1] = bad;
    WriteRaw("CHIDENT.DAT", SettingsText(lines));
    EXPECT_EQ(StopMessage(), "CHIDENT.DAT, line 2: \"" + std::string(bad) + "\" is not a number (error 106).");
  }
}

// A UTF-8 character that code page 437 does not have stops the run at its line and
// column (counted in characters); past the 24 lines it is no setting's.
TEST_F(SettingsTest, AUtf8CharacterWithoutACodePage437FormEndsTheRun) {
  std::vector<std::string> lines = kSample;
  lines[7] = "Gr\xc3\xa2" "ce \xe2\x82\xac Church";
  WriteRaw("CHIDENT.DAT", SettingsText(lines));
  EXPECT_EQ(StopMessage(), "CHIDENT.DAT, line 8, column 7: a character code page 437 does not have.");
  lines[7] = kSample[7];
  WriteRaw("CHIDENT.DAT", SettingsText(lines) + "\xe2\x82\xac\r\n");
  ReadSettings();
  EXPECT_EQ(Settings().ChurchName, kSample[7]);
}

TEST_F(SettingsTest, AFailedWriteLeavesTheOldFileWhole) {
  WriteRaw("CHIDENT.DAT", SettingsText(kSample));
  ReadSettings();
  NextMailNumber();
  platform::FailNthWriteForTests(1);
  EXPECT_EQ(WriteSettings(), 101);
  EXPECT_EQ(ReadRaw("CHIDENT.DAT"), SettingsText(kSample));
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"CHIDENT.DAT"});
}

TEST_F(SettingsTest, FolderSettingsFromAPc) {
  EXPECT_EQ(FolderPrefix("DatabasePath", "CHURCH\\DATA\\"), "CHURCH/DATA/");
  EXPECT_EQ(FolderPrefix("DatabasePath", ""), "");
  EXPECT_THROW(FolderPrefix("ReportPath", "C:\\REPORTS\\"), platform::ProgramEnded);
  EXPECT_NE(platform::RowText(1).find("ReportPath (C:\\REPORTS\\) names a drive"), std::string::npos)
      << platform::RowText(1);
}

}  // namespace
