// Adding and deleting index items. Every page but the root keeps 16 to 32 items:
// a full page splits 16 / median / 16 around the new item, and a page that drops
// to 15 borrows (n - 15) div 2 items through the parent from a sibling of n items,
// or is merged with a sibling of 16 into one page of 32. The right sibling is
// preferred; these rules fix the shape of the tree, which other programs that
// walk our index files depend on.
//
// Page buffers are shared by all indexes, so a reference to one is dropped before
// any call that may fetch an unknown number of pages (the recursion) and the page
// is fetched again afterwards. Within one step at most three pages are held
// across at most two fetches; the cache hands a buffer over only after
// PageBufferCount - 1 fetches of other pages, so those references stay good.
#include <cstring>

#include "engine/engine.h"
#include "engine/internal.h"

using engine_internal::Op;

namespace {

constexpr std::string_view kTooDeep = " lies deeper than a tree can grow";

constexpr int kMedian = MinPageItems;  // items at or below it stay in a page that splits

// The state of one AddKey or DeleteKey.
struct TreeChange {
  KeyIndex& idx;
  std::string_view key;  // already cut to the index's K
  DataRef dataRef;       // DeleteKey hands back the one of the item removed
  IndexItem carried{};   // the item passed up to the parent level
  bool carrying = false;
  bool shortPage = false;  // the page just below has MinPageItems - 1 items
  int32_t foundPage = 0;   // where the item being deleted lies
  int foundItem = 0;
};

struct Bisection {
  int below;  // the last item below the key (0: none); the search goes on in the child after it
  int found;  // the item equal to the key, or 0
};

void CutKey(std::string& key, int keyLen) {
  if (key.size() > static_cast<std::size_t>(keyLen)) key.resize(keyLen);
}

int32_t ChildAt(const IndexPage& page, int j) {
  return j == 0 ? page.LeftChild : page.Item(j).RightChild;
}

uint8_t ItemCount(int n) { return static_cast<uint8_t>(n); }

Bisection Bisect(const TreeChange& change, const IndexPage& page) {
  int low = 1, high = page.Count, mid = 0;
  while (low <= high) {
    mid = (low + high) / 2;
    const IndexItem& item = page.Item(mid);
    int cmp = CompareItems(change.key, item.KeyText(), change.dataRef, item.DataRef,
                           change.idx.Duplicates);
    if (cmp <= 0) high = mid - 1;
    if (cmp >= 0) low = mid + 1;
  }
  return Bisection{high, low - high > 1 ? mid : 0};
}

IndexItem NewItem(const TreeChange& change) {
  IndexItem item{};
  item.DataRef = change.dataRef;
  item.RightChild = 0;
  item.KeyLen = static_cast<uint8_t>(change.key.size());
  std::memcpy(item.Key, change.key.data(), change.key.size());
  return item;
}

// ---- Insertion ----------------------------------------------------------------

// Puts the carried item after item h of page r, splitting r when it is full; the
// median of a split is carried on up.
void InsertItem(TreeChange& change, int32_t r, int h) {
  PageBuffer& pBuffer = FetchPage(change.idx, r);
  IndexPage& p = pBuffer.Page;
  if (p.Count < PageItems) {
    p.Count = ItemCount(p.Count + 1);
    for (int i = p.Count; i >= h + 2; --i) p.Item(i) = p.Item(i - 1);
    p.Item(h + 1) = change.carried;
    change.carrying = false;
  } else {
    PageBuffer& bBuffer = AllocPage(change.idx);
    IndexPage& b = bBuffer.Page;
    IndexItem median;
    if (h == kMedian) {
      median = change.carried;
      for (int i = 1; i <= kMedian; ++i) b.Item(i) = p.Item(i + kMedian);
    } else if (h < kMedian) {
      median = p.Item(kMedian);
      for (int i = kMedian; i >= h + 2; --i) p.Item(i) = p.Item(i - 1);
      p.Item(h + 1) = change.carried;
      for (int i = 1; i <= kMedian; ++i) b.Item(i) = p.Item(i + kMedian);
    } else {
      int k = h - kMedian;  // where the carried item lands in the new page
      median = p.Item(kMedian + 1);
      for (int i = 1; i <= k - 1; ++i) b.Item(i) = p.Item(i + kMedian + 1);
      b.Item(k) = change.carried;
      for (int i = k + 1; i <= kMedian; ++i) b.Item(i) = p.Item(i + kMedian);
    }
    p.Count = ItemCount(kMedian);
    b.Count = ItemCount(kMedian);
    b.LeftChild = median.RightChild;
    median.RightChild = bBuffer.PageNo;
    change.carried = median;
    MarkPageDirty(bBuffer);
  }
  MarkPageDirty(pBuffer);
}

// Page r lies at `level` (the root at 1); a tree deeper than any can be is damage.
void DescendInsert(TreeChange& change, int32_t r, int level) {
  if (r == 0) {
    change.carried = NewItem(change);
    change.carrying = true;
    return;
  }
  if (level > MaxPathDepth) engine_internal::PageDamaged(change.idx, r, kTooDeep);
  const IndexPage& p = FetchPage(change.idx, r).Page;
  Bisection at = Bisect(change, p);
  if (at.found != 0) {
    Engine().EngineOk = false;
    change.carrying = false;
    return;
  }
  DescendInsert(change, ChildAt(p, at.below), level + 1);
  if (change.carrying) InsertItem(change, r, at.below);
}

// ---- Deletion -----------------------------------------------------------------

// The parent, the short page and its sibling must be three pages; a damaged tree
// that names one page twice would have a page merged into itself and let go.
void CheckThreePages(const TreeChange& change, int32_t r, int32_t x, int32_t s) {
  if (s == x || s == r || x == r) engine_internal::PageDamaged(change.idx, s, " is named twice where three pages are needed");
}

// Page x, the child of page r below item h, has one item too few: fill it from a
// sibling or merge the two, taking the separator from r.
void Rebalance(TreeChange& change, int32_t r, int32_t x, int h) {
  KeyIndex& idx = change.idx;
  PageBuffer& pBuffer = FetchPage(idx, r);
  PageBuffer& uBuffer = FetchPage(idx, x);
  IndexPage& p = pBuffer.Page;
  IndexPage& u = uBuffer.Page;
  constexpr int kShort = MinPageItems - 1;
  if (p.Count > h) {  // x has a right sibling
    ++h;
    int32_t s = p.Item(h).RightChild;
    CheckThreePages(change, r, x, s);
    PageBuffer& bBuffer = FetchPage(idx, s);
    IndexPage& b = bBuffer.Page;
    int n = b.Count;
    int m = (n - kShort) / 2;  // items that leave the sibling
    u.Item(kShort + 1) = p.Item(h);
    u.Item(kShort + 1).RightChild = b.LeftChild;
    if (m > 0) {
      for (int i = 1; i <= m - 1; ++i) u.Item(kShort + 1 + i) = b.Item(i);
      p.Item(h) = b.Item(m);
      p.Item(h).RightChild = s;
      b.LeftChild = b.Item(m).RightChild;
      b.Count = ItemCount(n - m);
      for (int i = 1; i <= n - m; ++i) b.Item(i) = b.Item(i + m);
      u.Count = ItemCount(kShort + m);
      change.shortPage = false;
      MarkPageDirty(bBuffer);
    } else {
      for (int i = 1; i <= MinPageItems; ++i) u.Item(kShort + 1 + i) = b.Item(i);
      for (int i = h; i <= p.Count - 1; ++i) p.Item(i) = p.Item(i + 1);
      u.Count = ItemCount(PageItems);
      p.Count = ItemCount(p.Count - 1);
      ReleasePage(bBuffer);
      change.shortPage = p.Count < MinPageItems;
    }
    MarkPageDirty(uBuffer);
  } else {  // x is the rightmost child: use its left sibling
    int32_t s = ChildAt(p, h - 1);
    CheckThreePages(change, r, x, s);
    PageBuffer& bBuffer = FetchPage(idx, s);
    IndexPage& b = bBuffer.Page;
    int n = b.Count;
    int a = n + 1;
    int m = (a - MinPageItems) / 2;
    if (m > 0) {
      for (int i = kShort; i >= 1; --i) u.Item(i + m) = u.Item(i);
      u.Item(m) = p.Item(h);
      u.Item(m).RightChild = u.LeftChild;
      a -= m;
      for (int i = m - 1; i >= 1; --i) u.Item(i) = b.Item(i + a);
      u.LeftChild = b.Item(a).RightChild;
      p.Item(h) = b.Item(a);
      p.Item(h).RightChild = x;
      b.Count = ItemCount(a - 1);
      u.Count = ItemCount(kShort + m);
      change.shortPage = false;
      MarkPageDirty(uBuffer);
    } else {
      b.Item(MinPageItems + 1) = p.Item(h);
      b.Item(MinPageItems + 1).RightChild = u.LeftChild;
      for (int i = 1; i <= kShort; ++i) b.Item(MinPageItems + 1 + i) = u.Item(i);
      b.Count = ItemCount(PageItems);
      p.Count = ItemCount(p.Count - 1);
      ReleasePage(uBuffer);
      change.shortPage = p.Count < MinPageItems;
    }
    MarkPageDirty(bBuffer);
  }
  MarkPageDirty(pBuffer);
}

// Replaces the item being deleted by the greatest item of subtree y, taken out of
// its leaf.
void TakePredecessor(TreeChange& change, int32_t y, int level) {
  if (level > MaxPathDepth) engine_internal::PageDamaged(change.idx, y, kTooDeep);
  PageBuffer& qBuffer = FetchPage(change.idx, y);
  IndexPage& q = qBuffer.Page;
  int count = q.Count;
  int32_t z = q.Item(count).RightChild;
  if (z != 0) {
    TakePredecessor(change, z, level + 1);
    if (change.shortPage) Rebalance(change, y, z, count);
    return;
  }
  PageBuffer& pBuffer = FetchPage(change.idx, change.foundPage);
  IndexItem& target = pBuffer.Page.Item(change.foundItem);
  IndexItem& last = q.Item(count);
  last.RightChild = target.RightChild;
  target = last;
  q.Count = ItemCount(count - 1);
  change.shortPage = q.Count < MinPageItems;
  MarkPageDirty(pBuffer);
  MarkPageDirty(qBuffer);
}

void DescendDelete(TreeChange& change, int32_t r, int level) {
  if (r == 0) {
    Engine().EngineOk = false;
    change.shortPage = false;
    return;
  }
  if (level > MaxPathDepth) engine_internal::PageDamaged(change.idx, r, kTooDeep);
  PageBuffer& pBuffer = FetchPage(change.idx, r);
  IndexPage& p = pBuffer.Page;
  Bisection at = Bisect(change, p);
  int32_t x = ChildAt(p, at.below);
  if (at.found == 0) {
    DescendDelete(change, x, level + 1);
  } else {
    change.dataRef = p.Item(at.found).DataRef;
    if (x == 0) {
      p.Count = ItemCount(p.Count - 1);
      change.shortPage = p.Count < MinPageItems;
      for (int i = at.found; i <= p.Count; ++i) p.Item(i) = p.Item(i + 1);
      MarkPageDirty(pBuffer);
      return;
    }
    change.foundPage = r;
    change.foundItem = at.found;
    TakePredecessor(change, x, level + 1);
  }
  if (change.shortPage) Rebalance(change, r, x, at.below);
}

}  // namespace

