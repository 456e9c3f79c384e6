// Arbitrary bytes as a data file (the first byte picks the record length: those
// of the suite's files and the smallest), opened through the engine from memory
// and walked: every slot read, the free chain checked, then a record added and
// deleted and the file closed. The promises checked: a live slot is never handed
// out as free, the slot deleted last is the one reused next, and the file closed
// names its record length in its header. A fatal error is an allowed end; the
// clean-up then closes the file if its open had finished, as the programs close
// the files their open flags name.
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz/support.h"
#include "platform/files.h"

namespace {

constexpr const char* kName = "DATA.TBF";
constexpr int kLengths[] = {209, 234, 69, MinDataRecSize};

using Data = fuzzing::OpenedFile<RecordFile, CloseFile>;

bool IsLive(const std::vector<uint8_t>& slot) {
  return slot[0] == 0 && slot[1] == 0 && slot[2] == 0 && slot[3] == 0;
}

void Walk(int recLen) {
  RecordFile& f = Data::Start();
  OpenFile(f, kName, recLen);
  if (!EngineOk()) return;
  Data::MarkOpen(true);
  std::vector<bool> live(static_cast<std::size_t>(SlotCount(f)), false);
  std::vector<uint8_t> slot(static_cast<std::size_t>(recLen));
  for (int32_t n = 0; n < SlotCount(f); ++n) {
    GetRec(f, n, slot.data());
    live[static_cast<std::size_t>(n)] = n > 0 && IsLive(slot);
  }
  CheckDataFile(f);

  std::vector<uint8_t> record(static_cast<std::size_t>(recLen), 0x5A);
  std::memset(record.data(), 0, 4);
  const int32_t slotsBefore = SlotCount(f);
  int32_t added = 0;
  AddRec(f, added, record.data());
  if (added < 1 || added > slotsBefore) fuzzing::Fail("a record went to no slot");
  if (added < slotsBefore && live[static_cast<std::size_t>(added)])
    fuzzing::Fail("a live record was handed out as free");
  DeleteRec(f, added);
  int32_t again = 0;
  AddRec(f, again, record.data());
  if (again != added) fuzzing::Fail("the slot deleted last was not reused first");
  GetRec(f, again, slot.data());
  if (slot != record) fuzzing::Fail("the record added does not read back");

  Data::MarkOpen(false);
  CloseFile(f);
  std::string bytes;
  platform::GetMemoryFileForTests(kName, bytes);
  uint16_t stored = 0;
  std::memcpy(&stored, bytes.data() + 12, 2);
  if (stored != recLen) fuzzing::Fail("the header closed names another record length");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzzing::StartInput();
  const int recLen = kLengths[data[0] % std::size(kLengths)];
  platform::PutMemoryFileForTests(kName, fuzzing::Bytes(data + 1, size - 1));
  fuzzing::RunsToItsEnd([&] { Walk(recLen); });
  return 0;
}
