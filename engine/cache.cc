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
  std::vector<int>& order = Engine().PageOrder;
  order.erase(std::find(order.begin(), order.end(), number));
  order.push_back(number);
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

// Takes a buffer for a page of idx (or for none): owned, clean.
void Assign(PageBuffer& buffer, KeyIndex* idx, int32_t page) {
  buffer.Owner = idx;
  buffer.PageNo = page;
  buffer.Dirty = false;
  buffer.Saved = false;
}

// The least recently used buffer, written back first if it holds changes.
int TakeOldestBuffer() {
  const int number = Engine().PageOrder.front();
  WriteBack(Buffer(number));
  return number;
}

void CheckKeyLength(KeyIndex& idx, int keyLen) {
  if (keyLen > MaxKeyLen) {
    Engine().EngineError = kKeyTooLong;
    CheckIo(idx.File, 0);
  }
}

// The index's own fields, after its file was made or opened.
void SetIndexFields(KeyIndex& idx, int keyLen, bool duplicates) {
  idx.Duplicates = duplicates;
  idx.KeyLen = static_cast<uint8_t>(keyLen);
  idx.Root = idx.File.Header.RootPage;
  idx.Depth = 0;
}

// An index file cut short or whose header no index could have (an unfinished
// write, a foreign file) counts as missing, so that it is rebuilt. A page size of
// another key length is left to the open, which stops on it: that is an index of
// another kind, not a damaged one.
bool CouldBeAnIndex(platform::File file, int pageSize) {
  int64_t length = 0;
  uint8_t head[FileHeaderSize];
  std::size_t read = 0;
  if (platform::FileLength(file, length) != 0 ||
      platform::FileReadAt(file, 0, head, sizeof head, read) != 0 || read != sizeof head)
    return false;
  int32_t root = 0;
  uint16_t recordLength = 0;
  std::memcpy(&root, head + 8, 4);
  std::memcpy(&recordLength, head + 12, 2);
  const bool isPageSize = recordLength >= PageSize(0) && recordLength <= PageSize(MaxKeyLen) &&
                          (recordLength - kPageHeadSize) % PageItems == 0;
  if (!isPageSize) return false;
  if (recordLength != pageSize) return true;
  return length >= pageSize && root >= 0 && root < length / pageSize;
}

// A page that no finished write makes: no items or more than a page holds, or a
// key longer than the index's. Whatever walked it would read past the page.
bool PlausiblePage(const IndexPage& page, int keyLen) {
  if (page.Count < 1 || page.Count > PageItems) return false;
  for (int i = 1; i <= page.Count; ++i)
    if (page.Item(i).KeyLen > keyLen) return false;
  return true;
}

// Closing: the index's pages written back and its buffers let go; the live root
// goes into the header.
void WriteBackAndDrop(KeyIndex& idx) {
  for (int b = 1; b <= PageBufferCount; ++b) {
    PageBuffer& buffer = Buffer(b);
    if (buffer.Owner != &idx) continue;
    WriteBack(buffer);
    buffer.Owner = nullptr;
  }
  idx.File.Header.RootPage = idx.Root;
}

}  // namespace

void engine_internal::PageDamaged(const KeyIndex& idx, int32_t page) {
  Engine().EngineError = platform::ioerr::kReadFault;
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
  if (idx.File.Handle.IsOpen()) {
    for (int b = 1; b <= PageBufferCount; ++b)
      if (Buffer(b).Owner == &idx) Assign(Buffer(b), nullptr, Buffer(b).PageNo);
    platform::FileClose(idx.File.Handle);
  }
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
  if (!CouldBeAnIndex(idx.File.Handle, PageSize(keyLen))) {
    platform::FileClose(idx.File.Handle);
    Engine().EngineError = platform::ioerr::kReadFault;
    Engine().EngineOk = false;
    return;
  }
  engine_internal::ReadHeaderAndSlots(idx.File, PageSize(keyLen), kPageSizeDiffers);
  engine_internal::DropImpossibleChain(idx.File);
  SetIndexFields(idx, keyLen, duplicates);
}

void CloseIndex(KeyIndex& idx) {
  Op op("CloseIndex");
  WriteBackAndDrop(idx);
  CloseFile(idx.File);
}

void CloseIndexAs(KeyIndex& idx, std::string_view finalName) {
  Op op("CloseIndexAs");
  WriteBackAndDrop(idx);
  CloseFileAs(idx.File, finalName);
}

PageBuffer& FetchPage(KeyIndex& idx, int32_t page) {
  for (int b = 1; b <= PageBufferCount; ++b) {
    if (Buffer(b).Owner == &idx && Buffer(b).PageNo == page) {
      Touch(b);
      return Buffer(b);
    }
  }
  const int number = TakeOldestBuffer();
  PageBuffer& buffer = Buffer(number);
  buffer.Owner = nullptr;  // a failed read must not leave the old page claimed
  GetRec(idx.File, page, Bytes(buffer));
  UnpackPage(buffer, idx.KeyLen);
  if (!PlausiblePage(buffer.Page, idx.KeyLen)) engine_internal::PageDamaged(idx, page);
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
