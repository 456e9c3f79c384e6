// The field conversions of the text import, the records one exchange line makes
// (checked byte by byte at their offsets in the data file), and the runs that must
// leave the old database as it was.
#include "import/import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "common/frame.h"
#include "engine/engine.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "tests/support/folder_test.h"

namespace {

// A text field as the export writes it: padded on the right to its width.
std::string Left(std::string_view text, int width) { return PadTo(text, ' ', width); }
// A number field: right-aligned.
std::string Right(std::string_view text, int width) {
  // The text must be no wider than `width`, or the unsigned subtraction wraps; Right("42", 5)
  // gives three blanks, then "42", the way the export writes numbers.
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + std::string(text);
}

// The bytes a record should have, set at the offsets of its layout.
class Image {
 public:
  // Every byte starts at zero, so the bytes a test never sets must also be zero in the imported
  // record.
  explicit Image(int length) : bytes_(static_cast<std::size_t>(length), '\0') {}
  // Low byte first: -1 gives FF FF, and -12 gives F4 FF, because the shift and mask work on the
  // two's-complement int.
  Image& Int16(int offset, int value) {
    bytes_[static_cast<std::size_t>(offset)] = static_cast<char>(value & 0xFF);
    bytes_[static_cast<std::size_t>(offset) + 1] = static_cast<char>((value >> 8) & 0xFF);
    return *this;
  }
  // Low byte first, like Int16; the value 1 gives 01 00 00 00.
  Image& Int32(int offset, int32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes_[static_cast<std::size_t>(offset + i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return *this;
  }
  // A counted string: one length byte, then the characters, with the rest of the field left zero.
  // A field of width w takes w+1 bytes, so after Text(9, "Smith") for a 25-wide surname the next
  // field starts at 9+1+25 = 35. Text(offset, "") only writes a zero length byte.
  Image& Text(int offset, std::string_view text) {
    bytes_[static_cast<std::size_t>(offset)] = static_cast<char>(text.size());
    bytes_.replace(static_cast<std::size_t>(offset) + 1, text.size(), text);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// A scratch folder as the current folder, a fresh engine, and program ends thrown
// instead of exiting, so a whole run can be watched in this process.
class ImportTest : public testing_support::InProcessRunTest {
 protected:
  // The base class runs first, so the scratch folder is current before the engine starts.
  void SetUp() override {
    InProcessRunTest::SetUp();
    InitEngine();
  }

  // The records of a data file, slot 1 onwards, as raw bytes.
  static std::vector<std::string> Records(const char* name, int length) {
    // Slot 0 is skipped: a later test sees three records in a file of 4×69 bytes, and the header
    // takes the first 69. EXPECT is used rather than ASSERT because gtest's ASSERT macros only
    // work in functions that return void.
    RecordFile f;
    OpenFile(f, name, length);
    EXPECT_TRUE(EngineOk()) << name;
    std::vector<std::string> records;
    for (int32_t slot = 1; slot < SlotCount(f); ++slot) {
      std::string bytes(static_cast<std::size_t>(length), '\0');
      GetRec(f, slot, bytes.data());
      records.push_back(bytes);
    }
    CloseFile(f);
    return records;
  }

  // Imports straight into the real data file name. A failed conversion is reported, but the
  // records are still read back, so the test also shows what was written.
  std::vector<std::string> Import(ExchangeFile which, const std::string& text) {
    const ExchangeFileInfo& info = InfoOf(which);
    WriteRaw(info.TextName, text);
    const ImportOutcome outcome = ImportTextFile(which, info.DataName);
    EXPECT_TRUE(outcome.Converted()) << outcome.ConversionError << " " << outcome.ReadError;
    return Records(info.DataName, info.RecordLength);
  }

  // tessload's whole run in this process; the last screen's lines.
  static std::vector<std::string> RunInProcess() {
    // Uses the same start and the same end-of-run clean-up as main, so temporary files are removed
    // as in a real run. The thrown program end is caught so the last screen can be read.
    StartProgram(SettingsWriteBack::Never);
    SetEndOfRunProc(RemoveUnfinishedFiles);
    try {
      RunTessload();
    } catch (const platform::ProgramEnded&) {
    }
    return platform::ScreenLinesUtf8();
  }

  // A database folder with old data and index files and three good text files.
  void WriteOldDatabaseAndTexts() {
    // Each old file holds its own name, so a file that was replaced or swapped shows up in
    // ExpectOldDatabaseUnchanged.
    for (const char* name :
         {"MAIL.TBF", "MEMBERS.TBF", "MEMBEXT.TBF", "MAILNAM.IDX", "MEMBIDX.IDX", "MEMBX.IDX"})
      WriteRaw(name, std::string("old ") + name);
    // Short lines: the 5-wide number, the 2-wide field "AM" and then the start of the next text
    // field; every other field is empty.
    WriteRaw("MAIL.TXT", Right("1", 5) + "AMSmith\r\n" + Right("2", 5) + "AMJones\r\n");
    WriteRaw("MEMBERS.TXT", Right("1", 5) + Right("1", 2) + "AMSmith\r\n");
    WriteRaw("MEMBEXT.TXT", Right("7", 5) + Right("1", 2) + "Born\r\n");
  }

  void ExpectOldDatabaseUnchanged() {
    // The names the folder must hold afterwards; any other file, such as a MAIL.TBF.NEW left
    // behind, fails the comparison.
    const std::vector<std::string> expected = {"MAIL.TBF",    "MAIL.TXT",    "MAILNAM.IDX",
                                               "MEMBERS.TBF", "MEMBERS.TXT", "MEMBEXT.TBF",
                                               "MEMBEXT.TXT", "MEMBIDX.IDX", "MEMBX.IDX"};
    std::vector<std::string> names = FolderNames();
    // The engine's error log is allowed here: the fatal-error test reads it.
    std::erase(names, "VARNIX.ERR");
    EXPECT_EQ(names, expected) << "no temporary file is left";
    for (const char* name :
         {"MAIL.TBF", "MEMBERS.TBF", "MEMBEXT.TBF", "MAILNAM.IDX", "MEMBIDX.IDX", "MEMBX.IDX"})
      EXPECT_EQ(ReadRaw(name), std::string("old ") + name);
  }
};

// Traced cases: "1 2" loses its blank and reads 12, "- 5" reads -5, and "40000" is beyond a 16-bit
// field, so it gives -1.
TEST(ImportConversionTest, Numbers) {
  const std::pair<std::string_view, int> cases[] = {
      {"   42", 42}, {" 7", 7},   {"1 2", 12},      {"- 5", -5},        {"  -17", -17},
      {"+3", 3},     {"0", 0},    {"32767", 32767}, {"-32768", -32768}, {"", -1},
      {"     ", -1}, {"12a", -1}, {"1.5", -1},      {"-", -1},          {"99999", -1},
      {"40000", -1}, {"--1", -1},
  };
  for (auto [field, value] : cases) EXPECT_EQ(NumberFromText(field), value) << '"' << field << '"';
}

// The packed date is the decimal YYYYMMDD. "1994 3 5" reads as 19940305, since blanks count as
// zeros. "0000  01" is year 0, month 0, day 1, which packs to 1.
TEST(ImportConversionTest, Dates) {
  const std::pair<std::string_view, PackedDate> cases[] = {
      {"19940305", 19940305},
      {"1994 3 5", 19940305},  // blanks for the leading zeros of month and day
      {"        ", 0},
      {"", 0},
      {"00000000", 0},
      {"19941345", 19941345},  // month 13 and day 45 are taken as they are
      {"1994", 19940000},      // a short field is filled up with zeros
      {"199403", 19940300},
      {"   10101", 10101},  // year 1
      {"0000  01", 1},
  };
  for (auto [field, date] : cases) {
    const DateField converted = DateFromText(field);
    EXPECT_EQ(converted.Date, date) << '"' << field << '"';
    EXPECT_EQ(converted.Error, "") << '"' << field << '"';
  }
}

// The first part that fails, tried month, day, year, with the position of the bad
// character within that part.
TEST(ImportConversionTest, DateErrors) {
  // "X994XX05" has both a bad year and a bad month, but the month is reported. In "19-40305" the
  // year part "19-4" fails at its third character. In "1994--05" the month part fails at 2, so the
  // first '-' is not taken as the bad character.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1994X305", "** MONTH CONVERSION ERROR 1"}, {"19940X05", "** MONTH CONVERSION ERROR 2"},
      {"199403X5", "** DAY CONVERSION ERROR 1"},   {"1994030X", "** DAY CONVERSION ERROR 2"},
      {"X9940305", "** YEAR CONVERSION ERROR 1"},  {"19-40305", "** YEAR CONVERSION ERROR 3"},
      {"X994XX05", "** MONTH CONVERSION ERROR 1"}, {"X99403X5", "** DAY CONVERSION ERROR 1"},
      {"1994--05", "** MONTH CONVERSION ERROR 2"}, {"1994/3/5", "** MONTH CONVERSION ERROR 1"},
  };
  for (auto [field, error] : cases) EXPECT_EQ(DateFromText(field).Error, error) << field;
}

TEST_F(ImportTest, TextFieldsKeepLeadingBlanksAndWidthOneFieldsAsRead) {
  // The first 7 columns "  ab   " keep their leading blanks and lose the trailing ones. The two
  // width-1 fields read "X" and a blank. The 5-wide field meets the line end after "Y". Reads past
  // the line end give empty, -1 and date 0, and SkipLine moves to the line "Z".
  WriteRaw("FIELDS.TXT", "  ab   X Y\r\nZ\r\n");
  platform::TextReader text;
  ASSERT_EQ(text.Open("FIELDS.TXT"), 0);
  EXPECT_EQ(ReadTextField(text, 7), "  ab");
  EXPECT_EQ(ReadTextField(text, 1), "X");
  EXPECT_EQ(ReadTextField(text, 1), " ");
  EXPECT_EQ(ReadTextField(text, 5), "Y");
  EXPECT_EQ(ReadTextField(text, 1), "") << "the line ended before the column";
  EXPECT_EQ(ParseNumberField(text, 5), -1);
  EXPECT_EQ(ParseDateField(text).Date, 0);
  text.SkipLine();
  EXPECT_EQ(ReadTextField(text, 2), "Z");
}

TEST_F(ImportTest, FamilyLineLandsAtItsOffsets) {
  // 193 columns in all; the text after them is ignored. The blank 2-wide field is stored empty at
  // 139, the width-1 blank is kept at 148, and the leading blanks of the note are kept.
  const std::string line = Right("42", 5) + " A" + Left("Smith", 25) + Left("John", 20) +
                           Left("Mr.", 10) + Left("12 Elm St.", 30) + Left("Springfield", 20) +
                           "IL" + Left("62701", 10) + "S1" + " 2" + "  " + "1994 3 5" + "Y" + " " +
                           Left("555-1234", 14) + "N" + Left("NE", 4) + "M" +
                           Left("  Note  text", 30) + "ABC";
  ASSERT_EQ(line.size(), 193u);
  const auto records = Import(ExchangeFile::Mail, line + "EXCESS BEYOND THE FORMAT\r\n");
  ASSERT_EQ(records.size(), 1u);
  const Image expected = Image(209)
                             .Int16(4, 42)
                             .Text(6, " A")
                             .Text(9, "Smith")
                             .Text(35, "John")
                             .Text(56, "Mr.")
                             .Text(67, "12 Elm St.")
                             .Text(98, "Springfield")
                             .Text(119, "IL")
                             .Text(122, "62701")
                             .Text(133, "S1")
                             .Text(136, " 2")
                             .Text(139, "")
                             .Int32(142, 19940305)
                             .Text(146, "Y")
                             .Text(148, " ")
                             .Text(150, "555-1234")
                             .Text(165, "N")
                             .Text(167, "NE")
                             .Text(172, "M")
                             .Text(174, "  Note  text")
                             .Text(205, "ABC");
  EXPECT_EQ(records[0], expected.bytes());
}

TEST_F(ImportTest, MemberLineLandsAtItsOffsets) {
  // Traced fields: "5 " is stored as "5"; "  1 2" reads 12; an empty or lettered number gives -1.
  // Among the dates, eight blanks give 0, "19941345" is kept as it is, and "0000  01" gives 1.
  const std::string line =
      Right("42", 5) + Right("3", 2) + "AM" + Left("Smith", 25) + Left("Mary", 20) +
      Left("Ann", 20) + Left("Miss", 10) + "D" + "F" + Left("555-9876", 20) + "N" +
      Left("Student", 30) + Left("Lincoln High", 30) + "N1" + "  " + "N3" + " 4" + "5 " +
      "19800229" + "        " + "1990 1 1" + "19941345" + "0000  01" + "19990101" + "20000202" +
      "20240315" + Right("-12", 5) + Right("1 2", 5) + Right("", 5) + Right("x", 5);
  ASSERT_EQ(line.size(), 261u);
  const auto records = Import(ExchangeFile::Members, line + "\r\n");
  ASSERT_EQ(records.size(), 1u);
  const Image expected = Image(234)
                             .Int16(4, 42)
                             .Int16(6, 3)
                             .Text(8, "AM")
                             .Text(11, "Smith")
                             .Text(37, "Mary")
                             .Text(58, "Ann")
                             .Text(79, "Miss")
                             .Text(90, "D")
                             .Text(92, "F")
                             .Text(94, "555-9876")
                             .Text(115, "N")
                             .Text(117, "Student")
                             .Text(148, "Lincoln High")
                             .Text(179, "N1")
                             .Text(182, "")
                             .Text(185, "N3")
                             .Text(188, " 4")
                             .Text(191, "5")
                             .Int32(194, 19800229)
                             .Int32(198, 0)
                             .Int32(202, 19900101)
                             .Int32(206, 19941345)
                             .Int32(210, 1)
                             .Int32(214, 19990101)
                             .Int32(218, 20000202)
                             .Int32(222, 20240315)
                             .Int16(226, -12)
                             .Int16(228, 12)
                             .Int16(230, -1)
                             .Int16(232, -1);
  EXPECT_EQ(records[0], expected.bytes());
}

TEST_F(ImportTest, ExtraLinesTakeTheirTextUnpaddedAndCutAt60) {
  // The text field is 60 wide in a 69-byte record. Trailing blanks are dropped, an empty text
  // gives length 0, and 65 characters are cut to 60.
  const std::string sixtyFive(65, 'x');
  const auto records =
      Import(ExchangeFile::Extras, Right("101", 5) + Right("3", 2) + "Born in a barn   \r\n" +
                                       Right("101", 5) + Right("14", 2) + "\r\n" + Right("7", 5) +
                                       " 1" + sixtyFive + "\r\n");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], Image(69).Int16(4, 101).Int16(6, 3).Text(8, "Born in a barn").bytes());
  EXPECT_EQ(records[1], Image(69).Int16(4, 101).Int16(6, 14).Text(8, "").bytes());
  EXPECT_EQ(records[2], Image(69).Int16(4, 7).Int16(6, 1).Text(8, sixtyFive.substr(0, 60)).bytes());
}

// A blank line and a short line still make records: missing numbers are -1,
// missing dates 0, missing texts empty (width-1 fields too, since the line ended).
TEST_F(ImportTest, BlankAndShortLinesMakeRecordsOfEmptyFields) {
  // The blank line's dates at 194–225 stay 0 because Image starts zeroed. The short line's "AMSmi"
  // fills the 2-wide field and part of the surname.
  const auto records =
      Import(ExchangeFile::Members, "\r\n" + Right("42", 5) + Right("1", 2) + "AMSmi\r\n");
  ASSERT_EQ(records.size(), 2u);
  Image blank(234);
  Image shortLine(234);
  shortLine.Int16(4, 42).Int16(6, 1).Text(8, "AM").Text(11, "Smi");
  for (int offset : {4, 6}) blank.Int16(offset, -1);
  for (int offset : {226, 228, 230, 232}) {
    blank.Int16(offset, -1);
    shortLine.Int16(offset, -1);
  }
  EXPECT_EQ(records[0], blank.bytes());
  EXPECT_EQ(records[1], shortLine.bytes());

  // A line of blanks with a bare LF still makes one family record; its only non-zero field is the
  // number -1 at offset 4.
  const auto families = Import(ExchangeFile::Mail, "   \n");
  ASSERT_EQ(families.size(), 1u);
  EXPECT_EQ(families[0], Image(209).Int16(4, -1).bytes());
}

// The new file holds the lines in their order from slot 1, whatever the file of
// that name held; bare LF and bare CR line ends, a last line without its end and
// a Ctrl-Z with line ends after it read the same as CR LF.
TEST_F(ImportTest, RecordsAreNumberedFromOneInLineOrder) {
  RecordFile old;
  // An old file with five filler records and a deleted slot 2. The import must replace it whole,
  // not add to it or reuse its free slot.
  MakeFile(old, "MEMBEXT.TBF", 69);
  const Image filler = Image(69).Int16(4, 999);
  for (int i = 0; i < 5; ++i) {
    DataRef slot = 0;
    AddRec(old, slot, filler.bytes().data());
  }
  DeleteRec(old, 2);
  CloseFile(old);

  // Each line ends differently: bare LF, bare CR, then a Ctrl-Z followed by CR LF and a second
  // Ctrl-Z.
  const auto records =
      Import(ExchangeFile::Extras, Right("3", 5) + " 1C\n" + Right("1", 5) + " 1A\r" +
                                       Right("2", 5) + " 1B\x1a\r\n\x1a");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], Image(69).Int16(4, 3).Int16(6, 1).Text(8, "C").bytes());
  EXPECT_EQ(records[1], Image(69).Int16(4, 1).Int16(6, 1).Text(8, "A").bytes());
  EXPECT_EQ(records[2], Image(69).Int16(4, 2).Int16(6, 1).Text(8, "B").bytes());

