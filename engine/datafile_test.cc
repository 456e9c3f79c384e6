// Data files: the header slot, adding and deleting through the free chain, the
// header reaching the disk only at close or flush, and the fatal errors.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/engine.h"
#include "engine/test_support.h"
#include "platform/files.h"

namespace {

class DataFileTest : public EngineTest {
 protected:
  // A record of the file's length whose first 4 bytes are 0 (live) and whose
  // other bytes are `fill`.
  static std::vector<uint8_t> Record(int length, uint8_t fill) {
    std::vector<uint8_t> r(static_cast<std::size_t>(length), fill);
    std::fill(r.begin(), r.begin() + 4, 0);
    return r;
  }
  // The file made with `count` records filled 1, 2, 3, ...
  RecordFile MadeWith(const std::string& name, int length, int count) {
    RecordFile f;
    MakeFile(f, Path(name), length);
    for (int i = 1; i <= count; ++i) {
      int32_t n = 0;
      AddRec(f, n, Record(length, static_cast<uint8_t>(i)).data());
    }
    return f;
  }
  int32_t LinkOnDisk(const std::string& name, int length, int32_t slot) {
    int32_t link = 0;
    std::memcpy(&link, ReadRaw(name).data() + slot * length, 4);
    return link;
  }
};

TEST_F(DataFileTest, ANewFileIsOneHeaderSlot) {
  RecordFile f;
  MakeFile(f, Path("NEW.TBF"), 20);
  ASSERT_TRUE(EngineOk());
  EXPECT_EQ(SlotCount(f), 1);
  EXPECT_EQ(UsedRecCount(f), 0);
  CloseFile(f);
  const std::string want = std::string("\xFF\xFF\xFF\xFF", 4) + std::string(8, '\0') +
                           std::string("\x14\x00", 2) + std::string(6, '\0');
  EXPECT_EQ(ReadRaw("NEW.TBF"), want);
  EXPECT_TRUE(CheckDataFile(f).empty());
}

TEST_F(DataFileTest, FreedSlotsAreReusedLastFreedFirst) {
  RecordFile f = MadeWith("D.TBF", 16, 6);
  EXPECT_EQ(SlotCount(f), 7);
  DeleteRec(f, 3);
  EXPECT_EQ(f.Header.FirstFree, 3);
  EXPECT_EQ(LinkOnDisk("D.TBF", 16, 3), -1);
  DeleteRec(f, 5);
  EXPECT_EQ(f.Header.FreeCount, 2);
  EXPECT_EQ(UsedRecCount(f), 4);
  EXPECT_EQ(LinkOnDisk("D.TBF", 16, 5), 3);
  EXPECT_TRUE(CheckDataFile(f).empty());
  int32_t n = 0;
  AddRec(f, n, Record(16, 0x55).data());
  EXPECT_EQ(n, 5);
  EXPECT_EQ(f.Header.FreeCount, 1);
  AddRec(f, n, Record(16, 0x66).data());
  EXPECT_EQ(n, 3);
  EXPECT_EQ(f.Header.FreeCount, 0);
  AddRec(f, n, Record(16, 0x77).data());
  EXPECT_EQ(n, 7);  // no free slot left: the old slot count
  EXPECT_EQ(SlotCount(f), 8);
  std::vector<uint8_t> got(16);
  GetRec(f, 3, got.data());
  EXPECT_EQ(got, Record(16, 0x66));
  CloseFile(f);
  EXPECT_EQ(ReadRaw("D.TBF").size(), 8u * 16);
}

TEST_F(DataFileTest, TheHeaderOnDiskChangesOnlyAtCloseOrFlush) {
  RecordFile f = MadeWith("D.TBF", 16, 3);
  const std::string headerAtStart = ReadRaw("D.TBF").substr(0, 16);
  DeleteRec(f, 2);
  int32_t n = 0;
  AddRec(f, n, Record(16, 9).data());
  DeleteRec(f, 1);
  EXPECT_EQ(ReadRaw("D.TBF").substr(0, 16), headerAtStart);
  FlushFile(f);
  int32_t firstFree = 0;
  std::memcpy(&firstFree, ReadRaw("D.TBF").data(), 4);
  EXPECT_EQ(firstFree, 1);
  CloseFile(f);
}

TEST_F(DataFileTest, OpeningReadsTheHeaderAndCountsSlotsByLength) {
  RecordFile f = MadeWith("D.TBF", 16, 4);
  DeleteRec(f, 2);
  CloseFile(f);
  RecordFile g;
  OpenFile(g, Path("D.TBF"), 16);
  ASSERT_TRUE(EngineOk());
  EXPECT_EQ(SlotCount(g), 5);
  EXPECT_EQ(UsedRecCount(g), 3);
  EXPECT_EQ(g.Header.FirstFree, 2);
  CloseFile(g);
}

TEST_F(DataFileTest, SoftFailuresSetOnlyTheFlags) {
  RecordFile f;
  OpenFile(f, Path("MISSING.TBF"), 16);
  EXPECT_FALSE(EngineOk());
  EXPECT_EQ(EngineError(), 2);
  OpenFile(f, Path("NOFOLDER/X.TBF"), 16);
  EXPECT_EQ(EngineError(), 3);
  MakeFile(f, Path("NOFOLDER/X.TBF"), 16);
  EXPECT_FALSE(EngineOk());
  EXPECT_EQ(EngineError(), 0);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{});  // no report either
}

