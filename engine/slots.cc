// Moving slots between a file and memory with few transfers: a walk through
// consecutive slots reads ahead in growing blocks, a file that is about to be read
// all over is read whole, a file written in order gathers its writes, and a file
// built anew is held whole in memory until it is flushed or closed. Whatever a slot's bytes come from, a read gives what was
// written last: every write through the same RecordFile keeps the held bytes in step.
#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/internal.h"

using engine_internal::Op;

namespace {

// A block read ahead holds at most this many bytes; a file built in memory is
// written in transfers of at most this many.
constexpr std::size_t kAheadBytes = 64 * 1024;
constexpr std::size_t kWriteBytes = 1024 * 1024;
// The first read ahead of a walk takes this many slots.
constexpr int32_t kFirstAheadSlots = 4;

std::size_t SlotSize(const RecordFile& f) { return f.Header.RecordLength; }

// Moves `count` slots from slot `first` between the file and `bytes`: fatal on a
// platform error; returns the bytes moved.
template <typename Buffer, typename Transfer>
std::size_t TransferSlots(RecordFile& f, int32_t first, int32_t count, Buffer bytes, Transfer transfer) {
  std::size_t transferred = 0;
  Engine().EngineError = static_cast<uint16_t>(transfer(f.Handle, int64_t{first} * static_cast<int64_t>(SlotSize(f)),
                                                        bytes, SlotSize(f) * count, transferred));
  CheckIo(f, first);
  return transferred;
}

// Moves slot n: fatal with `shortCode` when less than a whole slot moved.
template <typename Buffer, typename Transfer>
void TransferSlot(RecordFile& f, int32_t n, Buffer buffer, Transfer transfer, uint16_t shortCode) {
  if (TransferSlots(f, n, 1, buffer, transfer) != SlotSize(f)) Engine().EngineError = shortCode;
  CheckIo(f, n);
}

// ---- Read ahead and read whole ---------------------------------------------------

// Room for `bytes` in the block; what it held is dropped.
void MakeRoom(SlotBlock& block, std::size_t bytes) {
  block.Count = 0;
  if (block.Capacity >= bytes) return;
  block.Bytes = platform::AllocateBlock(bytes);
  block.Capacity = bytes;
}

bool Holds(const SlotBlock& block, int32_t n) { return n >= block.First && n < block.First + block.Count; }

uint8_t* SlotIn(const SlotBlock& block, const RecordFile& f, int32_t n) {
  return block.Bytes.get() + static_cast<std::size_t>(n - block.First) * SlotSize(f);
}

// Serves slot n from the block when it holds it, or from a new block read ahead
// when the walk goes on to it; false when n is not the walk's next slot or no
// whole slot lies there.
bool ReadAhead(RecordFile& f, int32_t n, void* buffer) {
  SlotBlock& block = f.Ahead;
  if (!Holds(block, n)) {
    if (f.HeldWhole || n != f.NextInWalk || n >= f.Slots) return false;
    const int32_t most = static_cast<int32_t>(kAheadBytes / SlotSize(f));
    f.AheadSlots = std::clamp(f.AheadSlots * 2, kFirstAheadSlots, most);
    const int32_t count = std::min(f.AheadSlots, f.Slots - n);
    MakeRoom(block, static_cast<std::size_t>(most) * SlotSize(f));
    const std::size_t read = TransferSlots(f, n, count, block.Bytes.get(), platform::FileReadAt);
    block.First = n;
    block.Count = static_cast<int32_t>(read / SlotSize(f));
    if (block.Count == 0) return false;
  }
  std::memcpy(buffer, SlotIn(block, f, n), SlotSize(f));
  f.NextInWalk = n + 1;
  return true;
}

// ---- Gathered writes --------------------------------------------------------------

// Writes the gathered slots.
void WriteGathered(RecordFile& f) {
  SlotBlock& run = f.Gathered;
  if (run.Count == 0) return;
  const int32_t count = run.Count;
  run.Count = 0;
  if (TransferSlots(f, run.First, count, run.Bytes.get(), platform::FileWriteAt) != count * SlotSize(f))
    Engine().EngineError = platform::ioerr::kWriteFault;
  CheckIo(f, run.First);
}

// Adds slot n to the gathered run, which is written first when n does not
// continue it or it is full.
void Gather(RecordFile& f, int32_t n, const void* buffer) {
  SlotBlock& run = f.Gathered;
  if (run.Count > 0 && (n != run.First + run.Count || (run.Count + 1) * SlotSize(f) > kAheadBytes))
    WriteGathered(f);
  if (run.Count == 0) {
    MakeRoom(run, std::max(kAheadBytes, SlotSize(f)));
    run.First = n;
  }
  ++run.Count;
  std::memcpy(SlotIn(run, f, n), buffer, SlotSize(f));
}

// ---- Built in memory ----------------------------------------------------------------

uint8_t* SlotIn(SlotImage& image, const RecordFile& f, int32_t n) {
  return image.Bytes.data() + static_cast<std::size_t>(n) * SlotSize(f);
}

void WriteToImage(RecordFile& f, int32_t n, const void* buffer) {
  SlotImage& image = f.Built;
  if (n >= image.Count) {
    // Slots never written stay zero, as the gap a write beyond the end leaves in a file.
    image.Bytes.resize(static_cast<std::size_t>(n + 1) * SlotSize(f));
    image.Count = n + 1;
  }
  std::memcpy(SlotIn(image, f, n), buffer, SlotSize(f));
  image.DirtyFrom = std::min(image.DirtyFrom, n);
  image.DirtyTo = std::max(image.DirtyTo, n + 1);
}

}  // namespace

