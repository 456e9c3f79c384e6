// TESSREP's church directory (DIRECTY.REP) and family member report (FMEMBER.REP)
// checked as whole files: the name line with its wrapping and cut, the dot leaders,
// the telephone rule, the family report's columns, the page breaks and the
// closing lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system.h"
#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;

// Title fields with their own leading and trailing blanks, as each report's title line begins.
constexpr std::string_view kDirectoryTitle = "    CHURCH DIRECTORY       ";
constexpr std::string_view kFamilyTitle = "     CHURCH FAMILY REPORT   ";

// Padding and dot leaders, counted so the widths read as numbers; the directory's address line is
// filled with dots to 62 characters before the phone.
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string Dots(int n) { return std::string(static_cast<std::size_t>(n), '.'); }

// Puts the reports' CR LF after each line, the last one included; an empty string gives a bare
// blank line.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Today from platform::TodayDate, written month/day/year with zero padding, e.g. 03/05/1985;
// unlike the detailed listing's test, nothing here checks whether the day changed during the run.
std::string Today() {
  const platform::CivilDate d = platform::TodayDate();
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.month, d.day, d.year);
  return text;
}

// The title, "Generated on" with the date, and the page number right-aligned in four columns, as "
// 1" or "   2".
std::string TitleLine(std::string_view title, const char* page) {
  return std::string(title) + "     Generated on " + Today() + "          Page :" + page;
}

// Five blanks, then 71 dashes under the title line.
std::string Rule() { return "     " + std::string(71, '-'); }

std::string FirstPageHeader(std::string_view title) {
  return Lines({Blanks(27) + "Grace Fellowship Church", Blanks(27) + "412 Orchard Street",
                Blanks(27) + "Millbrook, OH 45123",
                Blanks(13) + "     - - - - - - - - - - - - - - - - - - - - - - - - -",
                TitleLine(title, "   1"), Rule()});
}

// Later pages begin with a form feed and carry only the church name, the title line with page 2,
// and the rule.
std::string SecondPageHeader(std::string_view title) {
  return "\f" + Lines({Blanks(27) + "Grace Fellowship Church", TitleLine(title, "   2"), Rule()});
}

// Both reports end with a blank line and the number of families printed, right-aligned in five
// columns; families left out are not counted, so the fixture's 12 families give 10.
std::string Closing(const char* count) {
  return Lines({"", std::string("     There are ") + count + " families in the Directory."});
}

// Builds a fixture church family by family, numbering the persons.
class Church {
 public:
  // Returns a reference to the appended family so a caller can set one more field, as Carter's
  // Zip. The reference holds only until the next Family call, because push_back may move the
  // vector's elements.
  FamilyRecord& Family(int16_t mail, std::string_view last, std::string_view first, std::string_view title,
                       std::string_view address, std::string_view phone, std::string_view publish = "Y") {
    FamilyRecord f = MakeFamily(mail, last, first);
    f.Title.Set(title);
    f.Address.Set(address);
    f.HomePhone.Set(phone);
    f.Publish.Set(publish);
    files_.families.push_back(f);
    return files_.families.back();
  }

  // Adds a member to the family added last, so a Family call must come first. Person IDs run 1, 2,
  // 3 and so on across the whole church in call order, whatever the family.
  void Member(int16_t seq, std::string_view last, std::string_view first, std::string_view relationship,
              std::string_view adult, std::string_view title = "", std::string_view status = "AM") {
    MemberRecord m = MakeMember(files_.families.back().MailNumber, seq, ++lastPerson_, last, first);
    m.Title.Set(title);
    m.Relationship.Set(relationship);
    m.Adult.Set(adult);
    m.MemberStatus.Set(status);
    files_.members.push_back(m);
  }

  // Mr. Maximilian and his wife Evangeline with the first `children` children of
  // ten whose long names make the directory's name line wrap.
  void AddPembertons(int16_t mail, int children) {
    // Ten entries, so `children` may be at most 10; each pairs a first name with its relationship
    // code.
    static constexpr std::pair<const char*, const char*> kChildren[] = {
        {"Christopher", "S"}, {"Christabelle", "D"}, {"Bartholomew", "S"}, {"Gwendolyn", "D"},
        {"Jacqueline", "D"},  {"Montgomery", "S"},   {"Seraphina", "D"},   {"Thaddeus", "S"},
        {"Wilhelmina", "D"},  {"Xavier", "S"}};
    Family(mail, "Pemberton", "Maximilian", "Mr.", "88 Hillcrest Road", "(555) 100-0010");
    Member(1, "Pemberton", "Maximilian", "H", "Y", "Mr.");
    Member(2, "Pemberton", "Evangeline", "W", "Y");
    // Children take sequence numbers from 3 on, after head 1 and wife 2.
    for (int16_t i = 0; i < children; ++i)
      Member(static_cast<int16_t>(i + 3), "Pemberton", kChildren[i].first, kChildren[i].second, "N");
  }

