// Index files and the page cache: the fresh file, packing, least-recently-used
// replacement with write-back, closing one index of two, freed pages reused.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/test_support.h"
#include "platform/files.h"

namespace {

class CacheTest : public EngineTest {
 protected:
  // A page with `count` items whose keys and references tell which page it is.
  static void Fill(PageBuffer& b, int count, int tag) {
    b.Page.Count = static_cast<uint8_t>(count);
    b.Page.LeftChild = 0;
    for (int i = 1; i <= count; ++i) {
      IndexItem& item = b.Page.Item(i);
      item.DataRef = tag * 100 + i;
      item.RightChild = 0;
      item.KeyLen = 6;
      std::memcpy(item.Key, "KEY000", 6);
      item.Key[5] = static_cast<char>('0' + i % 10);
    }
    MarkPageDirty(b);
  }
  // Which buffers belong to idx.
  static int BuffersOwnedBy(const KeyIndex& idx) {
    int owned = 0;
    for (int b = 1; b <= PageBufferCount; ++b) owned += Engine().Buffers[b].Owner == &idx;
    return owned;
  }
};

TEST_F(CacheTest, AFreshIndexIsOneHeaderPage) {
  KeyIndex idx;
  MakeIndex(idx, Path("I.IDX"), 6, false);
  EXPECT_TRUE(EngineOk());
  CloseIndex(idx);
  std::string want(485, '\0');
  want.replace(0, 4, "\xFF\xFF\xFF\xFF");
  want.replace(12, 2, "\xE5\x01");
  EXPECT_EQ(ReadRaw("I.IDX"), want);
}

TEST_F(CacheTest, TheFirstLeafOnDisk) {
  KeyIndex idx;
  MakeIndex(idx, Path("I.IDX"), 6, false);
  std::string key = "ABCD";
  AddKey(idx, 7, key);
  CloseIndex(idx);
  const std::string file = ReadRaw("I.IDX");
  ASSERT_EQ(file.size(), 970u);
  EXPECT_EQ(file.substr(8, 4), std::string("\x01\x00\x00\x00", 4));  // root page 1
  const std::string leaf = std::string("\x01", 1) + std::string(4, '\0') +
                           std::string("\x07\x00\x00\x00", 4) + std::string(4, '\0') + "\x04" + "ABCD";
  EXPECT_EQ(file.substr(485, leaf.size()), leaf);
}

TEST_F(CacheTest, PackingMovesEachItemToItsDiskPlaceAndBack) {
  for (int keyLen : {6, 10, 17, 24, 25}) {
    PageBuffer b;
    for (int i = 1; i <= PageItems; ++i) {
      IndexItem& item = b.Page.Item(i);
      item.DataRef = 1000 + i;
      item.RightChild = 2000 + i;
      item.KeyLen = static_cast<uint8_t>(keyLen);
      for (int k = 0; k < keyLen; ++k) item.Key[k] = static_cast<char>('A' + (i + k) % 26);
    }
    b.Page.Count = 32;
    b.Page.LeftChild = 77;
    const PageBuffer before = b;
    PackPage(b, keyLen);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&b.Page);
    const int itemSize = keyLen + 9;
    for (int i = 1; i <= PageItems; ++i) {
      int32_t ref = 0;
      std::memcpy(&ref, bytes + 5 + (i - 1) * itemSize, 4);
      EXPECT_EQ(ref, 1000 + i) << keyLen << " item " << i;
      EXPECT_EQ(bytes[5 + (i - 1) * itemSize + 8], keyLen);
      EXPECT_EQ(bytes[5 + (i - 1) * itemSize + 9], 'A' + i % 26);
    }
    UnpackPage(b, keyLen);
    for (int i = 1; i <= PageItems; ++i) {
      EXPECT_EQ(std::memcmp(&b.Page.Item(i), &before.Page.Item(i), static_cast<std::size_t>(itemSize)), 0)
          << keyLen << " item " << i;
    }
    EXPECT_EQ(int32_t{b.Page.LeftChild}, 77);
  }
}

