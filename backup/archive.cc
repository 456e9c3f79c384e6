// Writing and reading the archives through libarchive, and the list of files in
// TESSBACKUP.TXT.
#include "backup/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <set>
#include <span>
#include <sstream>

#include "common/integrity.h"
#include "common/settings.h"
#include "engine/engine.h"

namespace {

// A list of files is a few lines; anything longer is not one.
constexpr int64_t kLargestList = 4096;
// The pieces in which an archive and its files are read.
constexpr std::size_t kBlock = 64 * 1024;
constexpr const char* kManifestHead = "TESSBACKUP 1";

uint32_t CrcOf(std::string_view bytes, uint32_t before = 0) {
  return Crc32(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), before);
}

// ---- The largest database --------------------------------------------------------------

// The largest database the format allows. A church has at most 9,999 families
// (mail numbers 1 to 9,999), each of at most 12 members (the positions of a
// family), each with at most 14 extra lines; the history holds at most as many
// persons and lines again. A data file holds one slot per record and its header
// slot (a deleted slot is used again before the file grows). An index of keys of K
// characters holds its header and pages of 5 + 32 (K + 9) bytes, every page but the
// root at least half full (16 keys). So, in bytes:
//   MAIL.TBF      10,000 slots of 209          2,090,000
//   MEMBERS.TBF   119,989 slots of 234        28,077,426  (MEMBHIST.TBF the same)
//   MEMBEXT.TBF   1,679,833 slots of 69      115,908,477  (MEMXHIST.TBF the same)
//   MAILNAM.IDX   626 pages of 837               523,962
//   MEMBIDX.IDX   7,501 pages of 613           4,598,113
//   MEMBX.IDX     104,991 pages of 485        50,920,635  (MEMXHIST.IDX the same)
//   MEMBHIST.IDX  7,501 pages of 837           6,278,337
//   ENVNUMB.IDX   7,501 pages of 485           3,637,985  (a key per member)
// and CHIDENT.DAT, whose 24 lines the programs write in under 4 KiB, at most 1 MiB:
// 407,990,049 bytes in all, which no archive's list may pass.
constexpr int64_t kFamilies = 9999, kMembers = kFamilies * 12, kExtras = kMembers * 14;
constexpr int64_t kLargestSettings = int64_t{1} << 20;

constexpr int64_t DataFileBytes(int64_t records, int recordLength) { return (records + 1) * recordLength; }
constexpr int64_t IndexBytes(int64_t keys, int keyLength) {
  return (keys / MinPageItems + 2) * (5 + PageItems * (keyLength + 9));
}

// The files an archive may hold, in the order it holds them, each with its largest size.
struct Largest {
  const char* name;
  int64_t bytes;
  operator std::string() const { return name; }
};
constexpr Largest kLargest[] = {
    {SettingsFileName, kLargestSettings},
    {MailFileName, DataFileBytes(kFamilies, FamilyRecordLength)},
    {MemberFileName, DataFileBytes(kMembers, MemberRecordLength)},
    {ExtraFileName, DataFileBytes(kExtras, ExtraRecordLength)},
    {HistoryFileName, DataFileBytes(kMembers, MemberRecordLength)},
    {HistoryExtraFileName, DataFileBytes(kExtras, ExtraRecordLength)},
    {NameIndexName, IndexBytes(kFamilies, NameKeyLength)},
    {MemberIndexName, IndexBytes(kMembers, MemberKeyLength)},
    {ExtraIndexName, IndexBytes(kExtras, ExtraKeyLength)},
    {HistoryIndexName, IndexBytes(kMembers, HistoryKeyLength)},
    {HistoryExtraIndexName, IndexBytes(kExtras, ExtraKeyLength)},
    {"ENVNUMB.IDX", IndexBytes(kMembers, 6)},  // integrity::EnvelopeIndex()
};
static_assert([] {
  int64_t total = 0;
  for (const Largest& file : kLargest) total += file.bytes;
  return total;
}() == 407'990'049);

// ---- TESSBACKUP.TXT ----------------------------------------------------------------