  // One-member families Mr. A01, Mr. A02, ... Abbott with neither address nor a
  // published number, to fill a page.
  void AddAbbotts(int count) {
    // Mail numbers run from 101. The first name's number is zero-padded to two digits, so A01 to
    // A16 sort in number order as text. With no address and Publish "N", each entry takes three
    // lines in either report.
    for (int i = 1; i <= count; ++i) {
      const std::string first = std::string(i < 10 ? "A0" : "A").append(std::to_string(i));
      Family(static_cast<int16_t>(100 + i), "Abbott", first, "Mr.", "", "", "N");
      Member(1, "Abbott", first, "H", "Y", "Mr.");
    }
  }

  const ChurchFiles& Files() const { return files_; }

 private:
  ChurchFiles files_;
  // Last person ID handed out; Member pre-increments it, so the first member gets 1.
  int16_t lastPerson_ = 0;
};

// The three directory lines for each AddAbbotts family: the name line; the city line with 34 dots,
// reaching 62 characters (9 + 19 + 34) and no phone; and a blank line.
std::string AbbottDirectoryEntries(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    std::string first = i < 10 ? "A0" : "A";  // appended to, as -O3's -Wrestrict wants
    first.append(std::to_string(i));
    text += Lines({"     ABBOTT, Mr. " + first, Blanks(9) + "Millbrook, OH 45123" + Dots(34), ""});
  }
  return text;
}

// The family line ends after 41 blanks: 17 fill the 32-column name, 1 separates, and 23 stand for
// the empty address, with nothing for the unpublished phone. Then come the member line with
// relationship, adult flag and status, and a blank line.
std::string AbbottFamilyEntries(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    std::string first = i < 10 ? "A0" : "A";  // appended to, as -O3's -Wrestrict wants
    first.append(std::to_string(i));
    text += Lines({"     ABBOTT, Mr. " + first + Blanks(41), "        H Y AM " + first + " Abbott", ""});
  }
  return text;
}

// The 25-character name is padded to 32 columns, then a blank and the address padded from 17 to 23
// columns, then a blank and the phone.
const std::string kPembertonFamilyLine =
    "     PEMBERTON, Mr. Maximilian" + Blanks(7) + " 88 Hillcrest Road" + Blanks(6) + " (555) 100-0010";
// 43 characters stand before " (", so the opening parenthesis falls at column 44 counting from 0;
// each continuation line puts its own "(" there after Blanks(44).
const std::string kPembertonFirstNameLine =
    "     PEMBERTON, Mr. Maximilian & Evangeline (Christopher, Christabelle, Bartholomew,";
// 9 + 17 + 2 + 19 = 47 characters of indent, address, comma and city, 15 dots to reach 62, then
// the phone.
const std::string kPembertonAddressLine =
    "         88 Hillcrest Road, Millbrook, OH 45123" + Dots(15) + "(555) 100-0010";

class ReportsDirectoryTest : public ProgramTest {
 protected:
  // The church with its reports going to REPORTS\, the indexes built by a run that
  // only ends.
  void WriteChurch(const ChurchFiles& church, const std::string& reportPath = "REPORTS\\") {
    std::string settings = SettingsText(200, 200, 0);
    // Replaces the five characters "seq\r\n" with themselves followed by the path, so the path
    // starts the next line. find must succeed, or replace throws std::out_of_range on npos.
    settings.replace(settings.find("seq\r\n"), 5, "seq\r\n" + reportPath);
    ProgramTest::WriteChurch(church, settings);
    // create_directory returns false without throwing when REPORTS already exists, so WriteChurch
    // can run again inside a loop.
    std::filesystem::create_directory(Path("REPORTS"));
    // A run that only ends, so the indexes exist before the run under test.
    Run(TESSREP_PATH, "'0' Enter");
  }

