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

void WriteBack(PageBuffer& buffer) {
  if (!buffer.Dirty) return;
  PackPage(buffer, buffer.Owner->KeyLen);
  PutRec(buffer.Owner->File, buffer.PageNo, Bytes(buffer));
  buffer.Dirty = false;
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

}  // namespace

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
      if (Buffer(b).Owner == &idx) {
        Buffer(b).Owner = nullptr;
        Buffer(b).Dirty = false;
      }
    platform::FileClose(idx.File.Handle);
  }
  idx = KeyIndex{};
  idx.File.Name = std::string(name.substr(0, MaxFileNameLen));
  Engine().EngineError = static_cast<uint16_t>(platform::FileCreate(name, idx.File.Handle));
  if (keyLen > MaxKeyLen) Engine().EngineError = kKeyTooLong;
  CheckIo(idx.File, 0);
  engine_internal::InitialiseFile(idx.File, PageSize(keyLen));
  SetIndexFields(idx, keyLen, duplicates);
}

void OpenIndex(KeyIndex& idx, std::string_view name, int keyLen, bool duplicates) {
  Op op("OpenIndex");
  idx = KeyIndex{};
  idx.File.Name = std::string(name.substr(0, MaxFileNameLen));
  Engine().EngineError = static_cast<uint16_t>(platform::FileOpen(name, idx.File.Handle));
  Engine().EngineOk = Engine().EngineError == 0;
  if (!Engine().EngineOk) return;
  CheckKeyLength(idx, keyLen);
  engine_internal::ReadHeaderAndSlots(idx.File, PageSize(keyLen), kPageSizeDiffers);
  SetIndexFields(idx, keyLen, duplicates);
}

void CloseIndex(KeyIndex& idx) {
  Op op("CloseIndex");
  for (int b = 1; b <= PageBufferCount; ++b) {
    PageBuffer& buffer = Buffer(b);
    if (buffer.Owner != &idx) continue;
    WriteBack(buffer);
    buffer.Owner = nullptr;
  }
  idx.File.Header.RootPage = idx.Root;
  CloseFile(idx.File);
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
  buffer.Owner = &idx;
  buffer.PageNo = page;
  buffer.Dirty = false;
  Touch(number);
  return buffer;
}

PageBuffer& AllocPage(KeyIndex& idx) {
  const int number = TakeOldestBuffer();
  PageBuffer& buffer = Buffer(number);
  int32_t page = 0;
  NewSlot(idx.File, page);
  buffer.Owner = &idx;
  buffer.PageNo = page;
  buffer.Dirty = false;
  Touch(number);
  return buffer;
}

void MarkPageDirty(PageBuffer& buffer) { buffer.Dirty = true; }

void ReleasePage(PageBuffer& buffer) {
  DeleteRec(buffer.Owner->File, buffer.PageNo);
  buffer.Owner = nullptr;
  buffer.Dirty = false;
}
