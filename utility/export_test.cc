// The export's lines against lines written out by hand, column by column, the
// verdicts of the check that keeps a too-wide value from shifting a line, and
// the CSV rows written beside the lines.
#include "utility/export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/church.h"

namespace {

using testing_support::MakeExtra;
using testing_support::MakeFamily;
using testing_support::MakeMember;

std::string Blanks(int n) { return std::string(n, ' '); }

// Fills most text fields of a family so that each column can be checked. Special2 and Note stay
// empty. City, State, Zip and Publish are not set here, so the expected lines take Millbrook, OH,
// 45123 and Y from MakeFamily.
FamilyRecord FullFamily() {
  FamilyRecord f = MakeFamily(7, "Anderson", "Robert");
  f.Category.Set("A");
  f.Title.Set("Mr.");
  f.Address.Set("12 Elm St");
  f.Special1.Set("X");
  f.Special3.Set("LB");
  f.DateRegistered = 19850305;
  f.AndFamily.Set("Y");
  f.Mailout.Set("N");
  f.HomePhone.Set("(555) 214-0001");
  f.VisitArea.Set("N4");
  f.MaritalCode.Set("M");
  f.WhoVisits.Set("JK");
  return f;
}

// The family columns in order and their widths: MailNumber 5, Category 2, LastName 25, FirstName
// 20, Title 10, Address 30, City 20, State 2, Zip 10, three Specials of 2, DateRegistered 8,
// AndFamily and Mailout 1 each, HomePhone 14, Publish 1, VisitArea 4, MaritalCode 1, Note 30,
// WhoVisits 3. They add up to 193. Texts are left-aligned and padded with blanks, and numbers are
// right-aligned.
TEST(ExportLineTest, FamilyLineColumnByColumn) {
  const std::string expected = std::string("    7")  // MailNumber
                               + " A"                  // Category, right-aligned
                               + "Anderson                 "
                               + "Robert              "
                               + "Mr.       "
                               + "12 Elm St                     "
                               + "Millbrook           "
                               + "OH"
                               + "45123     "
                               + "X " + "  " + "LB"   // Special1..3
                               + "19850305"            // DateRegistered
                               + "Y" + "N"             // AndFamily, Mailout
                               + "(555) 214-0001"
                               + "Y"                   // Publish
                               + "N4  "
                               + "M"
                               + Blanks(30)            // empty Note
                               + "JK ";
  const std::string line = ExportLine(FullFamily());
  EXPECT_EQ(line, expected);
  EXPECT_EQ(line.size(), 193u);
  // The offsets follow from the widths. Category starts after the 5 MailNumber columns. The Note
  // starts at 160: 130 columns up to the date, 8 date columns, 2 flags, 14 phone columns, Publish
  // 1, VisitArea 4 and MaritalCode 1.
  EXPECT_EQ(line.substr(5, 2), " A");
  EXPECT_EQ(line.substr(160, 30), Blanks(30));
}

// Category is the one text that is right-aligned in its columns. A one-letter code gets a blank
// before it, an empty one gives two blanks, and a two-letter one fills both.
TEST(ExportLineTest, CategoryIsRightAligned) {
  const struct {
    const char* category;
    const char* columns;
  } cases[] = {{"AM", "AM"}, {"A", " A"}, {"", "  "}};
  for (const auto& c : cases) {
    FamilyRecord f = FullFamily();
    f.Category.Set(c.category);
    EXPECT_EQ(ExportLine(f).substr(5, 2), c.columns) << c.category;
  }
}

// Sets five of the eight dates and leaves MemberSince, DeathDate and BurialDate at 0. FatherId is
// -1, so the line shows blank dates beside a negative number.
MemberRecord FullMember() {
  MemberRecord m = MakeMember(12, 3, 9999, "O'Neil", "Mary");
  m.MiddleName.Set("Ann");
  m.Title.Set("Mrs.");
  m.Relationship.Set("W");
  m.Sex.Set("F");
  m.Adult.Set("Y");
  m.Occupation.Set("Teacher");
  m.EmployedAt.Set("Millbrook Schools");
  m.SpecialNeeds1.Set("W");
  m.SpecialNeeds5.Set("ZZ");
  m.BirthDate = 19520305;
  m.MarriedDate = 19750614;
  m.ConfirmedDate = 19651010;
  m.BaptizedDate = 19520401;
  m.ChangeDate = 20240115;
  m.EnvelopeNumber = 143;
  m.FatherId = -1;
  return m;
}

// The member columns and their widths: MailNumber 5, MemberSeq 2, MemberStatus 2, LastName 25,
// FirstName and MiddleName 20 each, Title 10, Relationship and Sex 1 each, WorkPhone 20, Adult 1,
// Occupation and EmployedAt 30 each, five SpecialNeeds of 2, eight dates of 8, then
// EnvelopeNumber, PersonId, FatherId and MotherId of 5 each. The status AM is not set in
// FullMember and comes from MakeMember.
TEST(ExportLineTest, MemberLineColumnByColumn) {
  const MemberRecord m = FullMember();
  const std::string expected = std::string("   12")  // MailNumber
                               + " 3"                  // MemberSeq
                               + "AM"
                               + "O'Neil                   "
                               + "Mary                "
                               + "Ann                 "
                               + "Mrs.      "
                               + "W" + "F"
                               + Blanks(20)            // WorkPhone
                               + "Y"
                               + "Teacher                       "
                               + "Millbrook Schools             "
                               + "W " + "  " + "  " + "  " + "ZZ"
                               + "19520305"            // BirthDate
                               + "19750614"            // MarriedDate
                               + Blanks(8)             // MemberSince
                               + "19651010"            // ConfirmedDate
                               + "19520401"            // BaptizedDate
                               + Blanks(8)             // DeathDate
                               + Blanks(8)             // BurialDate
                               + "20240115"            // ChangeDate
                               + "  143"               // EnvelopeNumber
                               + " 9999"               // PersonId
                               + "   -1"               // FatherId
                               + "    0";              // MotherId
  const std::string line = ExportLine(m);
  EXPECT_EQ(line, expected);
  EXPECT_EQ(line.size(), 261u);
  // BirthDate starts at 177: 167 columns come before the SpecialNeeds, which take 10 more.
  // DeathDate, the sixth date, starts at 177 + 5 × 8 = 217. A zero date stays blank, while a zero
  // MotherId is written as 0.
  EXPECT_EQ(line.substr(177, 8), "19520305");
  EXPECT_EQ(line.substr(217, 8), Blanks(8));
}

// A packed YYYYMMDD date is written as its eight digits, with no check of month or day, so
// 19851045 passes through unchanged. 0 means no date and gives eight blanks. Offset 130 is
// DateRegistered.
TEST(ExportLineTest, DatesAreYearThenTwoDigitMonthAndDay) {
  const struct {
    PackedDate date;
    const char* columns;
  } cases[] = {{0, "        "},         {19850305, "19850305"}, {20001231, "20001231"},
               {10000101, "10000101"}, {99991231, "99991231"}, {19851045, "19851045"}};
  for (const auto& c : cases) {
    FamilyRecord f = FullFamily();
    f.DateRegistered = c.date;
    EXPECT_EQ(ExportLine(f).substr(130, 8), c.columns) << c.date;
  }
}

// An extra line is not padded at its end: PersonId right-aligned in 5 columns, ExtraSlot in 2,
// then the text with its own blanks. Its length runs from 7, with empty text, to 67, with 60
// characters and the widest numbers.
TEST(ExportLineTest, ExtraLineKeepsItsTextAsStored) {
  const struct {
    MemberExtraRecord extra;
    std::string line;
  } cases[] = {
      {MakeExtra(5, 12, "none"), "    512none"},
      {MakeExtra(5, 1, ""), "    5 1"},
      {MakeExtra(1, 4, "St. Paul's  "), "    1 4St. Paul's  "},
      {MakeExtra(-9999, -9, "x"), "-9999-9x"},
      {MakeExtra(32767, 99, std::string(60, 'w')), "3276799" + std::string(60, 'w')},
  };
  for (const auto& c : cases) EXPECT_EQ(ExportLine(c.extra), c.line);
}

// The widest values that still fit, and the narrowest that do not.
TEST(ExportMisfitTest, MemberValuesAgainstTheirColumns) {
  // MemberSeq has 2 columns, so 99 and -9 fit and 100 and -10 do not. The 5-column numbers take
  // 32767 and -9999 but not -10000 or -32768. A date fits when it is 0 or when its year, the value
  // divided by 10000, has four digits: 1980305 gives 198, 100000101 gives 10000, and -19850305
  // gives -1985.
  const struct {
    const char* field;
    void (*set)(MemberRecord&);
    const char* misfit;
  } cases[] = {
      {"MemberSeq 99", [](MemberRecord& m) { m.MemberSeq = 99; }, ""},
      {"MemberSeq -9", [](MemberRecord& m) { m.MemberSeq = -9; }, ""},
      {"MemberSeq 100", [](MemberRecord& m) { m.MemberSeq = 100; }, "MemberSeq 100"},
      {"MemberSeq -10", [](MemberRecord& m) { m.MemberSeq = -10; }, "MemberSeq -10"},
      {"MailNumber 32767", [](MemberRecord& m) { m.MailNumber = 32767; }, ""},
      {"MailNumber -9999", [](MemberRecord& m) { m.MailNumber = -9999; }, ""},
      {"MailNumber -10000", [](MemberRecord& m) { m.MailNumber = -10000; }, "MailNumber -10000"},
      {"EnvelopeNumber", [](MemberRecord& m) { m.EnvelopeNumber = -32768; }, "EnvelopeNumber -32768"},
      {"PersonId", [](MemberRecord& m) { m.PersonId = -12000; }, "PersonId -12000"},
      {"FatherId", [](MemberRecord& m) { m.FatherId = -10000; }, "FatherId -10000"},
      {"MotherId", [](MemberRecord& m) { m.MotherId = -10000; }, "MotherId -10000"},
      {"BirthDate 0", [](MemberRecord& m) { m.BirthDate = 0; }, ""},
      {"BirthDate year 1000", [](MemberRecord& m) { m.BirthDate = 10000101; }, ""},
      {"BirthDate year 9999", [](MemberRecord& m) { m.BirthDate = 99991231; }, ""},
      {"BirthDate year 198", [](MemberRecord& m) { m.BirthDate = 1980305; }, "BirthDate year 198"},
      {"DeathDate year 999", [](MemberRecord& m) { m.DeathDate = 9991231; }, "DeathDate year 999"},
      {"ChangeDate year 10000", [](MemberRecord& m) { m.ChangeDate = 100000101; },
       "ChangeDate year 10000"},
      {"BurialDate negative", [](MemberRecord& m) { m.BurialDate = -19850305; },
       "BurialDate year -1985"},
      {"first in column order",
       [](MemberRecord& m) {
         // Three misfits at once. MemberSeq at column 5 comes before BirthDate at 177 and MotherId
         // at 256, so only MemberSeq is reported.
         m.MotherId = -10000;
         m.BirthDate = 1980305;
         m.MemberSeq = 104;
       },
       "MemberSeq 104"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh member whose values all fit, so only the setter's change can
    // make a misfit.
    MemberRecord m = MakeMember(1, 1, 1, "Anderson", "Robert");
    c.set(m);
    EXPECT_EQ(ExportMisfit(m), c.misfit) << c.field;
  }
}

TEST(ExportMisfitTest, FamilyAndExtraValues) {
  FamilyRecord f = FullFamily();
  EXPECT_EQ(ExportMisfit(f), "");
  f.DateRegistered = 1980305;
  EXPECT_EQ(ExportMisfit(f), "DateRegistered year 198");
  // MailNumber is the first column, so once it no longer fits it is reported in place of the bad
  // date, which is still stored.
  f.MailNumber = -10000;
  EXPECT_EQ(ExportMisfit(f), "MailNumber -10000");

  // The extra record's numbers keep the line's widths: PersonId has 5 columns and ExtraSlot has 2,
  // so 32767 and 15 fit.
  EXPECT_EQ(ExportMisfit(MakeExtra(32767, 15, "fits")), "");
  EXPECT_EQ(ExportMisfit(MakeExtra(5, 100, "")), "ExtraSlot 100");
  EXPECT_EQ(ExportMisfit(MakeExtra(5, -10, "")), "ExtraSlot -10");
  EXPECT_EQ(ExportMisfit(MakeExtra(-10000, 1, "")), "PersonId -10000");
}

// ---- CSV ----------------------------------------------------------------------

// A row's fields split at its commas, for rows whose texts hold none.
std::vector<std::string> SplitRow(std::string row) {
  // The row must end in CR LF, which is cut off before splitting. Splitting starts with one empty
  // field, so n commas give n + 1 fields and an empty row gives one.
  EXPECT_EQ(row.substr(row.size() - 2), "\r\n");
  row.resize(row.size() - 2);
  std::vector<std::string> fields(1);
  for (char c : row) {
    if (c == ',')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

TEST(ExportCsvTest, HeaderRowsNameTheRecordFields) {
  // The headers name 21 family fields, 30 member fields and 3 extra fields. These are the same
  // counts the split rows below are checked against.
  EXPECT_EQ(ExportCsvHeader<FamilyRecord>(),
            "MailNumber,Category,LastName,FirstName,Title,Address,City,State,Zip,Special1,Special2,Special3,"
            "DateRegistered,AndFamily,Mailout,HomePhone,Publish,VisitArea,MaritalCode,Note,WhoVisits\r\n");
  EXPECT_EQ(ExportCsvHeader<MemberRecord>(),
            "MailNumber,MemberSeq,MemberStatus,LastName,FirstName,MiddleName,Title,Relationship,Sex,WorkPhone,"
            "Adult,Occupation,EmployedAt,SpecialNeeds1,SpecialNeeds2,SpecialNeeds3,SpecialNeeds4,SpecialNeeds5,"
            "BirthDate,MarriedDate,MemberSince,ConfirmedDate,BaptizedDate,DeathDate,BurialDate,ChangeDate,"
            "EnvelopeNumber,PersonId,FatherId,MotherId\r\n");
  EXPECT_EQ(ExportCsvHeader<MemberExtraRecord>(), "PersonId,ExtraSlot,Text\r\n");
}

// The same records as the lines above: texts as stored (the category not
// aligned, nothing padded), plain numbers, dates with dashes.
TEST(ExportCsvTest, RowsFieldByField) {
  // Unlike the line, the category is not aligned and nothing is padded. Empty texts and zero dates
  // give empty fields, while a zero number such as MotherId is written as 0.
  EXPECT_EQ(ExportCsvRow(FullFamily()),
            "7,A,Anderson,Robert,Mr.,12 Elm St,Millbrook,OH,45123,X,,LB,1985-03-05,Y,N,(555) 214-0001,Y,N4,M,,"
            "JK\r\n");
  EXPECT_EQ(ExportCsvRow(FullMember()),
            "12,3,AM,O'Neil,Mary,Ann,Mrs.,W,F,,Y,Teacher,Millbrook Schools,W,,,,ZZ,1952-03-05,1975-06-14,,"
            "1965-10-10,1952-04-01,,,2024-01-15,143,9999,-1,0\r\n");
  EXPECT_EQ(ExportCsvRow(MakeExtra(-9999, -9, "x")), "-9999,-9,x\r\n");
  EXPECT_EQ(SplitRow(ExportCsvRow(FullFamily())).size(), 21u);
  EXPECT_EQ(SplitRow(ExportCsvRow(FullMember())).size(), 30u);
}

// As the line has it, with dashes; a month or day out of range is written as
// stored, as in the line (only a year that is not four digits stops the export).
TEST(ExportCsvTest, DatesAreYearMonthDayOrEmpty) {
  const struct {
    PackedDate date;
    const char* field;
  } cases[] = {{0, ""},
               {19850305, "1985-03-05"},
               {20001231, "2000-12-31"},
               {10000101, "1000-01-01"},
               {99991231, "9999-12-31"},
               {19851045, "1985-10-45"}};
  for (const auto& c : cases) {
    FamilyRecord f = FullFamily();
    f.DateRegistered = c.date;
    // Field 12 is DateRegistered: MailNumber through Zip take fields 0 to 8, and the three
    // Specials take 9 to 11.
    EXPECT_EQ(SplitRow(ExportCsvRow(f))[12], c.field) << c.date;
  }
}

// A stored text in its field: quoted only for a comma or a double quote, blanks
// kept, each byte in UTF-8, a control byte as its picture on the screen.
TEST(ExportCsvTest, TextsAreQuotedOnlyWhenTheyMustBe) {
  // Only a comma or a double quote makes a field quoted; blanks, accented bytes and control bytes
  // never do. CR and LF become their screen pictures, as the CR LF case shows, so a stored text
  // cannot end a row before the row's own CR LF.
  const struct {
    const char* what;
    std::string stored;
    std::string field;
  } cases[] = {
      {"plain", "Dayton Ohio", "Dayton Ohio"},
      {"empty", "", ""},
      {"comma", "Dayton, Ohio", "\"Dayton, Ohio\""},
      {"double quote", "the \"Rev.\" Smith", "\"the \"\"Rev.\"\" Smith\""},
      {"a double quote alone", "\"", "\"\"\"\""},
      {"leading and trailing blanks", "  St. Paul's  ", "  St. Paul's  "},
      {"accented letters", "Jos\x82 M\x81ller \xA4", "Jos\u00E9 M\u00FCller \u00F1"},
      {"accented letter and comma", "\x82t\x82, 1990", "\"\u00E9t\u00E9, 1990\""},
      {"CR", "one\rtwo", "one\u266Atwo"},
      {"LF", "one\ntwo", "one\u25D9two"},
      {"CR LF", "one\r\ntwo", "one\u266A\u25D9two"},
      {"tab and delete", "a\tb\x7F", "a\u25CBb\u2302"},
      {"byte 0 and 255", std::string("a\0b\xFF", 4), "a b "},
      {"box drawing", "\xC9\xCD\xBB", "\u2554\u2550\u2557"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExportCsvRow(MakeExtra(5, 1, c.stored)), "5,1," + c.field + "\r\n") << c.what;
}

// The first line of the family's label, its address, and its telephone number
// only where the directory prints it (Publish "Y").
TEST(ExportCsvTest, MailingRowsAsTheLabelsWithThePhoneOnlyWherePublished) {
  EXPECT_EQ(MailingCsvHeader(), "Addressee,Address,City,State,Zip,HomePhone\r\n");
  const struct {
    // The addressee is Title, FirstName and LastName joined by single blanks, so an empty title
    // leaves a leading blank. Only a Publish of exactly Y gives the phone; an empty, blank or
    // lower-case y Publish gives an empty last field.
    const char *title, *address, *publish, *row;
  } cases[] = {
      {"Mr.", "12 Elm St", "Y", "Mr. Robert Anderson,12 Elm St,Millbrook,OH,45123,(555) 214-0001"},
      {"", "12 Elm St", "Y", " Robert Anderson,12 Elm St,Millbrook,OH,45123,(555) 214-0001"},
      {"Dr. & Mrs.", "12 Elm St, Apt 3", "N", "Dr. & Mrs. Robert Anderson,\"12 Elm St, Apt 3\",Millbrook,OH,45123,"},
      {"Mrs.", "", "", "Mrs. Robert Anderson,,Millbrook,OH,45123,"},
      {"Mrs.", "", " ", "Mrs. Robert Anderson,,Millbrook,OH,45123,"},
      {"Mrs.", "", "y", "Mrs. Robert Anderson,,Millbrook,OH,45123,"},
  };
  for (const auto& c : cases) {
    FamilyRecord f = FullFamily();
    f.Title.Set(c.title);
    f.Address.Set(c.address);
    f.Publish.Set(c.publish);
    EXPECT_EQ(MailingCsvRow(f), std::string(c.row) + "\r\n") << c.title << c.publish;
  }
}

}  // namespace
