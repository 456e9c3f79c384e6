// Units of change and the journal: a commit leaves the files as closing them
// would; units change no final byte; a commit cut short at any write is undone at
// the next start; torn and damaged journals are removed untouched; a journal may
// name a file that is gone; replacements of whole files are finished.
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
    EXPECT_EQ(RecoverJournal(""), journal ? Recovery::Undone : Recovery::Nothing) << n;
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
  EXPECT_EQ(RecoverJournal(""), Recovery::Undone);
  EXPECT_EQ(ReadRaw("D.TBF"), before);
}

TEST_F(TornJournalTest, ATornOrDamagedJournalIsRemovedWithNothingTouched) {
  const std::string before = ReadRaw("D.TBF") + "changed";
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flippedBody = journal_, flippedSum = journal_;
  flippedBody[40] = static_cast<char>(flippedBody[40] ^ 1);
  flippedSum[13] = static_cast<char>(flippedSum[13] ^ 1);
  const Case cases[] = {
      {"empty", ""},
      {"magic only", journal_.substr(0, 8)},
      {"head only", journal_.substr(0, 16)},
      {"half", journal_.substr(0, journal_.size() / 2)},
      {"one byte short", journal_.substr(0, journal_.size() - 1)},
      {"one byte more", journal_ + "x"},
      {"a body byte flipped", flippedBody},
      {"the checksum flipped", flippedSum},
  };
  for (const Case& c : cases) {
    WriteRaw(JournalFileName, c.bytes);
    WriteRaw("D.TBF", before);
    EXPECT_EQ(RecoverJournal(""), Recovery::Undone) << c.what;
    EXPECT_FALSE(JournalThere()) << c.what;
    EXPECT_EQ(ReadRaw("D.TBF"), before) << c.what;
  }
}

TEST_F(TornJournalTest, AJournalNamingAFileThatIsGoneRestoresTheOthers) {
  const std::string before = ReadRaw("D.TBF");
  WriteRaw("D.TBF", before + "changed");
  std::filesystem::remove(Path("D.IDX"));
  EXPECT_EQ(RecoverJournal(""), Recovery::Undone);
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
  EXPECT_EQ(RecoverJournal(""), Recovery::Finished);
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ReadRaw("B"), "new b");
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
}

}  // namespace
