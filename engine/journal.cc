// The journal file: encoding with a checksum over everything, so that a journal
// torn by a kill is never played back; writing it durably; playing it back at
// start; and finishing replacements of whole files.
#include "engine/journal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "engine/internal.h"

namespace engine_internal {
namespace {

constexpr char kMagic[8] = {'T', 'E', 'S', 'S', 'J', 'N', 'L', '1'};
constexpr int kHeadSize = 16;  // magic, body length (4), checksum (4)

// A rename is written with the length and CRC-32 of the file it puts in place
// (kPlace): its contents, not its inode, which a copy of the folder changes.
// Journals of earlier versions hold renames without them (kRename).
enum EntryType : uint8_t { kRestore = 'F', kRename = 'R', kPlace = 'M', kDelete = 'D' };

// The CRC of each byte value (row 0), and of it followed by 1 to 7 zero bytes
// (rows 1 to 7), so that eight bytes are taken in one step: the files an import
// or a restore puts in place, and those of a backup, run to megabytes.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::size_t row = 1; row < tables.size(); ++row)
    for (uint32_t n = 0; n < 256; ++n)
      tables[row][n] = (tables[row - 1][n] >> 8) ^ tables[0][tables[row - 1][n] & 0xFF];
  return tables;
}

class Writer {
 public:
  template <typename T>
  void Put(T value) {
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes_.insert(bytes_.end(), p, p + sizeof value);
  }
  void PutName(const std::string& name) {  // bare names, never near 255 characters
    const auto length = static_cast<uint8_t>(std::min<std::size_t>(name.size(), 255));
    Put(length);
    bytes_.insert(bytes_.end(), name.begin(), name.begin() + length);
  }
  void PutBytes(const std::vector<uint8_t>& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  std::vector<uint8_t>& Bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  template <typename T>
  bool Get(T& value) {
    if (bytes_.size() - at_ < sizeof value) return false;
    std::memcpy(&value, bytes_.data() + at_, sizeof value);
    at_ += sizeof value;
    return true;
  }
  bool GetBytes(std::size_t n, std::vector<uint8_t>& out) {
    if (bytes_.size() - at_ < n) return false;
    out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
    at_ += n;
    return true;
  }
  bool GetName(std::string& name) {
    uint8_t length = 0;
    std::vector<uint8_t> text;
    if (!Get(length) || !GetBytes(length, text)) return false;
    name.assign(text.begin(), text.end());
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
};

bool DecodeEntry(Reader& in, Journal& journal) {
  uint8_t type = 0;
  if (!in.Get(type)) return false;
  switch (type) {
    case kRestore: {
      JournalFile file;
      uint32_t regions = 0;
      if (!in.GetName(file.Name) || !in.Get(file.Length) || !in.Get(regions)) return false;
      for (uint32_t r = 0; r < regions; ++r) {
        JournalRegion region;
        uint32_t length = 0;
        if (!in.Get(region.Offset) || !in.Get(length) || !in.GetBytes(length, region.Bytes)) return false;
        file.Regions.push_back(std::move(region));
      }
      journal.Files.push_back(std::move(file));
      return true;
    }
    case kRename:
    case kPlace: {
      std::pair<std::string, std::string> rename;
      NewFile placed;
      if (!in.GetName(rename.first) || !in.GetName(rename.second)) return false;
      if (type == kPlace && (!in.Get(placed.Length) || !in.Get(placed.Crc) || placed.Length < 0)) return false;
      journal.Change.Renames.push_back(std::move(rename));
      journal.Placed.push_back(placed);
      return true;
    }
    case kDelete: {
      std::string name;
      if (!in.GetName(name)) return false;
      journal.Change.Deletions.push_back(std::move(name));
      return true;
    }
    default:
      return false;
  }
}

std::string InFolder(const std::string& bareName) { return Engine().Unit.JournalFolder + bareName; }

// Writes the regions back and cuts the file to its length; a file that is gone
// has nothing to put back (an index deleted since is rebuilt from its data).
int RestoreFile(const JournalFile& entry) {
  platform::File file;
  int code = platform::FileOpen(InFolder(entry.Name), file);
  if (code == platform::ioerr::kFileNotFound) return platform::ioerr::kNone;
  for (const JournalRegion& region : entry.Regions) {
    if (code != platform::ioerr::kNone) break;
    std::size_t written = 0;
    code = platform::FileWriteAt(file, region.Offset, region.Bytes.data(), region.Bytes.size(), written);
    if (code == platform::ioerr::kNone && written != region.Bytes.size()) code = platform::ioerr::kWriteFault;
  }
  if (code == platform::ioerr::kNone) code = platform::FileTruncate(file, entry.Length);
  if (code == platform::ioerr::kNone) code = platform::FileCommit(file);
  if (file.IsOpen()) platform::FileClose(file);
  return code;
}

// A file already deleted counts as done.
int Done(int code) { return code == platform::ioerr::kFileNotFound ? platform::ioerr::kNone : code; }

// Renames `from` over `to`. A source that is gone counts as renamed when the target
// is the file the journal names (or the journal is of a version that did not say);
// otherwise the rename is broken.
int PlaceFile(const std::string& from, const std::string& to, const NewFile& placed, bool& broken) {
  broken = false;
  const int code = platform::FileReplace(InFolder(from), InFolder(to));
  if (code != platform::ioerr::kFileNotFound) return code;
  broken = placed.Length >= 0 && IdentityOf(InFolder(to)) != placed;
  return platform::ioerr::kNone;
}

bool IsBareName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool IsOurName(std::string_view name, std::span<const std::string> fileNames) {
  if (!IsBareName(name)) return false;
  if (name.ends_with(".NEW")) name.remove_suffix(4);
  return std::ranges::find(fileNames, name) != fileNames.end();
}

// Moves the journal aside under SetAsideJournalName, durably.
int SetJournalAside() {
  const std::string aside = InFolder(SetAsideJournalName);
  int code = platform::FileReplace(JournalPath(), aside);
  if (code == platform::ioerr::kNone) code = platform::SyncFolderOf(aside);
  return code;
}

}  // namespace

std::vector<uint8_t> EncodeJournal(const Journal& journal) {
  Writer body;
  for (const JournalFile& file : journal.Files) {
    body.Put(kRestore);
    body.PutName(file.Name);
    body.Put(file.Length);
    body.Put(static_cast<uint32_t>(file.Regions.size()));
    for (const JournalRegion& region : file.Regions) {
      body.Put(region.Offset);
      body.Put(static_cast<uint32_t>(region.Bytes.size()));
      body.PutBytes(region.Bytes);
    }
  }
  for (std::size_t i = 0; i < journal.Change.Renames.size(); ++i) {
    const auto& [from, to] = journal.Change.Renames[i];
    const NewFile placed = i < journal.Placed.size() ? journal.Placed[i] : NewFile{};
    body.Put(placed.Length < 0 ? kRename : kPlace);
    body.PutName(from);
    body.PutName(to);
    if (placed.Length < 0) continue;
    body.Put(placed.Length);
    body.Put(placed.Crc);
  }
  for (const std::string& name : journal.Change.Deletions) {
    body.Put(kDelete);
    body.PutName(name);
  }
  Writer out;
  for (char c : kMagic) out.Put(static_cast<uint8_t>(c));
  out.Put(static_cast<uint32_t>(body.Bytes().size()));
  out.Put(Crc32(body.Bytes()));
  out.PutBytes(body.Bytes());
  return std::move(out.Bytes());
}

Decoded DecodeJournal(std::span<const uint8_t> bytes, Journal& journal) {
  journal = Journal{};
  // A run stopped while it wrote the journal leaves any beginning of it, even none.
  const std::size_t magic = std::min(bytes.size(), sizeof kMagic);
  if (std::memcmp(bytes.data(), kMagic, magic) != 0) return Decoded::Foreign;
  if (bytes.size() < kHeadSize) return Decoded::Torn;
  uint32_t length = 0, crc = 0;
  std::memcpy(&length, bytes.data() + 8, 4);
  std::memcpy(&crc, bytes.data() + 12, 4);
  const std::span<const uint8_t> body = bytes.subspan(kHeadSize);
  if (body.size() != length || Crc32(body) != crc) return Decoded::Torn;
  Reader in(body);
  while (!in.AtEnd())
    if (!DecodeEntry(in, journal)) return Decoded::Foreign;
  return Decoded::Whole;
}

std::optional<std::string> NameNotOurs(const Journal& journal, std::span<const std::string> fileNames) {
  std::vector<const std::string*> names;
  for (const JournalFile& file : journal.Files) names.push_back(&file.Name);
  for (const auto& [from, to] : journal.Change.Renames) names.insert(names.end(), {&from, &to});
  for (const std::string& name : journal.Change.Deletions) names.push_back(&name);
  for (const std::string* name : names)
    if (!IsOurName(*name, fileNames)) return *name;
  return std::nullopt;
}

NewFile IdentityOf(const std::string& path) {
  platform::File file;
  if (platform::FileOpenForReading(path, file) != platform::ioerr::kNone) return {};
  constexpr std::size_t kChunk = std::size_t{1} << 16;
  std::vector<uint8_t> chunk(kChunk);
  uint32_t crc = 0;
  int64_t length = 0;
  for (std::size_t got = kChunk; got == kChunk; length += static_cast<int64_t>(got)) {
    if (platform::FileReadAt(file, length, chunk.data(), kChunk, got) != platform::ioerr::kNone) {
      length = -1;
      break;
    }
    crc = Crc32(std::span(chunk.data(), got), crc);
  }
  platform::FileClose(file);
  return length < 0 ? NewFile{} : NewFile{length, crc};
}
std::string JournalPath() { return InFolder(JournalFileName); }

int WriteJournal(const Journal& journal) {
  const std::vector<uint8_t> bytes = EncodeJournal(journal);
  const std::string path = JournalPath();
  platform::File file;
  int code = platform::FileCreate(path, file);
  if (code != platform::ioerr::kNone) return code;
  std::size_t written = 0;
  code = platform::FileWriteAt(file, 0, bytes.data(), bytes.size(), written);
  if (code == platform::ioerr::kNone && written != bytes.size()) code = platform::ioerr::kWriteFault;
  if (code == platform::ioerr::kNone) code = platform::FileCommit(file);
  const int closed = platform::FileClose(file);
  if (code == platform::ioerr::kNone) code = closed;
  if (code == platform::ioerr::kNone) code = platform::SyncFolderOf(path);
  if (code != platform::ioerr::kNone) platform::FileDelete(path);
  return code;
}

int PlayJournal(const Journal& journal, std::string& failedName, std::vector<std::string>& broken) {
  int code = platform::ioerr::kNone;
  const auto attempt = [&](int result, const std::string& name) {
    if (code == platform::ioerr::kNone && result != platform::ioerr::kNone) {
      code = result;
      failedName = InFolder(name);
    }
    return code == platform::ioerr::kNone;
  };
  for (const JournalFile& file : journal.Files)
    if (!attempt(RestoreFile(file), file.Name)) return code;
  for (std::size_t i = 0; i < journal.Change.Renames.size(); ++i) {
    const auto& [from, to] = journal.Change.Renames[i];
    bool unfinished = false;
    if (!attempt(PlaceFile(from, to, journal.Placed[i], unfinished), from)) return code;
    if (unfinished) broken.push_back(from + " was gone and " + to + " is not the file it held");
  }
  for (const std::string& name : journal.Change.Deletions)
    if (!attempt(Done(platform::FileDelete(InFolder(name))), name)) return code;
  // The changes are durable before the journal goes, and its going is durable too.
  if (!attempt(platform::SyncFolderOf(JournalPath()), JournalFileName)) return code;
  if (!broken.empty()) {
    attempt(SetJournalAside(), JournalFileName);
    return code;
  }
  if (!attempt(Done(platform::FileDelete(JournalPath())), JournalFileName)) return code;
  attempt(platform::SyncFolderOf(JournalPath()), JournalFileName);
  return code;
}

}  // namespace engine_internal

using engine_internal::Journal;

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t before) {
  static constexpr engine_internal::CrcTables kTables = engine_internal::MakeCrcTables();
  uint32_t c = before ^ 0xFFFFFFFFu;
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    uint32_t low = 0, high = 0;
    std::memcpy(&low, bytes.data() + at, 4);  // little-endian, as the engine asserts
    std::memcpy(&high, bytes.data() + at + 4, 4);
    low ^= c;
    c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF] ^
        kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF] ^
        kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
  }
  for (; at < bytes.size(); ++at) c = kTables[0][(c ^ bytes[at]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

namespace {

// Why a journal is set aside instead of played back; empty when it may be played.
std::string WhyNotPlayed(engine_internal::Decoded decoded, const Journal& journal,
                         std::span<const std::string> fileNames) {
  switch (decoded) {
    case engine_internal::Decoded::Torn:
      return "it was cut short, as a run stopped while writing it leaves it, before any file was changed";
    case engine_internal::Decoded::Foreign:
      return "it is not a journal of these programs";
    case engine_internal::Decoded::Whole:
      break;
  }
  const std::optional<std::string> name = engine_internal::NameNotOurs(journal, fileNames);
  return name ? "it names \"" + *name + "\", which is not a database file" : std::string();
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

}  // namespace

RecoveryOutcome RecoverJournal(std::string_view folderPrefix, std::span<const std::string> fileNames) {
  engine_internal::Op op("RecoverJournal");
  Engine().Unit.JournalFolder = std::string(folderPrefix);
  const std::string path = engine_internal::JournalPath();
  std::string bytes;
  int code = platform::FileReadAll(path, bytes);
  // A folder that is missing is told by the files that then cannot be found.
  if (code == platform::ioerr::kFileNotFound || code == platform::ioerr::kPathNotFound) return {};
  Journal journal;
  std::string failed = path;
  std::vector<std::string> broken;
  RecoveryOutcome outcome;
  if (code == platform::ioerr::kNotPlainFile) {
    outcome = {Recovery::SetAside, "it is not a plain file"};
  } else if (code == platform::ioerr::kNone) {
    const auto decoded = engine_internal::DecodeJournal(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), journal);
    if (std::string why = WhyNotPlayed(decoded, journal, fileNames); !why.empty())
      outcome = {Recovery::SetAside, std::move(why)};
    else
      code = engine_internal::PlayJournal(journal, failed, broken);
  }
  if (outcome.What == Recovery::SetAside) code = engine_internal::SetJournalAside();
  if (code != platform::ioerr::kNone) {
    Engine().EngineError = static_cast<uint16_t>(code);
    FatalError(failed, 0);
  }
  if (outcome.What == Recovery::SetAside) return outcome;
  if (!broken.empty()) return {Recovery::Broken, Joined(broken)};
  if (journal.Files.empty() && !journal.Change.Renames.empty()) return {Recovery::Finished, {}};
  return {Recovery::Undone, {}};
}

bool IsWholeJournal(std::string_view path, std::span<const std::string> fileNames) {
  std::string bytes;
  if (platform::FileReadAll(path, bytes) != platform::ioerr::kNone) return false;
  Journal journal;
  const auto decoded = engine_internal::DecodeJournal(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), journal);
  return decoded == engine_internal::Decoded::Whole && !engine_internal::NameNotOurs(journal, fileNames);
}

int ChangeFolder(const FolderChange& change, std::string& failedName) {
  Journal journal;
  journal.Change = change;
  // The new files and their names must be on disk before a journal that renames
  // them: a power cut could otherwise keep the journal and lose a file it places.
  for (const auto& [from, to] : change.Renames) {
    failedName = engine_internal::InFolder(from);
    platform::File file;
    int code = platform::FileOpenForReading(failedName, file);
    if (code == platform::ioerr::kNone) code = platform::FileCommit(file);
    if (file.IsOpen()) platform::FileClose(file);
    if (code != platform::ioerr::kNone) return code;
    journal.Placed.push_back(engine_internal::IdentityOf(failedName));
  }
  failedName = engine_internal::JournalPath();
  if (const int code = platform::SyncFolderOf(failedName); code != platform::ioerr::kNone) return code;
  const int code = engine_internal::WriteJournal(journal);
  if (code != platform::ioerr::kNone) return code;
  std::vector<std::string> broken;
  const int played = engine_internal::PlayJournal(journal, failedName, broken);
  if (played != platform::ioerr::kNone || broken.empty()) return played;
  failedName = engine_internal::InFolder(change.Renames.front().first);  // taken away meanwhile
  return platform::ioerr::kFileNotFound;
}