namespace engine_internal {

void KeepInStep(RecordFile& f, int32_t first, int32_t count, const uint8_t* bytes) {
  const std::size_t length = SlotSize(f);
  const SlotBlock& block = f.Ahead;
  for (int32_t n = std::max(first, block.First); n < first + count && Holds(block, n); ++n)
    std::memcpy(SlotIn(block, f, n), bytes + static_cast<std::size_t>(n - first) * length, length);
  SlotImage& image = f.Built;
  for (int32_t n = first; n < first + count && n < image.Count; ++n)
    std::memcpy(SlotIn(image, f, n), bytes + static_cast<std::size_t>(n - first) * length, length);
}

void WriteHeldBack(RecordFile& f) {
  WriteGathered(f);
  SlotImage& image = f.Built;
  const int32_t most = static_cast<int32_t>(std::max<std::size_t>(kWriteBytes / SlotSize(f), 1));
  for (int32_t first = image.DirtyFrom; first < image.DirtyTo; first += most) {
    const int32_t count = std::min(most, image.DirtyTo - first);
    if (TransferSlots(f, first, count, SlotIn(image, f, first), platform::FileWriteAt) != count * SlotSize(f))
      Engine().EngineError = platform::ioerr::kWriteFault;
    CheckIo(f, first);
  }
  image.DirtyFrom = INT32_MAX;
  image.DirtyTo = 0;
}

}  // namespace engine_internal

void GetRec(RecordFile& f, int32_t n, void* buffer) {
  Op op("GetRec");
  if (engine_internal::ReadHeld(f, n, buffer)) return;
  WriteGathered(f);
  if (f.Built.On) {
    if (n >= 0 && n < f.Built.Count) {
      std::memcpy(buffer, SlotIn(f.Built, f, n), SlotSize(f));
      return;
    }
  } else if (ReadAhead(f, n, buffer)) {
    return;
  }
  TransferSlot(f, n, buffer, platform::FileReadAt, platform::ioerr::kReadFault);
  f.NextInWalk = n + 1;
  f.AheadSlots = 0;
}

void PutRec(RecordFile& f, int32_t n, const void* buffer) {
  Op op("PutRec");
  if (engine_internal::HoldWrite(f, n, buffer)) return;
  if (f.Built.On && n >= 0) {
    WriteToImage(f, n, buffer);
    return;
  }
  engine_internal::KeepInStep(f, n, 1, static_cast<const uint8_t*>(buffer));
  if (f.Gathering) {
    Gather(f, n, buffer);
    return;
  }
  TransferSlot(f, n, buffer, platform::FileWriteAt, platform::ioerr::kWriteFault);
}

void GatherWrites(RecordFile& f) { f.Gathering = true; }

void ReadWhole(RecordFile& f) {
  if (f.HeldWhole || f.Built.On) return;
  Op op("ReadWhole");
  SlotBlock& block = f.Ahead;
  MakeRoom(block, static_cast<std::size_t>(f.Slots) * SlotSize(f));
  const std::size_t read = TransferSlots(f, 0, f.Slots, block.Bytes.get(), platform::FileReadAt);
  block.First = 0;
  block.Count = static_cast<int32_t>(read / SlotSize(f));
  f.HeldWhole = true;
}

void BuildInMemory(RecordFile& f) {
  // A file that could not be made fails at its first use, as without this.
  if (f.Built.On || !f.Handle.IsOpen()) return;
  Op op("BuildInMemory");
  SlotImage& image = f.Built;
  image.Bytes.resize(static_cast<std::size_t>(f.Slots) * SlotSize(f));
  image.Count = static_cast<int32_t>(TransferSlots(f, 0, f.Slots, image.Bytes.data(), platform::FileReadAt) /
                                     SlotSize(f));
  image.Bytes.resize(static_cast<std::size_t>(image.Count) * SlotSize(f));
  image.On = true;
  f.Ahead.Count = 0;
}