// A header whose free chain or slot count cannot be right is damage: the open
// stops the program, naming the file and what is wrong, and closes the file
// first so that nothing is written into it.
TEST_F(DataFileTest, ADamagedHeaderStopsTheOpenAndSaysWhatIsWrong) {
  struct Case {
    int32_t firstFree, freeCount;
    int extraBytes;  // past the last whole slot
    const char* damage;
  };
  const Case cases[] = {
      {99, 1, 0, "a free chain starting at 99, outside the slots 1..4"},
      {0, 1, 0, "a free chain starting at 0, outside the slots 1..4"},
      {-7, 1, 0, "a free chain starting at -7, outside the slots 1..4"},
      {2, 0, 0, "a free chain starting at 2 but a free count of 0"},
      {2, 9, 0, "a free count of 9 for the slots 1..4"},
      {-1, 3, 0, "no free chain but a free count of 3"},
      {2, -1, 0, "a free count of -1 for the slots 1..4"},
      {-1, 0, 5, "the last slot is cut short: 85 bytes are no whole number of 16-byte slots"},
  };
  for (const Case& c : cases) {
    InitEngine();
    RecordFile f = MadeWith("D.TBF", 16, 4);
    f.Header.FirstFree = c.firstFree;
    f.Header.FreeCount = c.freeCount;
    CloseFile(f);
    WriteRaw("D.TBF", ReadRaw("D.TBF") + std::string(static_cast<std::size_t>(c.extraBytes), 'x'));
    const std::string before = ReadRaw("D.TBF");
    EXPECT_EQ(ExamineFile(Path("D.TBF"), 16), c.damage) << "told the same without stopping";
    RecordFile g;
    EXPECT_TRUE(EndsTheProgram([&] { OpenFile(g, Path("D.TBF"), 16); })) << c.damage;
    EXPECT_EQ(EngineError(), 1006);
    EXPECT_EQ(Engine().Damage, c.damage);
    EXPECT_FALSE(g.Handle.IsOpen());
    EXPECT_EQ(ReadRaw("D.TBF"), before);
    EXPECT_NE(ReadRaw("VARNIX.ERR").find(std::string("Damage: ") + c.damage + "\r\n"), std::string::npos);
  }
}

// A free chain that leads into a live record (its first bytes 0) is damage too,
// found when a slot is taken from it: the live record is never handed out.
TEST_F(DataFileTest, AFreeChainLeadingIntoALiveRecordStopsTheProgram) {
  RecordFile f = MadeWith("D.TBF", 16, 5);
  DeleteRec(f, 2);
  FlushFile(f);  // the header on disk: slot 2 free
  int32_t n = 0;
  AddRec(f, n, Record(16, 0x22).data());
  ASSERT_EQ(n, 2);
  platform::FileClose(f.Handle);  // the header not written again: it still names slot 2

  RecordFile g;
  OpenFile(g, Path("D.TBF"), 16);
  ASSERT_EQ(g.Header.FirstFree, 2);  // plausible on its face
  EXPECT_TRUE(EndsTheProgram([&] { AddRec(g, n, Record(16, 0x33).data()); }));
  EXPECT_EQ(EngineError(), 1006);
  EXPECT_EQ(Engine().Damage, "free slot 2 links to 0, outside the slots 1..5");
  std::vector<uint8_t> got(16);
  GetRec(g, 2, got.data());
  EXPECT_EQ(got, Record(16, 0x22));
  platform::FileClose(g.Handle);
}

