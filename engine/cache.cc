// Index files and the page cache. An index file is a data file whose record is one
// page of P = 5 + 32 * (K + 9) bytes. In memory every page has the working layout
// of IndexPage (34-byte items whatever K is); pages are packed to K + 9 bytes per
// item just before they are written and unpacked just after they are read. The
// 27 buffers are shared by all open indexes and replaced least recently used first.
#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/internal.h"

using engine_internal::Op;

namespace {

constexpr uint16_t kKeyTooLong = 1002;
constexpr uint16_t kPageSizeDiffers = 1004;
constexpr int kWorkingItemSize = MaxKeyLen + 9;
constexpr int kPageHeadSize = 5;

int PageSize(int keyLen) { return kPageHeadSize + PageItems * (keyLen + 9); }

uint8_t* Bytes(PageBuffer& buffer) { return reinterpret_cast<uint8_t*>(&buffer.Page); }

PageBuffer& Buffer(int number) { return Engine().Buffers[number]; }

// Moves the buffer to the most recently used end of the order.
void Touch(int number) {
  EngineState& e = Engine();
  if (e.Newest == number) return;
  const int older = e.Older[number], newer = e.Newer[number];
  if (older != 0) e.Newer[older] = newer; else e.Oldest = newer;
  e.Older[newer] = older;  // a buffer that is not the newest has a newer one
  e.Older[number] = e.Newest;
  e.Newer[number] = 0;
  e.Newer[e.Newest] = number;
  e.Newest = number;
}

// ---- Where each page is held ------------------------------------------------

std::size_t SlotOf(const KeyIndex* owner, int32_t page) {
  const auto h = (reinterpret_cast<std::uintptr_t>(owner) >> 4) * 0x9E3779B97F4A7C15u ^
                 static_cast<std::uintptr_t>(page) * 0xC2B2AE3D27D4EB4Fu;
  return static_cast<std::size_t>(h >> 32) % CachedPageSlots;
}

std::size_t NextSlot(std::size_t slot) { return (slot + 1) % CachedPageSlots; }

// The buffer holding that page of that index, or 0.
int HeldIn(const KeyIndex* owner, int32_t page) {
  const auto& held = Engine().Held;
  for (std::size_t s = SlotOf(owner, page); held[s].Owner != nullptr; s = NextSlot(s))
    if (held[s].Owner == owner && held[s].Page == page) return held[s].Buffer;
  return 0;
}

void Hold(KeyIndex* owner, int32_t page, int buffer) {
  auto& held = Engine().Held;
  std::size_t s = SlotOf(owner, page);
  while (held[s].Owner != nullptr) s = NextSlot(s);
  held[s] = CachedPage{owner, page, buffer};
}

// Frees the entry and moves later entries of its probe run back into the gap,
// so that every lookup still finds what it looks for.
void Release(const KeyIndex* owner, int32_t page) {
  auto& held = Engine().Held;
  std::size_t gap = SlotOf(owner, page);
  while (!(held[gap].Owner == owner && held[gap].Page == page)) gap = NextSlot(gap);
  held[gap] = CachedPage{};
  for (std::size_t s = NextSlot(gap); held[s].Owner != nullptr; s = NextSlot(s)) {
    const std::size_t home = SlotOf(held[s].Owner, held[s].Page);
    // The entry may move to the gap when its home lies cyclically outside (gap, s].
    const bool movable = gap < s ? (home <= gap || home > s) : (home <= gap && home > s);
    if (!movable) continue;
    held[gap] = held[s];
    held[s] = CachedPage{};
    gap = s;
  }
}

// A page a commit already wrote is packed as any other, so that the buffer's
// later contents are the same, but not written again.
void WriteBack(PageBuffer& buffer) {
  if (!buffer.Dirty) return;
  PackPage(buffer, buffer.Owner->KeyLen);
  if (!buffer.Saved) PutRec(buffer.Owner->File, buffer.PageNo, Bytes(buffer));
  buffer.Dirty = false;
  buffer.Saved = false;
}

// Takes a buffer for a page of idx (or for none): owned, clean, and found there.
void Assign(PageBuffer& buffer, KeyIndex* idx, int32_t page) {
  if (buffer.Owner != nullptr) Release(buffer.Owner, buffer.PageNo);
  buffer.Owner = idx;
  buffer.PageNo = page;
  buffer.Dirty = false;
  buffer.Saved = false;
  if (idx != nullptr) Hold(idx, page, static_cast<int>(&buffer - Engine().Buffers.data()));
}

// The least recently used buffer, written back first if it holds changes.
int TakeOldestBuffer() {
  const int number = Engine().Oldest;
  WriteBack(Buffer(number));
  return number;
}

void CheckKeyLength(KeyIndex& idx, int keyLen) {
  if (keyLen > MaxKeyLen) engine_internal::FailOpen(idx.File, kKeyTooLong);
}

// The index's own fields, after its file was made or opened.
void SetIndexFields(KeyIndex& idx, int keyLen, bool duplicates) {
  idx.Duplicates = duplicates;
  idx.KeyLen = static_cast<uint8_t>(keyLen);
  idx.Root = idx.File.Header.RootPage;
  idx.Depth = 0;
}

// The record length stored in an index file's header, 0 when the file is too
// short to hold one; the platform's code when it cannot be read.
int ReadStoredRecordLength(platform::File file, uint16_t& recordLength) {
  recordLength = 0;
  std::size_t read = 0;
  const int code = platform::FileReadAt(file, 12, &recordLength, sizeof recordLength, read);
  if (read != sizeof recordLength) recordLength = 0;
  return code;
}

bool IsPageSize(int length) {
  return length >= PageSize(0) && length <= PageSize(MaxKeyLen) && (length - kPageHeadSize) % PageItems == 0;
}

// What no finished write leaves in a page: no items or more than a page holds, or
// a key longer than the index's; whatever walked it would read past the page.
// Said after the page's name ("page 5 holds 0 items"); empty when none.
std::string PageDamage(const IndexPage& page, int keyLen) {
  if (page.Count < 1 || page.Count > PageItems) return " holds " + std::to_string(page.Count) + " items";
  for (int i = 1; i <= page.Count; ++i)
    if (page.Item(i).KeyLen > keyLen)
      return ", item " + std::to_string(i) + ": a key of " + std::to_string(page.Item(i).KeyLen) +
             " characters where " + std::to_string(keyLen) + " is the most";
  return "";
}

// What no finished write could have left in an open index: the header's damage,
// a root outside the pages, a root page whose item count or key lengths cannot be.
std::string IndexDamage(KeyIndex& idx, int64_t length, int& readError) {
  if (std::string damage = engine_internal::HeaderDamage(idx.File, length); !damage.empty()) return damage;
  const int32_t root = idx.File.Header.RootPage;
  if (root < 0 || root >= idx.File.Slots)
    return "root page " + std::to_string(root) + " outside the pages 1.." + std::to_string(idx.File.Slots - 1);
  if (root == 0) return "";
  PageBuffer page{};
  std::size_t read = 0;
  const int pageSize = PageSize(idx.KeyLen);
  readError = platform::FileReadAt(idx.File.Handle, int64_t{root} * pageSize, &page.Page, pageSize, read);
  if (readError != 0) return "";
  if (read != static_cast<std::size_t>(pageSize)) return "root page " + std::to_string(root) + " cannot be read";
  UnpackPage(page, idx.KeyLen);
  const std::string damage = PageDamage(page.Page, idx.KeyLen);
  return damage.empty() ? "" : "root page " + std::to_string(root) + damage;
}

// An index that cannot be used counts as missing, so that it is rebuilt; what is
// wrong stays in EngineError (the platform's code when it could not be read, else
// kDamaged) and Engine().Damage for the program to tell.
void FailSoftly(KeyIndex& idx, std::string damage, int code = engine_internal::kDamaged) {
  platform::FileClose(idx.File.Handle);
  Engine().Damage = std::move(damage);
  Engine().EngineError = static_cast<uint16_t>(code);
  Engine().EngineOk = false;
}


// Closing: the index's pages written back and its buffers let go; the live root
// goes into the header.
void WriteBackAndDrop(KeyIndex& idx) {
  for (int b = 1; b <= PageBufferCount; ++b) {
    PageBuffer& buffer = Buffer(b);
    if (buffer.Owner != &idx) continue;
    WriteBack(buffer);
    Assign(buffer, nullptr, buffer.PageNo);
  }
  idx.File.Header.RootPage = idx.Root;
}

}  // namespace

