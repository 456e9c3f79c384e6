// AddKey and DeleteKey: the exact split, borrow and merge shapes, refused
// duplicates and missing items, and long random runs against an ordered container
// with the integrity check after every step. The integrity checks are tested here
// as well, against damage they must find.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/test_support.h"
#include "platform/files.h"

namespace {

using Entry = std::pair<std::string, DataRef>;
using Entries = std::vector<Entry>;
using Problems = std::vector<std::string>;

// n as a decimal of `width` digits, so that the byte order is the number order.
std::string Num(int n, int width = 6) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, n);
  return text;
}

bool Mentions(const Problems& problems, const std::string& part) {
  return std::any_of(problems.begin(), problems.end(),
                     [&](const std::string& p) { return p.find(part) != std::string::npos; });
}

class BTreeTest : public EngineTest {
 protected:
  void TearDown() override {
    if (idx_.File.Handle.IsOpen()) CloseIndex(idx_);
    EngineTest::TearDown();
  }

  void Make(int keyLen, bool duplicates, const std::string& name = "T.IDX") {
    if (idx_.File.Handle.IsOpen()) CloseIndex(idx_);
    name_ = name;
    MakeIndex(idx_, Path(name_), keyLen, duplicates);
  }
  void Reopen() {
    int keyLen = idx_.KeyLen;
    bool duplicates = idx_.Duplicates;
    CloseIndex(idx_);
    OpenIndex(idx_, Path(name_), keyLen, duplicates);
    ASSERT_TRUE(EngineOk());
  }

  bool Add(std::string key, DataRef ref) {
    AddKey(idx_, ref, key);
    return EngineOk();
  }
  bool Delete(std::string key, DataRef& ref) {
    DeleteKey(idx_, ref, key);
    return EngineOk();
  }
  bool Delete(const std::string& key) {
    DataRef ref = 0;
    return Delete(key, ref);
  }

  Entries Forward() {
    Entries walked;
    RewindIndex(idx_);
    for (;;) {
      Entry e;
      NextKey(idx_, e.second, e.first);
      if (!EngineOk()) return walked;
      walked.push_back(e);
    }
  }
  Entries Backward() {
    Entries walked;
    RewindIndex(idx_);
    for (;;) {
      Entry e;
      PrevKey(idx_, e.second, e.first);
      if (!EngineOk()) break;
      walked.push_back(e);
    }
    std::reverse(walked.begin(), walked.end());
    return walked;
  }

  // A copy, so that no buffer reference outlives the next fetch.
  IndexPage Page(int32_t page) { return FetchPage(idx_, page).Page; }
  Entries PageEntries(int32_t page) {
    IndexPage p = Page(page);
    Entries entries;
    for (int i = 1; i <= p.Count; ++i)
      entries.push_back(Entry{std::string(p.Item(i).KeyText()), DataRef{p.Item(i).DataRef}});
    return entries;
  }
  std::vector<int32_t> Children(int32_t page) {
    IndexPage p = Page(page);
    // Copied out one by one: the packed fields cannot be bound to references.
    std::vector<int32_t> children{int32_t{p.LeftChild}};
    for (int i = 1; i <= p.Count; ++i) children.push_back(int32_t{p.Item(i).RightChild});
    return children;
  }
  int Height() {
    int height = 0;
    for (int32_t page = idx_.Root; page != 0; page = Page(page).LeftChild) ++height;
    return height;
  }
  // The item counts of the root's children (of the root itself when it is a leaf).
  std::vector<int> LeafSizes() {
    if (Page(idx_.Root).LeftChild == 0) return {Page(idx_.Root).Count};
    std::vector<int> sizes;
    for (int32_t child : Children(idx_.Root)) sizes.push_back(Page(child).Count);
    return sizes;
  }

  // A two-level tree whose leaves hold the given numbers of items (16 to 32):
  // ascending keys make leaves of 16, then extra keys fill each leaf up. Keys are
  // multiples of 10, the extras end in 5; every reference equals its key's number.
  void BuildLeaves(const std::vector<int>& sizes) {
    Make(6, false);
    int leaves = static_cast<int>(sizes.size());
    for (int i = 1; i <= 17 * leaves - 1; ++i) ASSERT_TRUE(Add(Num(i * 10), i * 10));
    for (int j = 0; j < leaves; ++j) {
      for (int e = 0; e < sizes[j] - 16; ++e) {
        int n = (17 * j + 1 + e) * 10 + 5;
        ASSERT_TRUE(Add(Num(n), n));
      }
    }
    ASSERT_EQ(LeafSizes(), sizes);
  }