// What would stop an open is told instead, reading the file only; a file it finds
// nothing wrong with opens.
TEST_F(DataFileTest, ExaminingAFileTellsWhatWouldStopItsOpen) {
  RecordFile f = MadeWith("MAIL.TBF", 209, 2);
  CloseFile(f);
  const std::string healthy = ReadRaw("MAIL.TBF");
  struct Case {
    std::string contents;
    int length;
    std::string damage;
  };
  const Case cases[] = {
      {healthy, 209, ""},
      {healthy, 234, "made with slots of 209 bytes, not 234"},
      {healthy.substr(0, 100), 209, "too short for its header (100 bytes)"},
      {"", 209, "too short for its header (0 bytes)"},
  };
  for (const Case& c : cases) {
    WriteRaw("MAIL.TBF", c.contents);
    EXPECT_EQ(ExamineFile(Path("MAIL.TBF"), c.length), c.damage);
    EXPECT_EQ(ReadRaw("MAIL.TBF"), c.contents);
  }
  EXPECT_EQ(ExamineFile(Path("NONE.TBF"), 209), "cannot be opened: File not found (error 2)");
  WriteRaw("MAIL.TBF", healthy);
  OpenFile(f, Path("MAIL.TBF"), 209);
  EXPECT_TRUE(EngineOk());
  ReleaseFile(f);
}

TEST_F(DataFileTest, WrongRecordLengthsAreFatal) {
  RecordFile f = MadeWith("MAIL.TBF", 209, 2);
  CloseFile(f);
  struct Case {
    int length;
    uint16_t code;
    const char* inner;  // the operation named in the report
  };
  const Case cases[] = {{234, 1003, "GetRec"}, {235, 1000, "OpenFile"}, {13, 1001, "OpenFile"}};
  for (const Case& c : cases) {
    InitEngine();
    RecordFile g;
    EXPECT_TRUE(EndsTheProgram([&] { OpenFile(g, Path("MAIL.TBF"), c.length); }));
    EXPECT_EQ(EngineError(), c.code);
    EXPECT_EQ(Engine().InnerOp, c.inner);
    platform::FileClose(g.Handle);
  }
  InitEngine();
  EXPECT_TRUE(EndsTheProgram([&] { MakeFile(f, Path("BIG.TBF"), 300); }));
  EXPECT_EQ(EngineError(), 1000);
}

// The end-of-run clean-up closes every file whose handle is open (as the
// programs close the history files). A file whose open stopped the program on a
// record length that differs must not be written by that close: a header of the
// stored length from the scratch buffer would zero the start of slot 1 when the
// stored length is the larger, and read past the buffer's 1093 bytes when it is
// larger still. The open lets go of the file before it stops the program.
RecordFile g_openedAtEnd;

TEST_F(DataFileTest, AFileWhoseOpenStoppedTheProgramIsLeftAsItWas) {
  const uint16_t storedLengths[] = {234, 0xFFFF};
  for (uint16_t stored : storedLengths) {
    SCOPED_TRACE(stored);
    InitEngine();
    RecordFile f = MadeWith("MAIL.TBF", 209, 2);
    CloseFile(f);
    std::string bytes = ReadRaw("MAIL.TBF");
    bytes.replace(12, 2, std::string(reinterpret_cast<const char*>(&stored), 2));
    WriteRaw("MAIL.TBF", bytes);
    SetFatalCleanup([] {
      if (g_openedAtEnd.Handle.IsOpen()) CloseFile(g_openedAtEnd);
    });
    EXPECT_TRUE(EndsTheProgram([&] { OpenFile(g_openedAtEnd, Path("MAIL.TBF"), 209); }));
    EXPECT_EQ(EngineError(), 1003);
    const std::string after = ReadRaw("MAIL.TBF");
    EXPECT_TRUE(after == bytes) << "the file was written: " << after.size() << " bytes, "
                                << bytes.size() << " before";
    if (g_openedAtEnd.Handle.IsOpen()) platform::FileClose(g_openedAtEnd.Handle);
  }
}

