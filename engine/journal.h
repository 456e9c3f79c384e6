// The rollback journal inside the engine: what one journal holds, its encoding
// (docs/file-formats.md, "The journal"), writing it durably and playing it back.
// Not for the programs: they see units of change and RecoverJournal (engine.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace engine_internal {

// The original bytes of one region of a file.
struct JournalRegion {
  int64_t Offset = 0;
  std::vector<uint8_t> Bytes;
};

// A file to put back as it was: its regions, then its length.
struct JournalFile {
  std::string Name;  // bare name, in the journal's folder
  int64_t Length = 0;
  std::vector<JournalRegion> Regions;
};

struct Journal {
  std::vector<JournalFile> Files;
  FolderChange Change;
  bool Empty() const { return Files.empty() && Change.Renames.empty() && Change.Deletions.empty(); }
};

std::vector<uint8_t> EncodeJournal(const Journal& journal);
// False when the bytes are not one whole journal (torn, checksum wrong, not a journal).
bool DecodeJournal(std::span<const uint8_t> bytes, Journal& journal);

// The journal's full name in the folder of the current units.
std::string JournalPath();

// Writes the journal and makes it and its folder entry durable. 0 or the
// platform's code; a failed write leaves no journal behind.
int WriteJournal(const Journal& journal);

// Puts every file back, then carries out the renames and deletions, makes it all
// durable, and removes the journal. 0, or the platform's code with the name of the
// file that failed.
int PlayJournal(const Journal& journal, std::string& failedName);

}  // namespace engine_internal
