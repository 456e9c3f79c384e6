// Integrity checks of an open index and of a data file's free chain, for tests and
// tools. An index is walked from its live root: every page within the file and
// reached once, 16 to 32 items except the root (1 to 32), items ascending within
// a page and between the separators above it, keys no longer than K, all leaves
// at one depth no deeper than 4. Its free chain must be sound, miss every tree
// page, and with the tree and the header account for every slot.
//
// The checks must leave the engine as they found it, so pages are never fetched
// through the cache (that would reorder it and could write pages back): a page is
// read from the buffer that holds it, or else straight from the file. Free slots
// are always on disk, since freeing a slot writes its link through at once.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace {

using Problems = std::vector<std::string>;

std::string PageName(int32_t page) { return "page " + std::to_string(page); }

// The key as far as it can be read: a damaged length may claim more than the item holds.
std::string_view KeyOf(const IndexItem& item) {
  return std::string_view(item.Key, std::min<std::size_t>(item.KeyLen, MaxKeyLen));
}

std::string KeyName(const IndexItem& item) {
  return "key " + ShowKey(KeyOf(item)) + " (" + std::to_string(item.DataRef) + ")";
}

// Reads slot n of the file straight from disk; false when it is not all there.
bool ReadSlot(const RecordFile& f, int32_t n, void* buffer, std::size_t length) {
  std::size_t transferred = 0;
  int64_t offset = static_cast<int64_t>(n) * f.Header.RecordLength;
  int code = platform::FileReadAt(f.Handle, offset, buffer, length, transferred);
  return code == platform::ioerr::kNone && transferred == length;
}

// Walks a free chain from the header's first free slot. Slots that are marked in
// `taken` (the pages of an index tree) must not appear in it.
Problems CheckFreeChain(const RecordFile& f, const std::vector<bool>& taken,
                        int32_t& chainLength) {
  Problems problems;
  std::vector<bool> inChain(f.Slots > 0 ? f.Slots : 0, false);
  chainLength = 0;
  int32_t link = f.Header.FirstFree;
  while (link != -1) {
    std::string at = "free slot " + std::to_string(link);
    if (link < 1 || link >= f.Slots) {
      problems.push_back("free chain links to " + std::to_string(link) + ", outside 1.." +
                         std::to_string(f.Slots - 1));
      break;
    }
    if (inChain[link]) {
      problems.push_back("free chain comes back to slot " + std::to_string(link));
      break;
    }
    inChain[link] = true;
    ++chainLength;
    if (link < static_cast<int32_t>(taken.size()) && taken[link]) {
      problems.push_back(at + " is also a page of the tree");
    }
    int32_t next = 0;
    if (!ReadSlot(f, link, &next, sizeof next)) {
      problems.push_back(at + " cannot be read");
      break;
    }
    link = next;
  }
  if (chainLength != f.Header.FreeCount) {
    problems.push_back("free chain has " + std::to_string(chainLength) + " slots, header says " +
                       std::to_string(f.Header.FreeCount));
  }
  return problems;
}

class IndexWalk {
 public:
  explicit IndexWalk(KeyIndex& idx)
      : idx_(idx), reached_(idx.File.Slots > 0 ? idx.File.Slots : 0, false) {}

  Problems Run() {
    if (idx_.Root != 0) WalkPage(idx_.Root, 1, nullptr, nullptr);
    int32_t freePages = 0;
    for (std::string& problem : CheckFreeChain(idx_.File, reached_, freePages)) {
      problems_.push_back(std::move(problem));
    }
    if (treePages_ + freePages + 1 != idx_.File.Slots) {
      problems_.push_back(std::to_string(treePages_) + " tree pages and " +
                          std::to_string(freePages) + " free pages do not fill " +
                          std::to_string(idx_.File.Slots) + " slots");
    }
    return problems_;
  }

 private:
  // The page as the engine sees it now: from the buffer that holds it, else from disk.
  bool ReadPage(int32_t page, IndexPage& out) {
    for (const PageBuffer& buffer : Engine().Buffers) {
      if (buffer.Owner == &idx_ && buffer.PageNo == page) {
        out = buffer.Page;
        return true;
      }
    }
    PageBuffer local{};
    std::size_t pageSize = 5 + PageItems * (idx_.KeyLen + 9);
    if (!ReadSlot(idx_.File, page, &local.Page, pageSize)) return false;
    UnpackPage(local, idx_.KeyLen);
    out = local.Page;
    return true;
  }

