// Data files: fixed-size slots, slot 0 the header, deleted slots chained into a
// free list that AddRec takes from first (last freed, first reused).
#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/internal.h"

using engine_internal::Op;

namespace {

constexpr uint16_t kRecordTooLarge = 1000;
constexpr uint16_t kRecordTooSmall = 1001;
constexpr uint16_t kRecordSizeDiffers = 1003;

// Lengths outside MinDataRecSize..MaxDataRecSize go to FailOpen, which closes the handle before it
// reports the code, so nothing is written into a file opened with a slot size the engine will not
// use.
void CheckRecordLength(RecordFile& f, int recLen) {
  if (recLen > MaxDataRecSize) engine_internal::FailOpen(f, kRecordTooLarge);
  if (recLen < MinDataRecSize) engine_internal::FailOpen(f, kRecordTooSmall);
}

}  // namespace

namespace engine_internal {

// Lays out slot 0: bytes 0-3 FirstFree, 4-7 FreeCount, 8-11 RootPage, 12-13 RecordLength, and zero
// everywhere else because the whole buffer is cleared first. A fresh 485-byte index shows this as
// FF FF FF FF, zeros, then E5 01 at offset 12.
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

// Uses the engine's one ScratchBuffer, which NewSlot, DeleteRec and ReadHeaderAndSlots also
// overwrite, so its contents never outlive a single call.
void WriteHeader(RecordFile& f) { engine_internal::WriteHeader(f, Engine().ScratchBuffer); }

// Slot 0 is the header, so record slots run from 1 to Slots-1.
bool IsSlotNumber(const RecordFile& f, int32_t n) { return n >= 1 && n < f.Slots; }

// Returns the current count, then grows it: with Slots 5 the new slot is 5 and Slots becomes 6;
// the file itself grows only when that slot is written.
int32_t TakeSlotAtEnd(RecordFile& f) { return f.Slots++; }

}  // namespace

namespace engine_internal {

// A fresh file has an empty free chain (-1, count 0), root 0 and only its header slot.
void InitialiseFile(RecordFile& f, int recLen) {
  f.Header = FileHeader{-1, 0, 0, static_cast<uint16_t>(recLen)};
  WriteHeader(f, Engine().ScratchBuffer);
  f.Slots = 1;
  Engine().EngineOk = true;
}

void FailOpen(RecordFile& f, uint16_t code, std::string damage) {
  platform::FileClose(f.Handle);
  Engine().Damage = std::move(damage);
  Engine().EngineError = code;
  FatalError(f.Name, 0);
}

// Checks run in order and the first failure is returned; an empty string means the header is
// consistent. Example: 1000 bytes of 485-byte slots leave 1000 % 485 = 30, so the last slot is cut
// short. Only the chain's head and count are checked, not its links.
std::string HeaderDamage(const RecordFile& f, int64_t length) {
  const FileHeader& h = f.Header;
  const std::string slots = "the slots 1.." + std::to_string(f.Slots - 1);
  if (length % h.RecordLength != 0)
    return "the last slot is cut short: " + std::to_string(length) + " bytes are no whole number of " +
           std::to_string(h.RecordLength) + "-byte slots";
  if (h.FreeCount < 0 || h.FreeCount > f.Slots - 1)
    return "a free count of " + std::to_string(h.FreeCount) + " for " + slots;
  if (h.FirstFree == -1 && h.FreeCount != 0)
    return "no free chain but a free count of " + std::to_string(h.FreeCount);
  if (h.FirstFree != -1 && (h.FirstFree < 1 || h.FirstFree >= f.Slots))
    return "a free chain starting at " + std::to_string(h.FirstFree) + ", outside " + slots;
  if (h.FirstFree != -1 && h.FreeCount == 0)
    return "a free chain starting at " + std::to_string(h.FirstFree) + " but a free count of 0";
  return "";
}

// Reverses WriteHeader's byte layout.
FileHeader HeaderFromBytes(const uint8_t* bytes) {
  FileHeader h;
  std::memcpy(&h.FirstFree, bytes, 4);
  std::memcpy(&h.FreeCount, bytes + 4, 4);
  std::memcpy(&h.RootPage, bytes + 8, 4);
  std::memcpy(&h.RecordLength, bytes + 12, 2);
  return h;
}

// Slots is length / recLen, rounded down, so a partial last slot is not counted here; HeaderDamage
// reports it from the returned length. The caller picks the code for a slot size that differs from
// recLen.
int64_t ReadHeaderAndSlots(RecordFile& f, int recLen, uint16_t differsCode) {
  std::vector<uint8_t>& scratch = Engine().ScratchBuffer;
  // Read as GetRec reads a slot, but a failure closes the file first, so that the
  // clean-up has nothing to write into a file whose header it never knew.
  {
    Op op("GetRec");
    std::size_t read = 0;
    int code = platform::FileReadAt(f.Handle, 0, scratch.data(), static_cast<std::size_t>(recLen), read);
    // A read shorter than one slot counts as a read fault, so a file too short for its header
    // fails instead of using stale scratch bytes.
    if (code == 0 && read != static_cast<std::size_t>(recLen)) code = platform::ioerr::kReadFault;
    if (code != 0) FailOpen(f, static_cast<uint16_t>(code));
  }
  f.Header = HeaderFromBytes(scratch.data());
  int64_t length = 0;
  if (const int failed = platform::FileLength(f.Handle, length); failed != 0)
    FailOpen(f, static_cast<uint16_t>(failed));
  f.Slots = static_cast<int32_t>(length / recLen);
  if (f.Header.RecordLength != recLen) FailOpen(f, differsCode);
  return length;
}

}  // namespace engine_internal

