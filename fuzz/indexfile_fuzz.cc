// Arbitrary bytes as an index file, opened through the engine from memory and
// walked: forwards with NextKey to its end, backwards with PrevKey, searched with
// SearchKey, checked with CheckIndex. The input is a selector byte (bits 0-1 the
// key length of one of the suite's indexes, bit 2 duplicates allowed), a key (a
// length byte, then that many bytes) and the file.
//
// Whatever the file, the engine must stop with a fatal error before it reads or
// writes past a page or its path, also when a key is added to or deleted from a
// damaged index, as a program that has not checked it would. When CheckIndex
// finds nothing wrong, the walks must give every item in order both ways,
// searches must land where the order says, and a key added and deleted again
// must leave a sound tree that still opens sound after the close.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz/support.h"
#include "platform/files.h"

namespace {

constexpr const char* kName = "INDEX.IDX";
constexpr int kKeyLengths[] = {17, 10, 6, 24};

struct Item {
  std::string Key;
  DataRef Ref = 0;
  bool operator==(const Item&) const = default;
};

using Index = fuzzing::OpenedFile<KeyIndex, CloseIndex>;

// Every item from one end to the other (backwards: last first), at most `most`.
std::vector<Item> Walk(KeyIndex& idx, bool forwards, std::size_t most) {
  std::vector<Item> items;
  RewindIndex(idx);
  while (items.size() < most) {
    Item item;
    if (forwards) {
      NextKey(idx, item.Ref, item.Key);
    } else {
      PrevKey(idx, item.Ref, item.Key);
    }
    if (!EngineOk()) break;
    items.push_back(item);
  }
  return items;
}

// SearchKey lands on the first item at or above the key (with duplicates, the
// first of an equal key), or reports none.
void CheckSearch(KeyIndex& idx, const std::vector<Item>& items, const std::string& wanted) {
  std::string key = wanted;
  DataRef ref = 0;
  SearchKey(idx, ref, key);
  const std::string cut = wanted.substr(0, idx.KeyLen);
  const auto at = std::find_if(items.begin(), items.end(), [&](const Item& item) {
    return CompareItems(item.Key, cut, 0, 0, false) >= 0;
  });
  if (at == items.end()) {
    if (EngineOk()) fuzzing::Fail("a search past the last key found one");
  } else if (!EngineOk() || !(Item{key, ref} == *at)) {
    fuzzing::Fail("a search landed elsewhere than the order says");
  }
}

bool Sound(KeyIndex& idx) { return CheckIndex(idx).empty(); }

void CheckSoundTree(KeyIndex& idx, const std::vector<Item>& forwards, const std::string& key) {
  for (std::size_t i = 1; i < forwards.size(); ++i) {
    const Item& a = forwards[i - 1];
    const Item& b = forwards[i];
    if (CompareItems(a.Key, b.Key, a.Ref, b.Ref, idx.Duplicates) >= 0)
      fuzzing::Fail("the walk forwards is out of order");
  }
  std::vector<Item> backwards = Walk(idx, false, forwards.size() + 1);
  std::reverse(backwards.begin(), backwards.end());
  if (backwards != forwards) fuzzing::Fail("the walk backwards differs from the walk forwards");
  for (std::size_t i = 0; i < forwards.size(); i += 1 + forwards.size() / 8)
    CheckSearch(idx, forwards, forwards[i].Key);
  CheckSearch(idx, forwards, key);

  std::string added = key;
  const DataRef ref = 1 + static_cast<DataRef>(forwards.size());
  AddKey(idx, ref, added);
  const bool wasAdded = EngineOk();
  if (!Sound(idx)) fuzzing::Fail("adding a key left an unsound tree");
  if (Walk(idx, true, forwards.size() + 2).size() != forwards.size() + (wasAdded ? 1 : 0))
    fuzzing::Fail("adding a key did not add one item");
  if (!wasAdded) return;
  DataRef deleted = ref;
  DeleteKey(idx, deleted, added);
  if (!EngineOk()) fuzzing::Fail("the key added cannot be deleted");
  if (!Sound(idx)) fuzzing::Fail("deleting a key left an unsound tree");
  if (Walk(idx, true, forwards.size() + 1) != forwards)
    fuzzing::Fail("adding and deleting a key changed the other items");
}

void Run(int keyLen, bool duplicates, const std::string& key) {
  KeyIndex& idx = Index::Start();
  OpenIndex(idx, kName, keyLen, duplicates);
  if (!EngineOk()) return;  // taken as missing: the programs rebuild it
  Index::MarkOpen(true);
  const bool sound = Sound(idx);
  const std::size_t most = static_cast<std::size_t>(PageItems) * SlotCount(idx.File) + 1;
  const std::vector<Item> forwards = Walk(idx, true, most);
  if (sound) {
    CheckSoundTree(idx, forwards, key);
  } else {
    // As a program would use a damaged index it has not checked.
    Walk(idx, false, most);
    std::string k = key;
    DataRef ref = 0;
    SearchKey(idx, ref, k);
    k = key;
    AddKey(idx, 1, k);
    ref = 1;
    DeleteKey(idx, ref, k);
  }
  Index::MarkOpen(false);
  CloseIndex(idx);
  if (!sound) return;
  const bool opens = fuzzing::RunsToItsEnd([&] { OpenIndex(idx, kName, keyLen, duplicates); });
  if (!opens || !EngineOk() || !Sound(idx)) fuzzing::Fail("a sound index closed does not open sound");
  CloseIndex(idx);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t keySize = std::min<std::size_t>(data[1], size - 2);
  const std::string key(fuzzing::Bytes(data + 2, keySize));
  fuzzing::StartInput();
  platform::PutMemoryFileForTests(kName, fuzzing::Bytes(data + 2 + keySize, size - 2 - keySize));
  const int keyLen = kKeyLengths[data[0] % 4];
  const bool duplicates = (data[0] & 4) != 0;
  fuzzing::RunsToItsEnd([&] { Run(keyLen, duplicates, key); });
  return 0;
}