TEST_F(CacheTest, OpeningWithAnotherKeyLengthIsFatal) {
  KeyIndex idx;
  MakeIndex(idx, Path("MEMBIDX.IDX"), 10, false);
  for (int n = 1; n <= 3; ++n) Fill(AllocPage(idx), 16, n);  // long enough to read a larger header
  CloseIndex(idx);
  EXPECT_TRUE(EndsTheProgram([&] { OpenIndex(idx, Path("MEMBIDX.IDX"), 17, false); }));
  EXPECT_EQ(EngineError(), 1004);
  platform::FileClose(idx.File.Handle);
  InitEngine();
  EXPECT_TRUE(EndsTheProgram([&] { OpenIndex(idx, Path("MEMBIDX.IDX"), 26, false); }));
  EXPECT_EQ(EngineError(), 1002);
  EXPECT_EQ(Engine().InnerOp, "OpenIndex");  // before the header was read
  platform::FileClose(idx.File.Handle);
}

TEST_F(CacheTest, AMissingIndexOwnsNoBuffer) {
  KeyIndex idx;
  OpenIndex(idx, Path("GONE.IDX"), 6, false);
  EXPECT_FALSE(EngineOk());
  EXPECT_EQ(EngineError(), 2);
  EXPECT_EQ(BuffersOwnedBy(idx), 0);
}

TEST_F(CacheTest, TheTwentyEighthPageReplacesTheFirstAfterWritingIt) {
  KeyIndex idx;
  MakeIndex(idx, Path("I.IDX"), 6, false);
  std::vector<int32_t> pages;
  for (int n = 1; n <= PageBufferCount; ++n) {
    PageBuffer& b = AllocPage(idx);
    Fill(b, 20, n);
    pages.push_back(b.PageNo);
  }
  EXPECT_EQ(pages.front(), 1);
  EXPECT_EQ(ReadRaw("I.IDX").size(), 485u);  // nothing written yet
  PageBuffer& b28 = AllocPage(idx);            // takes the first page's buffer
  Fill(b28, 20, 28);
  const std::string file = ReadRaw("I.IDX");
  ASSERT_EQ(file.size(), 2u * 485);  // page 1 written back before its buffer was reused
  EXPECT_EQ(file[485], 20);
  // Fetching page 1 again reads it from disk, replacing page 2's buffer.
  PageBuffer& again = FetchPage(idx, 1);
  EXPECT_EQ(int32_t{again.Page.Item(3).DataRef}, 103);
  EXPECT_FALSE(again.Dirty);
  EXPECT_EQ(ReadRaw("I.IDX").size(), 3u * 485);
  CloseIndex(idx);
  EXPECT_EQ(ReadRaw("I.IDX").size(), 29u * 485);
}

TEST_F(CacheTest, ClosingOneIndexWritesOnlyItsOwnPages) {
  KeyIndex a, b;
  MakeIndex(a, Path("A.IDX"), 6, false);
  MakeIndex(b, Path("B.IDX"), 10, false);
  Fill(AllocPage(a), 17, 1);
  Fill(AllocPage(b), 18, 2);
  CloseIndex(a);
  EXPECT_EQ(ReadRaw("A.IDX").size(), 2u * 485);
  EXPECT_EQ(ReadRaw("B.IDX").size(), 613u);
  EXPECT_EQ(BuffersOwnedBy(a), 0);
  ASSERT_EQ(BuffersOwnedBy(b), 1);
  PageBuffer& kept = FetchPage(b, 1);
  EXPECT_TRUE(kept.Dirty);
  EXPECT_EQ(kept.Page.Count, 18);
  CloseIndex(b);
  EXPECT_EQ(ReadRaw("B.IDX").size(), 2u * 613);
}