  void ExpectSound() { EXPECT_EQ(CheckIndex(idx_), Problems{}); }

  KeyIndex idx_;
  std::string name_;
};

// ---- Shapes -------------------------------------------------------------------

TEST_F(BTreeTest, TheThirtyThirdKeySplitsTheFirstLeafAroundItsMedian) {
  // Which of the keys 1..33 comes last decides where it lands: before the median,
  // as the median itself, or after it.
  for (int last : {1, 10, 16, 17, 18, 25, 33}) {
    SCOPED_TRACE("key " + std::to_string(last) + " added last");
    Make(6, false, "S" + std::to_string(last) + ".IDX");
    for (int i = 1; i <= 33; ++i) {
      if (i == last) continue;
      ASSERT_TRUE(Add(Num(i), i)) << i;
    }
    EXPECT_EQ(idx_.Root, 1);
    EXPECT_EQ(Page(1).Count, 32);
    ASSERT_TRUE(Add(Num(last), last));

    Entries low, high;
    for (int i = 1; i <= 16; ++i) low.emplace_back(Num(i), i);
    for (int i = 18; i <= 33; ++i) high.emplace_back(Num(i), i);
    EXPECT_EQ(idx_.Root, 3);
    EXPECT_EQ(PageEntries(1), low);
    EXPECT_EQ(PageEntries(2), high);
    EXPECT_EQ(PageEntries(3), (Entries{{Num(17), 17}}));
    EXPECT_EQ(Children(3), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Children(1), std::vector<int32_t>(17, 0));
    ExpectSound();
    CloseIndex(idx_);
    EXPECT_EQ(ReadRaw(name_).size(), 4u * 485u);
  }
}

