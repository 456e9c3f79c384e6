// Key order, SearchKey, NextKey, PrevKey and RewindIndex: exact and inexact
// searches, equal keys in a duplicates index, stepping off either end and back,
// and whole walks through a three-level tree in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/test_support.h"
#include "platform/files.h"

namespace {

using Entry = std::pair<std::string, DataRef>;
using Entries = std::vector<Entry>;

struct Found {
  bool ok;
  std::string key;
  DataRef ref;
  bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* os) {
  *os << (f.ok ? "ok " : "none ") << '"' << f.key << "\" " << f.ref;
}

class SearchTest : public EngineTest {
 protected:
  void TearDown() override {
    if (idx_.File.Handle.IsOpen()) CloseIndex(idx_);
    EngineTest::TearDown();
  }

  void Make(int keyLen, bool duplicates, const Entries& entries) {
    MakeIndex(idx_, Path("S.IDX"), keyLen, duplicates);
    for (Entry e : entries) {
      AddKey(idx_, e.second, e.first);
      ASSERT_TRUE(EngineOk()) << e.first;
    }
  }

  // Each call starts from a key variable holding `key` (or "" for steps) and a
  // reference of -1, so that what the call leaves in them shows.
  Found Search(const std::string& key) {
    Found f{false, key, -1};
    SearchKey(idx_, f.ref, f.key);
    f.ok = EngineOk();
    return f;
  }
  Found Next() {
    Found f{false, "", -1};
    NextKey(idx_, f.ref, f.key);
    f.ok = EngineOk();
    return f;
  }
  Found Prev() {
    Found f{false, "", -1};
    PrevKey(idx_, f.ref, f.key);
    f.ok = EngineOk();
    return f;
  }
  static Found At(const std::string& key, DataRef ref) { return Found{true, key, ref}; }

  int BuffersOwned() const {
    return static_cast<int>(std::count_if(Engine().Buffers.begin(), Engine().Buffers.end(),
                                          [&](const PageBuffer& b) { return b.Owner == &idx_; }));
  }