// Record length is checked only after the file has been created.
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
  // A file that cannot be opened just leaves EngineOk false with the platform's code; only
  // failures after the open go through FailOpen.
  Engine().EngineError = static_cast<uint16_t>(platform::FileOpen(name, f.Handle));
  Engine().EngineOk = Engine().EngineError == 0;
  if (!Engine().EngineOk) return;
  CheckRecordLength(f, recLen);
  const int64_t length = engine_internal::ReadHeaderAndSlots(f, recLen, kRecordSizeDiffers);
  if (std::string damage = engine_internal::HeaderDamage(f, length); !damage.empty())
    engine_internal::FailOpen(f, engine_internal::kDamaged, std::move(damage));
}

// Returns what is wrong with the file as text, or empty when its header is sound. It opens for
// reading only, closes before judging, and uses neither the engine's scratch buffer nor its error
// state.
std::string ExamineFile(std::string_view name, int recLen) {
  RecordFile f;
  f.Name = std::string(name);
  if (const int code = platform::FileOpenForReading(name, f.Handle); code != 0)
    return "cannot be opened: " + EngineErrorText(static_cast<uint16_t>(code)) + " (error " +
           std::to_string(code) + ")";
  std::vector<uint8_t> header(static_cast<std::size_t>(std::max(recLen, FileHeaderSize)));
  std::size_t read = 0;
  int64_t length = 0;
  const int code = platform::FileReadAt(f.Handle, 0, header.data(), header.size(), read);
  platform::FileLength(f.Handle, length);
  platform::FileClose(f.Handle);
  if (code != 0) return "its header cannot be read (error " + std::to_string(code) + ")";
  if (read < header.size()) return "too short for its header (" + std::to_string(length) + " bytes)";
  f.Header = engine_internal::HeaderFromBytes(header.data());
  if (f.Header.RecordLength != recLen)
    return "made with slots of " + std::to_string(f.Header.RecordLength) + " bytes, not " +
           std::to_string(recLen);
  f.Slots = static_cast<int32_t>(length / recLen);
  return engine_internal::HeaderDamage(f, length);
}

// Closes without writing the header or anything held back.
void ReleaseFile(RecordFile& f) { platform::FileClose(f.Handle); }

void CloseFile(RecordFile& f) {
  Op op("CloseFile");
  // The header goes out before held-back writes and the close, so the file on disk matches the
  // in-memory chain and count.
  WriteHeader(f);
  engine_internal::WriteHeldBack(f);
  Engine().EngineError = static_cast<uint16_t>(platform::FileClose(f.Handle));
  CheckIo(f, 0);
}

// f.Name is replaced by finalName after a flush and close; syncing the folder makes the rename
// itself durable.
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
  engine_internal::WriteHeldBack(f);
  Engine().EngineError = static_cast<uint16_t>(platform::FileCommit(f.Handle));
  CheckIo(f, 0);
}

// Takes the head of the free chain, whose first four bytes hold the next link. Example: chain 7 →
// 3 → -1 with count 2 gives n = 7, FirstFree 3, count 1. With no chain, a new slot is taken past
// the end.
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
    // Slot n is not free after all (a live record begins with 0): the chain is damaged.
    Engine().Damage = "free slot " + std::to_string(n) + " links to " + std::to_string(next) +
                      ", outside the slots 1.." + std::to_string(f.Slots - 1);
    Engine().EngineError = engine_internal::kDamaged;
    CheckIo(f, n);
  }
  f.Header.FirstFree = next;
  --f.Header.FreeCount;
}

void AddRec(RecordFile& f, int32_t& n, const void* buffer) {
  Op op("AddRec");
  NewSlot(f, n);
  PutRec(f, n, buffer);
}

// The freed slot becomes the new head: with FirstFree 3, deleting 7 writes 3 into slot 7's first
// four bytes, sets FirstFree to 7 and adds one to the count, so it is the next slot AddRec reuses.
void DeleteRec(RecordFile& f, int32_t n) {
  Op op("DeleteRec");
  std::vector<uint8_t>& scratch = Engine().ScratchBuffer;
  std::memcpy(scratch.data(), &f.Header.FirstFree, 4);
  PutRec(f, n, scratch.data());
  f.Header.FirstFree = n;
  ++f.Header.FreeCount;
}

int32_t SlotCount(const RecordFile& f) { return f.Slots; }

// Slots less the free ones and the header: 10 slots with 2 free hold 7 records.
int32_t UsedRecCount(const RecordFile& f) { return f.Slots - f.Header.FreeCount - 1; }
