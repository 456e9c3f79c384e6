// Units of change and the journal: a commit leaves the files as closing them
// would; units change no final byte; a commit cut short at any write is undone at
// the next start; torn, damaged, foreign and crafted journals are set aside
// unplayed; a journal may name a file that is gone; replacements of whole files are
// finished, or told as broken when a file they place is lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/journal.h"
#include "engine/test_support.h"
#include "platform/files.h"

namespace {

constexpr int kRecLen = 20;
constexpr int kKeyLen = 6;

std::string Num(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%06d", n);
  return text;
}

class UnitTest : public EngineTest {
 protected:
  struct Files {
    RecordFile data;
    KeyIndex index;
  };

  void Open(Files& f, const std::string& stem) {
    std::filesystem::path data(Path(stem + ".TBF")), index(Path(stem + ".IDX"));
    if (!std::filesystem::exists(data)) {
      MakeFile(f.data, data.string(), kRecLen);
      CloseFile(f.data);
      MakeIndex(f.index, index.string(), kKeyLen, false);
      CloseIndex(f.index);
    }
    OpenFile(f.data, data.string(), kRecLen);
    OpenIndex(f.index, index.string(), kKeyLen, false);
  }

  void Close(Files& f) {
    CloseIndex(f.index);
    CloseFile(f.data);
  }

  // Step i of a workload: a record and its key added, and every third step the
  // record added five steps before taken out again (freed slots, borrows, merges).
  static void Step(Files& f, int i) {
    uint8_t record[kRecLen] = {};
    std::memcpy(record + 4, Num(i).data(), 6);
    DataRef ref = 0;
    AddRec(f.data, ref, record);
    std::string key = Num(i * 7919 % 100000);
    AddKey(f.index, ref, key);
    if (i % 3 == 0 && i >= 5) {
      std::string old = Num((i - 5) * 7919 % 100000);
      DataRef oldRef = 0;
      DeleteKey(f.index, oldRef, old);
      if (EngineOk()) DeleteRec(f.data, oldRef);
    }
  }

  // Steps from..to-1, `perUnit` to a unit (0: no units).
  static void Run(Files& f, int from, int to, int perUnit) {
    for (int i = from; i < to; ++i) {
      if (perUnit > 0 && (i - from) % perUnit == 0) BeginUnit();
      Step(f, i);
      if (perUnit > 0 && ((i - from) % perUnit == perUnit - 1 || i == to - 1)) CommitUnit();
    }
  }

  std::string Raw(const std::string& stem) { return ReadRaw(stem + ".TBF") + "|" + ReadRaw(stem + ".IDX"); }

  // What a killed process leaves: descriptors gone, nothing more written.
  static void Die(Files& f) {
    platform::FileClose(f.data.Handle);
    platform::FileClose(f.index.File.Handle);
    InitEngine();
  }

  // Every file of the folder removed (the folder stays: it is the current one).
  void Empty() {
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
      std::filesystem::remove_all(entry.path());
  }

  bool JournalThere() { return std::filesystem::exists(Path(JournalFileName)); }

