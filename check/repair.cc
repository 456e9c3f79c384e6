// The repair of what the integrity walk found. Every change is a whole file built
// under a temporary name and renamed into place (CloseFileAs, CloseIndexAs,
// WriteSettings), after durable copies of the files about to change are in the
// dated folder: a kill at any moment leaves each file old or new, never half
// written, and the repair can simply be run again.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include "check/check.h"
#include "common/copies.h"
#include "common/frame.h"
#include "common/settings.h"
#include "platform/files.h"

namespace {

using Say = std::function<void(const std::string&)>;

// A data file the repair writes anew.
struct DataFileRepair {
  const integrity::DataFileKind* kind;
  bool relink;  // its header, chain or slots were damaged: the free chain is rebuilt
};

// What the repair will do, taken from the report and the records.
struct Plan {
  std::vector<DataFileRepair> dataFiles;               // written anew, fields mended
  std::vector<const integrity::IndexedFile*> indexes;  // rebuilt from their data files
  bool envelopeIndex = false;                          // damaged: deleted
  bool counters = false;                               // raised to the numbers in use: a note

  bool Damage() const { return !dataFiles.empty() || !indexes.empty() || envelopeIndex; }
  bool Empty() const { return !Damage() && !counters; }
};

bool CountersBelow(const integrity::Report& report) {
  return std::ranges::any_of(report.Findings,
                             [](const integrity::Finding& finding) { return finding.File == SettingsFileName; });
}

bool Damaged(const integrity::Report& report, const std::string& name) {
  const integrity::FileReport* file = integrity::FileIn(report, name);
  return file != nullptr && file->Check.Present && !file->Check.Problems.empty();
}

// A mended field changes no key (a key reads a text only as far as its capacity,
// and holds no date): only damage to the files' structure makes indexes to rebuild.
Plan PlanRepair(const std::string& prefix, const integrity::Report& report) {
  Plan plan;
  bool structural = false;
  const std::vector<integrity::Finding> fields = integrity::ImpossibleFields(prefix);
  for (const integrity::DataFileKind& kind : integrity::DataFiles()) {
    const bool damaged = Damaged(report, kind.Name);
    const bool mended = std::ranges::any_of(fields, [&](const integrity::Finding& f) { return f.File == kind.Name; });
    if (damaged || mended) plan.dataFiles.push_back({&kind, damaged});
    structural = structural || damaged;
  }
  for (const integrity::IndexedFile& pair : integrity::IndexedFiles()) {
    if (Damaged(report, pair.Index.Name)) structural = true;
    for (const integrity::Finding& finding : report.Findings)
      if (finding.Problem && finding.File == pair.Index.Name) structural = true;
  }
  plan.counters = CountersBelow(report);
  plan.envelopeIndex = Damaged(report, integrity::EnvelopeIndex().Name);
  if (!structural) return plan;
  // Every index over a data file that is there; the history's also when its file
  // is not, as the history is then empty. A main data file that is missing is not
  // for a repair to make: its index is left for the copy it came from.
  for (const integrity::IndexedFile& pair : integrity::IndexedFiles()) {
    const bool data = integrity::FileIn(report, pair.Data.Name)->Check.Present;
    const bool index = integrity::FileIn(report, pair.Index.Name)->Check.Present;
    if (data || (pair.Data.History && index)) plan.indexes.push_back(&pair);
  }
  return plan;
}

// The names of the files the plan changes that are there to be copied.
std::vector<std::string> FilesToCopy(const Plan& plan, const integrity::Report& report) {
  std::vector<std::string> names;
  for (const DataFileRepair& file : plan.dataFiles) names.push_back(file.kind->Name);
  for (const integrity::IndexedFile* pair : plan.indexes)
    if (integrity::FileIn(report, pair->Index.Name)->Check.Present) names.push_back(pair->Index.Name);
  if (plan.envelopeIndex) names.push_back(integrity::EnvelopeIndex().Name);
  return names;
}

// The copies are durable before any file changes.
void CopyAside(const std::string& prefix, const std::vector<std::string>& names, bool settings, const Say& say) {
  std::vector<FileToCopy> files;
  for (const std::string& name : names) files.push_back({prefix + name, name});
  if (settings) files.push_back({SettingsFileName, SettingsFileName});
  CopyAside(prefix, "DAMAGED-", files, say);
}

bool IsLive(const char* slot) { return std::memcmp(slot, "\0\0\0\0", 4) == 0; }

// The slots the file's own free chain holds, as far as it can be followed.
std::set<int32_t> OldChain(const std::string& bytes, std::size_t length, std::size_t slots) {
  std::set<int32_t> chain;
  if (bytes.size() < static_cast<std::size_t>(FileHeaderSize)) return chain;
  int32_t link = 0;
  std::memcpy(&link, bytes.data(), sizeof link);
  while (link >= 1 && static_cast<std::size_t>(link) < slots && chain.insert(link).second)
    std::memcpy(&link, bytes.data() + static_cast<std::size_t>(link) * length, sizeof link);
  return chain;
}

std::string SlotList(const std::vector<int32_t>& slots) {
  std::string list;
  for (std::size_t i = 0; i < slots.size(); ++i)
    list += (i == 0 ? "" : i + 1 == slots.size() ? " and " : ", ") + std::to_string(slots[i]);
  return list;
}

// Says what a rebuilt free chain holds, and the slots that were neither a record
// nor free: each may be a record whose first bytes were damaged, to be looked for
// in the copy.
void SayRelinked(const integrity::DataFileKind& kind, const std::string& bytes, const std::vector<int32_t>& free,
                 const Say& say) {
  const auto length = static_cast<std::size_t>(kind.RecordLength);
  const std::size_t slots = std::max<std::size_t>(bytes.size() / length, 1);
  say(std::string(kind.Name) + ": slots and free chain rebuilt: " + std::to_string(slots - 1 - free.size()) +
      " records, " + std::to_string(free.size()) + " free");
  const std::set<int32_t> chain = OldChain(bytes, length, slots);
  std::vector<int32_t> lost;
  std::ranges::copy_if(free, std::back_inserter(lost), [&](int32_t slot) { return !chain.count(slot); });
  if (!lost.empty())
    say(std::string(kind.Name) + ": " + (lost.size() == 1 ? "slot " : "slots ") + SlotList(lost) +
        (lost.size() == 1 ? " was" : " were") + " neither a record nor in the free chain; now free, " +
        (lost.size() == 1 ? "its" : "their") + " bytes are in the copy");
}

// The data file made anew from its own slots under a temporary name: every live
// record kept in its slot, its impossible fields mended and each mend said. With
// `relink`, each slot that is not live links to the next such slot, in slot
// order, and the header counts them; without, those slots and the header's chain
// are kept as they are. A slot cut short at the end is left out and told; its
// bytes stay in the copy.
void RewriteDataFile(const std::string& prefix, const DataFileRepair& repair, const Say& say) {
  const integrity::DataFileKind& kind = *repair.kind;
  const std::string path = prefix + kind.Name;
  std::string bytes;
  if (const int code = platform::FileReadAll(path, bytes); code != platform::ioerr::kNone)
    StopWithMessage(FileErrorMessage("read", path, code));
  const auto length = static_cast<std::size_t>(kind.RecordLength);
  const std::size_t slots = std::max<std::size_t>(bytes.size() / length, 1);
  std::vector<int32_t> free;
  for (std::size_t slot = 1; slot < slots; ++slot)
    if (!IsLive(bytes.data() + slot * length)) free.push_back(static_cast<int32_t>(slot));

  RecordFile file;
  MakeFile(file, path + ".NEW", kind.RecordLength);
  if (!EngineOk()) StopWithMessage(FileErrorMessage("create", path + ".NEW", platform::ioerr::kAccessDenied));
  GatherWrites(file);
  for (std::size_t slot = 1; slot < slots; ++slot) {
    std::string record = bytes.substr(slot * length, length);
    if (IsLive(record.data())) {
      const std::string before = record;
      for (const integrity::FieldMend& mend : integrity::MendFields(kind, record))
        say(std::string(kind.Name) + ": " + integrity::RecordAt(kind, static_cast<int32_t>(slot), before) + ": " +
            mend.Field + " from " + mend.Was + " to " + mend.Now);
    } else if (repair.relink) {
      const auto next = std::upper_bound(free.begin(), free.end(), static_cast<int32_t>(slot));
      const int32_t link = next == free.end() ? -1 : *next;
      std::memcpy(record.data(), &link, sizeof link);
    }
    DataRef added = 0;
    AddRec(file, added, record.data());
  }
  const bool header = bytes.size() >= static_cast<std::size_t>(FileHeaderSize);
  if (repair.relink || !header) {
    file.Header.FirstFree = free.empty() ? -1 : free.front();
    file.Header.FreeCount = static_cast<int32_t>(free.size());
  } else {
    std::memcpy(&file.Header.FirstFree, bytes.data(), 4);
    std::memcpy(&file.Header.FreeCount, bytes.data() + 4, 4);
  }
  if (header) std::memcpy(&file.Header.RootPage, bytes.data() + 8, 4);
  CloseFileAs(file, path);

  if (repair.relink) SayRelinked(kind, bytes, free, say);
  const std::size_t whole = bytes.size() < length ? 0 : slots * length;
  if (const std::size_t cut = bytes.size() - whole; cut > 0) {
    const bool record = cut >= 4 && IsLive(bytes.data() + whole);
    const std::string what = whole == 0 ? "the header slot" : record ? "a record" : "a slot";
    say(std::string(kind.Name) + ": " + what + " cut short at the end (" + std::to_string(cut) + " of " +
        std::to_string(length) + " bytes) was left out; its bytes are in the copy");
  }
}

void RebuildIndexFromData(const std::string& prefix, const integrity::IndexedFile& pair, const Say& say) {
  RecordFile data;
  OpenFile(data, prefix + pair.Data.Name, pair.Data.RecordLength);
  const bool dataOpen = EngineOk();
  KeyIndex index;
  const bool reopened = RebuildIndex(index, prefix + pair.Index.Name, pair.Index.KeyLength, pair.Index.Duplicates,
                                     data, dataOpen, pair.Key);
  std::string counted;
  if (reopened) {
    counted = std::to_string(integrity::IndexEntries(index).size()) + " keys";
    ReleaseIndex(index);
  } else {
    counted = "it does not open again";
  }
  if (dataOpen) ReleaseFile(data);
  say(std::string(pair.Index.Name) + ": rebuilt from " + pair.Data.Name + ": " + counted);
}

void RaiseCounters(const std::string& prefix, const Say& say) {
  const integrity::Counters highest = integrity::HighestNumbersInUse(prefix);
  ChurchSettings& s = Settings();
  const struct {
    const char* what;
    int16_t& counter;
    int inUse;
  } counters[] = {{"mail", s.LastMailNumber, highest.Mail},
                  {"person", s.LastPersonNumber, highest.Person},
                  {"envelope", s.LastEnvelopeNumber, highest.Envelope}};
  for (const auto& c : counters) {
    if (c.counter >= c.inUse) continue;
    say(std::string(SettingsFileName) + ": the " + c.what + " counter raised from " + std::to_string(c.counter) +
        " to " + std::to_string(c.inUse) + " (a note mended)");
    c.counter = static_cast<int16_t>(c.inUse);
  }
  if (const int code = WriteSettings(); code != 0) StopWithMessage(FileErrorMessage("write", SettingsFileName, code));
}

// What the repair leaves as it is, each with why.
void SayUnmendable(const integrity::Report& report, const Say& say) {
  for (const integrity::DataFileKind& kind : integrity::DataFiles())
    if (!kind.History && !integrity::FileIn(report, kind.Name)->Check.Present)
      say(std::string(kind.Name) +
          ": missing; not mended: a repair makes no data file (tessload makes the files from exchange files, "
          "tessbackup --restore brings them back from a backup)");
  for (const integrity::Finding& finding : report.Findings)
    if (finding.Problem && !finding.Unmendable.empty())
      say(integrity::Line(finding) + "; not mended: " + finding.Unmendable);
}

}  // namespace

bool ForRepair(const integrity::Report& report) { return report.Problems() > 0 || CountersBelow(report); }

bool RepairDatabase(const std::string& prefix, const integrity::Report& report, const Say& say) {
  const Plan plan = PlanRepair(prefix, report);
  if (plan.Empty()) {
    say("Nothing here is for a repair to mend.");
  } else {
    if (plan.Damage()) CopyAside(prefix, FilesToCopy(plan, report), plan.counters, say);
    for (const DataFileRepair& file : plan.dataFiles) RewriteDataFile(prefix, file, say);
    for (const integrity::IndexedFile* pair : plan.indexes) RebuildIndexFromData(prefix, *pair, say);
    if (plan.envelopeIndex) {
      const std::string name = integrity::EnvelopeIndex().Name;
      if (const int code = platform::FileDelete(prefix + name); code != platform::ioerr::kNone)
        StopWithMessage(FileErrorMessage("delete", prefix + name, code));
      say(name + ": deleted; TESSUTIL choice 7 makes it anew");
    }
    if (plan.counters) RaiseCounters(prefix, say);
  }
  SayUnmendable(report, say);
  return !plan.Empty();
}
