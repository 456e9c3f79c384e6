// tessload run as a user runs it, in a scratch folder: its messages (the last
// screen on standard output), its exit code, and the files it leaves. Whenever a
// run stops early the old database must be there exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/files.h"
#include "tests/support/folder_test.h"
#include "tests/support/program.h"

namespace {


using Lines = std::vector<std::string>;

std::string Right(const std::string& text, std::size_t width) {
  return std::string(width - text.size(), ' ') + text;
}
std::string Left(const std::string& text, std::size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// Exchange lines as the export writes them, with only the leading fields filled in;
// the rest of the line is blank, dates included.
std::string FamilyLine(int mailNumber, const std::string& lastName) {
  return Left(Right(std::to_string(mailNumber), 5) + "AM" + lastName, 193) + "\r\n";
}
std::string MemberLine(int mailNumber, int seq, const std::string& lastName,
                       const std::string& birthDate = "") {
  return Left(Right(std::to_string(mailNumber), 5) + Right(std::to_string(seq), 2) + "AM" +
                  Left(lastName, 25 + 20 + 20 + 10 + 1 + 1 + 20 + 1 + 30 + 30 + 10) +
                  Left(birthDate, 8),
              261) +
         "\r\n";
}
std::string ExtraLine(int personId, int slot, const std::string& text) {
  return Right(std::to_string(personId), 5) + Right(std::to_string(slot), 2) + text + "\r\n";
}

// A code page 437 text as a UTF-8 file holds it, its columns counted in characters.
std::string Utf8(const std::string& cp437) {
  std::string utf8;
  platform::AppendCp437AsUtf8(utf8, cp437);
  return utf8;
}

const char* const kDatabaseFiles[] = {"MAIL.TBF",    "MEMBERS.TBF", "MEMBEXT.TBF",
                                      "MAILNAM.IDX", "MEMBIDX.IDX", "MEMBX.IDX"};

class TessloadTest : public testing_support::FolderTest {
 protected:
  // A run that does not import ends with status 1.
  testing_support::ProgramRun Run(int exitStatus = 0) {
    testing_support::ProgramRun run = testing_support::RunProgram(TESSLOAD_PATH, Folder(), "");
    EXPECT_EQ(run.exitCode, exitStatus);
    EXPECT_EQ(run.errors, "");
    return run;
  }

  static Lines LinesOf(const std::string& output) {
    Lines lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  void WriteTexts() {
    WriteRaw("MAIL.TXT", FamilyLine(1, "Smith") + FamilyLine(2, "Jones"));
    WriteRaw("MEMBERS.TXT", MemberLine(1, 1, "Smith", "19500101") + MemberLine(1, 2, "Smith") +
                                MemberLine(2, 1, "Jones", "1961 7 4"));
    WriteRaw("MEMBEXT.TXT", ExtraLine(1, 1, "Born at home") + ExtraLine(3, 12, "Tim"));
  }

  // Every database file present, with contents no import could write.
  void WriteOldDatabase() {
    for (const char* name : kDatabaseFiles) WriteRaw(name, std::string("old ") + name);
  }

  // A run over the text files written that stops with these lines: the old
  // database must be there as it was, and no new file left.
  void ExpectStopKeepingTheOldDatabase(const Lines& expected) {
    WriteOldDatabase();
    const auto before = FolderContents();
    EXPECT_EQ(LinesOf(Run(1).output), expected);
    EXPECT_EQ(FolderContents(), before) << "old data and index files as they were, no *.NEW left";
  }
};

TEST_F(TessloadTest, MissingTextFilesAreNamedAndNothingIsChanged) {
  struct Case {
    std::vector<std::string> present;
    Lines expected;
  };
  const Case cases[] = {
      {{},
       {"File MAIL.TXT is missing.", "File MEMBERS.TXT is missing.", "File MEMBEXT.TXT is missing.",
        "Some of the required .TXT files are missing.", "Aborting program."}},
      {{"MAIL.TXT", "MEMBEXT.TXT"},
       {"File MEMBERS.TXT is missing.", "Some of the required .TXT files are missing.",
        "Aborting program."}},
  };
  WriteOldDatabase();
  for (const Case& c : cases) {
    for (const char* name : {"MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT"})
      std::filesystem::remove(Path(name));
    for (const std::string& name : c.present) WriteRaw(name, FamilyLine(1, "Smith"));
    const auto before = FolderContents();
    EXPECT_EQ(LinesOf(Run(1).output), c.expected);
    EXPECT_EQ(FolderContents(), before);
  }
}

// The exchange file in lower case, as copied from a PC disk, is read all the same;
// the settings and history files are not touched. Data files too short to hold a
// record leave nothing to keep, and an index that was not there is not mentioned.
TEST_F(TessloadTest, FullRunReplacesTheDataFilesAndDeletesTheIndexes) {
  WriteTexts();
  std::filesystem::rename(Path("MEMBEXT.TXT"), Path("membext.txt"));
  WriteOldDatabase();
  std::filesystem::remove(Path("MEMBIDX.IDX"));
  WriteRaw("CHIDENT.DAT", "First Church\r\n");
  WriteRaw("MEMBHIST.TBF", "history");

  const Lines expected = {"Converting the mail database.",
                          "Converting the member database.",
                          "Converting the membext database.",
                          "Deleted index file MAILNAM.IDX",
                          "Deleted index file MEMBX.IDX",
                          "End of tessload."};
  EXPECT_EQ(LinesOf(Run().output), expected);

  const std::vector<std::string> names = {"CHIDENT.DAT",  "MAIL.TBF",    "MAIL.TXT",
                                          "MEMBERS.TBF",  "MEMBERS.TXT", "MEMBEXT.TBF",
                                          "MEMBHIST.TBF", "membext.txt"};
  EXPECT_EQ(FolderNames(), names);
  EXPECT_EQ(ReadRaw("CHIDENT.DAT"), "First Church\r\n");
  EXPECT_EQ(ReadRaw("MEMBHIST.TBF"), "history");

  // Header slot plus one slot per line, records from slot 1 in line order.
  const std::string mail = ReadRaw("MAIL.TBF");
  ASSERT_EQ(mail.size(), 3u * 209);
  EXPECT_EQ(mail.substr(209 + 4, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(mail.substr(2 * 209 + 9, 6), "\x05Jones");
  const std::string members = ReadRaw("MEMBERS.TBF");
  ASSERT_EQ(members.size(), 4u * 234);
  EXPECT_EQ(members.substr(3 * 234 + 194, 4), std::string("\x50\x3c\x2b\x01", 4))
      << "19610704, blanks read as zeros";
  const std::string extras = ReadRaw("MEMBEXT.TBF");
  ASSERT_EQ(extras.size(), 3u * 69);
  EXPECT_EQ(extras.substr(2 * 69 + 4, 8), std::string("\x03\x00\x0c\x00\x03Tim", 8));
}

// The first load, into a folder with no database yet or an empty church, keeps
// nothing and names no index. A second load, after a family was added, first
// copies the files it replaces or deletes, and CHIDENT.DAT, as they were into a
// dated folder beside them, and says where.
TEST_F(TessloadTest, ALoadOverRecordsKeepsTheFilesBeforeIt) {
  const Lines converting = {"Converting the mail database.", "Converting the member database.",
                            "Converting the membext database."};
  const auto lines = [&](const Lines& between) {
    Lines all = converting;
    all.insert(all.end(), between.begin(), between.end());
    all.push_back("End of tessload.");
    return all;
  };
  const auto emptyChurch = [&] {
    ASSERT_EQ(testing_support::RunCommand({TESSLOAD_PATH, "--new"}, Folder(), "").exitCode, 0);
  };
  const auto settingsOnly = [&] {
    std::string settings = "0\r\n0\r\n0\r\nfalse\r\nseq\r\n";
    for (int line = 6; line <= 24; ++line) settings += "\r\n";
    WriteRaw("CHIDENT.DAT", settings);
  };
  for (const auto& [start, prepare] : {std::pair<const char*, std::function<void()>>{"no database yet", settingsOnly},
                                       {"an empty church", emptyChurch}}) {
    SCOPED_TRACE(start);
    for (const std::string& name : FolderNames()) std::filesystem::remove_all(Path(name));
    prepare();
    WriteTexts();
    EXPECT_EQ(LinesOf(Run().output), lines({}));
    for (const std::string& name : FolderNames()) EXPECT_FALSE(name.starts_with("BEFORE-LOAD-")) << name;

    const testing_support::ProgramRun added = testing_support::RunProgram(
        TESSMAIN_PATH, Folder(), "1\r\r\r\rMr.\rJohn\rBrown\r12 Elm St\x1b[6~\rJohn\x1b[6~\x1b[6~0\r");
    ASSERT_EQ(added.exitCode, 0);
    std::map<std::string, std::string> replaced = FolderContents();
    std::erase_if(replaced, [](const auto& file) {
      return std::ranges::find(kDatabaseFiles, file.first) == std::end(kDatabaseFiles) && file.first != "CHIDENT.DAT";
    });
    ASSERT_EQ(replaced.size(), 7u) << "the data files, their indexes and CHIDENT.DAT";
    ASSERT_NE(replaced["MAIL.TBF"].find("12 Elm St"), std::string::npos);

    const Lines shown = LinesOf(Run().output);
    std::string kept;
    for (const std::string& name : FolderNames())
      if (name.starts_with("BEFORE-LOAD-")) kept = name;
    ASSERT_EQ(kept.size(), std::string("BEFORE-LOAD-YYYYMMDD-HHMMSS").size());
    EXPECT_EQ(shown, lines({"The files before this load are in " + kept + "/", "Deleted index file MAILNAM.IDX",
                            "Deleted index file MEMBIDX.IDX", "Deleted index file MEMBX.IDX"}));
    std::map<std::string, std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(Path(kept)))
      copies[entry.path().filename()] = ReadRaw(kept + "/" + entry.path().filename().string());
    EXPECT_EQ(copies, replaced);
    EXPECT_EQ(ReadRaw("MAIL.TBF").find("12 Elm St"), std::string::npos) << "the load itself still replaced them";
  }
}

TEST_F(TessloadTest, BadDateLeavesTheOldDatabaseAsItWas) {
  WriteTexts();
  WriteRaw("MEMBERS.TXT", MemberLine(1, 1, "Smith", "19500101") +
                              MemberLine(1, 2, "Smith", "1950013X") + MemberLine(2, 1, "Jones"));
  ExpectStopKeepingTheOldDatabase({"Converting the mail database.", "Converting the member database.",
                                   "** DAY CONVERSION ERROR 2",
                                   "MEMBERS.TXT, line 2: no database file was changed."});
}

// A Ctrl-Z with more text after it means a file cut or joined wrongly: the import
// stops at its line instead of loading what came before. Bare CR line ends are
// line ends, so such a file loads every line.
TEST_F(TessloadTest, ACtrlZBeforeTheEndStopsTheImportAndBareCrLinesLoad) {
  WriteTexts();
  WriteRaw("MAIL.TXT", FamilyLine(1, "Smith") + "   2A\x1aJones\r\n" + FamilyLine(3, "Brown"));
  ExpectStopKeepingTheOldDatabase({"Converting the mail database.",
                                   "** CTRL-Z BEFORE THE END OF THE FILE, COLUMN 6",
                                   "MAIL.TXT, line 2: no database file was changed."});

  std::string bareCr = FamilyLine(1, "Smith") + FamilyLine(2, "Jones") + FamilyLine(3, "Brown");
  std::erase(bareCr, '\n');
  WriteRaw("MAIL.TXT", bareCr + "\x1a");
  EXPECT_EQ(LinesOf(Run().output).back(), "End of tessload.");
  EXPECT_EQ(ReadRaw("MAIL.TBF").size(), 4u * 209) << "three families";
}

// The same exchange files in code page 437 and in UTF-8 (as an editor or another
// program may save them, a mark in front or not) make the same data files, byte
// for byte.
TEST_F(TessloadTest, Utf8ExchangeFilesMakeTheSameDataFilesAsCodePage437) {
  const std::string mail = FamilyLine(1, "M\x81ller") + FamilyLine(2, "Pe\xa4" "a");
  const std::string members = MemberLine(1, 1, "M\x81ller", "19500101") + MemberLine(1, 2, "Ren\x82" "e") +
                              MemberLine(2, 1, "Pe\xa4" "a", "1961 7 4");
  const std::string extras = ExtraLine(1, 1, "Born in Z\x81rich") + ExtraLine(3, 12, "\xc9\xcd\xbb Ni\xa4" "o");
  const auto loaded = [&](const std::string& mark, std::string (*encode)(const std::string&)) {
    WriteRaw("MAIL.TXT", mark + encode(mail));
    WriteRaw("MEMBERS.TXT", mark + encode(members));
    WriteRaw("MEMBEXT.TXT", mark + encode(extras));
    EXPECT_EQ(LinesOf(Run().output).back(), "End of tessload.");
    return std::vector<std::string>{ReadRaw("MAIL.TBF"), ReadRaw("MEMBERS.TBF"), ReadRaw("MEMBEXT.TBF")};
  };
  const std::vector<std::string> cp437 = loaded("", [](const std::string& text) { return text; });
  ASSERT_EQ(cp437[0].size(), 3u * 209);
  EXPECT_EQ(cp437[0].substr(209 + 9, 7), "\x06M\x81ller");
  EXPECT_EQ(loaded("", Utf8), cp437);
  EXPECT_EQ(loaded("\xef\xbb\xbf", Utf8), cp437);
}

// A UTF-8 character code page 437 does not have stops the import at its line and
// column (in characters), and the old database is kept.
TEST_F(TessloadTest, AUtf8CharacterWithoutACodePage437FormStopsTheImport) {
  WriteTexts();
  std::string mail = Utf8(FamilyLine(1, "M\x81ller") + FamilyLine(2, "Jon@s"));
  mail.replace(mail.find('@'), 1, "\xe2\x82\xac");
  WriteRaw("MAIL.TXT", mail);
  ExpectStopKeepingTheOldDatabase({"Converting the mail database.",
                                   "** CHARACTER NOT IN CODE PAGE 437, COLUMN 11",
                                   "MAIL.TXT, line 2: no database file was changed."});
}

// A new data file that cannot be made after the first ones were built: those are
// removed again and the old files stay.
TEST_F(TessloadTest, DataFileThatCannotBeMadeLeavesTheOldDatabase) {
  WriteTexts();
  WriteOldDatabase();
  std::filesystem::create_directory(Path("MEMBEXT.TBF.NEW"));
  const auto before = FolderContents();

  const Lines expected = {"Converting the mail database.", "Converting the member database.",
                          "Converting the membext database.",
                          "Cannot create MEMBEXT.TBF.NEW: A folder, not a file (error 124)."};
  EXPECT_EQ(LinesOf(Run(1).output), expected);
  EXPECT_EQ(FolderContents(), before);
}

TEST_F(TessloadTest, FolderInUseByAnotherProgramIsLeftAlone) {
  WriteTexts();
  WriteOldDatabase();
  const auto before = FolderContents();
  platform::FolderLock lock;
  ASSERT_EQ(platform::LockFolder(Folder(), lock), 0);

  const Lines expected = {"The database folder is in use by another program; nothing was changed.",
                          std::filesystem::canonical(Folder()).string()};
  EXPECT_EQ(LinesOf(Run(1).output), expected);
  EXPECT_EQ(FolderContents(), before);

  platform::UnlockFolder(lock);
  EXPECT_EQ(LinesOf(Run().output).back(), "End of tessload.");
}

// A new church in an empty folder: the settings with no name and the counters at
// 0, empty data files, and TESSMAIN then adds the first family as number 1. A
// second attempt finds the church and changes nothing.
TEST_F(TessloadTest, ANewChurchInAnEmptyFolder) {
  const auto runNew = [&] {
    return testing_support::RunCommand({TESSLOAD_PATH, "--new"}, Folder(), "");
  };
  const testing_support::ProgramRun made = runNew();
  EXPECT_EQ(made.exitCode, 0);
  EXPECT_EQ(LinesOf(made.output),
            (Lines{"A new, empty church is made in this folder.",
                   "Start TESSMAIN here to add families; TESSUTIL choice 8 sets the church's name."}));
  std::string settings = "0\r\n0\r\n0\r\nfalse\r\nseq\r\n";
  for (int line = 6; line <= 24; ++line) settings += "\r\n";
  EXPECT_EQ(ReadRaw("CHIDENT.DAT"), settings);
  for (const char* name : {"MAIL.TBF", "MEMBERS.TBF", "MEMBEXT.TBF"}) EXPECT_TRUE(std::filesystem::exists(Path(name)));

  const testing_support::ProgramRun added = testing_support::RunProgram(
      TESSMAIN_PATH, Folder(),
      "1\r\r\r\rMr.\rJohn\rSmith\r12 Elm St\x1b[6~\rJohn\x1b[6~\x1b[6~0\r");
  EXPECT_EQ(added.exitCode, 0);
  EXPECT_EQ(ReadRaw("CHIDENT.DAT").substr(0, 6), "1\r\n1\r\n");  // mail and person number 1

  const auto before = FolderContents();
  const testing_support::ProgramRun refused = runNew();
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(LinesOf(refused.output),
            (Lines{"This folder holds a church already; nothing was changed.",
                   "Found: CHIDENT.DAT MAIL.TBF MEMBERS.TBF MEMBEXT.TBF"}));
  EXPECT_EQ(FolderContents(), before);
}

}  // namespace
