// The rollback journal inside the engine: what one journal holds, its encoding
// (docs/file-formats.md, "The journal"), writing it durably and playing it back.
// Not for the programs: they see units of change and RecoverJournal (engine.h).
#pragma once

#include <cstdint>
#include <optional>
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

// The file a rename puts in place, as it was when the journal was written.
struct NewFile {
  int64_t Length = -1;  // -1: not known (a journal written before the CRC was kept)
  uint32_t Crc = 0;
  bool operator==(const NewFile&) const = default;
};

struct Journal {
  std::vector<JournalFile> Files;
  FolderChange Change;
  std::vector<NewFile> Placed;  // one for each of Change.Renames
  bool Empty() const { return Files.empty() && Change.Renames.empty() && Change.Deletions.empty(); }
};

std::vector<uint8_t> EncodeJournal(const Journal& journal);

enum class Decoded {
  Whole,
  Torn,     // our journal cut short or its checksum wrong: written by a run that stopped
  Foreign,  // not a journal of ours
};
Decoded DecodeJournal(std::span<const uint8_t> bytes, Journal& journal);

// The first name the journal holds that is not one of `fileNames` or one of them with
// ".NEW" added.
std::optional<std::string> NameNotOurs(const Journal& journal, std::span<const std::string> fileNames);

// The length and CRC-32 of the named file as it is now; Length -1 when it cannot be read.
NewFile IdentityOf(const std::string& path);

// The journal's full name in the folder of the current units.
std::string JournalPath();

// Writes the journal and makes it and its folder entry durable. 0 or the
// platform's code; a failed write leaves no journal behind.
int WriteJournal(const Journal& journal);

// Puts every file back, then carries out the renames and deletions, makes it all
// durable, and removes the journal, or sets it aside when a rename could not be
// finished (its source gone and its target not the new file: each is added to
// `broken`). 0, or the platform's code with the name of the file that failed.
int PlayJournal(const Journal& journal, std::string& failedName, std::vector<std::string>& broken);

}  // namespace engine_internal
