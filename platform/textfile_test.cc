// Tests of text files: line ends and Ctrl-Z as PC and Linux programs leave them,
// reading by field the way settings and exchange files are read, and writers that
// keep their first error and never leave half a replaced file.
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/folder_test.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class TextFileTest : public testing_support::FolderTest {
 protected:
  void TearDown() override { ClearFileFaultsForTests(); }
};

std::vector<std::string> AllLines(TextReader& reader) {
  std::vector<std::string> lines;
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

TEST_F(TextFileTest, LinesReadTheSameWhateverTheLineEnds) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"bare LF", "one\ntwo\n", {"one", "two"}},
      {"mixed", "one\ntwo\r\n", {"one", "two"}},
      {"no final line end", "one\r\ntwo", {"one", "two"}},
      {"final Ctrl-Z", "one\r\ntwo\r\n\x1a", {"one", "two"}},
      {"Ctrl-Z before more text", "one\r\ntw\x1ao\r\nthree\r\n", {"one", "tw\x1ao", "three"}},
      {"Ctrl-Z then line ends", "one\r\ntwo\x1a\r\n\x1a\n", {"one", "two"}},
      {"CR before a Ctrl-Z", "one\r\ntwo\r\x1a", {"one", "two"}},
      {"blank lines", "\r\none\r\n\r\n\ntwo\r\n\r\n", {"", "one", "", "", "two", ""}},
      {"only a line end", "\r\n", {""}},
      {"bare CR", "a\rb\r\rc", {"a", "b", "", "c"}},
      {"empty", "", {}},
      {"only Ctrl-Z", "\x1a", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRaw("TEXT.TXT", c.bytes);
    TextReader reader;
    ASSERT_EQ(reader.Open(Path("TEXT.TXT")), ioerr::kNone);
    EXPECT_EQ(AllLines(reader), c.lines);
  }
}

TEST_F(TextFileTest, FieldsStopAtTheLineEnd) {
  WriteRaw("TEXT.TXT", "ABCDEFG\r\nXY\r\n\r\n12");
  TextReader reader;
  ASSERT_EQ(reader.Open(Path("TEXT.TXT")), ioerr::kNone);
  EXPECT_EQ(reader.ReadField(3), "ABC");
  EXPECT_EQ(reader.ReadField(3), "DEF");
  EXPECT_FALSE(reader.AtLineEnd());
  EXPECT_EQ(reader.ReadField(3), "G");  // the line ends first
  EXPECT_TRUE(reader.AtLineEnd());
  EXPECT_EQ(reader.ReadField(3), "");  // at the line end: nothing, and it stays
  EXPECT_EQ(reader.ReadField(3), "");
  EXPECT_TRUE(reader.AtLineEnd());
  reader.SkipLine();

  EXPECT_EQ(reader.ReadField(1), "X");
  EXPECT_EQ(reader.ReadLine(), "Y");

  EXPECT_TRUE(reader.AtLineEnd());  // the blank line
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadField(5), "");
  reader.SkipLine();

  EXPECT_EQ(reader.ReadField(5), "12");  // a last line without line end
  EXPECT_TRUE(reader.AtLineEnd());
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(reader.ReadField(5), "");
  EXPECT_EQ(reader.ReadLine(), "");
  EXPECT_TRUE(reader.AtEnd());
}

// The way exchange files are read: fields of fixed widths, then the rest of the
// line skipped, until the end of the text.
TEST_F(TextFileTest, FixedWidthRecordsWithShortAndLongLines) {
  WriteRaw("MAIL.TXT", "   12 AJones\r\n    7\r\n   42 BSmith and more\r\n\x1a");
  TextReader reader;
  ASSERT_EQ(reader.Open(Path("MAIL.TXT")), ioerr::kNone);
  std::vector<std::vector<std::string>> records;
  while (!reader.AtEnd()) {
    std::vector<std::string> fields;
    for (std::size_t width : {5u, 2u, 5u}) fields.emplace_back(reader.ReadField(width));
    reader.SkipLine();
    records.push_back(fields);
  }
  const std::vector<std::vector<std::string>> expected = {
      {"   12", " A", "Jones"},
      {"    7", "", ""},
      {"   42", " B", "Smith"},
  };
  EXPECT_EQ(records, expected);
}

