// Units of change: slot writes held in memory until the commit, which writes the
// dirty pages (without evicting them) and the headers, journals the original
// bytes, writes the files and removes the journal. Outside a unit, writes go
// straight to the files, as for files built whole under a temporary name.
#include <cstring>

#include "engine/internal.h"
#include "engine/journal.h"

using engine_internal::Op;

namespace {

UnitState& Unit() { return Engine().Unit; }

PendingFile* FindPending(const RecordFile& f) {
  for (PendingFile& p : Unit().Pending)
    if (p.File == &f) return &p;
  return nullptr;
}

std::string BareName(const std::string& name) {
  const std::size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Writes every dirty page the unit changed, packed from a copy: the buffer keeps
// its working form and its place in the order, so later replacements and the
// final bytes are what they would have been without the commit.
void HoldDirtyPages() {
  EngineState& e = Engine();
  for (int b = 1; b <= PageBufferCount; ++b) {
    PageBuffer& buffer = e.Buffers[b];
    if (!buffer.Dirty || buffer.Saved || buffer.Owner == nullptr) continue;
    PageBuffer copy = buffer;
    PackPage(copy, buffer.Owner->KeyLen);
    PutRec(buffer.Owner->File, buffer.PageNo, &copy.Page);
    buffer.Saved = true;
    engine_internal::NoteIndexChanged(*buffer.Owner);
  }
}

// The original bytes of the slots about to be written that lie within the file.
engine_internal::JournalFile OriginalsOf(const PendingFile& p) {
  const RecordFile& f = *p.File;
  engine_internal::JournalFile entry;
  entry.Name = BareName(f.Name);
  Engine().EngineError = static_cast<uint16_t>(platform::FileLength(f.Handle, entry.Length));
  CheckIo(f, 0);
  const int64_t slotSize = f.Header.RecordLength;
  for (const auto& [slot, bytes] : p.Slots) {
    const int64_t offset = slot * slotSize;
    if (offset >= entry.Length) break;
    engine_internal::JournalRegion region{offset, std::vector<uint8_t>(static_cast<std::size_t>(
                                                      std::min(slotSize, entry.Length - offset)))};
    std::size_t read = 0;
    Engine().EngineError = static_cast<uint16_t>(
        platform::FileReadAt(f.Handle, offset, region.Bytes.data(), region.Bytes.size(), read));
    if (Engine().EngineError == 0 && read != region.Bytes.size()) Engine().EngineError = platform::ioerr::kReadFault;
    CheckIo(f, slot);
    // Neighbouring slots make one region.
    if (!entry.Regions.empty()) {
      engine_internal::JournalRegion& last = entry.Regions.back();
      if (last.Offset + static_cast<int64_t>(last.Bytes.size()) == offset) {
        last.Bytes.insert(last.Bytes.end(), region.Bytes.begin(), region.Bytes.end());
        continue;
      }
    }
    entry.Regions.push_back(std::move(region));
  }
  return entry;
}

// Writes the held slots, runs of neighbouring slots in one transfer, and makes
// the file durable.
void WriteHeld(const PendingFile& p) {
  RecordFile& f = *p.File;
  const int64_t slotSize = f.Header.RecordLength;
  std::vector<uint8_t> run;
  for (auto it = p.Slots.begin(); it != p.Slots.end();) {
    const int32_t first = it->first;
    run.clear();
    int32_t next = first;
    for (; it != p.Slots.end() && it->first == next; ++it, ++next)
      run.insert(run.end(), it->second.begin(), it->second.end());
    engine_internal::KeepInStep(f, first, next - first, run.data());
    std::size_t written = 0;
    Engine().EngineError = static_cast<uint16_t>(
        platform::FileWriteAt(f.Handle, first * slotSize, run.data(), run.size(), written));
    if (Engine().EngineError == 0 && written != run.size()) Engine().EngineError = platform::ioerr::kWriteFault;
    CheckIo(f, first);
  }
  Engine().EngineError = static_cast<uint16_t>(platform::FileCommit(f.Handle));
  CheckIo(f, 0);
}

void Fail(int code, const std::string& name) {
  Engine().EngineError = static_cast<uint16_t>(code);
  FatalError(name, 0);
}

// Journal first, then the files, then the journal's removal: the commit point.
void WriteThrough(UnitState& u) {
  engine_internal::Journal journal;
  for (const PendingFile& p : u.Pending) journal.Files.push_back(OriginalsOf(p));
  if (const int code = engine_internal::WriteJournal(journal); code != 0)
    Fail(code, engine_internal::JournalPath());
  for (const PendingFile& p : u.Pending) WriteHeld(p);
  const std::string path = engine_internal::JournalPath();
  if (const int code = platform::FileDelete(path); code != 0) Fail(code, path);
  if (const int code = platform::SyncFolderOf(path); code != 0) Fail(code, path);
}

}  // namespace

namespace engine_internal {

bool HoldWrite(RecordFile& f, int32_t n, const void* buffer) {
  // A file built in memory or gathering its writes is new, under a name of its
  // own until it is complete: no unit covers it.
  if (f.Built.On || f.Gathering) return false;
  UnitState& u = Unit();
  if (u.Abandoned) return true;
  if (!u.Holding) return false;
  if (!f.Handle.IsOpen()) {
    Engine().EngineError = platform::ioerr::kFileNotOpen;
    CheckIo(f, n);
  }
  PendingFile* p = FindPending(f);
  if (p == nullptr) p = &u.Pending.emplace_back(PendingFile{&f, {}});
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  p->Slots[n].assign(bytes, bytes + f.Header.RecordLength);
  return true;
}

bool ReadHeld(const RecordFile& f, int32_t n, void* buffer) {
  if (Unit().Pending.empty()) return false;
  const PendingFile* p = FindPending(f);
  if (p == nullptr) return false;
  const auto slot = p->Slots.find(n);
  if (slot == p->Slots.end()) return false;
  std::memcpy(buffer, slot->second.data(), slot->second.size());
  return true;
}

void NoteIndexChanged(KeyIndex& idx) {
  UnitState& u = Unit();
  if (!u.Holding) return;
  for (KeyIndex* known : u.Indexes)
    if (known == &idx) return;
  u.Indexes.push_back(&idx);
}

}  // namespace engine_internal

void BeginUnit() {
  UnitState& u = Unit();
  if (u.Depth++ == 0) u.Holding = !u.Abandoned;
}

void CommitUnit() {
  UnitState& u = Unit();
  if (u.Depth > 1 || u.Abandoned) {
    if (u.Depth > 0) --u.Depth;
    return;
  }
  if (u.Depth == 0) return;
  Op op("CommitUnit");
  HoldDirtyPages();
  for (KeyIndex* idx : u.Indexes) idx->File.Header.RootPage = idx->Root;
  // Not through the scratch buffer: its leftover bytes go into freed slots later.
  std::vector<uint8_t> header(Engine().ScratchBuffer.size());
  for (std::size_t i = 0; i < u.Pending.size(); ++i) engine_internal::WriteHeader(*u.Pending[i].File, header);
  u.Holding = false;
  if (!u.Pending.empty()) WriteThrough(u);
  u.Pending.clear();
  u.Indexes.clear();
  u.Depth = 0;
}

void AbandonUnit() {
  UnitState& u = Unit();
  if (u.Depth == 0) return;
  u.Abandoned = true;
  u.Holding = false;
  u.Pending.clear();
  u.Indexes.clear();
  u.Depth = 0;
}