TEST_F(BTreeTest, AShortLeafBorrowsFromItsSiblingOrMergesWithIt) {
  struct Case {
    const char* name;
    std::vector<int> before;
    int shortLeaf;  // the leaf whose first key is deleted
    std::vector<int> after;
    int freedLeaf;   // the leaf whose page heads the free chain, or -1
    bool rootFreed;  // the root emptied by the merge went too
  };
  const Case cases[] = {
      {"a right sibling of 20 gives two", {16, 20}, 0, {17, 18}, -1, false},
      {"a right sibling of 17 gives one", {16, 17}, 0, {16, 16}, -1, false},
      {"a full right sibling gives eight", {16, 32}, 0, {23, 24}, -1, false},
      {"a left sibling of 20 gives two", {20, 16}, 1, {18, 17}, -1, false},
      {"a full left sibling gives eight", {32, 16}, 1, {24, 23}, -1, false},
      {"the last leaf merges into its left sibling", {16, 16, 16}, 2, {16, 32}, 2, false},
      {"the right sibling merges into the first leaf", {16, 16, 16}, 0, {32, 16}, 1, false},
      {"the root's last item goes down in a merge", {16, 16}, 1, {32}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildLeaves(c.before);
    int32_t oldRoot = idx_.Root;
    std::vector<int32_t> leaves = Children(oldRoot);
    Entries expected = Forward();
    Entry gone = PageEntries(leaves[c.shortLeaf]).front();
    expected.erase(std::find(expected.begin(), expected.end(), gone));

    DataRef ref = 0;
    ASSERT_TRUE(Delete(gone.first, ref));
    EXPECT_EQ(ref, gone.second);
    EXPECT_EQ(LeafSizes(), c.after);
    EXPECT_EQ(Forward(), expected);
    ExpectSound();
    const FileHeader& header = idx_.File.Header;
    if (c.rootFreed) {
      EXPECT_EQ(idx_.Root, leaves[0]);
      EXPECT_EQ(header.FirstFree, oldRoot);
      EXPECT_EQ(header.FreeCount, 2);
    } else if (c.freedLeaf >= 0) {
      EXPECT_EQ(Page(idx_.Root).Count, static_cast<int>(c.before.size()) - 2);
      EXPECT_EQ(header.FirstFree, leaves[c.freedLeaf]);
      EXPECT_EQ(header.FreeCount, 1);
    } else {
      EXPECT_EQ(header.FreeCount, 0);
    }
  }
}

TEST_F(BTreeTest, DeletingAnInnerKeyPutsItsPredecessorInItsPlace) {
  struct Case {
    std::vector<int> before;
    int newSeparator;  // the root's key afterwards
    std::vector<int> after;
  };
  // Left leaf 10..160 (+15 when it has 17); right leaf 180.. (+185 when it has 17).
  const Case cases[] = {
      {{17, 16}, 160, {16, 16}},  // the left leaf can spare its last key
      {{16, 17}, 180, {16, 16}},  // the left leaf goes short and borrows back
  };
  for (const Case& c : cases) {
    BuildLeaves(c.before);
    Entries expected = Forward();
    expected.erase(std::find(expected.begin(), expected.end(), Entry{Num(170), 170}));
    DataRef ref = 0;
    ASSERT_TRUE(Delete(Num(170), ref));
    EXPECT_EQ(ref, 170);
    EXPECT_EQ(PageEntries(idx_.Root), (Entries{{Num(c.newSeparator), c.newSeparator}}));
    EXPECT_EQ(LeafSizes(), c.after);
    EXPECT_EQ(Forward(), expected);
    ExpectSound();
  }
}

TEST_F(BTreeTest, DeletingEveryKeyFreesEveryPageAndTheLastFreedIsReusedFirst) {
  Make(6, false);
  std::vector<int> order(1200);  // more than two levels can hold
  for (int i = 0; i < 1200; ++i) order[i] = i;
  std::mt19937 rng(7);
  std::shuffle(order.begin(), order.end(), rng);
  for (int n : order) ASSERT_TRUE(Add(Num(n), n + 1));
  ASSERT_EQ(Height(), 3);
  std::shuffle(order.begin(), order.end(), rng);
  for (int n : order) ASSERT_TRUE(Delete(Num(n)));

  EXPECT_EQ(idx_.Root, 0);
  EXPECT_EQ(idx_.File.Header.FreeCount, idx_.File.Slots - 1);
  ExpectSound();
  int32_t lastFreed = idx_.File.Header.FirstFree;
  ASSERT_TRUE(Add("AGAIN", 1));
  EXPECT_EQ(idx_.Root, lastFreed);
  EXPECT_EQ(Forward(), (Entries{{"AGAIN", 1}}));
  ExpectSound();
}

// What an index is, byte for byte: the file, the handle's header and root, and
// every page of it held in the cache.
struct IndexImage {
  std::string file;
  int32_t root, firstFree, freeCount, slots;
  std::vector<std::pair<int32_t, std::string>> cached;
  bool operator==(const IndexImage&) const = default;
};

TEST_F(BTreeTest, ARefusedChangeLeavesEveryPageAsItWas) {
  struct Case {
    const char* name;
    bool duplicates;
    bool add;
    std::string key;
    DataRef ref;
  };
  // The index holds the keys 0000..0299 with references 1..300, and in the
  // duplicates index KEY1 with references 4 and 6.
  const Case cases[] = {
      {"an equal key with another reference", false, true, Num(150, 4), 77},
      {"an equal key and reference", true, true, Num(150, 4), 151},
      {"a key longer than K, equal once cut", false, true, Num(150, 4) + "XYZ", 77},
      {"a missing key", false, false, "015A", 0},
      {"an equal key with another reference", true, false, Num(150, 4), 77},
      {"a reference between two equal items", true, false, "KEY1", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.add ? "add " : "delete ") + c.name);
    // Small enough for every page to stay in the cache, most of them dirty.
    Make(4, c.duplicates);
    std::vector<int> order(300);
    for (int i = 0; i < 300; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (int n : order) ASSERT_TRUE(Add(Num(n, 4), n + 1));
    if (c.duplicates) {
      ASSERT_TRUE(Add("KEY1", 4));
      ASSERT_TRUE(Add("KEY1", 6));
    }
    ASSERT_EQ(Height(), 2);
    Entry first, step;
    NextKey(idx_, first.second, first.first);  // a position the refused change must clear
    NextKey(idx_, step.second, step.first);

    auto image = [&] {
      IndexImage im{ReadRaw(name_), idx_.Root, idx_.File.Header.FirstFree,
                    idx_.File.Header.FreeCount, idx_.File.Slots, {}};
      for (const PageBuffer& b : Engine().Buffers)
        if (b.Owner == &idx_)
          im.cached.emplace_back(b.PageNo, std::string(reinterpret_cast<const char*>(&b.Page),
                                                       sizeof b.Page) + (b.Dirty ? "+" : "-"));
      std::sort(im.cached.begin(), im.cached.end());
      return im;
    };
    IndexImage before = image();
    ASSERT_EQ(static_cast<int>(before.cached.size()), idx_.File.Slots - 1);
    DataRef ref = c.ref;
    bool done = c.add ? Add(c.key, ref) : Delete(c.key, ref);
    EXPECT_FALSE(done);
    EXPECT_EQ(ref, c.ref);
    EXPECT_TRUE(image() == before);
    NextKey(idx_, step.second, step.first);
    EXPECT_EQ(step, first);
  }
}

TEST_F(BTreeTest, EqualKeysInADuplicatesIndexGoInReferenceOrder) {
  Make(10, true);
  for (DataRef ref : {9, 4, 7}) ASSERT_TRUE(Add("JONES", ref));
  ASSERT_TRUE(Add("ADAMS", 5));
  ASSERT_TRUE(Add("JONES", -2));  // above every other reference, taken as unsigned
  ASSERT_TRUE(Add("JONES", 1));
  EXPECT_EQ(Forward(), (Entries{{"ADAMS", 5},
                                {"JONES", 1},
                                {"JONES", 4},
                                {"JONES", 7},
                                {"JONES", 9},
                                {"JONES", -2}}));
  DataRef ref = 7;
  ASSERT_TRUE(Delete("JONES", ref));
  EXPECT_EQ(ref, 7);
  EXPECT_EQ(Forward(),
            (Entries{{"ADAMS", 5}, {"JONES", 1}, {"JONES", 4}, {"JONES", 9}, {"JONES", -2}}));
  ExpectSound();
}

TEST_F(BTreeTest, DeletingFromAUniqueIndexIgnoresTheReferenceAndReturnsTheStoredOne) {
  Make(10, false);
  ASSERT_TRUE(Add("ADAMS", 5));
  ASSERT_TRUE(Add("BROWN", 6));
  DataRef ref = 99;
  ASSERT_TRUE(Delete("ADAMS", ref));
  EXPECT_EQ(ref, 5);
  EXPECT_EQ(Forward(), (Entries{{"BROWN", 6}}));
}

TEST_F(BTreeTest, KeysAreCutToTheIndexKeyLengthInPlace) {
  Make(6, false);
  std::string key = "ABCDEFGHIJ";
  AddKey(idx_, 1, key);
  EXPECT_TRUE(EngineOk());
  EXPECT_EQ(key, "ABCDEF");
  EXPECT_FALSE(Add("ABCDEFXYZ", 2));
  key = "ABCDEF+++";
  DataRef ref = 0;
  DeleteKey(idx_, ref, key);
  EXPECT_TRUE(EngineOk());
  EXPECT_EQ(key, "ABCDEF");
  EXPECT_EQ(ref, 1);
}

// ---- Random runs against an ordered container ------------------------------------

// The order the index must keep, computed without the engine: keys as unsigned
// bytes (std::string compares that way), then references as unsigned numbers.
struct ItemOrder {
  bool duplicates;
  bool operator()(const Entry& a, const Entry& b) const {
    if (a.first != b.first) return a.first < b.first;
    return duplicates && static_cast<uint32_t>(a.second) < static_cast<uint32_t>(b.second);
  }
};
using Model = std::set<Entry, ItemOrder>;

struct Phase {
  int target;      // the number of items this phase grows or shrinks to
  int addPercent;  // how often a step tries to add
};

struct RandomRun {
  const char* name;
  int keyLen;
  bool duplicates;
  std::string alphabet;
  int longestKey;  // keys longer than K are cut by the engine, and by the model
  int refs;        // references are drawn from 1..refs
  std::vector<Phase> phases;
  int checkEvery;  // steps between integrity checks
  int walkEvery;   // steps between whole walks in both directions
  int height;      // the height the run must reach
};

class RandomRunTest : public BTreeTest {
 protected:
  std::string RandomKey() {
    std::uniform_int_distribution<int> length(1, run_->longestKey);
    std::uniform_int_distribution<std::size_t> pick(0, run_->alphabet.size() - 1);
    std::string key(length(rng_), ' ');
    for (char& ch : key) ch = run_->alphabet[pick(rng_)];
    return key;
  }
  DataRef RandomRef() { return std::uniform_int_distribution<DataRef>(1, run_->refs)(rng_); }
  Entry Cut(Entry e) const {
    if (e.first.size() > static_cast<std::size_t>(run_->keyLen)) e.first.resize(run_->keyLen);
    return e;
  }

  void Step(Model& model) {
    std::uniform_int_distribution<int> percent(0, 99);
    if (percent(rng_) < addPercent_ || model.empty()) {
      Entry e = Cut({RandomKey(), RandomRef()});
      bool fresh = model.insert(e).second;
      ASSERT_EQ(Add(e.first, e.second), fresh) << e.first << " " << e.second;
      return;
    }
    // Mostly an item that is there; now and then one that may not be.
    Entry wanted = Cut({RandomKey(), RandomRef()});
    auto it = model.lower_bound(wanted);
    if (percent(rng_) >= 10) {
      if (it == model.end()) it = model.begin();
      wanted = *it;
    }
    bool present = it != model.end() && !model.key_comp()(wanted, *it);
    DataRef ref = wanted.second;
    ASSERT_EQ(Delete(wanted.first, ref), present) << wanted.first << " " << wanted.second;
    if (present) {
      EXPECT_EQ(ref, it->second);
      model.erase(it);
    }
  }

  void ExpectWalksMatch(const Model& model) {
    Entries expected(model.begin(), model.end());
    EXPECT_EQ(Forward(), expected);
    EXPECT_EQ(Backward(), expected);
  }

  void Run(const RandomRun& run) {
    run_ = &run;
    Make(run.keyLen, run.duplicates);
    Model model(ItemOrder{run.duplicates});
    int highest = 0;
    long steps = 0;
    for (std::size_t ph = 0; ph < run.phases.size(); ++ph) {
      const Phase& phase = run.phases[ph];
      addPercent_ = phase.addPercent;
      bool growing = static_cast<int>(model.size()) < phase.target;
      while (growing ? static_cast<int>(model.size()) < phase.target
                     : static_cast<int>(model.size()) > phase.target) {
        ASSERT_NO_FATAL_FAILURE(Step(model));
        ++steps;
        if (steps % run.checkEvery == 0) {
          ASSERT_EQ(CheckIndex(idx_), Problems{}) << "step " << steps;
        }
        if (steps % run.walkEvery == 0) ExpectWalksMatch(model);
        if (steps % 100 == 0) highest = std::max(highest, Height());
      }
      highest = std::max(highest, Height());
      ASSERT_EQ(CheckIndex(idx_), Problems{}) << "end of phase " << ph;
      ExpectWalksMatch(model);
      if (ph == 0) {  // the file alone must carry the tree
        Reopen();
        ExpectSound();
        ExpectWalksMatch(model);
      }
      if (model.empty()) {
        EXPECT_EQ(idx_.Root, 0);
        EXPECT_EQ(idx_.File.Header.FreeCount, idx_.File.Slots - 1);
      }
    }
    EXPECT_GE(highest, run.height);
  }

  const RandomRun* run_ = nullptr;
  std::mt19937 rng_{20240601};
  int addPercent_ = 50;
};

TEST_F(RandomRunTest, TheTreeAgreesWithAnOrderedContainer) {
  const RandomRun runs[] = {
      {"unique keys over two levels, down to empty and back", 6, false, "ABab", 8, 1000,
       {{400, 75}, {250, 35}, {0, 25}, {150, 75}}, 1, 97, 2},
      {"equal keys told apart by reference", 4, true, "AB", 5, 60,
       {{500, 75}, {0, 25}, {200, 70}}, 1, 97, 2},
      {"unique keys over three levels", 5, false, "ABCab", 6, 100000,
       {{1200, 75}, {600, 30}, {0, 20}, {200, 75}}, 10, 499, 3},
      {"equal keys over three levels", 3, true, "AB", 3, 200,
       {{1200, 75}, {0, 20}}, 10, 499, 3},
  };
  for (const RandomRun& run : runs) {
    SCOPED_TRACE(run.name);
    Run(run);
    if (HasFatalFailure()) return;
  }
}

TEST_F(BTreeTest, AFourLevelTreeGrowsAndShrinksSoundly) {
  // Ascending keys leave every page but the last at 16 items, so 10,000 keys
  // already need a fourth level.
  Make(5, false);
  constexpr int kKeys = 10400;
  for (int i = 0; i < kKeys; ++i) {
    ASSERT_TRUE(Add(Num(i * 2, 5), i * 2 + 1));
    if (i % 1000 == 999) {
      ASSERT_EQ(CheckIndex(idx_), Problems{}) << i;
    }
  }
  ASSERT_EQ(Height(), 4);
  Reopen();
  ExpectSound();
  Entries expected;
  for (int i = 0; i < kKeys; ++i) expected.emplace_back(Num(i * 2, 5), i * 2 + 1);
  EXPECT_EQ(Forward(), expected);
  EXPECT_EQ(Backward(), expected);

  // Odd keys go in between, random keys come out; the tree shrinks to three levels.
  std::mt19937 rng(11);
  std::set<int> held;
  for (int i = 0; i < kKeys; ++i) held.insert(i * 2);
  for (int step = 1; step <= 6000; ++step) {
    int n = std::uniform_int_distribution<int>(0, 2 * kKeys - 1)(rng);
    if (step % 3 == 0) {
      ASSERT_EQ(Add(Num(n, 5), n + 1), held.insert(n).second);
    } else {
      DataRef ref = 0;
      ASSERT_EQ(Delete(Num(n, 5), ref), held.erase(n) == 1);
    }
    if (step % 500 == 0) {
      ASSERT_EQ(CheckIndex(idx_), Problems{}) << "step " << step;
    }
  }
  expected.clear();
  for (int n : held) expected.emplace_back(Num(n, 5), n + 1);
  EXPECT_EQ(Forward(), expected);
  EXPECT_EQ(Backward(), expected);

  std::vector<int> rest(held.begin(), held.end());
  std::shuffle(rest.begin(), rest.end(), rng);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    ASSERT_TRUE(Delete(Num(rest[i], 5)));
    if (i % 1000 == 0) {
      ASSERT_EQ(CheckIndex(idx_), Problems{}) << "deleted " << i;
    }
  }
  EXPECT_EQ(idx_.Root, 0);
  ExpectSound();
  Reopen();
  ExpectSound();
  EXPECT_EQ(Forward(), Entries{});
}