  const std::string file = ReadRaw("MEMBEXT.TBF");
  // One header slot plus three records: the five old records and the deleted slot are gone.
  ASSERT_EQ(file.size(), 4u * 69);
  // Only the first 14 bytes of the header are compared.
  EXPECT_EQ(file.substr(0, 14), std::string("\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0\x45\0", 14))
      << "an empty free chain in the header";
}

TEST_F(ImportTest, BadDateGivesItsMessageAndLine) {
  WriteRaw("MAIL.TXT", Right("1", 5) + "\r\n" + Right("2", 5) + "\r\n" + Right("3", 5) +
                           std::string(125, ' ') + "199401X1" + "\r\n" + Right("4", 5) + "\r\n");
  // A caller-chosen data name, so the failed file can be read back afterwards.
  const ImportOutcome outcome = ImportTextFile(ExchangeFile::Mail, "MAIL.NEW");
  EXPECT_FALSE(outcome.Converted());
  EXPECT_EQ(outcome.ConversionError, "** DAY CONVERSION ERROR 1");
  EXPECT_EQ(outcome.LineNo, 3);
  EXPECT_EQ(Records("MAIL.NEW", 209).size(), 2u) << "the lines before it were added";
}

TEST_F(ImportTest, UnreadableTextFileMakesNoDataFile) {
  WriteRaw("MAIL.TXT", Right("1", 5) + "\r\n");
  // The first read fails, so the data file is never made: the text file is read whole before it.
  platform::FailNthReadForTests(1);
  const ImportOutcome outcome = ImportTextFile(ExchangeFile::Mail, "MAIL.NEW");
  EXPECT_EQ(outcome.ReadError, platform::ioerr::kReadFault);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"MAIL.TXT"});
}

