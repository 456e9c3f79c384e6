// The archives of tessbackup: a gzip-compressed tar archive (ustar), written and
// read with libarchive. Its first file, TESSBACKUP.TXT, says when the archive was
// made and what the database held, and lists every file that follows with its
// length and CRC-32, so that an archive altered anywhere is found out. Reading
// goes a block at a time, and refuses anything that is not such an archive: every
// file must be as long as the list says, and the list no longer than the largest
// database there can be, both known before a byte of the file is read; so no
// archive, however it unpacks, makes a reader hold more than a block of it
// (docs/file-formats.md, "Backup archives").
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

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
// The most bytes the named file of the largest database the format allows can
// hold; 0 for a name that is no file of an archive.
int64_t LargestFile(std::string_view name);

// The archive's bytes: TESSBACKUP.TXT, listing the files with their lengths and
// checksums, then the files, each a plain file dated `madeAt` (seconds since 1970).
// Empty when libarchive fails, with its reason in `error`.
std::string MakeArchive(const Manifest& manifest, const std::vector<ArchivedFile>& files, int64_t madeAt,
                        std::string& error);

struct ArchiveContents {
  Manifest manifest;
  std::vector<ArchivedFile> files;  // in the archive's order, the manifest left out
};

// Where the files of an archive go as they are read: Begin with a file's name,
// then its bytes in pieces. A file is checked against the list only after its last
// piece, so a file begun is of use only when the whole reading succeeds.
struct FileSink {
  std::function<void(const std::string& name)> Begin;
  std::function<void(std::string_view bytes)> Write;
};

// Each reading gives nothing when the archive is sound, or why it is refused
// ("it is not a gzip-compressed archive", "it holds \"../MAIL.TBF\", a name with a
// folder in it", "MAIL.TBF is not the file TESSBACKUP.TXT lists", ...).
// The whole archive held in memory, its files with it.
std::string ReadArchive(std::string_view bytes, ArchiveContents& contents);
// The archive in an open file: TESSBACKUP.TXT alone, or, with a sink, every file too.
std::string ReadArchiveFile(platform::File file, Manifest& manifest, const FileSink* sink);