void engine_internal::PageDamaged(const KeyIndex& idx, int32_t page, std::string_view what) {
  Engine().Damage = "page " + std::to_string(page) + std::string(what);
  Engine().EngineError = DamagedFileError;
  FatalError(idx.File.Name, page);
}

void PackPage(PageBuffer& buffer, int keyLen) {
  if (keyLen >= MaxKeyLen) return;
  uint8_t* bytes = Bytes(buffer);
  const int itemSize = keyLen + 9;
  for (int i = 1; i <= PageItems; ++i)
    std::memmove(bytes + kPageHeadSize + (i - 1) * itemSize,
                 bytes + kPageHeadSize + (i - 1) * kWorkingItemSize, itemSize);
}

void UnpackPage(PageBuffer& buffer, int keyLen) {
  if (keyLen >= MaxKeyLen) return;
  uint8_t* bytes = Bytes(buffer);
  const int itemSize = keyLen + 9;
  for (int i = PageItems; i >= 1; --i)
    std::memmove(bytes + kPageHeadSize + (i - 1) * kWorkingItemSize,
                 bytes + kPageHeadSize + (i - 1) * itemSize, itemSize);
}

void MakeIndex(KeyIndex& idx, std::string_view name, int keyLen, bool duplicates) {
  Op op("MakeIndex");
  // A handle still open (a rebuild after a later index of the set failed to open)
  // is let go without writing any of its pages.
  if (idx.File.Handle.IsOpen()) ReleaseIndex(idx);
  idx = KeyIndex{};
  idx.File.Name = std::string(name);
  Engine().EngineError = static_cast<uint16_t>(platform::FileCreate(name, idx.File.Handle));
  if (keyLen > MaxKeyLen) Engine().EngineError = kKeyTooLong;
  CheckIo(idx.File, 0);
  engine_internal::InitialiseFile(idx.File, PageSize(keyLen));
  SetIndexFields(idx, keyLen, duplicates);
}

