// Data files: fixed-size slots, slot 0 the header, deleted slots chained into a
// free list that AddRec takes from first (last freed, first reused).
#include <cstring>

#include "engine/engine.h"
#include "engine/internal.h"

using engine_internal::Op;

namespace {

constexpr uint16_t kRecordTooLarge = 1000;
constexpr uint16_t kRecordTooSmall = 1001;
constexpr uint16_t kRecordSizeDiffers = 1003;

void CheckRecordLength(RecordFile& f, int recLen) {
  if (recLen > MaxDataRecSize) Engine().EngineError = kRecordTooLarge;
  if (recLen < MinDataRecSize) Engine().EngineError = kRecordTooSmall;
  CheckIo(f, 0);
}

}  // namespace

namespace engine_internal {

void WriteHeader(RecordFile& f, std::vector<uint8_t>& through) {
  std::fill(through.begin(), through.end(), 0);
  std::memcpy(through.data(), &f.Header.FirstFree, 4);
  std::memcpy(through.data() + 4, &f.Header.FreeCount, 4);
  std::memcpy(through.data() + 8, &f.Header.RootPage, 4);
  std::memcpy(through.data() + 12, &f.Header.RecordLength, 2);
  PutRec(f, 0, through.data());
}

}  // namespace engine_internal

namespace {

void WriteHeader(RecordFile& f) { engine_internal::WriteHeader(f, Engine().ScratchBuffer); }

bool IsSlotNumber(const RecordFile& f, int32_t n) { return n >= 1 && n < f.Slots; }

int32_t TakeSlotAtEnd(RecordFile& f) { return f.Slots++; }

}  // namespace

namespace engine_internal {

void DropImpossibleChain(RecordFile& f) {
  const FileHeader& h = f.Header;
  const bool empty = h.FirstFree == -1 && h.FreeCount == 0;
  const bool plausible = IsSlotNumber(f, h.FirstFree) && h.FreeCount >= 1 && h.FreeCount < f.Slots;
  if (!empty && !plausible) {
    f.Header.FirstFree = -1;
    f.Header.FreeCount = 0;
  }
}

void InitialiseFile(RecordFile& f, int recLen) {
  f.Header = FileHeader{-1, 0, 0, static_cast<uint16_t>(recLen)};
  WriteHeader(f, Engine().ScratchBuffer);
  f.Slots = 1;
  Engine().EngineOk = true;
}

void ReadHeaderAndSlots(RecordFile& f, int recLen, uint16_t differsCode) {
  f.Header.RecordLength = static_cast<uint16_t>(recLen);  // so GetRec reads recLen bytes
  std::vector<uint8_t>& scratch = Engine().ScratchBuffer;
  GetRec(f, 0, scratch.data());
  std::memcpy(&f.Header.FirstFree, scratch.data(), 4);
  std::memcpy(&f.Header.FreeCount, scratch.data() + 4, 4);
  std::memcpy(&f.Header.RootPage, scratch.data() + 8, 4);
  std::memcpy(&f.Header.RecordLength, scratch.data() + 12, 2);
  int64_t length = 0;
  Engine().EngineError = static_cast<uint16_t>(platform::FileLength(f.Handle, length));
  CheckIo(f, 0);
  f.Slots = static_cast<int32_t>(length / recLen);
  if (f.Header.RecordLength != recLen) {
    Engine().EngineError = differsCode;
    CheckIo(f, 0);
  }
}

}  // namespace engine_internal

void MakeFile(RecordFile& f, std::string_view name, int recLen) {
  Op op("MakeFile");
  Engine().EngineError = 0;
  f = RecordFile{};
  f.Name = std::string(name);
  if (platform::FileCreate(name, f.Handle) != 0) {
    Engine().EngineOk = false;
    return;
  }
  CheckRecordLength(f, recLen);
  engine_internal::InitialiseFile(f, recLen);
}