// ---- The integrity checks -------------------------------------------------------

TEST_F(BTreeTest, CheckIndexFindsDamage) {
  // A three-level tree of 0000..0599 with every page on disk; damage goes into
  // the cached copy of a page (or into the handle), which is what the check reads.
  auto root = [this]() -> IndexPage& { return FetchPage(idx_, idx_.Root).Page; };
  auto firstLeafPage = [this] {
    int32_t page = idx_.Root;
    while (Page(page).LeftChild != 0) page = Page(page).LeftChild;
    return page;
  };
  auto firstLeaf = [&]() -> IndexPage& { return FetchPage(idx_, firstLeafPage()).Page; };
  struct Case {
    const char* name;
    std::function<void()> damage;
    const char* complaint;
  };
  const Case cases[] = {
      {"two keys swapped", [&] { std::swap(firstLeaf().Item(3), firstLeaf().Item(4)); },
       "is out of order"},
      {"a page under 16 items", [&] { firstLeaf().Count = 15; }, "holds 15 items"},
      {"a count past 32", [&] { firstLeaf().Count = 40; }, "holds 40 items"},
      {"a child past the end of the file", [&] { root().LeftChild = idx_.File.Slots + 5; },
       "outside 1.."},
      {"a child link missing in an inner page", [&] { root().Item(1).RightChild = 0; },
       "mixes leaf and inner children"},
      {"a page reached twice", [&] { root().Item(1).RightChild = root().LeftChild; },
       "reached twice"},
      {"a leaf one level up",
       [&] {
         int32_t leaf = firstLeafPage();
         root().LeftChild = leaf;
       },
       "is a leaf at depth 3, others at 2"},
      {"a key longer than K", [&] { firstLeaf().Item(1).KeyLen = 30; },
       "has a key of 30 characters, more than 4"},
      {"a key outside its separators",
       [&] {
         IndexPage& leaf = firstLeaf();
         std::memcpy(leaf.Item(leaf.Count).Key, "9999", 4);
       },
       "lies outside its separators"},
      {"a free count that does not match", [this] { idx_.File.Header.FreeCount = 1; },
       "free chain has 0 slots, header says 1"},
      {"a tree page on the free chain",
       [this] {
         idx_.File.Header.FirstFree = idx_.Root;
         idx_.File.Header.FreeCount = 1;
       },
       "is also a page of the tree"},
      {"a slot belonging nowhere", [this] { ++idx_.File.Slots; }, "do not fill"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(4, false);
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(Add(Num(i, 4), i + 1));
    ASSERT_EQ(Height(), 3);
    Reopen();
    ExpectSound();
    c.damage();  // not marked dirty: the next Make drops it unwritten
    Problems problems = CheckIndex(idx_);
    EXPECT_TRUE(Mentions(problems, c.complaint)) << ::testing::PrintToString(problems);
  }
}

// A deletion that leaves a leaf short takes items from its sibling; in a damaged
// tree whose parent names the short leaf twice, the "sibling" is the leaf itself.
// Merging it into itself and letting it go would leave a buffer without an index:
// the program stops with a read error naming the page instead.
TEST_F(BTreeTest, ADeletionInATreeThatNamesALeafTwiceStopsTheProgram) {
  struct Case {
    const char* name;
    bool rightLeafTwice;  // else the left leaf
    int deleted;
  };
  const Case cases[] = {
      {"the right sibling is the short leaf", false, 10},
      {"the left sibling is the short leaf", true, 330},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitEngine();
    BuildLeaves({16, 16});
    IndexPage& root = FetchPage(idx_, idx_.Root).Page;
    const int32_t leaf = c.rightLeafTwice ? root.Item(1).RightChild : root.LeftChild;
    root.LeftChild = leaf;
    root.Item(1).RightChild = leaf;
    EXPECT_TRUE(EndsTheProgram([&] { Delete(Num(c.deleted)); }));
    const std::string report = ReadRaw("VARNIX.ERR");
    EXPECT_NE(report.find("Error 1006: File is damaged"), std::string::npos) << report;
    EXPECT_NE(report.find("Record: " + std::to_string(leaf) + "\r\n"), std::string::npos)
        << report;
    platform::FileClose(idx_.File.Handle);
    idx_ = KeyIndex{};
  }
}

TEST_F(BTreeTest, CheckIndexChangesNothing) {
  Make(6, false);
  std::mt19937 rng(5);
  for (int i = 0; i < 3000; ++i) Add(Num(std::uniform_int_distribution<int>(0, 99999)(rng)), i + 1);
  // Pages are dirty in the cache and older ones only on disk.
  auto state = [&] {
    std::vector<std::tuple<KeyIndex*, int32_t, bool>> buffers;
    for (const PageBuffer& b : Engine().Buffers) buffers.emplace_back(b.Owner, b.PageNo, b.Dirty);
    return std::make_tuple(buffers, PageOrder(), ReadRaw(name_), idx_.Root, idx_.File.Slots);
  };
  auto before = state();
  ExpectSound();
  EXPECT_TRUE(state() == before);
}

TEST_F(BTreeTest, CheckDataFileWalksTheFreeChain) {
  struct Case {
    const char* name;
    std::function<void(RecordFile&)> damage;
    const char* complaint;  // nullptr: none
  };
  const Case cases[] = {
      {"a sound chain", [](RecordFile&) {}, nullptr},
      {"a count too high", [](RecordFile& f) { f.Header.FreeCount = 3; },
       "free chain has 2 slots, header says 3"},
      {"a first free slot past the end", [](RecordFile& f) { f.Header.FirstFree = 40; },
       "free chain links to 40, outside 1..6"},
      {"a slot freed twice", [](RecordFile& f) { DeleteRec(f, 3); },
       "free chain comes back to slot 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFile f;
    MakeFile(f, Path("D.TBF"), 20);
    std::string record(20, '\0');
    for (int i = 1; i <= 6; ++i) {
      int32_t n = 0;
      AddRec(f, n, record.data());
    }
    DeleteRec(f, 3);
    DeleteRec(f, 5);
    c.damage(f);
    Problems problems = CheckDataFile(f);
    if (c.complaint == nullptr) {
      EXPECT_EQ(problems, Problems{});
    } else {
      EXPECT_TRUE(Mentions(problems, c.complaint)) << ::testing::PrintToString(problems);
    }
    CloseFile(f);
  }
}

}  // namespace