  // One TESSREP run given '34' and Enter, then '0' Enter; the tests read both DIRECTY.REP and
  // FMEMBER.REP afterwards.
  void WriteBothReports() { Run(TESSREP_PATH, "'34' Enter '0' Enter"); }
  // The settings give the folder with a backslash, but the file is read through a slash, as the
  // program's own message "MISSING/DIRECTY.REP" also writes it.
  std::string Directory() { return ReadRaw("REPORTS/DIRECTY.REP"); }
  std::string FamilyReport() { return ReadRaw("REPORTS/FMEMBER.REP"); }
};

// Each family shows one rule of the entries; in name order:
//   Adams      one member
//   Baker      no member: left out
//   Brown      its only member has MemberSeq 0: left out
//   Carter     city line of exactly 62 characters; the family report cuts the address
//   Delacroix  a name past the family report's 37 columns; head and wife, no children
//   Evans      no address; a second member who is not a wife
//   Hughes     Publish "N"
//   Irwin      Publish empty
//   Knight     head, wife and children; the directory's name from member 1, the
//              family report's from the family record
//   Pemberton  eleven members: the name line wraps twice
//   Ross       head and wife, bringing the family report to line 50
//   Vanderbilt ten members: the name line is cut at 100 characters and wraps on
//              every child; in the family report they pass line 57 and start page 2
ChurchFiles FixtureChurch() {
  Church c;
  c.Family(1, "Adams", "Carl", "Mr.", "12 Elm Street", "(555) 100-0001");
  c.Member(1, "Adams", "Carl", "H", "Y", "Mr.");

  c.Family(2, "Baker", "Ellen", "Mrs.", "2 Vine Street", "(555) 100-0002");

  c.Family(3, "Brown", "Nora", "Ms.", "3 Vine Street", "(555) 100-0003");
  // Sequence 0 keeps Brown out of both reports, although the family has a member.
  c.Member(0, "Brown", "Nora", "H", "Y", "Ms.");

  // The city line comes to exactly 9 + 27 + 2 + 24 = 62 characters, so the directory prints no
  // dots and the phone follows directly; the family report cuts the address to 23 columns.
  c.Family(4, "Carter", "Helen", "Mrs.", "4400 North Riverside Avenue", "(555) 100-0004").Zip.Set("45123-6789");
  c.Member(1, "Carter", "Helen", "H", "Y", "Mrs.");

  c.Family(5, "Delacroix-Fitzwilliam", "Bartholomew", "Rev.", "9 Church Lane", "(555) 100-0005");
  c.Member(1, "Delacroix-Fitzwilliam", "Bartholomew", "H", "Y", "Rev.");
  c.Member(2, "Delacroix-Fitzwilliam", "Margaret", "W", "Y");

  c.Family(6, "Evans", "John", "Mr.", "", "(555) 100-0006");
  c.Member(1, "Evans", "John", "H", "Y", "Mr.");
  // A second member who is not a wife appears in parentheses in the directory, and his status NM
  // shows in the family report.
  c.Member(2, "Evans", "Tom", "S", "N", "", "NM");

  c.Family(7, "Hughes", "Grace", "Ms.", "77 Oak Road", "(555) 100-0007", "N");
  c.Member(1, "Hughes", "Grace", "H", "Y", "Ms.");

  // An empty Publish prints no phone, as "N" does for Hughes.
  c.Family(8, "Irwin", "Paul", "Dr.", "5 Mill Court", "(555) 100-0008", "");
  c.Member(1, "Irwin", "Paul", "H", "Y", "Dr.");

  c.Family(9, "Knight", "Arthur", "Mr. & Mrs.", "3 Castle Row", "(555) 100-0009");
  // Member 1's title and first name head the directory entry, but its last name is not used: the
  // entry still reads KNIGHT.
  c.Member(1, "Knight-Lowe", "Art", "H", "Y", "Sir");
  c.Member(2, "Knight", "Gwen", "W", "Y");
  c.Member(3, "Knight", "Tom", "S", "N");
  c.Member(4, "Knight", "Ann", "D", "N");

  c.AddPembertons(10, 9);

  c.Family(11, "Ross", "Ian", "Mr.", "14 Birch Way", "(555) 100-0011");
  c.Member(1, "Ross", "Ian", "H", "Y", "Mr.");
  c.Member(2, "Ross", "Fiona", "W", "Y");

  c.Family(12, "Vanderbilt-Worthingtonson", "Bartholomew-Augustus", "Honourable", "1 Manor Drive",
           "(555) 100-0012");
  c.Member(1, "Vanderbilt-Worthingtonson", "Bartholomew-Augustus", "H", "Y", "Honourable");
  c.Member(2, "Vanderbilt-Worthingtonson", "Anastasia-Evangeline", "W", "Y");
  const std::pair<const char*, const char*> children[] = {
      {"Maximiliano-Federico", "S"}, {"Sebastian", "S"}, {"Cordelia", "D"}, {"Ignatius", "S"},
      {"Philippa", "D"},             {"Leopold", "S"},   {"Rosalind", "D"}, {"Benedict", "S"}};
  int16_t seq = 3;
  for (const auto& [first, relationship] : children)
    c.Member(seq++, "Vanderbilt-Worthingtonson", first, relationship, "N");
  return c.Files();
}