  // The names a journal of these tests may hold.
  static Recovery Recover() { return RecoverJournal("", kNames).What; }
  static inline const std::vector<std::string> kNames = {"A", "B", "C", "X", "D.TBF", "D.IDX"};
};

TEST_F(UnitTest, ACommitLeavesTheFilesAsClosingThemWould) {
  Files a;
  Open(a, "A");
  Run(a, 0, 600, 600);
  const std::string committed = Raw("A");
  EXPECT_FALSE(JournalThere());
  Close(a);
  EXPECT_EQ(Raw("A"), committed) << "closing after a commit changes nothing";

  InitEngine();
  Files b;
  Open(b, "B");
  Run(b, 0, 600, 0);
  Close(b);
  EXPECT_EQ(Raw("B"), committed);
}

TEST_F(UnitTest, UnitsChangeNoByteOfTheFinalFiles) {
  for (int perUnit : {7, 250}) {
    Empty();
    InitEngine();
    Files a;
    Open(a, "A");
    Run(a, 0, 1500, perUnit);  // pages replaced in the cache between and within units
    Close(a);
    InitEngine();
    Files b;
    Open(b, "B");
    Run(b, 0, 1500, 0);
    Close(b);
    EXPECT_EQ(Raw("A"), Raw("B")) << perUnit << " steps to a unit";
  }
}

TEST_F(UnitTest, ACommitCutShortAtAnyWriteIsUndoneAtTheNextStart) {
  bool finished = false;
  for (int n = 1; !finished; ++n) {
    Empty();
    InitEngine();
    Files f;
    Open(f, "D");
    Run(f, 0, 300, 0);
    Close(f);
    const std::string before = Raw("D");

    InitEngine();
    Open(f, "D");
    BeginUnit();
    Run(f, 300, 700, 0);  // extends both files, frees and reuses slots and pages
    platform::FailNthWriteForTests(n);
    finished = !EndsTheProgram([&] { CommitUnit(); });
    platform::ClearFileFaultsForTests();
    if (finished) Close(f);
    const std::string after = Raw("D");
    Die(f);

    // Cut short in the journal's own write, the commit left no journal and no change.
    const bool journal = JournalThere();
    EXPECT_EQ(journal, n > 1 && !finished) << n;
    EXPECT_EQ(Recover(), journal ? Recovery::Undone : Recovery::Nothing) << n;
    EXPECT_FALSE(JournalThere()) << n;
    EXPECT_EQ(Raw("D"), finished ? after : before) << "write " << n;
    Open(f, "D");
    EXPECT_TRUE(CheckIndex(f.index).empty()) << n;
    EXPECT_TRUE(CheckDataFile(f.data).empty()) << n;
    Close(f);
    ASSERT_LT(n, 100) << "the commit never finished";
  }
}

// A journal left by a commit that failed at its first database write, the files
// still as they were; then D.TBF changed on disk, so that playing the journal
// back would show.
class TornJournalTest : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    Files f;
    Open(f, "D");
    Run(f, 0, 50, 0);
    Close(f);
    InitEngine();
    Open(f, "D");
    BeginUnit();
    Run(f, 50, 80, 0);
    platform::FailNthWriteForTests(2);  // the journal is the first write
    EXPECT_TRUE(EndsTheProgram([&] { CommitUnit(); }));
    platform::ClearFileFaultsForTests();
    Die(f);
    journal_ = ReadRaw(JournalFileName);
  }
  std::string journal_;
};

TEST_F(TornJournalTest, AWholeJournalIsPlayedBack) {
  const std::string before = ReadRaw("D.TBF");
  WriteRaw("D.TBF", before + "changed");
  EXPECT_EQ(Recover(), Recovery::Undone);
  EXPECT_EQ(ReadRaw("D.TBF"), before);
}

TEST_F(TornJournalTest, ATornDamagedOrForeignJournalIsSetAsideWithNothingTouched) {
  const std::string before = ReadRaw("D.TBF") + "changed";
  struct Case {
    const char* what;
    std::string bytes;
    const char* why;
  };
  std::string flippedBody = journal_, flippedSum = journal_;
  flippedBody[40] = static_cast<char>(flippedBody[40] ^ 1);
  flippedSum[13] = static_cast<char>(flippedSum[13] ^ 1);
  const std::string torn = "cut short", foreign = "not a journal of these programs";
  const Case cases[] = {
      {"empty", "", "cut short"},
      {"magic only", journal_.substr(0, 8), "cut short"},
      {"head only", journal_.substr(0, 16), "cut short"},
      {"half", journal_.substr(0, journal_.size() / 2), "cut short"},
      {"one byte short", journal_.substr(0, journal_.size() - 1), "cut short"},
      {"one byte more", journal_ + "x", "cut short"},
      {"a body byte flipped", flippedBody, "cut short"},
      {"the checksum flipped", flippedSum, "cut short"},
      {"some other file", "The last change was fine.\r\n", "not a journal of these programs"},
  };
  for (const Case& c : cases) {
    WriteRaw(JournalFileName, c.bytes);
    WriteRaw("D.TBF", before);
    const RecoveryOutcome outcome = RecoverJournal("", kNames);
    EXPECT_EQ(outcome.What, Recovery::SetAside) << c.what;
    EXPECT_NE(outcome.Detail.find(c.why), std::string::npos) << c.what << ": " << outcome.Detail;
    EXPECT_FALSE(JournalThere()) << c.what;
    EXPECT_EQ(ReadRaw(SetAsideJournalName), c.bytes) << c.what;
    EXPECT_EQ(ReadRaw("D.TBF"), before) << c.what;
  }
}

