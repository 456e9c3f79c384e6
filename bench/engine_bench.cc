// Speed of the keyed-file engine at and well beyond the size of a large church:
// building an index in random and in ascending key order, looking keys up,
// walking a whole index, and adding and reading records. Two index shapes are
// measured: unique 17-character keys (as the mailing-name index) and 24-character
// keys with duplicates (as the report sort index). Every file lives in one
// temporary folder made at start and removed at the end; the run works in it, so
// that the VARNIX.ERR of a fatal engine error is written there (and the folder
// kept, and named), never into the folder the bench was started from.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace {

struct IndexShape {
  const char* stem;  // file name stem
  int keyLen;
  bool duplicates;
};
constexpr IndexShape kMailNames{"MAILNAM", 17, false};
constexpr IndexShape kSortIndex{"TEMPIDX", 24, true};

// Items sharing one key in an index with duplicates.
constexpr int kCopiesPerKey = 8;
constexpr int kSignificantLetters = 5;  // 26^5 distinct keys, far more than needed
constexpr int kRecordLength = MaxDataRecSize;
constexpr uint32_t kBuildSeed = 1994;
constexpr uint32_t kProbeSeed = 2024;

enum class Order { kRandom, kAscending };

// The run's folder: made with mkdtemp, removed with everything in it at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tess-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string FileName(std::string_view name) const { return path_ + "/" + std::string(name); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

const ScratchFolder* g_folder = nullptr;

std::string BenchFile(std::string_view name) { return g_folder->FileName(name); }

// A fatal engine error ends the run at once, past the folder's removal.
void TellFatalError() {
  std::fprintf(stderr, "engine_bench: a fatal engine error; see %s\n", BenchFile("VARNIX.ERR").c_str());
}

struct Item {
  std::string key;
  DataRef ref;
};

// n in `width` capital letters, most significant first, so that text order is
// number order.
std::string Letters(int n, int width) {
  std::string text(static_cast<std::size_t>(width), 'A');
  for (int i = width - 1; i >= 0; --i, n /= 26)
    text[static_cast<std::size_t>(i)] = static_cast<char>('A' + n % 26);
  return text;
}

// Item i of an index: full-length keys whose first letters rise with i and whose
// filler varies, and data reference i + 1. With duplicates, kCopiesPerKey items in
// a row share a key and differ by data reference. Ascending i is ascending order.
Item MakeItem(const IndexShape& shape, int i) {
  const int keyNo = shape.duplicates ? i / kCopiesPerKey : i;
  std::string key = Letters(keyNo, kSignificantLetters);
  std::minstd_rand filler(static_cast<uint32_t>(keyNo) + 1);
  while (static_cast<int>(key.size()) < shape.keyLen) key += static_cast<char>('a' + filler() % 26);
  return {key, i + 1};
}

template <typename T>
void Shuffle(std::vector<T>& values, uint32_t seed) {
  std::mt19937 random(seed);
  std::shuffle(values.begin(), values.end(), random);
}

std::vector<Item> MakeItems(const IndexShape& shape, int count, Order order) {
  std::vector<Item> items;
  items.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) items.push_back(MakeItem(shape, i));
  if (order == Order::kRandom) Shuffle(items, kBuildSeed);
  return items;
}

// False when the engine refused an item (it should never).
bool AddAll(KeyIndex& idx, std::vector<Item>& items) {
  for (Item& item : items) {
    AddKey(idx, item.ref, item.key);
    if (!EngineOk()) return false;
  }
  return true;
}

int TreeHeight(KeyIndex& idx) {
  int height = 0;
  for (int32_t page = idx.Root; page != 0; page = FetchPage(idx, page).Page.LeftChild) ++height;
  return height;
}

// The tree's height and page count, shown beside the timings of the index benchmarks.
void ReportShape(benchmark::State& state, KeyIndex& idx) {
  state.counters["height"] = TreeHeight(idx);
  state.counters["pages"] = SlotCount(idx.File) - 1 - idx.File.Header.FreeCount;
}

// The index of `count` items added in random order, built on first use.
std::string BuiltIndex(const IndexShape& shape, int count) {
  static std::set<std::string> built;
  const std::string name = BenchFile(std::string(shape.stem) + "." + std::to_string(count));
  if (built.insert(name).second) {
    std::vector<Item> items = MakeItems(shape, count, Order::kRandom);
    KeyIndex idx;
    MakeIndex(idx, name, shape.keyLen, shape.duplicates);
    AddAll(idx, items);  // a refused item shows later as a miss or a short walk
    CloseIndex(idx);
  }
  return name;
}