TEST_F(DataFileTest, TransferFailuresAreFatalWithTheSlot) {
  struct Case {
    const char* what;
    std::function<void(RecordFile&)> run;
    uint16_t code;
    int32_t slot;
  };
  std::vector<uint8_t> buffer(16);
  // Two records held back, then the close's first write fails.
  const auto addTwoThenFailTheClose = [&](RecordFile& f) {
    int32_t n = 0;
    AddRec(f, n, buffer.data());
    AddRec(f, n, buffer.data());
    platform::FailNthWriteForTests(1, 29);
    CloseFile(f);
  };
  const Case cases[] = {
      {"read past the end", [&](RecordFile& f) { GetRec(f, SlotCount(f), buffer.data()); }, 100, 4},
      {"short write", [&](RecordFile& f) {
         platform::FailNthWriteForTests(1);
         int32_t n = 0;
         AddRec(f, n, buffer.data());
       }, 101, 4},
      {"I/O error on read", [&](RecordFile& f) {
         platform::FailNthReadForTests(1, 5);
         GetRec(f, 2, buffer.data());
       }, 5, 2},
      {"I/O error reading ahead of a walk", [&](RecordFile& f) {
         GetRec(f, 1, buffer.data());
         platform::FailNthReadForTests(1, 5);
         GetRec(f, 2, buffer.data());
       }, 5, 2},
      {"a walk reading past the end", [&](RecordFile& f) {
         for (int32_t n = 1; n <= SlotCount(f); ++n) GetRec(f, n, buffer.data());
       }, 100, 4},
      {"gathered writes failing at the close", [&](RecordFile& f) {
         GatherWrites(f);
         addTwoThenFailTheClose(f);
       }, 29, 4},
      // The header and the records are written in one transfer from slot 0.
      {"a file built in memory failing at the close", [&](RecordFile& f) {
         BuildInMemory(f);
         addTwoThenFailTheClose(f);
       }, 29, 0},
      {"closed file", [&](RecordFile& f) {
         platform::FileClose(f.Handle);
         GetRec(f, 1, buffer.data());
       }, 103, 1},
  };
  for (const Case& c : cases) {
    InitEngine();
    RecordFile f = MadeWith("D.TBF", 16, 3);
    EXPECT_TRUE(EndsTheProgram([&] { c.run(f); })) << c.what;
    EXPECT_EQ(EngineError(), c.code) << c.what;
    const std::string report = ReadRaw("VARNIX.ERR");
    EXPECT_NE(report.find("File: " + Path("D.TBF") + "\r\nRecord: " + std::to_string(c.slot) + "\r\n"),
              std::string::npos)
        << c.what << "\n" << report;
    platform::ClearFileFaultsForTests();
    platform::FileClose(f.Handle);
  }
}

// Walks read slots ahead in blocks, a file may be read whole, writes in order may
// be gathered, and a file built in memory is written at its close: whatever mix of reads and writes, in and out of
// units of change, every read gives what was written last, and the file ends with
// the same bytes.
TEST_F(DataFileTest, SlotsHeldInMemoryAlwaysGiveTheLatestBytes) {
  constexpr int kLength = 16;
  for (const char* held : {"read ahead", "read whole", "gathering", "built in memory"}) {
    SCOPED_TRACE(held);
    InitEngine();
    RecordFile f = MadeWith("D.TBF", kLength, 300);
    if (held == std::string("read whole")) ReadWhole(f);
    if (held == std::string("gathering")) GatherWrites(f);
    if (held == std::string("built in memory")) BuildInMemory(f);
    std::vector<std::vector<uint8_t>> model(301);
    for (int i = 1; i <= 300; ++i) model[i] = Record(kLength, static_cast<uint8_t>(i));
    std::vector<uint8_t> read(kLength);
    uint32_t seed = 12345;
    auto next = [&](uint32_t below) { return (seed = seed * 1103515245 + 12345) / 65536 % below; };
    for (int step = 0; step < 200; ++step) {
      // A walk of up to 100 slots, with writes at random places during it.
      const int32_t start = static_cast<int32_t>(1 + next(300));
      for (int32_t n = start; n <= std::min(300, start + static_cast<int32_t>(next(100))); ++n) {
        GetRec(f, n, read.data());
        ASSERT_EQ(read, model[n]) << "slot " << n << " in step " << step;
        if (next(4) != 0) continue;
        const int32_t written = static_cast<int32_t>(1 + next(300));
        const bool inUnit = next(4) == 0;
        model[written] = Record(kLength, static_cast<uint8_t>(step));
        if (inUnit) BeginUnit();
        PutRec(f, written, model[written].data());
        if (inUnit) CommitUnit();
      }
    }
    CloseFile(f);
    std::string want = ReadRaw("D.TBF").substr(0, kLength);
    for (int i = 1; i <= 300; ++i) want.append(model[i].begin(), model[i].end());
    EXPECT_TRUE(ReadRaw("D.TBF") == want);
  }
}

// A file gathering its writes or built in memory has every byte of one built slot
// by slot, deletions and reused slots included.
TEST_F(DataFileTest, GatheredOrBuiltInMemoryTheFileIsTheSame) {
  std::string bytes[3];
  for (int way = 0; way < 3; ++way) {
    InitEngine();
    RecordFile f;
    MakeFile(f, Path("G.TBF"), 40);
    if (way == 1) GatherWrites(f);
    if (way == 2) BuildInMemory(f);
    for (int i = 1; i <= 5000; ++i) {
      int32_t n = 0;
      AddRec(f, n, Record(40, static_cast<uint8_t>(i)).data());
      if (i % 97 == 0) DeleteRec(f, n - 3);
    }
    CloseFile(f);
    bytes[way] = ReadRaw("G.TBF");
  }
  for (int way : {1, 2}) {
    EXPECT_EQ(bytes[0].size(), bytes[way].size()) << way;
    EXPECT_TRUE(bytes[0] == bytes[way]) << way;
  }
}

}  // namespace
