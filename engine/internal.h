// Pieces the engine's own files share; not for the programs.
#pragma once

#include <string_view>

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

}  // namespace engine_internal
