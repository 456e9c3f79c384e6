// Writing and reading the archives through libarchive, and the list of files in
// TESSBACKUP.TXT.
#include "backup/archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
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

// More than any database file can be: a larger entry is not read into memory.
constexpr int64_t kLargestFile = int64_t{256} << 20;
constexpr const char* kManifestHead = "TESSBACKUP 1";

uint32_t CrcOf(std::string_view bytes) {
  return Crc32(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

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

// Reads the next file of the archive, refusing what is not a plain file of the
// database; ARCHIVE_EOF after the last.
int ReadFile(archive* a, ArchivedFile& file, std::string& why) {
  archive_entry* entry = nullptr;
  const int code = archive_read_next_header(a, &entry);
  if (code == ARCHIVE_EOF) return code;
  if (code != ARCHIVE_OK) {
    why = "it cannot be read: " + ErrorOf(a);
    return ARCHIVE_FATAL;
  }
  const char* path = archive_entry_pathname(entry);
  file.Name = path != nullptr ? path : "";
  const std::string quoted = "\"" + file.Name + "\"";
  if (HasFolder(file.Name))
    why = "it holds " + quoted + ", a name with a folder in it";
  else if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) != nullptr)
    why = "it holds " + quoted + ", which is not a plain file";
  else if (file.Name != ManifestName && std::ranges::find(ArchivableNames(), file.Name) == ArchivableNames().end())
    why = "it holds " + quoted + ", which is no file of the database";
  else if (!archive_entry_size_is_set(entry) || archive_entry_size(entry) > kLargestFile)
    why = "it holds " + quoted + " of a size no database file has";
  if (!why.empty()) return ARCHIVE_FATAL;
  file.Bytes.clear();
  file.Bytes.reserve(static_cast<std::size_t>(archive_entry_size(entry)));
  char buffer[64 * 1024];
  for (;;) {
    const la_ssize_t got = archive_read_data(a, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      why = "it cannot be read: " + ErrorOf(a);
      return ARCHIVE_FATAL;
    }
    file.Bytes.append(buffer, static_cast<std::size_t>(got));
  }
  if (static_cast<int64_t>(file.Bytes.size()) != archive_entry_size(entry)) {
    why = "it cannot be read: " + quoted + " is cut short";
    return ARCHIVE_FATAL;
  }
  return ARCHIVE_OK;
}

// The files against the list: the same names in the same order, each of its length and checksum.
std::string CheckAgainstList(const ArchiveContents& contents) {
  const std::vector<Manifest::Entry>& listed = contents.manifest.Files;
  for (std::size_t i = 0; i < std::max(listed.size(), contents.files.size()); ++i) {
    if (i >= contents.files.size()) return "it lacks " + listed[i].Name + ", which " + ManifestName + " lists";
    const ArchivedFile& file = contents.files[i];
    if (i >= listed.size() || listed[i].Name != file.Name)
      return "it holds " + file.Name + " where " + ManifestName + " lists " +
             (i < listed.size() ? listed[i].Name : "no more files");
    if (static_cast<int64_t>(file.Bytes.size()) != listed[i].Length || CrcOf(file.Bytes) != listed[i].Crc)
      return file.Name + " is not the file " + ManifestName + " lists: it was altered";
  }
  return {};
}

}  // namespace

const std::vector<std::string>& ArchivableNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all = {SettingsFileName};
    for (const integrity::DataFileKind& kind : integrity::DataFiles()) all.emplace_back(kind.Name);
    for (const integrity::IndexedFile& pair : integrity::IndexedFiles()) all.emplace_back(pair.Index.Name);
    all.emplace_back(integrity::EnvelopeIndex().Name);
    return all;
  }();
  return names;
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

std::string ReadArchive(std::string_view bytes, bool whole, ArchiveContents& contents) {
  contents = {};
  // The two bytes every gzip stream begins with.
  if (!bytes.starts_with("\x1f\x8b")) return "it is not a gzip-compressed archive";
  const std::unique_ptr<archive, ReadFree> a(archive_read_new());
  if (a == nullptr || archive_read_support_filter_gzip(a.get()) != ARCHIVE_OK ||
      archive_read_support_format_tar(a.get()) != ARCHIVE_OK ||
      archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return "it cannot be read: " + (a ? ErrorOf(a.get()) : std::string("out of memory"));
  std::string why;
  ArchivedFile first;
  const int code = ReadFile(a.get(), first, why);
  if (code == ARCHIVE_FATAL) return why;
  if (code == ARCHIVE_EOF || first.Name != ManifestName)
    return std::string("it was not made by tessbackup: it does not begin with ") + ManifestName;
  if (!ParseManifest(first.Bytes, contents.manifest)) return std::string("its ") + ManifestName + " cannot be read";
  if (!whole) return {};
  std::set<std::string> held;
  for (ArchivedFile file; ReadFile(a.get(), file, why) == ARCHIVE_OK;) {
    if (!held.insert(file.Name).second) return "it holds " + file.Name + " twice";
    contents.files.push_back(std::move(file));
  }
  if (!why.empty()) return why;
  if (std::string wrong = CheckAgainstList(contents); !wrong.empty()) return wrong;
  for (const std::string& name : ArchivableNames())
    if (IsRequired(name) && !held.count(name)) return "it does not hold " + name + ", so it holds no database";
  return {};
}