void AddKey(KeyIndex& idx, DataRef dataRef, std::string& key) {
  Op op("AddKey");
  CutKey(key, idx.KeyLen);
  Engine().EngineOk = true;
  TreeChange change{idx, key, dataRef};
  DescendInsert(change, idx.Root, 1);
  if (change.carrying) {  // the tree was empty or its root split: grow a new root
    PageBuffer& qBuffer = AllocPage(idx);
    IndexPage& q = qBuffer.Page;
    q.Count = 1;
    q.LeftChild = idx.Root;
    q.Item(1) = change.carried;
    MarkPageDirty(qBuffer);
    idx.Root = qBuffer.PageNo;
  }
  idx.Depth = 0;
}

void DeleteKey(KeyIndex& idx, DataRef& dataRef, std::string& key) {
  Op op("DeleteKey");
  CutKey(key, idx.KeyLen);
  Engine().EngineOk = true;
  TreeChange change{idx, key, dataRef};
  DescendDelete(change, idx.Root, 1);
  if (change.shortPage) {
    PageBuffer& rootBuffer = FetchPage(idx, idx.Root);
    if (rootBuffer.Page.Count == 0) {  // the root's last item went down in a merge
      idx.Root = rootBuffer.Page.LeftChild;
      ReleasePage(rootBuffer);
    }
  }
  dataRef = change.dataRef;
  idx.Depth = 0;
}