  bool Ordered(const IndexItem& lower, const IndexItem& upper) const {
    return CompareItems(KeyOf(lower), KeyOf(upper), lower.DataRef, upper.DataRef,
                        idx_.Duplicates) < 0;
  }

  void Complain(int32_t page, const std::string& what) {
    problems_.push_back(PageName(page) + ": " + what);
  }

  // Every item of the page lies strictly between `lower` and `upper` (either may
  // be absent), and so must every item below it.
  void WalkPage(int32_t page, int depth, const IndexItem* lower, const IndexItem* upper) {
    if (page < 1 || page >= idx_.File.Slots) {
      problems_.push_back("a child link names " + PageName(page) + ", outside 1.." +
                          std::to_string(idx_.File.Slots - 1));
      return;
    }
    if (reached_[page]) {
      Complain(page, "reached twice");
      return;
    }
    reached_[page] = true;
    ++treePages_;
    if (depth > MaxPathDepth) {
      Complain(page, "at depth " + std::to_string(depth) + ", deeper than " +
                         std::to_string(MaxPathDepth));
      return;
    }
    IndexPage p;
    if (!ReadPage(page, p)) {
      Complain(page, "cannot be read");
      return;
    }
    int least = depth == 1 ? 1 : MinPageItems;
    if (p.Count < least || p.Count > PageItems) {
      Complain(page, "holds " + std::to_string(p.Count) + " items, not " + std::to_string(least) +
                         " to " + std::to_string(PageItems));
      if (p.Count > PageItems) return;
    }
    CheckItems(page, p, lower, upper);
    bool leaf = p.LeftChild == 0;
    for (int i = 1; i <= p.Count; ++i) {
      if ((p.Item(i).RightChild == 0) != leaf) {
        Complain(page, "mixes leaf and inner children");
        return;
      }
    }
    if (leaf) {
      if (leafDepth_ == 0) leafDepth_ = depth;
      if (depth != leafDepth_) {
        Complain(page, "is a leaf at depth " + std::to_string(depth) + ", others at " +
                           std::to_string(leafDepth_));
      }
      return;
    }
    for (int i = 0; i <= p.Count; ++i) {
      int32_t child = i == 0 ? p.LeftChild : p.Item(i).RightChild;
      WalkPage(child, depth + 1, i == 0 ? lower : &p.Item(i),
               i == p.Count ? upper : &p.Item(i + 1));
    }
  }

  void CheckItems(int32_t page, const IndexPage& p, const IndexItem* lower,
                  const IndexItem* upper) {
    for (int i = 1; i <= p.Count; ++i) {
      const IndexItem& item = p.Item(i);
      if (item.KeyLen > idx_.KeyLen) {
        Complain(page, "item " + std::to_string(i) + " has a key of " +
                           std::to_string(item.KeyLen) + " characters, more than " +
                           std::to_string(idx_.KeyLen));
      }
      if (i > 1 && !Ordered(p.Item(i - 1), item)) {
        Complain(page, "item " + std::to_string(i) + ", " + KeyName(item) + ", is out of order");
      }
      if ((lower != nullptr && !Ordered(*lower, item)) ||
          (upper != nullptr && !Ordered(item, *upper))) {
        Complain(page, "item " + std::to_string(i) + ", " + KeyName(item) +
                           ", lies outside its separators");
      }
    }
  }

  KeyIndex& idx_;
  Problems problems_;
  std::vector<bool> reached_;
  int32_t treePages_ = 0;
  int leafDepth_ = 0;
};

}  // namespace

std::string ShowKey(std::string_view key) {
  std::string shown = "\"";
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\\' && c != '"') {
      shown += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return shown + "\"";
}

std::vector<std::string> CheckIndex(KeyIndex& idx) { return IndexWalk(idx).Run(); }

std::vector<std::string> CheckDataFile(RecordFile& f) {
  int32_t chainLength = 0;
  return CheckFreeChain(f, {}, chainLength);
}