void OpenFile(RecordFile& f, std::string_view name, int recLen) {
  Op op("OpenFile");
  f = RecordFile{};
  f.Name = std::string(name);
  Engine().EngineError = static_cast<uint16_t>(platform::FileOpen(name, f.Handle));
  Engine().EngineOk = Engine().EngineError == 0;
  if (!Engine().EngineOk) return;
  CheckRecordLength(f, recLen);
  engine_internal::ReadHeaderAndSlots(f, recLen, kRecordSizeDiffers);
  engine_internal::DropImpossibleChain(f);
}

void CloseFile(RecordFile& f) {
  Op op("CloseFile");
  WriteHeader(f);
  Engine().EngineError = static_cast<uint16_t>(platform::FileClose(f.Handle));
  CheckIo(f, 0);
}

void CloseFileAs(RecordFile& f, std::string_view finalName) {
  Op op("CloseFileAs");
  FlushFile(f);
  Engine().EngineError = static_cast<uint16_t>(platform::FileClose(f.Handle));
  CheckIo(f, 0);
  Engine().EngineError = static_cast<uint16_t>(platform::FileReplace(f.Name, finalName));
  CheckIo(f, 0);
  Engine().EngineError = static_cast<uint16_t>(platform::SyncFolderOf(finalName));
  CheckIo(f, 0);
}

void FlushFile(RecordFile& f) {
  Op op("FlushFile");
  WriteHeader(f);
  Engine().EngineError = static_cast<uint16_t>(platform::FileCommit(f.Handle));
  CheckIo(f, 0);
}

namespace {

// Moves slot n between the file and the buffer: fatal on a platform error, and
// with `shortCode` when less than a whole slot moved.
template <typename Buffer, typename Transfer>
void TransferSlot(RecordFile& f, int32_t n, Buffer buffer, Transfer transfer, uint16_t shortCode) {
  const std::size_t length = f.Header.RecordLength;
  std::size_t transferred = 0;
  Engine().EngineError = static_cast<uint16_t>(
      transfer(f.Handle, int64_t{n} * static_cast<int64_t>(length), buffer, length, transferred));
  CheckIo(f, n);
  if (transferred != length) Engine().EngineError = shortCode;
  CheckIo(f, n);
}

}  // namespace

void GetRec(RecordFile& f, int32_t n, void* buffer) {
  Op op("GetRec");
  if (engine_internal::ReadHeld(f, n, buffer)) return;
  TransferSlot(f, n, buffer, platform::FileReadAt, platform::ioerr::kReadFault);
}

void PutRec(RecordFile& f, int32_t n, const void* buffer) {
  Op op("PutRec");
  if (engine_internal::HoldWrite(f, n, buffer)) return;
  TransferSlot(f, n, buffer, platform::FileWriteAt, platform::ioerr::kWriteFault);
}

void NewSlot(RecordFile& f, int32_t& n) {
  if (f.Header.FirstFree == -1) {
    n = TakeSlotAtEnd(f);
    return;
  }
  n = f.Header.FirstFree;
  std::vector<uint8_t>& scratch = Engine().ScratchBuffer;
  GetRec(f, n, scratch.data());
  int32_t next = 0;
  std::memcpy(&next, scratch.data(), 4);
  if (next != -1 && !IsSlotNumber(f, next)) {
    // Slot n is not free after all (a live record begins with 0): leave it alone.
    f.Header.FirstFree = -1;
    f.Header.FreeCount = 0;
    n = TakeSlotAtEnd(f);
    return;
  }
  f.Header.FirstFree = next;
  --f.Header.FreeCount;
}

void AddRec(RecordFile& f, int32_t& n, const void* buffer) {
  Op op("AddRec");
  NewSlot(f, n);
  PutRec(f, n, buffer);
}

void DeleteRec(RecordFile& f, int32_t n) {
  Op op("DeleteRec");
  std::vector<uint8_t>& scratch = Engine().ScratchBuffer;
  std::memcpy(scratch.data(), &f.Header.FirstFree, 4);
  PutRec(f, n, scratch.data());
  f.Header.FirstFree = n;
  ++f.Header.FreeCount;
}

int32_t SlotCount(const RecordFile& f) { return f.Slots; }

int32_t UsedRecCount(const RecordFile& f) { return f.Slots - f.Header.FreeCount - 1; }