TEST_F(ReportsDirectoryTest, TheFixtureChurchsDirectory) {
  WriteChurch(FixtureChurch());
  WriteBothReports();
  // Baker and Brown have no entry and are not counted: 12 families, 10 in the closing line.
  // Delacroix and Ross, with no children, end their name line with a blank; Hughes and Irwin keep
  // their dots but print no phone.
  const std::string expected =
      FirstPageHeader(kDirectoryTitle) +
      Lines({
          "     ADAMS, Mr. Carl",
          "         12 Elm Street, Millbrook, OH 45123" + Dots(19) + "(555) 100-0001",
          "",
          "     CARTER, Mrs. Helen",
          "         4400 North Riverside Avenue, Millbrook, OH 45123-6789(555) 100-0004",
          "",
          "     DELACROIX-FITZWILLIAM, Rev. Bartholomew & Margaret ",
          "         9 Church Lane, Millbrook, OH 45123" + Dots(19) + "(555) 100-0005",
          "",
          "     EVANS, Mr. John (Tom)",
          "         Millbrook, OH 45123" + Dots(34) + "(555) 100-0006",
          "",
          "     HUGHES, Ms. Grace",
          "         77 Oak Road, Millbrook, OH 45123" + Dots(21),
          "",
          "     IRWIN, Dr. Paul",
          "         5 Mill Court, Millbrook, OH 45123" + Dots(20),
          "",
          "     KNIGHT, Sir Art & Gwen (Tom, Ann)",
          "         3 Castle Row, Millbrook, OH 45123" + Dots(20) + "(555) 100-0009",
          "",
          kPembertonFirstNameLine,
          Blanks(44) + "(Gwendolyn, Jacqueline, Montgomery,",
          Blanks(44) + "(Seraphina, Thaddeus, Wilhelmina)",
          kPembertonAddressLine,
          "",
          "     ROSS, Mr. Ian & Fiona ",
          "         14 Birch Way, Millbrook, OH 45123" + Dots(20) + "(555) 100-0011",
          "",
          // 100 characters: the first child's name and the comma after it are cut.
          "     VANDERBILT-WORTHINGTONSON, Honourable Bartholomew-Augustus & Anastasia-Evangeline (Maximiliano-",
          Blanks(87) + "(Sebastian,",
          Blanks(87) + "(Cordelia,",
          Blanks(87) + "(Ignatius,",
          Blanks(87) + "(Philippa,",
          Blanks(87) + "(Leopold,",
          Blanks(87) + "(Rosalind,",
          Blanks(87) + "(Benedict)",
          "         1 Manor Drive, Millbrook, OH 45123" + Dots(19) + "(555) 100-0012",
          "",
      }) +
      Closing("   10");
  EXPECT_EQ(Directory(), expected);
}

// The first family's name line wraps: its continuation lines come after the first
// page's header, not above it.
TEST_F(ReportsDirectoryTest, AWrappingFirstEntryStandsBelowTheHeader) {
  Church c;
  c.AddPembertons(10, 9);
  WriteChurch(c.Files());
  WriteBothReports();
  EXPECT_EQ(Directory(), FirstPageHeader(kDirectoryTitle) +
                             Lines({kPembertonFirstNameLine,
                                    Blanks(44) + "(Gwendolyn, Jacqueline, Montgomery,",
                                    Blanks(44) + "(Seraphina, Thaddeus, Wilhelmina)",
                                    kPembertonAddressLine, ""}) +
                             Closing("    1"));
}