std::string ManifestText(const Manifest& manifest) {
  std::string text = std::string(kManifestHead) + "\n";
  text += "Made " + manifest.Made + "\n";
  text += "Families " + std::to_string(manifest.Families) + "\n";
  text += "Members " + std::to_string(manifest.Members) + "\n";
  for (const Manifest::Entry& file : manifest.Files) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08" PRIx32, file.Crc);
    text += "File " + file.Name + " " + std::to_string(file.Length) + " " + crc + "\n";
  }
  return text;
}

// Whether `text` is all decimal digits (with `hex`, hexadecimal), and its value.
template <typename Number>
bool ParseNumber(const std::string& text, Number& value, bool hex = false) {
  if (text.empty() || text.size() > (hex ? 8u : 12u)) return false;
  const auto digit = [&](char c) {
    return hex ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : std::isdigit(static_cast<unsigned char>(c)) != 0;
  };
  if (!std::all_of(text.begin(), text.end(), digit)) return false;
  value = static_cast<Number>(std::stoll(text, nullptr, hex ? 16 : 10));
  return true;
}

bool ParseManifest(const std::string& text, Manifest& manifest) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kManifestHead) return false;
  if (!std::getline(in, line) || !line.starts_with("Made ")) return false;
  manifest.Made = line.substr(5);
  for (auto [word, count] : {std::pair{"Families ", &manifest.Families}, std::pair{"Members ", &manifest.Members}}) {
    const std::string_view prefix = word;
    if (!std::getline(in, line) || !line.starts_with(prefix) || !ParseNumber(line.substr(prefix.size()), *count))
      return false;
  }
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string file, length, crc, extra;
    Manifest::Entry entry;
    if (!(words >> file >> entry.Name >> length >> crc) || (words >> extra) || file != "File" ||
        !ParseNumber(length, entry.Length) || !ParseNumber(crc, entry.Crc, /*hex=*/true))
      return false;
    manifest.Files.push_back(std::move(entry));
  }
  return in.eof();
}

// ---- libarchive ------------------------------------------------------------------------

struct ArchiveFree {
  void operator()(archive* a) const {
    if (a != nullptr) archive_write_free(a);
  }
};
struct ReadFree {
  void operator()(archive* a) const {
    if (a != nullptr) archive_read_free(a);
  }
};

la_ssize_t AppendBytes(archive*, void* out, const void* bytes, size_t length) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), length);
  return static_cast<la_ssize_t>(length);
}

std::string ErrorOf(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "unknown error";
}

bool AddFile(archive* a, const std::string& name, std::string_view bytes, int64_t madeAt) {
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, name.c_str());
  archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  archive_entry_set_mtime(entry, static_cast<time_t>(madeAt), 0);
  bool ok = archive_write_header(a, entry) == ARCHIVE_OK;
  archive_entry_free(entry);
  if (ok && !bytes.empty())
    ok = archive_write_data(a, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
  return ok;
}

// A name that could reach outside the folder it is extracted into.
bool HasFolder(std::string_view name) {
  return name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos;
}

// The header of the next file of the archive, refusing what is not a plain file
// of the database; ARCHIVE_EOF after the last.
int NextFile(archive* a, std::string& name, int64_t& size, std::string& why) {
  archive_entry* entry = nullptr;
  const int code = archive_read_next_header(a, &entry);
  if (code == ARCHIVE_EOF) return code;
  if (code != ARCHIVE_OK) {
    why = "it cannot be read: " + ErrorOf(a);
    return ARCHIVE_FATAL;
  }
  const char* path = archive_entry_pathname(entry);
  name = path != nullptr ? path : "";
  const std::string quoted = "\"" + name + "\"";
  if (HasFolder(name))
    why = "it holds " + quoted + ", a name with a folder in it";
  else if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr)
    why = "it holds " + quoted + ", which is not a plain file";
  else if (name != ManifestName && LargestFile(name) == 0)
    why = "it holds " + quoted + ", which is no file of the database";
  else if (!archive_entry_size_is_set(entry))
    why = "it holds " + quoted + " of no size";
  size = archive_entry_size(entry);
  return why.empty() ? ARCHIVE_OK : ARCHIVE_FATAL;
}

