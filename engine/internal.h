// Pieces the engine's own files share; not for the programs.
#pragma once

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

// A new, empty file of record length recLen: the header written to slot 0, one slot.
void InitialiseFile(RecordFile& f, int recLen);

// The header read from slot 0 and the slot count from the file's length; a stored
// record length other than recLen is fatal with `differsCode`.
void ReadHeaderAndSlots(RecordFile& f, int recLen, uint16_t differsCode);

// A header written before a program was stopped may name slots that were taken
// since; a chain that cannot be right (neither empty nor a first free slot and a
// count within the file) is dropped so that no live record or page is handed out
// as free, and no count runs past its range.
void DropImpossibleChain(RecordFile& f);

// The header written to slot 0 through `through` (the scratch buffer, or another
// where the scratch buffer's leftover bytes must stay as they are: freed slots
// carry them), zero-filled behind it.
void WriteHeader(RecordFile& f, std::vector<uint8_t>& through);

// Inside a unit of change: a slot write held until the commit (true when it was
// held, or dropped because the run ends inside an abandoned unit); a slot read
// served from what the unit holds (true when it held that slot).
bool HoldWrite(RecordFile& f, int32_t n, const void* buffer);
bool ReadHeld(const RecordFile& f, int32_t n, void* buffer);
// The unit changed this index's pages or root: its header root is written at the commit.
void NoteIndexChanged(KeyIndex& idx);

// A page of the index that no finished write makes, or a tree deeper than
// MaxPathDepth (a child link that leads back up): fatal, a read error naming the page.
[[noreturn]] void PageDamaged(const KeyIndex& idx, int32_t page);

}  // namespace engine_internal