// Whole journals of our own form, made by someone who may write in the folder, that
// name files outside it or files the programs do not keep: nothing is played back.
TEST_F(UnitTest, AJournalNamingAnythingButADatabaseFileIsNotPlayed) {
  std::filesystem::create_directory(Path("inner"));
  WriteRaw("inner/outside.txt", "someone's file");
  WriteRaw("D.TBF", "database");
  using engine_internal::Journal;
  using engine_internal::JournalFile;
  const auto restoring = [](const std::string& name) {
    Journal j;
    j.Files.push_back(JournalFile{name, 3, {{0, {'b', 'a', 'd'}}}});
    return j;
  };
  const auto renaming = [](const std::string& from, const std::string& to) {
    Journal j;
    j.Change.Renames.emplace_back(from, to);
    j.Placed.emplace_back();
    return j;
  };
  const auto deleting = [](const std::string& name) {
    Journal j;
    j.Change.Deletions.push_back(name);
    return j;
  };
  struct Case {
    const char* what;
    Journal journal;
    std::string named;
  };
  const Case cases[] = {
      {"a restore of a path", restoring("inner/outside.txt"), "inner/outside.txt"},
      {"a restore up and back", restoring("../" + std::filesystem::path(Folder()).filename().string() + "/D.TBF"),
       "../"},
      {"a restore of a backslash path", restoring("inner\\outside.txt"), "inner\\outside.txt"},
      {"a restore of another file", restoring("NOTES.TXT"), "NOTES.TXT"},
      {"a rename out of the folder", renaming("D.TBF", "inner/outside.txt"), "inner/outside.txt"},
      {"a rename from outside", renaming("inner/outside.txt", "D.TBF"), "inner/outside.txt"},
      {"a rename of the parent", renaming("..", "D.TBF"), ".."},
      {"a deletion outside", deleting("inner/outside.txt"), "inner/outside.txt"},
      {"a deletion by an absolute name", deleting(Path("D.TBF")), Path("D.TBF")},
      {"a deletion of a name with no letters", deleting(""), "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = engine_internal::EncodeJournal(c.journal);
    WriteRaw(JournalFileName, std::string(bytes.begin(), bytes.end()));
    const RecoveryOutcome outcome = RecoverJournal("", kNames);
    EXPECT_EQ(outcome.What, Recovery::SetAside);
    EXPECT_NE(outcome.Detail.find(c.named), std::string::npos) << c.named << " / " << outcome.Detail;
    EXPECT_FALSE(JournalThere());
    EXPECT_EQ(ReadRaw("inner/outside.txt"), "someone's file");
    EXPECT_EQ(ReadRaw("D.TBF"), "database");
    EXPECT_FALSE(IsWholeJournal(Path(SetAsideJournalName), kNames));
  }
}

TEST_F(UnitTest, AJournalThatIsALinkIsSetAsideWithoutReadingThroughIt) {
  WriteRaw("elsewhere", "not a journal");
  std::filesystem::create_symlink(Path("elsewhere"), Path(JournalFileName));
  const RecoveryOutcome outcome = RecoverJournal("", kNames);
  EXPECT_EQ(outcome.What, Recovery::SetAside);
  EXPECT_EQ(outcome.Detail, "it is not a plain file");
  EXPECT_TRUE(std::filesystem::is_symlink(Path(SetAsideJournalName)));
  EXPECT_EQ(ReadRaw("elsewhere"), "not a journal");
}

TEST_F(TornJournalTest, AJournalNamingAFileThatIsGoneRestoresTheOthers) {
  const std::string before = ReadRaw("D.TBF");
  WriteRaw("D.TBF", before + "changed");
  std::filesystem::remove(Path("D.IDX"));
  EXPECT_EQ(Recover(), Recovery::Undone);
  EXPECT_EQ(ReadRaw("D.TBF"), before);
  EXPECT_FALSE(std::filesystem::exists(Path("D.IDX")));
  EXPECT_FALSE(JournalThere());
}

TEST_F(UnitTest, TheEndOfARunInsideAUnitWritesNothing) {
  Files f;
  Open(f, "D");
  Run(f, 0, 200, 0);
  Close(f);
  const std::string before = Raw("D");
  InitEngine();
  Open(f, "D");
  BeginUnit();
  Run(f, 200, 500, 0);
  AbandonUnit();
  Close(f);
  EXPECT_EQ(Raw("D"), before);
  EXPECT_FALSE(JournalThere());
}

TEST_F(UnitTest, AReplacementOfWholeFilesIsFinishedAtTheNextStart) {
  // Done in one go.
  WriteRaw("A.NEW", "new a");
  WriteRaw("A", "old a");
  WriteRaw("X", "index");
  std::string failed;
  EXPECT_EQ(ChangeFolder({{{"A.NEW", "A"}}, {"X", "Y"}}, failed), 0) << failed;
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"A"});
  EXPECT_EQ(ReadRaw("A"), "new a");

  // Killed after the first rename: the journal finishes the rest.
  WriteRaw("B.NEW", "new b");
  WriteRaw("C", "new c");
  WriteRaw("X", "index");
  engine_internal::Journal journal;
  journal.Change = {{{"C.NEW", "C"}, {"B.NEW", "B"}}, {"X"}};
  ASSERT_EQ(engine_internal::WriteJournal(journal), 0);
  EXPECT_EQ(Recover(), Recovery::Finished);
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ReadRaw("B"), "new b");
}