void OpenIndex(KeyIndex& idx, std::string_view name, int keyLen, bool duplicates) {
  Op op("OpenIndex");
  idx = KeyIndex{};
  idx.File.Name = std::string(name);
  Engine().EngineError = static_cast<uint16_t>(platform::FileOpen(name, idx.File.Handle));
  Engine().EngineOk = Engine().EngineError == 0;
  if (!Engine().EngineOk) return;
  CheckKeyLength(idx, keyLen);
  // A record length that is no page size at all is damage; the page size of
  // another key length is an index of another kind, which stops the program.
  uint16_t stored = 0;
  if (const int code = ReadStoredRecordLength(idx.File.Handle, stored); code != 0) return FailSoftly(idx, "", code);
  if (!IsPageSize(stored)) return FailSoftly(idx, "a record length of " + std::to_string(stored) + ", no page size");
  int64_t length = 0;
  platform::FileLength(idx.File.Handle, length);
  if (length < stored) return FailSoftly(idx, "the file is shorter than its header");
  engine_internal::ReadHeaderAndSlots(idx.File, PageSize(keyLen), kPageSizeDiffers);
  SetIndexFields(idx, keyLen, duplicates);
  int readError = 0;
  std::string damage = IndexDamage(idx, length, readError);
  if (readError != 0) return FailSoftly(idx, "", readError);
  if (!damage.empty()) FailSoftly(idx, std::move(damage));
}

void CloseIndex(KeyIndex& idx) {
  Op op("CloseIndex");
  WriteBackAndDrop(idx);
  CloseFile(idx.File);
}

std::string ExamineIndexFile(std::string_view name, int keyLen) { return ExamineFile(name, PageSize(keyLen)); }

void ReleaseIndex(KeyIndex& idx) {
  for (int b = 1; b <= PageBufferCount; ++b)
    if (Buffer(b).Owner == &idx) Assign(Buffer(b), nullptr, Buffer(b).PageNo);
  ReleaseFile(idx.File);
}

void CloseIndexAs(KeyIndex& idx, std::string_view finalName) {
  Op op("CloseIndexAs");
  WriteBackAndDrop(idx);
  CloseFileAs(idx.File, finalName);
}

std::vector<int> PageOrder() {
  std::vector<int> order;
  for (int b = Engine().Oldest; b != 0; b = Engine().Newer[b]) order.push_back(b);
  return order;
}

PageBuffer& FetchPage(KeyIndex& idx, int32_t page) {
  if (const int held = HeldIn(&idx, page); held != 0) {
    Touch(held);
    return Buffer(held);
  }
  if (page < 1 || page >= idx.File.Slots)
    engine_internal::PageDamaged(idx, page, " lies outside the pages 1.." + std::to_string(idx.File.Slots - 1));
  const int number = TakeOldestBuffer();
  PageBuffer& buffer = Buffer(number);
  Assign(buffer, nullptr, buffer.PageNo);  // a failed read must not leave the old page claimed
  GetRec(idx.File, page, Bytes(buffer));
  UnpackPage(buffer, idx.KeyLen);
  if (const std::string damage = PageDamage(buffer.Page, idx.KeyLen); !damage.empty())
    engine_internal::PageDamaged(idx, page, damage);
  Assign(buffer, &idx, page);
  Touch(number);
  return buffer;
}

PageBuffer& AllocPage(KeyIndex& idx) {
  const int number = TakeOldestBuffer();
  PageBuffer& buffer = Buffer(number);
  int32_t page = 0;
  NewSlot(idx.File, page);
  Assign(buffer, &idx, page);
  Touch(number);
  return buffer;
}

void MarkPageDirty(PageBuffer& buffer) {
  buffer.Dirty = true;
  buffer.Saved = false;
  engine_internal::NoteIndexChanged(*buffer.Owner);
}

void ReleasePage(PageBuffer& buffer) {
  engine_internal::NoteIndexChanged(*buffer.Owner);
  DeleteRec(buffer.Owner->File, buffer.PageNo);
  Assign(buffer, nullptr, buffer.PageNo);
}