  KeyIndex idx_;
};

const Entries kNames = {{"BROWN", 2}, {"SMITHERS", 3}, {"ADAMS", 1}};

TEST(CompareItemsTest, KeysAsUnsignedBytesThenReferencesAsUnsignedNumbers) {
  struct Case {
    const char* key1;
    const char* key2;
    DataRef ref1, ref2;
    bool duplicates;
    int sign;
  };
  const Case cases[] = {
      {"SMITH", "SMITH J", 0, 0, false, -1},  // a prefix sorts first
      {"SMITH J", "SMITH", 0, 0, false, 1},
      {"", "A", 0, 0, false, -1},
      {"Z", "a", 0, 0, false, -1},         // byte order, no case folding
      {"z", "\xE9", 0, 0, false, -1},      // bytes above 127 sort after ASCII
      {"ABC", "ABD", 9, 1, true, -1},      // the key decides before the reference
      {"JONES", "JONES", 4, 9, false, 0},  // references do not count without duplicates
      {"JONES", "JONES", 4, 9, true, -1},
      {"JONES", "JONES", 9, 9, true, 0},
      {"JONES", "JONES", 0, 1, true, -1},  // the 0 of a search lies below every item
      {"JONES", "JONES", -1, 7, true, 1},  // -1 is 4294967295 taken unsigned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key1) + " / " + c.key2);
    int cmp = CompareItems(c.key1, c.key2, c.ref1, c.ref2, c.duplicates);
    EXPECT_EQ((cmp > 0) - (cmp < 0), c.sign);
  }
}

TEST_F(SearchTest, AnEmptyIndexFindsNothingAndReadsNoPage) {
  Make(10, false, {});
  std::vector<int> order = PageOrder();
  EXPECT_FALSE(Search("ADAMS").ok);
  EXPECT_FALSE(Next().ok);
  EXPECT_FALSE(Prev().ok);
  EXPECT_EQ(BuffersOwned(), 0);
  EXPECT_EQ(PageOrder(), order);
}

TEST_F(SearchTest, SearchFindsTheFirstKeyAtOrAfterTheSearchKey) {
  struct Case {
    const char* search;
    Found found;
  };
  const Case cases[] = {
      {"BROWN", At("BROWN", 2)},  // exact: the key variable keeps the search key
      {"SMITH", At("SMITHERS", 3)},
      {"", At("ADAMS", 1)},
      {"ADAM", At("ADAMS", 1)},
      {"BROWNE", At("SMITHERS", 3)},
      {"SMITHERS", At("SMITHERS", 3)},
      {"ZZ", Found{false, "ZZ", -1}},
  };
  Make(10, false, kNames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(Search(c.search), c.found);
  }
}

TEST_F(SearchTest, SteppingOffEitherEndWrapsAroundOnTheNextCall) {
  Make(10, false, kNames);
  EXPECT_EQ(Search("ZZ").ok, false);
  EXPECT_EQ(Next(), At("ADAMS", 1));
  EXPECT_EQ(Search("ZZ").ok, false);
  EXPECT_EQ(Prev(), At("SMITHERS", 3));

  RewindIndex(idx_);
  EXPECT_EQ(Next(), At("ADAMS", 1));
  EXPECT_EQ(Next(), At("BROWN", 2));
  EXPECT_EQ(Next(), At("SMITHERS", 3));
  EXPECT_FALSE(Next().ok);
  EXPECT_EQ(Next(), At("ADAMS", 1));
  EXPECT_FALSE(Prev().ok);
  EXPECT_EQ(Prev(), At("SMITHERS", 3));

  EXPECT_EQ(Search("BROWN"), At("BROWN", 2));
  EXPECT_EQ(Prev(), At("ADAMS", 1));
  EXPECT_EQ(Next(), At("BROWN", 2));
}

TEST_F(SearchTest, EqualKeysComeInReferenceOrder) {
  Make(10, true, {{"JONES", 9}, {"JONES", 4}, {"JONES", 7}, {"ADAMS", 2}, {"KING", 1}});
  // The search never matches exactly; it lands on the smallest reference.
  EXPECT_EQ(Search("JONES"), At("JONES", 4));
  EXPECT_EQ(Next(), At("JONES", 7));
  EXPECT_EQ(Next(), At("JONES", 9));
  EXPECT_EQ(Next(), At("KING", 1));
  EXPECT_EQ(Search("JONES"), At("JONES", 4));
  EXPECT_EQ(Prev(), At("ADAMS", 2));
}

TEST_F(SearchTest, ASearchKeyIsCutToTheIndexKeyLength) {
  const std::string stored = "ABCDEFGHIJKLMNOPQ";  // 17 characters
  Make(17, false, {{stored, 5}, {"B", 6}});
  EXPECT_EQ(Search(stored + "RSTUVWXYZ1234"), At(stored, 5));
  EXPECT_EQ(Search("ABCDEFGHIJKLMNOPZZZZZZZZZZZZZZ"), At("B", 6));
}

TEST_F(SearchTest, KeysSortAsUnsignedBytesWithPrefixesFirst) {
  Make(10, false, {{"a", 1}, {"SMITH J", 2}, {"\xE9T", 3}, {"Z", 4}, {"SMITH", 5}, {"SMITHS", 6}});
  std::vector<std::string> walked;
  for (Found f = Next(); f.ok; f = Next()) walked.push_back(f.key);
  EXPECT_EQ(walked, (std::vector<std::string>{"SMITH", "SMITH J", "SMITHS", "Z", "a", "\xE9T"}));
}

TEST_F(SearchTest, AThreeLevelIndexIsWalkedAndSearchedInOrder) {
  // Even numbers are stored; an odd one is searched for as a key that is absent.
  auto key = [](int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%05d", n);
    return std::string(text);
  };
  constexpr int kKeys = 2000;
  Entries entries;
  for (int i = 0; i < kKeys; ++i) entries.emplace_back(key(2 * i), i + 1);
  Entries shuffled = entries;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1));
  Make(6, false, shuffled);
  int height = 0;
  for (int32_t page = idx_.Root; page != 0; page = FetchPage(idx_, page).Page.LeftChild) ++height;
  ASSERT_EQ(height, 3);

  Entries forward, backward;
  for (Found f = Next(); f.ok; f = Next()) forward.emplace_back(f.key, f.ref);
  for (Found f = Prev(); f.ok; f = Prev()) backward.emplace_back(f.key, f.ref);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward, entries);
  EXPECT_EQ(backward, entries);

  // From every position a search leaves, inner items included, a step goes to
  // the neighbour.
  for (int i = 0; i < kKeys; ++i) {
    SCOPED_TRACE(i);
    bool last = i + 1 == kKeys;
    ASSERT_EQ(Search(key(2 * i)), At(key(2 * i), i + 1));
    Found after = last ? Found{false, "", -1} : At(key(2 * i + 2), i + 2);
    EXPECT_EQ(Next(), after);
    if (last) after.key = key(2 * i + 1);  // a failed search leaves the key variable alone
    ASSERT_EQ(Search(key(2 * i + 1)), after);
    if (!last) {
      EXPECT_EQ(Prev(), At(key(2 * i), i + 1));
    }
  }
}