// The bytes of the current file, `size` of them, handed on a block at a time; their CRC-32.
std::string ReadData(archive* a, const std::string& name, int64_t size,
                     const std::function<void(std::string_view)>& write, uint32_t& crc) {
  std::vector<char> block(kBlock);
  int64_t read = 0;
  crc = 0;
  for (;;) {
    const la_ssize_t got = archive_read_data(a, block.data(), block.size());
    if (got == 0) break;
    if (got < 0) return "it cannot be read: " + ErrorOf(a);
    const std::string_view bytes(block.data(), static_cast<std::size_t>(got));
    read += got;
    crc = CrcOf(bytes, crc);
    write(bytes);
  }
  if (read != size) return "it cannot be read: \"" + name + "\" is cut short";
  return {};
}

// The list against the bounds, before any file is read: each name a file of the
// database, once, no longer than that file can be.
std::string CheckList(const Manifest& manifest) {
  std::set<std::string> listed;
  for (const Manifest::Entry& file : manifest.Files) {
    const std::string says = std::string("its ") + ManifestName + " lists " + file.Name;
    if (LargestFile(file.Name) == 0) return says + ", which is no file of the database";
    if (!listed.insert(file.Name).second) return says + " twice";
    if (file.Length > LargestFile(file.Name))
      return says + " of " + std::to_string(file.Length) +
             " bytes, more than the largest database the format allows (9,999 families) holds";
  }
  return {};
}

// Reads an opened archive: its list, and with a sink the files it lists, each of
// the length the list gives it before a byte of it is read.
std::string ReadOpened(archive* a, Manifest& manifest, const FileSink* sink) {
  std::string why, name, list;
  int64_t size = 0;
  const int code = NextFile(a, name, size, why);
  if (code == ARCHIVE_FATAL) return why;
  if (code == ARCHIVE_EOF || name != ManifestName)
    return std::string("it was not made by tessbackup: it does not begin with ") + ManifestName;
  if (size > kLargestList) return std::string("its ") + ManifestName + " is too long to be a list of files";
  uint32_t crc = 0;
  const auto keep = [&](std::string_view bytes) { list += bytes; };
  if (std::string cut = ReadData(a, name, size, keep, crc); !cut.empty()) return cut;
  if (!ParseManifest(list, manifest)) return std::string("its ") + ManifestName + " cannot be read";
  if (std::string wrong = CheckList(manifest); !wrong.empty() || sink == nullptr) return wrong;

  for (const Manifest::Entry& listed : manifest.Files) {
    const int next = NextFile(a, name, size, why);
    if (next == ARCHIVE_FATAL) return why;
    if (next == ARCHIVE_EOF) return "it lacks " + listed.Name + ", which " + ManifestName + " lists";
    if (name != listed.Name) return "it holds " + name + " where " + ManifestName + " lists " + listed.Name;
    const std::string altered = name + " is not the file " + ManifestName + " lists: it was altered";
    if (size != listed.Length) return altered;
    sink->Begin(name);
    if (std::string cut = ReadData(a, name, size, sink->Write, crc); !cut.empty()) return cut;
    if (crc != listed.Crc) return altered;
  }
  if (NextFile(a, name, size, why) != ARCHIVE_EOF)
    return why.empty() ? "it holds " + name + " where " + ManifestName + " lists no more files" : why;
  for (const std::string& required : ArchivableNames())
    if (IsRequired(required) && std::ranges::none_of(manifest.Files, [&](const Manifest::Entry& file) {
          return file.Name == required;
        }))
      return "it does not hold " + required + ", so it holds no database";
  return {};
}

// An archive file read through the platform layer, a block at a time.
struct Source {
  platform::File file;
  int64_t offset = 0;
  std::vector<char> block = std::vector<char>(kBlock);
};