int Count(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// A fresh index filled with every item, closed (all pages written) at the end.
void BM_AddKeys(benchmark::State& state, IndexShape shape, Order order) {
  std::vector<Item> items = MakeItems(shape, Count(state), order);
  const std::string name = BenchFile(std::string(shape.stem) + ".ADD");
  KeyIndex idx;
  for (auto _ : state) {
    MakeIndex(idx, name, shape.keyLen, shape.duplicates);
    const bool added = AddAll(idx, items);
    CloseIndex(idx);
    if (!added) {
      state.SkipWithError("AddKey refused an item");
      break;
    }
  }
  OpenIndex(idx, name, shape.keyLen, shape.duplicates);
  ReportShape(state, idx);
  CloseIndex(idx);
  state.SetItemsProcessed(state.iterations() * Count(state));
}

// One SearchKey per iteration for an existing key picked at random.
void BM_SearchKey(benchmark::State& state, IndexShape shape) {
  std::vector<Item> probes = MakeItems(shape, Count(state), Order::kAscending);
  Shuffle(probes, kProbeSeed);
  KeyIndex idx;
  OpenIndex(idx, BuiltIndex(shape, Count(state)), shape.keyLen, shape.duplicates);
  std::string key;
  DataRef ref = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    const Item& probe = probes[next];
    next = (next + 1) % probes.size();
    key = probe.key;
    SearchKey(idx, ref, key);
    if (!EngineOk() || key != probe.key) {
      state.SkipWithError("SearchKey missed an existing key");
      break;
    }
  }
  ReportShape(state, idx);
  CloseIndex(idx);
  state.SetItemsProcessed(state.iterations());
}

// The whole index in key order, from RewindIndex to the NextKey that finds no more.
void BM_WalkIndex(benchmark::State& state, IndexShape shape) {
  KeyIndex idx;
  OpenIndex(idx, BuiltIndex(shape, Count(state)), shape.keyLen, shape.duplicates);
  std::string key;
  DataRef ref = 0;
  for (auto _ : state) {
    RewindIndex(idx);
    int seen = 0;
    for (NextKey(idx, ref, key); EngineOk(); NextKey(idx, ref, key)) ++seen;
    if (seen != Count(state)) {
      state.SkipWithError("the walk did not visit every key once");
      break;
    }
  }
  ReportShape(state, idx);
  CloseIndex(idx);
  state.SetItemsProcessed(state.iterations() * Count(state));
}

// A live record: four zero bytes, then contents that differ from record to record.
std::vector<uint8_t> MakeRecord(int i) {
  std::vector<uint8_t> record(kRecordLength, 0);
  for (std::size_t b = 4; b < record.size(); ++b)
    record[b] = static_cast<uint8_t>('A' + (i + b) % 26);
  return record;
}

// A fresh data file filled with `count` records, closed at the end.
void BM_AddRec(benchmark::State& state) {
  const std::vector<uint8_t> record = MakeRecord(1);
  const std::string name = BenchFile("ADDREC.TBF");
  RecordFile f;
  for (auto _ : state) {
    MakeFile(f, name, kRecordLength);
    for (int i = 0; i < Count(state); ++i) {
      DataRef slot = 0;
      AddRec(f, slot, record.data());
    }
    CloseFile(f);
  }
  state.SetItemsProcessed(state.iterations() * Count(state));
}

// The data file of `count` records, built on first use.
std::string BuiltDataFile(int count) {
  static std::set<std::string> built;
  const std::string name = BenchFile("RECORDS." + std::to_string(count));
  if (built.insert(name).second) {
    RecordFile f;
    MakeFile(f, name, kRecordLength);
    for (int i = 1; i <= count; ++i) {
      DataRef slot = 0;
      AddRec(f, slot, MakeRecord(i).data());
    }
    CloseFile(f);
  }
  return name;
}

// Every record once per iteration, by slot number (as a rebuild reads them) or in
// random order (as lookups through an index do).
void BM_GetRec(benchmark::State& state, Order order) {
  std::vector<DataRef> slots(static_cast<std::size_t>(Count(state)));
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = static_cast<DataRef>(i + 1);
  if (order == Order::kRandom) Shuffle(slots, kProbeSeed);
  RecordFile f;
  OpenFile(f, BuiltDataFile(Count(state)), kRecordLength);
  std::vector<uint8_t> record(kRecordLength);
  for (auto _ : state) {
    for (DataRef slot : slots) {
      GetRec(f, slot, record.data());
      benchmark::DoNotOptimize(record.data());
    }
  }
  CloseFile(f);
  state.SetItemsProcessed(state.iterations() * Count(state));
}

