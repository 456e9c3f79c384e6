// Pieces the engine's own files share; not for the programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"

namespace engine_internal {

// One public operation: its name is recorded for the fatal-error report on entry,
// and the depth goes down again on every normal return.
class Op {
 public:
  explicit Op(std::string_view name) { EnterOp(name); }
  ~Op() { LeaveOp(); }
  Op(const Op&) = delete;
  Op& operator=(const Op&) = delete;
};

// A file whose header or free chain cannot be right.
inline constexpr uint16_t kDamaged = DamagedFileError;

// An open that cannot go on: the file is closed first (the clean-up must never
// write a header it did not read), then the fatal error names it and, for damage,
// what is wrong.
[[noreturn]] void FailOpen(RecordFile& f, uint16_t code, std::string damage = "");

// What makes an open file's header impossible for a file of `length` bytes:
// a slot cut short, a free count or first free slot outside the slots. Empty
// when nothing.
std::string HeaderDamage(const RecordFile& f, int64_t length);

// A new, empty file of record length recLen: the header written to slot 0, one slot.
void InitialiseFile(RecordFile& f, int recLen);

// The header as slot 0 holds it.
FileHeader HeaderFromBytes(const uint8_t* bytes);

// The header read from slot 0 and the slot count from the file's length, which is
// returned; a stored record length other than recLen is fatal with `differsCode`.
int64_t ReadHeaderAndSlots(RecordFile& f, int recLen, uint16_t differsCode);

// The header written to slot 0 through `through` (the scratch buffer, or another
// where the scratch buffer's leftover bytes must stay as they are: freed slots
// carry them), zero-filled behind it.
void WriteHeader(RecordFile& f, std::vector<uint8_t>& through);

// Slots `first` .. first+count-1 were written with `bytes` (count slots one after
// another): the slots read ahead of a walk take them too.
void KeepInStep(RecordFile& f, int32_t first, int32_t count, const uint8_t* bytes);

// Writes what a file holds back: its gathered writes, or the slots of a file
// built in memory that changed since the last write.
void WriteHeldBack(RecordFile& f);

// Inside a unit of change: a slot write held until the commit (true when it was
// held, or dropped because the run ends inside an abandoned unit); a slot read
// served from what the unit holds (true when it held that slot).
bool HoldWrite(RecordFile& f, int32_t n, const void* buffer);
bool ReadHeld(const RecordFile& f, int32_t n, void* buffer);
// The unit changed this index's pages or root: its header root is written at the commit.
void NoteIndexChanged(KeyIndex& idx);

// A page of the index that no finished write makes, or a tree deeper than
// MaxPathDepth (a child link that leads back up): fatal error 1006 naming the page,
// `what` said after it ("page 7 holds 0 items").
[[noreturn]] void PageDamaged(const KeyIndex& idx, int32_t page, std::string_view what);

}  // namespace engine_internal
