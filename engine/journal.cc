// The journal file: encoding with a checksum over everything, so that a journal
// torn by a kill is never played back; writing it durably; playing it back at
// start; and finishing replacements of whole files.
#include "engine/journal.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/internal.h"

namespace engine_internal {
namespace {

constexpr char kMagic[8] = {'T', 'E', 'S', 'S', 'J', 'N', 'L', '1'};
constexpr int kHeadSize = 16;  // magic, body length (4), checksum (4)

enum EntryType : uint8_t { kRestore = 'F', kRename = 'R', kDelete = 'D' };

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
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
    case kRename: {
      std::pair<std::string, std::string> rename;
      if (!in.GetName(rename.first) || !in.GetName(rename.second)) return false;
      journal.Change.Renames.push_back(std::move(rename));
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

// A source already renamed, or a file already deleted, counts as done.
int Done(int code) { return code == platform::ioerr::kFileNotFound ? platform::ioerr::kNone : code; }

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
  for (const auto& [from, to] : journal.Change.Renames) {
    body.Put(kRename);
    body.PutName(from);
    body.PutName(to);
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

bool DecodeJournal(std::span<const uint8_t> bytes, Journal& journal) {
  journal = Journal{};
  if (bytes.size() < kHeadSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
  uint32_t length = 0, crc = 0;
  std::memcpy(&length, bytes.data() + 8, 4);
  std::memcpy(&crc, bytes.data() + 12, 4);
  const std::span<const uint8_t> body = bytes.subspan(kHeadSize);
  if (body.size() != length || Crc32(body) != crc) return false;
  Reader in(body);
  while (!in.AtEnd())
    if (!DecodeEntry(in, journal)) return false;
  return true;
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

int PlayJournal(const Journal& journal, std::string& failedName) {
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
  for (const auto& [from, to] : journal.Change.Renames)
    if (!attempt(Done(platform::FileReplace(InFolder(from), InFolder(to))), from)) return code;
  for (const std::string& name : journal.Change.Deletions)
    if (!attempt(Done(platform::FileDelete(InFolder(name))), name)) return code;
  // The changes are durable before the journal goes, and its going is durable too.
  if (!attempt(platform::SyncFolderOf(JournalPath()), JournalFileName)) return code;
  if (!attempt(Done(platform::FileDelete(JournalPath())), JournalFileName)) return code;
  attempt(platform::SyncFolderOf(JournalPath()), JournalFileName);
  return code;
}

}  // namespace engine_internal

using engine_internal::Journal;

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t before) {
  static constexpr std::array<uint32_t, 256> kTable = engine_internal::MakeCrcTable();
  uint32_t c = before ^ 0xFFFFFFFFu;
  for (uint8_t b : bytes) c = kTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

Recovery RecoverJournal(std::string_view folderPrefix) {
  engine_internal::Op op("RecoverJournal");
  Engine().Unit.JournalFolder = std::string(folderPrefix);
  const std::string path = engine_internal::JournalPath();
  platform::File file;
  if (platform::FileOpenForReading(path, file) != platform::ioerr::kNone) return Recovery::Nothing;
  int64_t length = 0;
  std::vector<uint8_t> bytes;
  int code = platform::FileLength(file, length);
  if (code == platform::ioerr::kNone) {
    bytes.resize(static_cast<std::size_t>(length));
    std::size_t read = 0;
    code = platform::FileReadAt(file, 0, bytes.data(), bytes.size(), read);
    bytes.resize(read);
  }
  platform::FileClose(file);
  Journal journal;
  std::string failed = path;
  if (code == platform::ioerr::kNone) {
    if (!engine_internal::DecodeJournal(bytes, journal)) journal = Journal{};  // torn: nothing was changed
    code = engine_internal::PlayJournal(journal, failed);
  }
  if (code != platform::ioerr::kNone) {
    Engine().EngineError = static_cast<uint16_t>(code);
    FatalError(failed, 0);
  }
  if (journal.Files.empty() && !journal.Change.Renames.empty()) return Recovery::Finished;
  return Recovery::Undone;
}

int ChangeFolder(const FolderChange& change, std::string& failedName) {
  Journal journal;
  journal.Change = change;
  failedName = engine_internal::JournalPath();
  const int code = engine_internal::WriteJournal(journal);
  if (code != platform::ioerr::kNone) return code;
  return engine_internal::PlayJournal(journal, failedName);
}