TEST_F(ImportTest, UnreadableTextFileLeavesTheOldDatabase) {
  WriteOldDatabaseAndTexts();
  // The mail conversion already made its new file; the run must remove it when the member text
  // cannot be read.
  platform::FailNthReadForTests(2);  // MAIL.TXT reads, MEMBERS.TXT does not
  const std::vector<std::string> lines = RunInProcess();
  const std::vector<std::string> expected = {
      "Converting the mail database.", "Converting the member database.",
      "Cannot read MEMBERS.TXT: Disk read error (error 100)."};
  EXPECT_EQ(lines, expected);
  ExpectOldDatabaseUnchanged();
}

TEST_F(ImportTest, FatalEngineErrorLeavesTheOldDatabase) {
  WriteOldDatabaseAndTexts();
  // The fatal error names MAIL.TBF.NEW, the temporary name, so the old MAIL.TBF is never touched.
  platform::FailNthWriteForTests(2);  // the new MAIL file's header goes, its first record not
  const std::vector<std::string> lines = RunInProcess();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "Converting the mail database.");
  EXPECT_NE(ReadRaw("VARNIX.ERR").find("Error 101: Disk write error"), std::string::npos);
  EXPECT_NE(ReadRaw("VARNIX.ERR").find("File: MAIL.TBF.NEW"), std::string::npos);
  ExpectOldDatabaseUnchanged();
}

}  // namespace