TEST_F(CacheTest, AReleasedPageIsTheNextOneAllocated) {
  KeyIndex idx;
  MakeIndex(idx, Path("I.IDX"), 6, false);
  for (int n = 1; n <= 3; ++n) Fill(AllocPage(idx), 16, n);
  ReleasePage(FetchPage(idx, 2));
  EXPECT_EQ(idx.File.Header.FirstFree, 2);
  EXPECT_EQ(AllocPage(idx).PageNo, 2);
  EXPECT_EQ(idx.File.Header.FreeCount, 0);
  EXPECT_EQ(AllocPage(idx).PageNo, 4);
}

// As in a data file: the pages of a chain that cannot be right are never handed
// out, and its count never runs past its range.
// An index whose free chain cannot be right is damaged: it opens as a missing one
// would (the programs rebuild it), with what is wrong said, so that no page in use
// is ever handed out as free.
TEST_F(CacheTest, AnIndexWhoseFreeChainCannotBeRightOpensAsMissing) {
  struct Case {
    int32_t firstFree, freeCount;
  };
  const Case cases[] = {{99, 1}, {0, 1}, {-7, 1}, {2, 0}, {2, 9}, {-1, 3}, {2, -1}, {2, INT32_MIN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.firstFree) + " " + std::to_string(c.freeCount));
    InitEngine();
    KeyIndex idx;
    MakeIndex(idx, Path("I.IDX"), 6, false);
    for (int n = 1; n <= 3; ++n) Fill(AllocPage(idx), 16, n);
    ReleasePage(FetchPage(idx, 2));
    idx.File.Header.FirstFree = c.firstFree;
    idx.File.Header.FreeCount = c.freeCount;
    CloseIndex(idx);
    OpenIndex(idx, Path("I.IDX"), 6, false);
    EXPECT_FALSE(EngineOk());
    EXPECT_EQ(EngineError(), DamagedFileError);
    EXPECT_FALSE(Engine().Damage.empty());
    EXPECT_FALSE(idx.File.Handle.IsOpen());
  }
}

TEST_F(CacheTest, MakingAnIndexAgainOverAnOpenHandleWritesNoneOfItsPages) {
  KeyIndex idx;
  MakeIndex(idx, Path("I.IDX"), 6, false);
  Fill(AllocPage(idx), 16, 1);
  MakeIndex(idx, Path("J.IDX"), 6, false);
  EXPECT_EQ(BuffersOwnedBy(idx), 0);
  EXPECT_EQ(ReadRaw("I.IDX").size(), 485u);
  CloseIndex(idx);
  EXPECT_EQ(ReadRaw("J.IDX").size(), 485u);
}

// The 27 buffers serve every index: a page written into a buffer that held a page
// of an index with shorter keys carries, in its unused item slots, bytes of the
// earlier page, the parts beyond the shorter keys included. Two indexes of key
// lengths 6 and 17 worked in turn must give these files exactly (FNV-1a of their
// bytes), whatever is done to make the cache faster.
TEST_F(CacheTest, UnusedItemSlotsCarryWhatEarlierPagesOfAnyIndexLeft) {
  KeyIndex shortKeys, longKeys;
  MakeIndex(shortKeys, Path("S.IDX"), 6, false);
  MakeIndex(longKeys, Path("L.IDX"), 17, true);
  for (int i = 0; i < 3000; ++i) {
    std::string shortKey = std::to_string(i * 7919 % 100000);
    AddKey(shortKeys, i + 1, shortKey);
    std::string longKey = "NAME" + std::to_string(i * 104729 % 1000003) + "ABCDEFGHIJ";
    AddKey(longKeys, i + 1, longKey);
    if (i % 5 == 4) {
      std::string gone = std::to_string((i - 3) * 7919 % 100000);
      DataRef ref = i - 2;
      DeleteKey(shortKeys, ref, gone);
    }
  }
  CloseIndex(shortKeys);
  CloseIndex(longKeys);
  const auto fnv = [](const std::string& bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return hash;
  };
  EXPECT_EQ(fnv(ReadRaw("S.IDX")), 3048912261401816683u);
  EXPECT_EQ(fnv(ReadRaw("L.IDX")), 14302700354704774124u);
}

}  // namespace
