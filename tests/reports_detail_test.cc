// TESSREP's detailed membership listing (menu choice 5) run as a user runs it:
// DETAIL.REP byte for byte for a small church, and the count of members left on
// the screen.
#include <gtest/gtest.h>

#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/records.h"
#include "tests/support/church.h"
#include "tests/support/keys.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;

// Blank padding for the expected lines, so each column's width reads as a count: the member title
// takes 12 columns, so "Mr." is followed by B(9), "Miss" by B(8) and an empty title by B(12).
std::string B(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Today as the report header shows it.
std::string TodayText() {
  // Read in local time at the moment of the call, with localtime_r filling the caller's tm;
  // "%m/%d/%Y" gives ten characters such as 03/05/1985, which fit the 16-byte buffer with the
  // terminating NUL.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m/%d/%Y", &local);
  return text;
}

// Puts the report's CR LF after each line, the last one included; an empty string in the list
// becomes a bare "\r\n", and an empty list gives an empty string.
std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Carter (mail 7) has three members with every kind of field; Dunn (mail 12) has
// none; Evans (mail 3) has one, and a family record mostly empty.
ChurchFiles DetailChurch() {
  // Families are listed as Carter, Dunn, Evans. Each member joins a family by the first number
  // given to MakeMember, which matches the family's mail number; the third number is the person ID
  // printed on the page.
  ChurchFiles church;
  FamilyRecord carter = MakeFamily(7, "Carter", "James");
  carter.Title.Set("Mr. & Mrs.");
  carter.Address.Set("18 Elm Street");
  carter.Special1.Set("S1");
  carter.Special3.Set("CH");
  // Stored as one yyyymmdd number and expected in kCarterFamily as 03/05/1985; a date left unset,
  // as on Evans, prints MM/DD/YYYY.
  carter.DateRegistered = 19850305;
  carter.AndFamily.Set("Y");
  carter.HomePhone.Set("(555) 214-0003");
  carter.VisitArea.Set("N2");
  carter.MaritalCode.Set("M");
  carter.Note.Set("Prefers evening visits");
  carter.WhoVisits.Set("JBC");
  FamilyRecord evans = MakeFamily(3, "Evans", "Paul");
  // Evans is the only family given a Mailout here; its block prints N where Carter's prints Y.
  evans.Mailout.Set("N");
  evans.HomePhone.Set("214-0007");
  // Dunn has no members, so it must produce no page at all, and the expected report holds none.
  church.families = {carter, MakeFamily(12, "Dunn", "Ruth"), evans};

  MemberRecord james = MakeMember(7, 1, 11, "Carter", "James");
  james.Title.Set("Mr.");
  james.MiddleName.Set("Lee");
  james.WorkPhone.Set("(555) 214-9000");
  james.Occupation.Set("Carpenter");
  james.EmployedAt.Set("Millbrook Lumber");
  james.Sex.Set("M");
  james.Adult.Set("Y");
  james.Relationship.Set("H");
  james.SpecialNeeds1.Set("W1");
  james.SpecialNeeds3.Set("H3");
  james.SpecialNeeds5.Set("D5");
  // Envelope numbers print right-aligned in five columns: 42 as "   42", 1234 as " 1234" and an
  // unset number as "    0".
  james.EnvelopeNumber = 42;
  james.BirthDate = 19520305;
  james.BaptizedDate = 19520420;
  james.ConfirmedDate = 19660515;
  james.MarriedDate = 19750614;
  james.MemberSince = 19800101;
  james.ChangeDate = 19990101;  // never printed

  // The middle name is padded to 26 columns before "Envelope No.": "Lee" gets 23 blanks, "Grace"
  // 21 and Mary's 20 letters 6.
  MemberRecord mary = MakeMember(7, 2, 12, "Carter", "Mary");
  mary.MiddleName.Set("Alexandrina Beatrice");  // the field's whole width
  mary.Sex.Set("F");
  mary.Adult.Set("Y");
  mary.Relationship.Set("W");

  MemberRecord anna = MakeMember(7, 3, 13, "Carter", "Anna");
  anna.Title.Set("Miss");
  anna.MiddleName.Set("Grace");
  anna.Sex.Set("F");
  anna.Adult.Set("N");
  anna.Relationship.Set("D");
  anna.EnvelopeNumber = 1234;
  // These are James's and Mary's person IDs, 11 and 12, and Anna's page prints them in the Father
  // and Mother ID columns.
  anna.FatherId = 11;
  anna.MotherId = 12;
  anna.BirthDate = 19770822;
  // The death and burial dates print beside Anna's extras 10 and 11, giving "DEATH :03/10/2001
  // Millbrook Hospital".
  anna.DeathDate = 20010310;
  anna.BurialDate = 20010314;

  MemberRecord paul = MakeMember(3, 1, 3, "Evans", "Paul");
  paul.Title.Set("Rev.");
  paul.Sex.Set("M");
  paul.Adult.Set("Y");
  paul.Relationship.Set("H");
  paul.EnvelopeNumber = 7;

  church.members = {james, mary, anna, paul};
  // Each extra belongs to a person ID (11 James, 13 Anna, 3 Paul) and has a number that picks its
  // line: 1 BORN, 2 FATHER, 3 MOTHER, 4 BAPTIZ, 7 MARRTO, 8 RECVD, 10 DEATH, 11 BURIAL, and 12 to
  // 14 CHILD1 to CHILD3. James has 12 and 14 but not 13, so his CHILD2 stays empty.
  church.extras = {MakeExtra(11, 1, "Dayton, Ohio"),       MakeExtra(11, 2, "Henry Carter"),
                   MakeExtra(11, 4, "St. Paul's, Dayton"), MakeExtra(11, 7, "Mary Ellen Carter"),
                   MakeExtra(11, 12, "Anna, born 1977"),   MakeExtra(11, 14, "Tom, born 1981"),
                   MakeExtra(13, 3, "Mary Carter"),        MakeExtra(13, 10, "Millbrook Hospital"),
                   MakeExtra(13, 11, "Oak Hill Cemetery"), MakeExtra(13, 13, "Ruth, born 2000"),
                   MakeExtra(3, 8, "First Baptist, Akron")};
  return church;
}

// Every page starts with a form feed, the first included. The page number is right-aligned in four
// columns and starts again at 1 for each family. The two adjacent literals of the rule are joined
// into one line.
std::string Header(const std::string& date, const std::string& page) {
  return Lines({"\f    Grace Fellowship Church     DETAILED MEMBER LISTING  ",
                "     Generated on " + date + B(33) + "Page :" + page,
                "     ----------------------------------------" "-------------------------------"});
}

// Repeats unchanged at the top of each of Carter's three pages, between the header and that page's
// member block.
const std::string kCarterFamily = Lines({
    "     Mail #:    7   Mailout :Y   Category :AM   Marital Cd :M",
    "",
    "     Mr. & Mrs. James Carter",
    "     18 Elm Street",
    "     Millbrook, OH 45123",
    "",
    "     Special 1  :S1   Special 2 :   Special 3 :CH",
    "",
    "     Date Reg.  :03/05/1985        And Family (Y/N) :Y",
    "     Home Ph.   :(555) 214-0003       Publish (Y/N) :Y",
    "     Visit Area :N2       Who Visits :JBC",
    "          Note  :Prefers evening visits",
});

// Empty title, address, codes and date; a short phone filled to its column.
const std::string kEvansFamily = Lines({
    "     Mail #:    3   Mailout :N   Category :AM   Marital Cd :",
    "",
    "      Paul Evans",
    "     ",
    "     Millbrook, OH 45123",
    "",
    "     Special 1  :   Special 2 :   Special 3 :",
    "",
    "     Date Reg.  :MM/DD/YYYY        And Family (Y/N) :",
    "     Home Ph.   :214-0007" + B(13) + "Publish (Y/N) :Y",
    "     Visit Area :       Who Visits :",
    "          Note  :",
});

// Opens each member block, right after the family block it belongs to.
const std::string kMemberTop = Lines({"   -------------------- ^^ FAMILY ^^ -------------------", ""});
// Separates a member's dated lines from the three CHILD lines, with a blank line on each side.
const std::string kChildrenRule =
    Lines({"", "         ------------- Children and/or other information ---------", ""});

// James fills every kind of field. Each dated line prints the date, one blank and the extra text
// for that line; CONFRM has a date but no extra, so it ends with that blank. The work phone is
// padded to 20 columns: 14 characters and 6 blanks.
const std::string kJames =
    kMemberTop +
    Lines({
        "     Title :Mr." + B(9) + "First :James" + B(18) + "Last :Carter",
        "     Middle :Lee" + B(23) + "Envelope No.:   42",
        "     Work Phone :(555) 214-9000" + B(6),
        "     Occupation :Carpenter",
        "     Employed At:Millbrook Lumber",
        "     Mem. Status:AM       Male/Female (M/F) :M",
        "     Adult (Y/N):Y     Relationship to Head :H",
        "     Special Needs 1 :W1  2 :  3 :H3  4 :  5 :D5",
        "     Person ID # :   11    Father ID # :    0       Mother ID # :    0",
        "",
        "     BORN  :03/05/1952 Dayton, Ohio",
        "     FATHER           :Henry Carter",
        "     MOTHER           :",
        "     BAPTIZ:04/20/1952 St. Paul's, Dayton",
        "     CONFRM:05/15/1966 ",
        "     MARRED:06/14/1975 ",
        "     MARRTO           :Mary Ellen Carter",
        "     RECVD            :",
        "     XFER  :01/01/1980 ",
        "     DEATH :MM/DD/YYYY ",
        "     BURIAL:MM/DD/YYYY ",
    }) +
    kChildrenRule +
    Lines({
        "     CHILD1 :Anna, born 1977",
        "     CHILD2 :",
        "     CHILD3 :Tom, born 1981",
    });

// No extra lines and no dates; an empty title and work phone keep their columns.
const std::string kMary =
    kMemberTop +
    Lines({
        "     Title :" + B(12) + "First :Mary" + B(19) + "Last :Carter",
        "     Middle :Alexandrina Beatrice      Envelope No.:    0",
        "     Work Phone :" + B(20),
        "     Occupation :",
        "     Employed At:",
        "     Mem. Status:AM       Male/Female (M/F) :F",
        "     Adult (Y/N):Y     Relationship to Head :W",
        "     Special Needs 1 :  2 :  3 :  4 :  5 :",
        "     Person ID # :   12    Father ID # :    0       Mother ID # :    0",
        "",
        "     BORN  :MM/DD/YYYY ",
        "     FATHER           :",
        "     MOTHER           :",
        "     BAPTIZ:MM/DD/YYYY ",
        "     CONFRM:MM/DD/YYYY ",
        "     MARRED:MM/DD/YYYY ",
        "     MARRTO           :",
        "     RECVD            :",
        "     XFER  :MM/DD/YYYY ",
        "     DEATH :MM/DD/YYYY ",
        "     BURIAL:MM/DD/YYYY ",
    }) +
    kChildrenRule +
    Lines({
        "     CHILD1 :",
        "     CHILD2 :",
        "     CHILD3 :",
    });

// Anna is the only member with parent IDs, a death and a burial; her CHILD2 comes from extra 13,
// while CHILD1 and CHILD3 stay empty.
const std::string kAnna =
    kMemberTop +
    Lines({
        "     Title :Miss" + B(8) + "First :Anna" + B(19) + "Last :Carter",
        "     Middle :Grace" + B(21) + "Envelope No.: 1234",
        "     Work Phone :" + B(20),
        "     Occupation :",
        "     Employed At:",
        "     Mem. Status:AM       Male/Female (M/F) :F",
        "     Adult (Y/N):N     Relationship to Head :D",
        "     Special Needs 1 :  2 :  3 :  4 :  5 :",
        "     Person ID # :   13    Father ID # :   11       Mother ID # :   12",
        "",
        "     BORN  :08/22/1977 ",
        "     FATHER           :",
        "     MOTHER           :Mary Carter",
        "     BAPTIZ:MM/DD/YYYY ",
        "     CONFRM:MM/DD/YYYY ",
        "     MARRED:MM/DD/YYYY ",
        "     MARRTO           :",
        "     RECVD            :",
        "     XFER  :MM/DD/YYYY ",
        "     DEATH :03/10/2001 Millbrook Hospital",
        "     BURIAL:03/14/2001 Oak Hill Cemetery",
    }) +
    kChildrenRule +
    Lines({
        "     CHILD1 :",
        "     CHILD2 :Ruth, born 2000",
        "     CHILD3 :",
    });

// Paul's page follows Evans's family block and is numbered 1 again. With no middle name, 26 blanks
// still stand before "Envelope No.".
const std::string kPaul =
    kMemberTop +
    Lines({
        "     Title :Rev." + B(8) + "First :Paul" + B(19) + "Last :Evans",
        "     Middle :" + B(26) + "Envelope No.:    7",
        "     Work Phone :" + B(20),
        "     Occupation :",
        "     Employed At:",
        "     Mem. Status:AM       Male/Female (M/F) :M",
        "     Adult (Y/N):Y     Relationship to Head :H",
        "     Special Needs 1 :  2 :  3 :  4 :  5 :",
        "     Person ID # :    3    Father ID # :    0       Mother ID # :    0",
        "",
        "     BORN  :MM/DD/YYYY ",
        "     FATHER           :",
        "     MOTHER           :",
        "     BAPTIZ:MM/DD/YYYY ",
        "     CONFRM:MM/DD/YYYY ",
        "     MARRED:MM/DD/YYYY ",
        "     MARRTO           :",
        "     RECVD            :First Baptist, Akron",
        "     XFER  :MM/DD/YYYY ",
        "     DEATH :MM/DD/YYYY ",
        "     BURIAL:MM/DD/YYYY ",
    }) +
    kChildrenRule +
    Lines({
        "     CHILD1 :",
        "     CHILD2 :",
        "     CHILD3 :",
    });

class ReportsDetailTest : public ProgramTest {
 protected:
  // Hides ProgramTest::WriteChurch, so every church in this file, the empty one included, is first
  // opened by a TESSREP run of its own and the run under test starts with its indexes built.
  void WriteChurch(const ChurchFiles& church) {
    ProgramTest::WriteChurch(church);
    RunProgram(TESSREP_PATH, Folder(), Keys("'0' Enter"));  // builds the indexes
  }
  ProgramRun Run(const std::string& keys) { return ProgramTest::Run(TESSREP_PATH, keys); }

  // The part of the screen right below `row` (a window row found on the screen),
  // from the same column and as long: the window's next row when `row` holds both
  // its sides.
  static std::string RowBelow(const ProgramRun& run, const std::string& row) {
    // Works in bytes throughout. A row missing from the screen gives an empty string, which
    // matches no expected row.
    const std::size_t at = run.output.find(row);
    if (at == std::string::npos) return "";
    // Column of the match within its line. When no newline comes before it, rfind gives npos and
    // adding 1 wraps to 0, the start of the output.
    const std::size_t column = at - (run.output.rfind('\n', at) + 1);
    // Start of the next line. The result takes row.size() bytes from the same column there, so a
    // row with two 3-byte box sides and 59 characters inside is read as 65 bytes.
    const std::size_t next = run.output.find('\n', at) + 1;
    return run.output.substr(next + column, row.size());
  }
};

TEST_F(ReportsDetailTest, OnePagePerMemberNumberedWithinTheFamily) {
  WriteChurch(DetailChurch());
  const std::string date = TodayText();
  // '5' Enter picks the detailed listing, Space answers the PRESS SPACE BAR prompt after the
  // count, and '0' Enter leaves the menu.
  Run("'5' Enter Space '0' Enter");
  // The date is read before and after the run. If midnight fell in between, the header may hold
  // either day, so the test is skipped rather than failed.
  if (TodayText() != date) GTEST_SKIP() << "the date changed during the run";
  // Carter's three pages, then Evans from page 1 again; Dunn has no page.
  const std::string expected = Header(date, "   1") + kCarterFamily + kJames +  //
                               Header(date, "   2") + kCarterFamily + kMary +   //
                               Header(date, "   3") + kCarterFamily + kAnna +   //
                               Header(date, "   1") + kEvansFamily + kPaul + "\r\n";
  // Compared byte for byte; the final "\r\n" is the closing empty line, the same one an empty
  // database writes on its own.
  EXPECT_EQ(ReadRaw("DETAIL.REP"), expected);
}

TEST_F(ReportsDetailTest, TheCountOfMemberPagesFollowsTheFileNameOnTheScreen) {
  struct Case {
    const char* what;
    ChurchFiles church;
    const char* digit;
  };
  // The digit is the member count: four members in DetailChurch, none in an empty ChurchFiles.
  const Case cases[] = {{"the small church", DetailChurch(), "4"}, {"an empty database", ChurchFiles{}, "0"}};
  // The window's side, U+2551, which takes three bytes in UTF-8.
  const std::string side = "\u2551";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteChurch(c.church);
    // The input ends while the count waits for the space bar. The announcement
    // ends in column 41 of the 59 inside the window, so the count wraps.
    const ProgramRun run = Run("'5' Enter");
    // Inside the sides this row holds 59 characters: the 41 of " Writing ... DETAIL.REP", 5
    // blanks, "There are" and 4 blanks.
    const std::string first = side + " Writing Membership to file -> DETAIL.REP     There are    " + side;
    EXPECT_TRUE(Shows(run, first)) << run.output;
    // The count starts the next row: " " plus the digit takes 2 characters, " members in the
    // Membership." takes 27, and the 30 blanks bring the row to 59.
    EXPECT_EQ(RowBelow(run, first), side + " " + c.digit + " members in the Membership." + B(30) + side);
    EXPECT_NE(run.output.find("PRESS SPACE BAR TO CONTINUE"), std::string::npos);
    // An empty database gives only the closing empty line.
    if (c.church.families.empty()) {
      EXPECT_EQ(ReadRaw("DETAIL.REP"), "\r\n");
    }
  }
}

}  // namespace