TEST_F(ReportsDirectoryTest, TheFixtureChurchsFamilyReport) {
  WriteChurch(FixtureChurch());
  // Twenty thousand x's fill the file first, so a report written over its start without cutting
  // the rest would fail the comparison.
  WriteRaw("REPORTS/FMEMBER.REP", std::string(20000, 'x'));  // replaced whole
  WriteBothReports();
  const std::string expected =
      FirstPageHeader(kFamilyTitle) +
      Lines({
          "     ADAMS, Mr. Carl" + Blanks(17) + " 12 Elm Street" + Blanks(10) + " (555) 100-0001",
          "        H Y AM Carl Adams",
          "",
          "     CARTER, Mrs. Helen" + Blanks(14) + " 4400 North Riverside Av (555) 100-0004",
          "        H Y AM Helen Carter",
          "",
          "     DELACROIX-FITZWILLIAM, Rev. Bart 9 Church Lane" + Blanks(10) + " (555) 100-0005",
          "        H Y AM Bartholomew Delacroix-Fitzwilliam",
          "        W Y AM Margaret Delacroix-Fitzwilliam",
          "",
          "     EVANS, Mr. John" + Blanks(42) + "(555) 100-0006",
          "        H Y AM John Evans",
          "        S N NM Tom Evans",
          "",
          "     HUGHES, Ms. Grace" + Blanks(15) + " 77 Oak Road" + Blanks(12),
          "        H Y AM Grace Hughes",
          "",
          "     IRWIN, Dr. Paul" + Blanks(17) + " 5 Mill Court" + Blanks(11),
          "        H Y AM Paul Irwin",
          "",
          "     KNIGHT, Mr. & Mrs. Arthur" + Blanks(7) + " 3 Castle Row" + Blanks(11) + " (555) 100-0009",
          "        H Y AM Art Knight-Lowe",
          "        W Y AM Gwen Knight",
          "        S N AM Tom Knight",
          "        D N AM Ann Knight",
          "",
          kPembertonFamilyLine,
          "        H Y AM Maximilian Pemberton",
          "        W Y AM Evangeline Pemberton",
          "        S N AM Christopher Pemberton",
          "        D N AM Christabelle Pemberton",
          "        S N AM Bartholomew Pemberton",
          "        D N AM Gwendolyn Pemberton",
          "        D N AM Jacqueline Pemberton",
          "        S N AM Montgomery Pemberton",
          "        D N AM Seraphina Pemberton",
          "        S N AM Thaddeus Pemberton",
          "        D N AM Wilhelmina Pemberton",
          "",
          "     ROSS, Mr. Ian" + Blanks(19) + " 14 Birch Way" + Blanks(11) + " (555) 100-0011",
          "        H Y AM Ian Ross",
          "        W Y AM Fiona Ross",
          "",
      }) +
      // 50 lines counted; the next family's 10 members would pass 57.
      SecondPageHeader(kFamilyTitle) +
      Lines({
          "     VANDERBILT-WORTHINGTONSON, Honou 1 Manor Drive" + Blanks(10) + " (555) 100-0012",
          "        H Y AM Bartholomew-Augustus Vanderbilt-Worthingtonson",
          "        W Y AM Anastasia-Evangeline Vanderbilt-Worthingtonson",
          "        S N AM Maximiliano-Federico Vanderbilt-Worthingtonson",
          "        S N AM Sebastian Vanderbilt-Worthingtonson",
          "        D N AM Cordelia Vanderbilt-Worthingtonson",
          "        S N AM Ignatius Vanderbilt-Worthingtonson",
          "        D N AM Philippa Vanderbilt-Worthingtonson",
          "        S N AM Leopold Vanderbilt-Worthingtonson",
          "        D N AM Rosalind Vanderbilt-Worthingtonson",
          "        S N AM Benedict Vanderbilt-Worthingtonson",
          "",
      }) +
      Closing("   10");
  EXPECT_EQ(FamilyReport(), expected);
}