// A page on disk that no finished write makes, or a tree deeper than any can be,
// stops the program with a read error naming the file and the page, before
// anything reads past the page's items or the path.
TEST_F(SearchTest, ADamagedPageStopsTheProgramWhenItIsRead) {
  constexpr int kKeyLen = 10;
  constexpr int kItemSize = kKeyLen + 9;
  constexpr int kPageSize = 5 + PageItems * kItemSize;
  // Forty names: a root over two leaves.
  const Entries kLeaves = [] {
    Entries names;
    for (int i = 0; i < 40; ++i) names.push_back({std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(100 + i), i + 1});
    return names;
  }();
  constexpr std::size_t kItem1KeyLen = 5 + 8;  // offset in the page of item 1's key length
  const auto link = [](std::string& page, std::size_t offset, int32_t to) {
    std::memcpy(page.data() + offset, &to, 4);
  };
  struct Damage {
    const char* name;
    std::function<void(std::string& page, int32_t self)> apply;
  };
  const Damage damages[] = {
      {"no items", [](std::string& page, int32_t) { page[0] = 0; }},
      {"33 items", [](std::string& page, int32_t) { page[0] = 33; }},
      {"255 items", [](std::string& page, int32_t) { page[0] = '\xFF'; }},
      {"a key one longer than K", [](std::string& page, int32_t) { page[kItem1KeyLen] = kKeyLen + 1; }},
      {"a key of 255", [](std::string& page, int32_t) { page[kItem1KeyLen] = '\xFF'; }},
      {"a page that is its own child",
       [&](std::string& page, int32_t self) {
         link(page, 1, self);
         for (std::size_t i = 0; i < PageItems; ++i) link(page, 5 + i * kItemSize + 4, self);
       }},
  };
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"NextKey", [&] { Next(); }},
      {"PrevKey", [&] { Prev(); }},
      {"SearchKey", [&] { Search("C"); }},
      {"AddKey", [&] { std::string key = "CARTER"; AddKey(idx_, 4, key); }},
      {"DeleteKey", [&] { std::string key = "CARTER"; DataRef ref = 0; DeleteKey(idx_, ref, key); }},
  };
  for (const Damage& d : damages) {
    for (const auto& [callName, call] : calls) {
      SCOPED_TRACE(std::string(d.name) + ", " + callName);
      // The pages below the root: the open checks the root page itself.
      Make(kKeyLen, false, kLeaves);
      const int32_t root = idx_.Root;
      const int32_t pages = idx_.File.Slots;
      CloseIndex(idx_);
      std::string bytes = ReadRaw("S.IDX");
      for (int32_t p = 1; p < pages; ++p) {
        if (p == root) continue;
        std::string page = bytes.substr(static_cast<std::size_t>(p * kPageSize), kPageSize);
        d.apply(page, p);
        bytes.replace(static_cast<std::size_t>(p * kPageSize), kPageSize, page);
      }
      WriteRaw("S.IDX", bytes);
      OpenIndex(idx_, Path("S.IDX"), kKeyLen, false);
      ASSERT_TRUE(EngineOk());
      EXPECT_TRUE(EndsTheProgram(call));
      const std::string report = ReadRaw("VARNIX.ERR");
      EXPECT_NE(report.find("Error 1006: File is damaged"), std::string::npos) << report;
      EXPECT_NE(report.find("S.IDX\r\nRecord: "), std::string::npos) << report;
      platform::FileClose(idx_.File.Handle);
      idx_ = KeyIndex{};
      InitEngine();
    }
  }
}

TEST_F(SearchTest, EachStepNamesItselfForTheErrorReport) {
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* inner;  // the name a fatal error would report
  };
  const Case cases[] = {
      {"an exact search", [&] { Search("BROWN"); }, "SearchKey"},
      {"a search that steps on", [&] { Search("C"); }, "NextKey"},
      {"a step back", [&] { Prev(); }, "PrevKey"},
      {"a rewind, which records nothing", [&] { RewindIndex(idx_); }, "PrevKey"},
  };
  Make(10, false, kNames);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.call();
    EXPECT_EQ(Engine().InnerOp, c.inner);
    EXPECT_EQ(Engine().OpDepth, 0);
  }
  Search("C");
  EXPECT_EQ(Engine().OuterOp, "SearchKey");
}

}  // namespace
