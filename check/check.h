// tesscheck: the integrity walk of the database (common/integrity.h) as a program
// for the church office and for scripts, and its repair: every file it changes
// first copied into a dated folder beside the database, then the data files' free
// chains rebuilt from their slots, their records' impossible fields mended, and
// the indexes rebuilt from the data files, each file replaced whole so that a kill
// at any moment leaves a database the next run can check and repair again.
#pragma once

#include <functional>
#include <string>

#include "common/integrity.h"

enum class CheckMode { Check, Repair };

// The whole run in the folder that holds CHIDENT.DAT: the folder locked and
// recovered as by every program, one line per file with its counts, one line per
// problem and per note, a summary line; with Repair, the repair and the check
// again. Exit code 0 when there is no damage at the end (notes change nothing), 1
// when there is (also when the run stops early, or a file cannot be read: then
// nothing is repaired).
[[noreturn]] void RunTesscheck(CheckMode mode);

// Whether the report holds what a repair is asked to look at: damage, or counters
// below the numbers in use.
bool ForRepair(const integrity::Report& report);

// Mends what the report holds that a repair can mend: the free chain of every
// data file with a damaged header, chain or slots; every field of a live record
// that no program writes (integrity::FieldMend), each change said; every index,
// when any file or any index was found wrong; a damaged ENVNUMB.IDX deleted
// (TESSUTIL makes it); counters raised to the numbers in use, the one note it
// mends. Each damaged file it changes (with CHIDENT.DAT) is copied into the folder
// DAMAGED-YYYYMMDD-HHMMSS beside them first; raising counters alone copies
// nothing. Says what it does line by line, then names each problem it leaves and
// why; false when nothing needed mending.
bool RepairDatabase(const std::string& prefix, const integrity::Report& report,
                    const std::function<void(const std::string&)>& say);