// The same lines in code page 437 and in UTF-8 (with or without a mark in front)
// read the same; a file with a byte that is not UTF-8 is code page 437 throughout.
TEST_F(TextFileTest, Utf8AndCodePage437FilesReadAsTheSameText) {
  const std::vector<std::string> lines = {"M\x81ller Ren\x82" "e", "\xc9\xcd\xbb Pe\xa4" "a", "plain"};
  struct Case {
    const char* what;
    std::string bytes;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {"code page 437", "M\x81ller Ren\x82" "e\r\n\xc9\xcd\xbb Pe\xa4" "a\r\nplain\r\n\x1a", TextEncoding::kCp437},
      {"UTF-8", "M\xc3\xbcller Ren\xc3\xa9" "e\r\n\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 Pe\xc3\xb1" "a\nplain\r\n",
       TextEncoding::kUtf8},
      {"UTF-8 with a mark", "\xef\xbb\xbfM\xc3\xbcller Ren\xc3\xa9" "e\r\n\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97 Pe\xc3\xb1" "a\rplain",
       TextEncoding::kUtf8WithMark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRaw("TEXT.TXT", c.bytes);
    TextReader reader;
    ASSERT_EQ(reader.Open(Path("TEXT.TXT")), ioerr::kNone);
    EXPECT_EQ(reader.Encoding(), c.encoding);
    EXPECT_EQ(reader.FirstUnconvertible(), TextPosition{});
    EXPECT_EQ(AllLines(reader), lines);
  }
  // UTF-8 up to a code page 437 byte: code page 437, every byte as it is.
  WriteRaw("TEXT.TXT", "M\xc3\xbcller\r\nPe\xa4" "a\r\n");
  TextReader reader;
  ASSERT_EQ(reader.Open(Path("TEXT.TXT")), ioerr::kNone);
  EXPECT_EQ(reader.Encoding(), TextEncoding::kCp437);
  EXPECT_EQ(AllLines(reader), (std::vector<std::string>{"M\xc3\xbcller", "Pe\xa4" "a"}));
}

// Columns count characters, so that they agree with the fixed columns of the
// line; lines count as the reader counts them, whatever their ends.
TEST_F(TextFileTest, TheFirstCharacterWithoutACodePage437FormIsFound) {
  struct Case {
    std::string bytes;
    TextPosition at;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"\xe2\x82\xac 5\r\n", {1, 1}, {"? 5"}},
      {"Ren\xc3\xa9" "e\r\n\r\nPe\xc3\xb1" "a \xe2\x82\xac 5, \xe2\x82\xac 6\r\n", {3, 6}, {"Ren\x82" "e", "", "Pe\xa4" "a ? 5, ? 6"}},
      {"a\rb\nc\r\n\xc3\xa9\xe2\x98\xba", {4, 2}, {"a", "b", "c", "\x82?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    WriteRaw("TEXT.TXT", c.bytes);
    TextReader reader;
    ASSERT_EQ(reader.Open(Path("TEXT.TXT")), ioerr::kNone);
    EXPECT_EQ(reader.FirstUnconvertible(), c.at);
    EXPECT_EQ(AllLines(reader), c.lines);
  }
}

TEST_F(TextFileTest, OpenReportsWhyTheTextCouldNotBeRead) {
  WriteRaw("TEXT.TXT", "line\r\n");
  struct Case {
    const char* what;
    std::string name;
    int readFault;  // -1: no fault armed
    int code;
  };
  const Case cases[] = {
      {"missing file", "MISSING.TXT", -1, ioerr::kFileNotFound},
      {"missing folder", "NOFOLDER/TEXT.TXT", -1, ioerr::kPathNotFound},
      {"read moves nothing", "TEXT.TXT", 0, ioerr::kReadFault},
      {"read fails", "TEXT.TXT", ioerr::kAccessDenied, ioerr::kAccessDenied},
      {"other letter case", "text.txt", -1, ioerr::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.readFault >= 0) FailNthReadForTests(1, c.readFault);
    TextReader reader;
    EXPECT_EQ(reader.Open(Path(c.name)), c.code);
    EXPECT_EQ(reader.AtEnd(), c.code != ioerr::kNone);
  }
}

TEST_F(TextFileTest, ReopeningForgetsTheEarlierText) {
  WriteRaw("ONE.TXT", "one\r\n");
  TextReader reader;
  ASSERT_EQ(reader.Open(Path("ONE.TXT")), ioerr::kNone);
  EXPECT_EQ(reader.Open(Path("MISSING.TXT")), ioerr::kFileNotFound);
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(TextFileTest, WriterEndsLinesWithCrLf) {
  TextWriter writer;
  ASSERT_EQ(writer.Create(Path("OUT.TXT")), ioerr::kNone);
  writer.Write("ab");
  writer.WriteLine("c");
  writer.WriteLine();
  writer.Write("no line end");
  EXPECT_EQ(writer.Close(), ioerr::kNone);
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(ReadRaw("OUT.TXT"), "abc\r\n\r\nno line end");
}

// A writer in UTF-8 takes code page 437 text: ASCII (control codes included)
// goes out as it is, every other byte as its glyph, whether the piece fits the
// buffer or not; the reader gives the text back.
TEST_F(TextFileTest, WriterInUtf8WritesGlyphsAndTheReaderGivesTheTextBack) {
  const std::string longAccented = std::string(9000, '-') + "\x82";
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    TextEncoding encoding;
    std::string bytes;
  };
  const Case cases[] = {
      {"ASCII, form feed and control codes", {"ab\f\tc", "\x01"}, TextEncoding::kUtf8, "ab\f\tc\x01\r\n"},
      {"accented pieces", {"M\x81ller", " Ren\x82" "e", "\xff|"}, TextEncoding::kUtf8,
       "M\xc3\xbcller Ren\xc3\xa9" "e\xc2\xa0|\r\n"},
      {"a mark in front", {"Pe\xa4" "a"}, TextEncoding::kUtf8WithMark, "\xef\xbb\xbfPe\xc3\xb1" "a\r\n"},
      {"beyond the buffer", {"x", longAccented}, TextEncoding::kUtf8, "x" + std::string(9000, '-') + "\xc3\xa9\r\n"},
      {"code page 437", {"M\x81ller"}, TextEncoding::kCp437, "M\x81ller\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextWriter writer;
    ASSERT_EQ(writer.Create(Path("OUT.TXT"), false, c.encoding), ioerr::kNone);
    std::string text;
    for (const std::string& piece : c.pieces) {
      writer.Write(piece);
      text += piece;
    }
    writer.WriteLine();
    ASSERT_EQ(writer.Close(), ioerr::kNone);
    EXPECT_EQ(ReadRaw("OUT.TXT"), c.bytes);
    TextReader reader;
    ASSERT_EQ(reader.Open(Path("OUT.TXT")), ioerr::kNone);
    EXPECT_EQ(reader.ReadLine(), text);
  }
}

TEST_F(TextFileTest, LongTextSurvivesTheBufferAndReadsBack) {
  std::vector<std::string> lines;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    lines.push_back("line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 70), '.'));
    expected += lines.back() + "\r\n";
  }
  {
    TextWriter writer;
    ASSERT_EQ(writer.Create(Path("LONG.TXT")), ioerr::kNone);
    for (const std::string& line : lines) writer.WriteLine(line);
  }  // the destructor closes
  EXPECT_EQ(ReadRaw("LONG.TXT"), expected);
  TextReader reader;
  ASSERT_EQ(reader.Open(Path("LONG.TXT")), ioerr::kNone);
  EXPECT_EQ(AllLines(reader), lines);
}

TEST_F(TextFileTest, WriterKeepsTheFirstErrorForClose) {
  struct Case {
    int writeFault;
    int code;
  };
  const Case cases[] = {
      {0, ioerr::kWriteFault},  // a write that moves nothing: a full disk
      {ioerr::kAccessDenied, ioerr::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writeFault);
    TextWriter writer;
    ASSERT_EQ(writer.Create(Path("OUT.TXT")), ioerr::kNone);
    FailNthWriteForTests(1, c.writeFault);
    // Enough text for several transfers: only the first fails, but nothing
    // after it is written.
    for (int i = 0; i < 2000; ++i) writer.WriteLine("0123456789012345678901234567890123456789");
    EXPECT_EQ(writer.Close(), c.code);
    EXPECT_EQ(writer.Error(), c.code);
    EXPECT_EQ(writer.Close(), c.code);
    EXPECT_EQ(ReadRaw("OUT.TXT"), "");
  }
}

TEST_F(TextFileTest, WriterThatCannotCreateReportsItOnClose) {
  TextWriter writer;
  EXPECT_EQ(writer.Create(Path("NOFOLDER/OUT.TXT")), ioerr::kPathNotFound);
  EXPECT_FALSE(writer.IsOpen());
  writer.WriteLine("lost");
  EXPECT_EQ(writer.Close(), ioerr::kPathNotFound);
}

TEST_F(TextFileTest, ReplaceWholeSwapsInTheNewTextOnlyOnClose) {
  WriteRaw("CHIDENT.DAT", "old\r\n");
  TextWriter writer;
  ASSERT_EQ(writer.Create(Path("CHIDENT.DAT"), /*replaceWhole=*/true), ioerr::kNone);
  for (int i = 0; i < 2000; ++i) writer.WriteLine("new text, more than one buffer full");
  EXPECT_EQ(ReadRaw("CHIDENT.DAT"), "old\r\n");
  EXPECT_EQ(writer.Close(), ioerr::kNone);
  EXPECT_EQ(ReadRaw("CHIDENT.DAT").substr(0, 37), "new text, more than one buffer full\r\n");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"CHIDENT.DAT"});
}

TEST_F(TextFileTest, FailedReplaceWholeLeavesTheOldFileAndNoTemporary) {
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    WriteRaw("CHIDENT.DAT", "old\r\n");
    TextWriter writer;
    ASSERT_EQ(writer.Create(Path("CHIDENT.DAT"), /*replaceWhole=*/true), ioerr::kNone);
    FailNthWriteForTests(nth, 0);
    for (int i = 0; i < 2000; ++i) writer.WriteLine("new text, more than one buffer full");
    EXPECT_EQ(writer.Close(), ioerr::kWriteFault);
    EXPECT_EQ(ReadRaw("CHIDENT.DAT"), "old\r\n");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"CHIDENT.DAT"});
  }
}

TEST_F(TextFileTest, ReplaceWholeCreatesAFileThatDidNotExist) {
  {
    TextWriter writer;
    ASSERT_EQ(writer.Create(Path("NEW.DAT"), /*replaceWhole=*/true), ioerr::kNone);
    writer.WriteLine("first");
  }  // the destructor closes, and so replaces
  EXPECT_EQ(ReadRaw("NEW.DAT"), "first\r\n");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"NEW.DAT"});
}

}  // namespace
}  // namespace platform
