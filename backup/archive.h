// The archives of tessbackup: a gzip-compressed tar archive (ustar), written and
// read with libarchive. Its first file, TESSBACKUP.TXT, says when the archive was
// made and what the database held, and lists every file that follows with its
// length and CRC-32, so that an archive altered anywhere is found out. Reading
// takes the whole archive into memory and refuses anything that is not such an
// archive before a byte of it is written anywhere (docs/file-formats.md, "Backup
// archives").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* ManifestName = "TESSBACKUP.TXT";

// A file in an archive: its bare name and its bytes.
struct ArchivedFile {
  std::string Name;
  std::string Bytes;
  bool operator==(const ArchivedFile&) const = default;
};

// What TESSBACKUP.TXT says.
struct Manifest {
  std::string Made;  // "2025-03-07 09:15:30"
  int Families = 0;
  int Members = 0;
  struct Entry {
    std::string Name;
    int64_t Length = 0;
    uint32_t Crc = 0;
  };
  std::vector<Entry> Files;
};

// The files an archive may hold, in the order it holds them: CHIDENT.DAT, the main
// and the history data files, their indexes, ENVNUMB.IDX.
const std::vector<std::string>& ArchivableNames();
// Those it must hold: CHIDENT.DAT and the three main data files.
bool IsRequired(std::string_view name);

// The archive's bytes: TESSBACKUP.TXT, listing the files with their lengths and
// checksums, then the files, each a plain file dated `madeAt` (seconds since 1970).
// Empty when libarchive fails, with its reason in `error`.
std::string MakeArchive(const Manifest& manifest, const std::vector<ArchivedFile>& files, int64_t madeAt,
                        std::string& error);

struct ArchiveContents {
  Manifest manifest;
  std::vector<ArchivedFile> files;  // in the archive's order, the manifest left out
};

// Reads an archive: TESSBACKUP.TXT alone, or with `whole` every file after it too,
// each checked against the list. Empty when the archive is sound, or why it is
// refused ("it is not a gzip-compressed archive", "it holds \"../MAIL.TBF\", a
// name with a folder in it", "MAIL.TBF is not the file TESSBACKUP.TXT lists", ...).
std::string ReadArchive(std::string_view bytes, bool whole, ArchiveContents& contents);