// ---- Saving one family ------------------------------------------------------------

// The main database's shape: families, 3 members and 6 extra lines each, with the
// three indexes, built on first use and kept open.
struct Church {
  RecordFile mail, members, extras;
  KeyIndex names, memberIndex, extraIndex;
  int families = 0;
};

constexpr int kMembersPerFamily = 3, kLinesPerFamily = 6;

std::string Key(int n, int width) { return Letters(n, width); }

// Family i's records rewritten as an edit saves them: each key and record taken
// out and put back.
void ReplaceFamily(Church& c, int i) {
  const auto replace = [](RecordFile& file, KeyIndex& index, std::string key) {
    DataRef ref = 0;
    std::string found = key;
    DeleteKey(index, ref, found);
    if (EngineOk()) DeleteRec(file, ref);
    AddRec(file, ref, MakeRecord(ref).data());  // the longest record: each file takes its length
    AddKey(index, ref, key);
  };
  replace(c.mail, c.names, Key(i, 15));
  for (int m = 0; m < kMembersPerFamily; ++m) replace(c.members, c.memberIndex, Key(i * 16 + m, 4));
  for (int x = 0; x < kLinesPerFamily; ++x) replace(c.extras, c.extraIndex, Key(i * 16 + x, 4));
}

Church& BuiltChurch(int families) {
  static Church church;
  if (church.families == families) return church;
  MakeFile(church.mail, BenchFile("MAIL.TBF"), 209);
  MakeFile(church.members, BenchFile("MEMBERS.TBF"), 234);
  MakeFile(church.extras, BenchFile("MEMBEXT.TBF"), 69);
  MakeIndex(church.names, BenchFile("MAILNAM.IDX"), 17, false);
  MakeIndex(church.memberIndex, BenchFile("MEMBIDX.IDX"), 10, false);
  MakeIndex(church.extraIndex, BenchFile("MEMBX.IDX"), 6, false);
  BeginUnit();  // on disk before the timing starts
  for (int i = 0; i < families; ++i) ReplaceFamily(church, i);
  CommitUnit();
  church.families = families;
  return church;
}

// One family saved per iteration, in a unit of change (journaled, durable at its
// end) or without one (held in the cache until close, as before units existed).
void BM_SaveFamily(benchmark::State& state, bool journaled) {
  RecoverJournal(BenchFile(""), std::vector<std::string>{});
  Church& church = BuiltChurch(Count(state));
  std::mt19937 random(kProbeSeed);
  for (auto _ : state) {
    if (journaled) BeginUnit();
    ReplaceFamily(church, static_cast<int>(random() % static_cast<uint32_t>(church.families)));
    if (journaled) CommitUnit();
  }
  state.SetItemsProcessed(state.iterations());
}

// 10,000 items (a large church) and 100,000 (a tree of height 4).
void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("n")->Arg(10'000)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void SearchSizes(benchmark::internal::Benchmark* b) {
  b->ArgName("n")->Arg(10'000)->Arg(100'000)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_CAPTURE(BM_AddKeys, unique_random, kMailNames, Order::kRandom)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_AddKeys, unique_ascending, kMailNames, Order::kAscending)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_AddKeys, duplicates_random, kSortIndex, Order::kRandom)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_AddKeys, duplicates_ascending, kSortIndex, Order::kAscending)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SearchKey, unique, kMailNames)->Apply(SearchSizes);
BENCHMARK_CAPTURE(BM_SearchKey, duplicates, kSortIndex)->Apply(SearchSizes);
BENCHMARK_CAPTURE(BM_WalkIndex, unique, kMailNames)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_WalkIndex, duplicates, kSortIndex)->Apply(Sizes);
BENCHMARK(BM_AddRec)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_SaveFamily, in_a_unit, true)->Arg(9'999)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveFamily, without_a_unit, false)->Arg(9'999)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GetRec, by_slot, Order::kAscending)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetRec, random, Order::kRandom)->Apply(Sizes);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  InitEngine();
  const ScratchFolder folder;
  g_folder = &folder;
  std::filesystem::current_path(folder.Path());
  SetFatalCleanup(TellFatalError);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