// Pages hold what the count allows: the Abbotts fill the first page to a known
// line, and the Pembertons either fit or start the second page.
TEST_F(ReportsDirectoryTest, PageBreaksAtTheBoundary) {
  // Member lines of the head, the wife and the first seven children; pembertonFamily takes the
  // first `members` of them, and the cases need at most 9.
  std::vector<std::string> pembertonMembers = {
      "        H Y AM Maximilian Pemberton",  "        W Y AM Evangeline Pemberton",
      "        S N AM Christopher Pemberton", "        D N AM Christabelle Pemberton",
      "        S N AM Bartholomew Pemberton", "        D N AM Gwendolyn Pemberton",
      "        D N AM Jacqueline Pemberton",  "        S N AM Montgomery Pemberton",
      "        D N AM Seraphina Pemberton"};
  // One family-report entry: the family line, `members` member lines and the closing blank line.
  const auto pembertonFamily = [&](int members) {
    std::string text = Lines({kPembertonFamilyLine});
    for (int i = 0; i < members; ++i) text += pembertonMembers[static_cast<std::size_t>(i)] + "\r\n";
    return text + "\r\n";
  };
  struct Case {
    const char* what;
    int abbotts, children;
    bool directory;  // or the family report
    std::string expected;
  };
  const Case cases[] = {
      {"directory: continuation lines reach line 57, the entry stays", 16, 9, true,
       FirstPageHeader(kDirectoryTitle) + AbbottDirectoryEntries(16) +
           Lines({kPembertonFirstNameLine, Blanks(44) + "(Gwendolyn, Jacqueline, Montgomery,",
                  Blanks(44) + "(Seraphina, Thaddeus, Wilhelmina)", kPembertonAddressLine, ""}) +
           Closing("   17")},
      {"directory: continuation lines pass line 57, they stay and the rest starts page 2", 16, 10, true,
       FirstPageHeader(kDirectoryTitle) + AbbottDirectoryEntries(16) +
           Lines({kPembertonFirstNameLine, Blanks(44) + "(Gwendolyn, Jacqueline, Montgomery,",
                  Blanks(44) + "(Seraphina, Thaddeus, Wilhelmina,"}) +
           SecondPageHeader(kDirectoryTitle) + Lines({Blanks(44) + "(Xavier)", kPembertonAddressLine, ""}) +
           Closing("   17")},
      {"family report: line 49 and 8 members reach 57, the family stays", 14, 6, false,
       FirstPageHeader(kFamilyTitle) + AbbottFamilyEntries(14) + pembertonFamily(8) + Closing("   15")},
      {"family report: line 49 and 9 members pass 57, the family starts page 2", 14, 7, false,
       FirstPageHeader(kFamilyTitle) + AbbottFamilyEntries(14) + SecondPageHeader(kFamilyTitle) +
           pembertonFamily(9) + Closing("   15")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Church church;
    church.AddAbbotts(c.abbotts);
    // The Pembertons take mail number 1 against the Abbotts' 101 onward, yet they come after them:
    // entries follow the last name, Abbott before Pemberton.
    church.AddPembertons(1, c.children);
    WriteChurch(church.Files());
    WriteBothReports();
    EXPECT_EQ(c.directory ? Directory() : FamilyReport(), c.expected);
  }
}

// How many characters UTF-8 text holds: its bytes but the continuation bytes.
std::size_t Characters(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The reports are laid out in code page 437 and written in UTF-8: an accented
// name takes more bytes but no more columns, so the columns after it stand where
// they stand after a name of ASCII.
TEST_F(ReportsDirectoryTest, AccentedNamesAreWrittenInUtf8AndTheColumnsLineUpByCharacters) {
  Church c;
  c.Family(1, "Adams", "Carl", "Mr.", "12 Elm Street", "(555) 100-0001");
  c.Member(1, "Adams", "Carl", "H", "Y", "Mr.");
  // The names are given in code page 437 bytes. Each \x escape ends its literal because \x takes
  // every hex digit after it, and a and e are hex digits: "\x82e" would be one escape, not a byte
  // followed by a letter.
  c.Family(2, "M\x81ller", "Ren\x82" "e", "Mme", "Bahnhofstra\xe1" "e 5", "(555) 100-0002");
  c.Member(1, "M\x81ller", "Ren\x82" "e", "H", "Y", "Mme");
  // A son in a family with no wife, so the directory puts him in parentheses right after the
  // head's name, with no "&".
  c.Member(2, "Pe\xa4" "a", "Jos\x82", "S", "N");
  WriteChurch(c.Files());
  WriteBothReports();
  const std::string adams = "     ADAMS, Mr. Carl" + Blanks(17) + " 12 Elm Street" + Blanks(10) + " (555) 100-0001";
  // A 17-character name padded by 15 to the 32-column field and a 15-character address padded by 8
  // to 23 keep Adams's columns in more bytes. Only the ASCII letters of the last name are
  // capitalised; the two-byte letter is written as the member line writes it.
  const std::string mueller = "     M\xc3\xbcLLER, Mme Ren\xc3\xa9" "e" + Blanks(15) + " Bahnhofstra\xc3\x9f" "e 5" +
                              Blanks(8) + " (555) 100-0002";
  EXPECT_EQ(FamilyReport(), FirstPageHeader(kFamilyTitle) +
                                Lines({adams, "        H Y AM Carl Adams", "", mueller,
                                       "        H Y AM Ren\xc3\xa9" "e M\xc3\xbcller",
                                       "        S N AM Jos\xc3\xa9 Pe\xc3\xb1" "a", ""}) +
                                Closing("    2"));
  EXPECT_EQ(mueller.size(), adams.size() + 3) << "three letters of two bytes";
  // Both sides come to 37, the five-character indent plus the 32-column name, counted in
  // characters on one side and in ASCII bytes on the other.
  EXPECT_EQ(Characters(mueller.substr(0, mueller.find(" Bahnhof"))), adams.find(" 12 Elm"));
  // Both come to 61: the 37, a blank and the 23-column address.
  EXPECT_EQ(Characters(mueller.substr(0, mueller.find(" (555)"))), adams.find(" (555)"));

  const std::string directory = Directory();
  const std::string address = "         Bahnhofstra\xc3\x9f" "e 5, Millbrook, OH 45123";
  const std::size_t at = directory.find(address);
  ASSERT_NE(at, std::string::npos) << directory;
  // The whole address line, up to its CR LF.
  const std::string line = directory.substr(at, directory.find("\r\n", at) - at);
  EXPECT_EQ(line.substr(0, line.find("(555)")), address + Dots(17));
  // 9 + 15 + 2 + 19 = 45 characters and 17 dots make 62, although the bytes number 63 because of
  // the one two-byte letter.
  EXPECT_EQ(Characters(line.substr(0, line.find("(555)"))), 62u) << "the dots fill 62 characters";
  // The name line ends with the son in parentheses and no "&", as the family has no wife.
  EXPECT_NE(directory.find("     M\xc3\xbcLLER, Mme Ren\xc3\xa9" "e (Jos\xc3\xa9)\r\n"), std::string::npos);
}

TEST_F(ReportsDirectoryTest, NoFamilyWithMembersGivesOnlyTheClosingLines) {
  ChurchFiles memberless;
  // Baker has no member and Brown's only member has sequence 0, so neither prints, as in the
  // fixture church.
  memberless.families = {MakeFamily(1, "Baker", "Ellen"), MakeFamily(2, "Brown", "Nora")};
  memberless.members = {MakeMember(2, 0, 1, "Brown", "Nora")};
  const std::pair<const char*, ChurchFiles> cases[] = {{"empty database", ChurchFiles{}},
                                                       {"families without members", memberless}};
  for (const auto& [what, church] : cases) {
    SCOPED_TRACE(what);
    WriteChurch(church);
    WriteBothReports();
    // No header is written when no entry prints: each file holds only the closing lines, with a
    // count of 0.
    EXPECT_EQ(Directory(), Closing("    0"));
    EXPECT_EQ(FamilyReport(), Closing("    0"));
  }
}

TEST_F(ReportsDirectoryTest, AMissingReportFolderEndsTheRunWithAClearMessage) {
  WriteChurch(FixtureChurch(), "MISSING\\");
  // '3' Enter asks for the directory, and the run ends with platform::kExitFailed instead of
  // returning to the menu.
  const ProgramRun run = Run(TESSREP_PATH, "'3' Enter '0' Enter", platform::kExitFailed);
  EXPECT_TRUE(Shows(run, "Cannot write MISSING/DIRECTY.REP: ")) << run.output;
  // The program creates no folder of its own and does not fall back to writing the report in the
  // database folder.
  EXPECT_FALSE(std::filesystem::exists(Path("MISSING")));
  EXPECT_FALSE(std::filesystem::exists(Path("DIRECTY.REP")));
}

}  // namespace
