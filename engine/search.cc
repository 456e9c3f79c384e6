// Finding keys in an index and stepping through it. The current position is the
// path from the root to the current item kept in the handle: for every step above
// the last, the item number names the child the path goes down through (0 the
// leftmost child, j the right child of item j); at the last step it is the
// current item, which may lie in an inner page. Stepping past either end clears
// the position, so the following call starts again from the other end.
#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/internal.h"

using engine_internal::Op;

namespace {

void CutKey(std::string& key, int keyLen) {
  if (key.size() > static_cast<std::size_t>(keyLen)) key.resize(keyLen);
}

// The child below item j: the leftmost child for 0, else the right child of j.
int32_t ChildAt(const IndexPage& page, int j) {
  return j == 0 ? page.LeftChild : page.Item(j).RightChild;
}

// One step down the current position, which a damaged tree must not overflow.
void StepDown(KeyIndex& idx, int32_t page, int32_t item) {
  if (idx.Depth >= MaxPathDepth) engine_internal::PageDamaged(idx, page, " lies deeper than a tree can grow");
  idx.Path[++idx.Depth] = PathStep{page, item};
}

void TakeItem(const IndexItem& item, DataRef& dataRef, std::string& key) {
  key.assign(item.KeyText());
  dataRef = item.DataRef;
}

}  // namespace

void LocateKey(KeyIndex& idx, std::string& key, DataRef& dataRef) {
  EngineState& engine = Engine();
  CutKey(key, idx.KeyLen);
  engine.EngineOk = false;
  int32_t& d = idx.Depth;
  d = 0;
  int32_t r = idx.Root;
  while (r != 0 && !engine.EngineOk) {
    StepDown(idx, r, 0);
    const IndexPage& p = FetchPage(idx, r).Page;
    // Reference 0 sorts below every stored item of an equal key, so in an index
    // with duplicates this never matches and ends before the first of them.
    int low = 1, high = p.Count, mid = 0;
    while (low <= high) {
      mid = (low + high) / 2;
      int cmp = CompareItems(key, p.Item(mid).KeyText(), 0, p.Item(mid).DataRef, idx.Duplicates);
      if (cmp <= 0) high = mid - 1;
      if (cmp >= 0) low = mid + 1;
    }
    if (low - high > 1) {
      dataRef = p.Item(mid).DataRef;
      high = mid;
      engine.EngineOk = true;
    }
    r = ChildAt(p, high);
    idx.Path[d].Item = high;
  }
  if (!engine.EngineOk && d > 0) {
    // Climb to the greatest item below the key, or to no position at all.
    while (d > 1 && idx.Path[d].Item == 0) --d;
    if (idx.Path[d].Item == 0) d = 0;
  }
}

void SearchKey(KeyIndex& idx, DataRef& dataRef, std::string& key) {
  Op op("SearchKey");
  LocateKey(idx, key, dataRef);
  if (!EngineOk()) NextKey(idx, dataRef, key);
}

void NextKey(KeyIndex& idx, DataRef& dataRef, std::string& key) {
  Op op("NextKey");
  int32_t& d = idx.Depth;
  const IndexPage* p = nullptr;
  int32_t r = idx.Root;
  if (d != 0) {
    p = &FetchPage(idx, idx.Path[d].Page).Page;
    r = ChildAt(*p, idx.Path[d].Item);
  }
  while (r != 0) {  // down to the leftmost leaf of the subtree after the current item
    StepDown(idx, r, 0);
    p = &FetchPage(idx, r).Page;
    r = p->LeftChild;
  }
  if (d != 0) {
    while (d > 1 && idx.Path[d].Item == p->Count) {
      --d;
      p = &FetchPage(idx, idx.Path[d].Page).Page;
    }
    if (idx.Path[d].Item < p->Count) {
      ++idx.Path[d].Item;
      TakeItem(p->Item(idx.Path[d].Item), dataRef, key);
    } else {
      d = 0;
    }
  }
  Engine().EngineOk = d != 0;
}

void PrevKey(KeyIndex& idx, DataRef& dataRef, std::string& key) {
  Op op("PrevKey");
  int32_t& d = idx.Depth;
  const IndexPage* p = nullptr;
  int32_t r = idx.Root;
  if (d != 0) {
    p = &FetchPage(idx, idx.Path[d].Page).Page;
    --idx.Path[d].Item;
    r = ChildAt(*p, idx.Path[d].Item);
  }
  while (r != 0) {  // down to the rightmost leaf of the subtree before the current item
    p = &FetchPage(idx, r).Page;
    StepDown(idx, r, p->Count);
    r = p->Item(p->Count).RightChild;
  }
  if (d != 0) {
    while (d > 1 && idx.Path[d].Item == 0) {
      --d;
      p = &FetchPage(idx, idx.Path[d].Page).Page;
    }
    if (idx.Path[d].Item > 0) {
      TakeItem(p->Item(idx.Path[d].Item), dataRef, key);
    } else {
      d = 0;
    }
  }
  Engine().EngineOk = d != 0;
}

void RewindIndex(KeyIndex& idx) { idx.Depth = 0; }