// A power cut may keep a journal and lose the folder entry of a file it places
// (the rename's source). Only a target that is the new file counts as renamed.
TEST_F(UnitTest, AReplacementWhoseNewFileIsLostIsToldNotFinishedSilently) {
  enum class Then { Renamed, Lost, TargetGoneToo };
  struct Case {
    const char* what;
    Then then;
    Recovery expected;
  };
  const Case cases[] = {
      {"the rename was made", Then::Renamed, Recovery::Finished},
      {"the new file was lost, the old one of the same length kept", Then::Lost, Recovery::Broken},
      {"the target is gone too", Then::TargetGoneToo, Recovery::Broken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Empty();
    WriteRaw("A", "old a");
    WriteRaw("A.NEW", "new a");
    WriteRaw("B.NEW", "new b");
    WriteRaw("C", "index");
    engine_internal::Journal journal;
    journal.Change = {{{"A.NEW", "A"}, {"B.NEW", "B"}}, {"C"}};
    journal.Placed = {engine_internal::IdentityOf(Path("A.NEW")), engine_internal::IdentityOf(Path("B.NEW"))};
    ASSERT_EQ(engine_internal::WriteJournal(journal), 0);
    if (c.then == Then::Renamed) std::filesystem::rename(Path("A.NEW"), Path("A"));
    if (c.then != Then::Renamed) std::filesystem::remove(Path("A.NEW"));
    if (c.then == Then::TargetGoneToo) std::filesystem::remove(Path("A"));
    const RecoveryOutcome outcome = RecoverJournal("", kNames);
    EXPECT_EQ(outcome.What, c.expected);
    EXPECT_EQ(ReadRaw("B"), "new b");  // what could be done was done
    EXPECT_FALSE(std::filesystem::exists(Path("C")));
    EXPECT_FALSE(JournalThere());
    if (c.expected == Recovery::Broken) {
      EXPECT_EQ(outcome.Detail, "A.NEW was gone and A is not the file it held");
      EXPECT_TRUE(IsWholeJournal(Path(SetAsideJournalName), kNames));
    }
  }
}

TEST_F(UnitTest, AReplacementMakesItsNewFilesDurableBeforeItsJournal) {
  std::string failed;
  EXPECT_EQ(ChangeFolder({{{"A.NEW", "A"}}, {}}, failed), platform::ioerr::kFileNotFound);
  EXPECT_EQ(failed, "A.NEW");
  EXPECT_FALSE(JournalThere());
}

TEST_F(UnitTest, AnIndexThatCannotBeRightCountsAsMissing) {
  KeyIndex idx;
  MakeIndex(idx, Path("I.IDX"), kKeyLen, false);
  std::string key = "K";
  AddKey(idx, 1, key);
  CloseIndex(idx);
  const std::string good = ReadRaw("I.IDX");
  const auto changed = [&](std::size_t at, char byte) {
    std::string bytes = good;
    bytes[at] = byte;
    return bytes;
  };
  const std::size_t page1 = 485;  // a file of two pages: the header and page 1, the root
  const std::pair<std::string, const char*> cases[] = {
      {"", "a record length of 0, no page size"},
      {good.substr(0, 100), "the file is shorter than its header"},
      {changed(12, 7), "a record length of 263, no page size"},
      {good + "xyz", "the last slot is cut short: 973 bytes are no whole number of 485-byte slots"},
      {changed(8, 2), "root page 2 outside the pages 1..1"},
      {changed(page1, 0), "root page 1 holds 0 items"},
      {changed(page1, 40), "root page 1 holds 40 items"},
      {changed(page1 + 5 + 8, 9), "root page 1, item 1: a key of 9 characters where 6 is the most"},
  };
  for (const auto& [bytes, damage] : cases) {
    WriteRaw("I.IDX", bytes);
    OpenIndex(idx, Path("I.IDX"), kKeyLen, false);
    EXPECT_FALSE(EngineOk()) << damage;
    EXPECT_EQ(Engine().Damage, damage);
    EXPECT_FALSE(idx.File.Handle.IsOpen()) << damage;
  }
  WriteRaw("I.IDX", good);
  OpenIndex(idx, Path("I.IDX"), kKeyLen, false);
  EXPECT_TRUE(EngineOk());
  CloseIndex(idx);
  // An index of another key length, even one shorter than a page of this one, is
  // no damage to rebuild over: it stops the program (here at the short read of
  // its header at the larger page size).
  MakeIndex(idx, Path("SHORT.IDX"), kKeyLen, false);
  CloseIndex(idx);
  EXPECT_TRUE(EndsTheProgram([&] { OpenIndex(idx, Path("SHORT.IDX"), 17, false); }));
}

// Below the root, damage is found when a page is reached: a link to a page the
// file does not have stops the program as damage, not as a failed read.
TEST_F(UnitTest, ALinkToAPageBeyondTheFileIsDamage) {
  KeyIndex idx;
  MakeIndex(idx, Path("I.IDX"), kKeyLen, false);
  for (int i = 0; i < 40; ++i) {  // two levels: a root over two leaves
    std::string key = Num(i);
    AddKey(idx, i + 1, key);
  }
  const int32_t root = idx.Root;
  CloseIndex(idx);
  std::string bytes = ReadRaw("I.IDX");
  const int32_t beyond = 999;
  std::memcpy(bytes.data() + root * 485 + 1, &beyond, 4);  // the root's leftmost child
  WriteRaw("I.IDX", bytes);
  OpenIndex(idx, Path("I.IDX"), kKeyLen, false);
  ASSERT_TRUE(EngineOk());
  EXPECT_TRUE(EndsTheProgram([&] {
    std::string key = Num(0);
    DataRef ref = 0;
    SearchKey(idx, ref, key);
  }));
  EXPECT_EQ(EngineError(), DamagedFileError);
  EXPECT_EQ(Engine().Damage, "page 999 lies outside the pages 1..3");
  platform::FileClose(idx.File.Handle);
}

TEST_F(UnitTest, AnIndexBuiltUnderATemporaryNameTakesTheOldOnesPlace) {
  WriteRaw("I.IDX", "old");
  KeyIndex idx;
  MakeIndex(idx, Path("I.IDX.NEW"), kKeyLen, false);
  for (int i = 0; i < 100; ++i) {
    std::string key = Num(i);
    AddKey(idx, i + 1, key);
  }
  CloseIndexAs(idx, Path("I.IDX"));
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"I.IDX"});
  OpenIndex(idx, Path("I.IDX"), kKeyLen, false);
  ASSERT_TRUE(EngineOk());
  EXPECT_TRUE(CheckIndex(idx).empty());
  CloseIndex(idx);
}

// The CRC-32 of bytes taken in pieces is that of the whole: the check value of
// "123456789" is CBF43926 however it is cut.
TEST(Crc32Test, PiecesGiveTheCrcOfTheWhole) {
  const std::string text = "123456789";
  const auto crc = [](std::string_view bytes, uint32_t before = 0) {
    return Crc32(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), before);
  };
  for (std::size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(crc(text.substr(cut), crc(text.substr(0, cut))), 0xCBF43926u) << cut;
  // Longer runs, taken eight bytes at a time, with every byte value in every place.
  EXPECT_EQ(crc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  std::string values;
  for (int i = 0; i < 256 * 40; ++i) values += static_cast<char>(i % 256);
  EXPECT_EQ(crc(values), 0xBBCE3B9Du);
}

}  // namespace