la_ssize_t ReadBlock(archive* a, void* context, const void** buffer) {
  Source& source = *static_cast<Source*>(context);
  std::size_t got = 0;
  if (const int code = platform::FileReadAt(source.file, source.offset, source.block.data(), kBlock, got);
      code != platform::ioerr::kNone) {
    archive_set_error(a, EIO, "%s (error %d)", EngineErrorText(static_cast<uint16_t>(code)).c_str(), code);
    return -1;
  }
  source.offset += static_cast<int64_t>(got);
  *buffer = source.block.data();
  return static_cast<la_ssize_t>(got);
}

// A reader of gzip-compressed tar archives, opened by `open`, given the first
// bytes of the archive.
std::string Read(std::string_view first, const std::function<int(archive*)>& open, Manifest& manifest,
                 const FileSink* sink) {
  // The two bytes every gzip stream begins with.
  if (!first.starts_with("\x1f\x8b")) return "it is not a gzip-compressed archive";
  const std::unique_ptr<archive, ReadFree> a(archive_read_new());
  if (a == nullptr || archive_read_support_filter_gzip(a.get()) != ARCHIVE_OK ||
      archive_read_support_format_tar(a.get()) != ARCHIVE_OK || open(a.get()) != ARCHIVE_OK)
    return "it cannot be read: " + (a ? ErrorOf(a.get()) : std::string("out of memory"));
  return ReadOpened(a.get(), manifest, sink);
}

}  // namespace

const std::vector<std::string>& ArchivableNames() {
  static const std::vector<std::string> names(std::begin(kLargest), std::end(kLargest));
  return names;
}

int64_t LargestFile(std::string_view name) {
  for (const Largest& file : kLargest)
    if (name == file.name) return file.bytes;
  return 0;
}

bool IsRequired(std::string_view name) {
  if (name == SettingsFileName) return true;
  for (const integrity::DataFileKind& kind : integrity::DataFiles())
    if (!kind.History && name == kind.Name) return true;
  return false;
}

std::string MakeArchive(const Manifest& manifest, const std::vector<ArchivedFile>& files, int64_t madeAt,
                        std::string& error) {
  Manifest listed = manifest;
  listed.Files.clear();
  for (const ArchivedFile& file : files)
    listed.Files.push_back({file.Name, static_cast<int64_t>(file.Bytes.size()), CrcOf(file.Bytes)});
  std::string bytes;
  const std::unique_ptr<archive, ArchiveFree> a(archive_write_new());
  bool ok = a != nullptr && archive_write_add_filter_gzip(a.get()) == ARCHIVE_OK &&
            archive_write_set_format_ustar(a.get()) == ARCHIVE_OK &&
            archive_write_set_bytes_in_last_block(a.get(), 1) == ARCHIVE_OK &&
            archive_write_open2(a.get(), &bytes, nullptr, AppendBytes, nullptr, nullptr) == ARCHIVE_OK &&
            AddFile(a.get(), ManifestName, ManifestText(listed), madeAt);
  for (const ArchivedFile& file : files) ok = ok && AddFile(a.get(), file.Name, file.Bytes, madeAt);
  ok = ok && archive_write_close(a.get()) == ARCHIVE_OK;
  if (ok) return bytes;
  error = a ? ErrorOf(a.get()) : "out of memory";
  return {};
}

std::string ReadArchive(std::string_view bytes, ArchiveContents& contents) {
  contents = {};
  const FileSink inMemory{[&](const std::string& name) { contents.files.push_back({name, {}}); },
                          [&](std::string_view piece) { contents.files.back().Bytes += piece; }};
  return Read(bytes, [&](archive* a) { return archive_read_open_memory(a, bytes.data(), bytes.size()); },
              contents.manifest, &inMemory);
}

std::string ReadArchiveFile(platform::File file, Manifest& manifest, const FileSink* sink) {
  Source source{file};
  char first[2] = {};
  std::size_t got = 0;
  platform::FileReadAt(file, 0, first, sizeof first, got);
  return Read(std::string_view(first, got),
              [&](archive* a) { return archive_read_open(a, &source, nullptr, ReadBlock, nullptr); }, manifest, sink);
}
