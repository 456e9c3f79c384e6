// The integrity walk: the engine's checks of each file, made safe to run on any
// file (ExamineFile first, so that nothing a damaged file holds stops the
// program), and the checks between files that only the record layouts know.
#include "common/integrity.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "common/frame.h"
#include "common/records.h"
#include "common/settings.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace integrity {
namespace {

// Copies the first sizeof(Record) bytes of a slot into a record value, so its fields are read from
// an aligned copy and not from the string's buffer; callers pass slots cut at the record length of
// the file that holds that record type.
template <typename Record>
Record As(const std::string& bytes) {
  Record r;
  std::memcpy(&r, bytes.data(), sizeof r);
  return r;
}

// A text of the records, in UTF-8.
std::string Readable(std::string_view cp437) {
  std::string text;
  for (const char c : cp437) text += platform::Cp437ToUtf8(static_cast<uint8_t>(c));
  return text;
}

// Plural(1, "page", "pages") gives "1 page"; 0 and 2 give "0 pages" and "2 pages".
std::string Plural(int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The record keys take a raw record pointer so that they fit the RecordKey slot of IndexedFile.
std::string FamilyRecordKey(const void* record) { return FamilyKey(*static_cast<const FamilyRecord*>(record)); }

std::string MemberRecordKey(const void* record) {
  const auto& m = *static_cast<const MemberRecord*>(record);
  return MemberKey(m.MailNumber, m.MemberSeq);
}

// The history files reuse the member and extra record lengths; their History flag marks them as
// files that may be absent without being a problem.
const DataFileKind kMail{MailFileName, FamilyRecordLength, false},
    kMembers{MemberFileName, MemberRecordLength, false}, kExtras{ExtraFileName, ExtraRecordLength, false},
    kHistory{HistoryFileName, MemberRecordLength, true},
    kHistoryExtras{HistoryExtraFileName, ExtraRecordLength, true};

// The live records of every data file, read once for the checks between files.
struct Records {
  // Scans by bare file name; Of uses at(), so a name outside DataFiles throws std::out_of_range.
  std::map<std::string, SlotScan> scans;
  // Reads every data file once, so the checks between files all see the same bytes.
  explicit Records(const std::string& prefix) {
    for (const DataFileKind& kind : DataFiles())
      scans.emplace(kind.Name, ScanSlots(prefix + kind.Name, kind.RecordLength));
  }
  const SlotScan& Of(const char* name) const { return scans.at(name); }
};

// Mail or person numbers of the live records of a file.
template <typename Record>
std::set<int16_t> NumbersOf(const SlotScan& scan, int16_t Record::*field) {
  // A set keeps each number once, however many records hold it.
  std::set<int16_t> numbers;
  for (const auto& [slot, bytes] : scan.Live) numbers.insert(As<Record>(bytes).*field);
  return numbers;
}

// The live records of `file` whose number no live record of `target` holds: each
// told by what `name` says of it and the `missing` words before the number, with
// why a repair leaves it.
template <typename Record, typename Target>
std::vector<Finding> Dangling(const Records& records, const char* file, int16_t Record::*number,
                              const char* target, int16_t Target::*targetNumber,
                              std::string (*name)(const Record&), const std::string& missing,
                              const char* unmendable) {
  // An absent or unreadable target gives an empty set, which would flag every record, so nothing
  // is compared and its own line says why.
  std::vector<Finding> found;
  if (!records.Of(target).Present || records.Of(target).ReadError != 0) return found;
  const std::set<int16_t> held = NumbersOf(records.Of(target), targetNumber);
  for (const auto& [slot, bytes] : records.Of(file).Live) {
    const auto r = As<Record>(bytes);
    // For example, a member with mail number 12 when no family holds 12 gives "slot 5, person 40
    // (...): no family has mail number 12".
    if (!held.count(r.*number))
      found.push_back({file, "slot " + std::to_string(slot) + ", " + name(r) + ": " + missing + " " +
                                 std::to_string(r.*number),
                       true, unmendable});
  }
  return found;
}

// Mends the fields of one record in place, each mend kept (FieldMend).
class FieldMender {
 public:
  // A visitor for VisitFields; record_ points at the start of the record copy, so Date can write
  // at a field's byte offset.
  explicit FieldMender(char* record) : record_(record) {}
  // Any number is one a program can write, so nothing is mended.
  void Number(const char*, int, int) {}
  template <int N>
  void Text(const char* field, PText<N>& text) {
    // A length byte within the capacity is kept. With Len 36 in a PText<10>, Len becomes 10, with
    // the fault "a length of 36 where 10 is the most".
    if (text.Len <= N) return;
    const std::string was = std::to_string(text.Len);
    text.Len = N;
    mends_.push_back({field, "a length of " + was + " where " + std::to_string(N) + " is the most", "length " + was,
                      "length " + std::to_string(N) + " (\"" + Readable(text.View()) + "\")"});
  }
  template <int N>
  void RightAligned(const char* field, PText<N>& text) {
    // Right-aligned and unpadded texts share the one impossible case, a length above capacity.
    Text(field, text);
  }
  template <int N>
  void Unpadded(const char* field, PText<N>& text) {
    Text(field, text);
  }
  // The date comes by value, so the mend is written into the record bytes at its offset.
  void Date(const char* field, PackedDate date, std::size_t offset) {
    if (IsStorableDate(date)) return;
    mends_.push_back({field, std::to_string(date) + " is no date", std::to_string(date), "0 (no date)"});
    std::memcpy(record_ + offset, &NoDate, sizeof NoDate);
  }
  // Returned by reference so that MendRecord can move the list out.
  std::vector<FieldMend>& Mends() { return mends_; }

 private:
  char* record_;
  std::vector<FieldMend> mends_;
};

template <typename Record>
std::vector<FieldMend> MendRecord(std::string& bytes) {
  // Works on an aligned copy, then writes the whole copy back over the bytes; unmended fields come
  // back as they were.
  auto r = As<Record>(bytes);
  FieldMender mender(reinterpret_cast<char*>(&r));
  VisitFields(r, mender);
  std::memcpy(bytes.data(), &r, sizeof r);
  return std::move(mender.Mends());
}

std::string MemberName(const MemberRecord& m) {
  return "person " + std::to_string(m.PersonId) + " (" + Readable(m.FirstName.View()) + " " +
         Readable(m.LastName.View()) + ")";
}

std::string ExtraName(const MemberExtraRecord& x) {
  return "line " + std::to_string(x.ExtraSlot) + " (\"" + Readable(x.Text.View()) + "\")";
}

// A file that is there but cannot be `how` ("read", "opened") is not checked:
// its line says why.
void NotChecked(FileCheck& check, const char* how, int code) {
  // A non-empty Unreadable is what Report::Unreadable counts and what makes CompareIndexWithData
  // skip the file. Counts reads, for example, "cannot be read: " and the reason.
  check.Unreadable = ErrorReason(code);
  check.Counts = std::string("cannot be ") + how + ": " + check.Unreadable;
}

// Whether the file is there (not missing, nor its folder), and when it is, its
// bytes or the code of the failure to read them.
struct WholeFile {
  bool Present = false;
  int ReadError = 0;
  std::string Bytes;
};

WholeFile ReadWholeFile(const std::string& path) {
  WholeFile file;
  const int code = platform::FileReadAll(path, file.Bytes);
  // Only a missing file or folder counts as absent; every other failure is a file that is there
  // with a read error.
  file.Present = code != platform::ioerr::kFileNotFound && code != platform::ioerr::kPathNotFound;
  file.ReadError = file.Present ? code : platform::ioerr::kNone;
  // Bytes are cleared on any failure, so a partial read is never scanned as slots.
  if (code != platform::ioerr::kNone) file.Bytes.clear();
  return file;
}

// The index opened and walked, its entries read when the walk found nothing wrong.
struct IndexWalk {
  FileCheck check;
  std::vector<std::pair<std::string, int32_t>> entries;
};

// The order matters: a raw read first, then ExamineIndexFile, and only then OpenIndex, so the
// engine opens only a file whose structure was examined.
IndexWalk WalkIndex(const std::string& path, const IndexKind& kind) {
  IndexWalk walk;
  FileCheck& check = walk.check;
  // Read whole first: a file that cannot be read is never taken for a damaged one.
  const WholeFile whole = ReadWholeFile(path);
  check.Present = whole.Present;
  if (!check.Present) return walk;
  if (whole.ReadError != platform::ioerr::kNone) {
    NotChecked(check, "read", whole.ReadError);
    return walk;
  }
  if (std::string damage = ExamineIndexFile(path, kind.KeyLength); !damage.empty()) {
    check.Counts = "damaged";
    check.Problems.push_back(std::move(damage));
    return walk;
  }
  KeyIndex index;
  OpenIndex(index, path, kind.KeyLength, kind.Duplicates);
  // A damaged-file error from the open is damage, not an unread file; any other engine error
  // leaves the index not checked.
  if (!EngineOk() && EngineError() == DamagedFileError) {
    check.Counts = "damaged";
    check.Problems.push_back(Engine().Damage);
    return walk;
  }
  if (!EngineOk()) {
    NotChecked(check, "opened", EngineError());
    return walk;
  }
  // Entries are read only when CheckIndex finds nothing, and CompareIndexWithData relies on that.
  check.Problems = CheckIndex(index);
  // The page count leaves out slot 0: an index of 2 slots is "1 page".
  const std::string pages = Plural(SlotCount(index.File) - 1, "page", "pages");
  if (check.Problems.empty()) {
    walk.entries = IndexEntries(index);
    check.Counts = Plural(static_cast<int64_t>(walk.entries.size()), "key", "keys") + " in " + pages;
  } else {
    check.Counts = pages;
  }
  ReleaseIndex(index);
  return walk;
}

}  // namespace

const std::vector<DataFileKind>& DataFiles() {
  // A static built on first use. IndexedFiles keeps the same order, one index for each of these
  // five.
  static const std::vector<DataFileKind> files = {kMail, kMembers, kExtras, kHistory, kHistoryExtras};
  return files;
}

const std::vector<IndexedFile>& IndexedFiles() {
  // Only the history index takes duplicate keys, because its key is the name alone.
  static const std::vector<IndexedFile> files = {
      {{NameIndexName, NameKeyLength, false}, kMail, FamilyRecordKey},
      {{MemberIndexName, MemberKeyLength, false}, kMembers, MemberRecordKey},
      {{ExtraIndexName, ExtraKeyLength, false}, kExtras, ExtraRecordKey},
      {{HistoryIndexName, HistoryKeyLength, true}, kHistory, HistoryRecordKey},
      {{HistoryExtraIndexName, ExtraKeyLength, false}, kHistoryExtras, ExtraRecordKey},
  };
  return files;
}

const IndexKind& EnvelopeIndex() {
  // A 6-byte key without duplicates; it is paired with no data file, so only its tree is walked.
  static const IndexKind index{"ENVNUMB.IDX", 6, false};
  return index;
}

const std::vector<std::string>& FolderFileNames() {
  // One settings name, five data files, five indexes and the envelope index make 12 names.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all = {SettingsFileName};
    for (const DataFileKind& kind : DataFiles()) all.emplace_back(kind.Name);
    for (const IndexedFile& pair : IndexedFiles()) all.emplace_back(pair.Index.Name);
    all.emplace_back(EnvelopeIndex().Name);
    return all;
  }();
  return names;
}

std::optional<Finding> JournalSetAside(const std::string& prefix) {
  const std::string path = prefix + SetAsideJournalName;
  if (!platform::FileExists(path)) return std::nullopt;
  // A journal of these programs is damage a repair cannot settle; anything else found under that
  // name is only a note.
  if (IsWholeJournal(path, FolderFileNames()))
    return Finding{SetAsideJournalName,
                   "holds an import or restore that could not be finished; the database may mix old and new "
                   "files: restore a backup or run tessload again, then delete " +
                       std::string(SetAsideJournalName),
                   true, "a repair cannot tell which files are old and which new"};
  return Finding{SetAsideJournalName,
                 "a journal that was not played back (cut short before any file was changed, or not of these "
                 "programs); delete it once you know how it came there",
                 false};
}

std::string Line(const Finding& finding) { return finding.File + ": " + finding.Text; }

SlotScan ScanSlots(const std::string& path, int recordLength) {
  const WholeFile whole = ReadWholeFile(path);
  // A missing or unreadable file scans as empty bytes, so it has no slots and no live records.
  // Present and ReadError then replace what ScanSlotBytes set.
  SlotScan scan = ScanSlotBytes(whole.Bytes, recordLength);
  scan.Present = whole.Present;
  scan.ReadError = whole.ReadError;
  return scan;
}

SlotScan ScanSlotBytes(std::string_view bytes, int recordLength) {
  SlotScan scan;
  scan.Present = true;
  scan.Length = static_cast<int64_t>(bytes.size());
  const auto length = static_cast<std::size_t>(recordLength);
  // Integer division drops a trailing partial slot: 250 bytes at 100 per record give 2 slots.
  scan.Slots = static_cast<int32_t>(bytes.size() / length);
  // Slot 0 is the header, so records start at slot 1.
  for (int32_t slot = 1; slot < scan.Slots; ++slot) {
    const std::string_view record = bytes.substr(static_cast<std::size_t>(slot) * length, length);
    if (record.substr(0, 4) == std::string_view("\0\0\0\0", 4)) scan.Live.emplace(slot, record);
  }
  return scan;
}

FileCheck CheckDataFileAt(const std::string& path, const DataFileKind& kind) {
  FileCheck check;
  const SlotScan scan = ScanSlots(path, kind.RecordLength);
  check.Present = scan.Present;
  if (!check.Present) return check;
  if (scan.ReadError != platform::ioerr::kNone) {
    NotChecked(check, "read", scan.ReadError);
    return check;
  }
  // The count leaves out the header slot and never goes below 0 for an empty file.
  const int32_t slots = std::max(scan.Slots - 1, 0);
  const auto live = static_cast<int32_t>(scan.Live.size());
  // Counts come from the raw scan before any engine check, so a damaged file still shows what it
  // holds.
  check.Counts = Plural(slots, "slot", "slots") + ": " + Plural(live, "record", "records");
  // ExamineFile runs before OpenFile, so the engine never opens a file it could not walk.
  if (std::string damage = ExamineFile(path, kind.RecordLength); !damage.empty()) {
    check.Problems.push_back(std::move(damage));
    return check;
  }
  RecordFile file;
  OpenFile(file, path, kind.RecordLength);
  if (!EngineOk()) {
    NotChecked(check, "opened", EngineError());
    return check;
  }
  check.Problems = CheckDataFile(file);
  // The free count is taken before ReleaseFile lets the header go.
  const int32_t free = file.Header.FreeCount;
  ReleaseFile(file);
  check.Counts += ", " + std::to_string(free) + " free";
  // With a sound chain (no live slot can be in it), every other slot is lost to use.
  if (const int32_t lost = slots - live - free; check.Problems.empty() && lost > 0)
    check.Problems.push_back(Plural(lost, "slot is", "slots are") + " neither a record nor in the free chain");
  return check;
}

std::string KeyOfRecord(const IndexedFile& pair, std::string_view record) {
  // The key the index stores is cut at the index's key length.
  return pair.Key(record.data()).substr(0, static_cast<std::size_t>(pair.Index.KeyLength));
}

std::string RecordAt(const DataFileKind& kind, int32_t slot, std::string_view record) {
  // Every data file in DataFiles has an index in IndexedFiles, matched by name content through
  // string_view, so the pair is always found.
  const auto pair = std::ranges::find_if(
      IndexedFiles(), [&](const IndexedFile& p) { return std::string_view(p.Data.Name) == kind.Name; });
  return "slot " + std::to_string(slot) + " (key " + ShowKey(KeyOfRecord(*pair, record)) + ")";
}

std::vector<FieldMend> MendFields(const DataFileKind& kind, std::string& record) {
  // Chosen by record length: the history shares the member length, and any other length is taken
  // as an extra record. Case labels must differ, so the family and member lengths differ.
  switch (kind.RecordLength) {
    case FamilyRecordLength:
      return MendRecord<FamilyRecord>(record);
    case MemberRecordLength:
      return MendRecord<MemberRecord>(record);
    default:
      return MendRecord<MemberExtraRecord>(record);
  }
}

std::vector<Finding> ImpossibleFields(const std::string& prefix) {
  std::vector<Finding> found;
  for (const DataFileKind& kind : DataFiles()) {
    for (const auto& [slot, record] : ScanSlots(prefix + kind.Name, kind.RecordLength).Live) {
      // Mends a copy only: nothing is written, and RecordAt still names the record by its original
      // bytes.
      std::string mended = record;
      for (const FieldMend& mend : MendFields(kind, mended))
        found.push_back({kind.Name, RecordAt(kind, slot, record) + ": " + mend.Field + ": " + mend.Fault});
    }
  }
  return found;
}

FileCheck CheckIndexAt(const std::string& path, const IndexKind& kind) { return WalkIndex(path, kind).check; }

std::vector<std::pair<std::string, int32_t>> IndexEntries(KeyIndex& index) {
  std::vector<std::pair<std::string, int32_t>> entries;
  DataRef ref = 0;
  std::string key;
  // NextKey is called until the engine reports not-ok, at the end of the keys or on a failure;
  // each reference is kept as an int32_t.
  RewindIndex(index);
  for (NextKey(index, ref, key); EngineOk(); NextKey(index, ref, key)) entries.emplace_back(key, ref);
  return entries;
}

std::vector<Finding> CompareIndexWithData(const std::string& prefix, const IndexedFile& pair) {
  const std::string name = pair.Index.Name;
  const SlotScan data = ScanSlots(prefix + pair.Data.Name, pair.Data.RecordLength);
  const IndexWalk walk = WalkIndex(prefix + name, pair.Index);
  // Both files absent means a database without them, so nothing is compared.
  if (!data.Present && !walk.check.Present) return {};
  // What cannot be read is told on its own line, and nothing is compared with it.
  if (data.ReadError != platform::ioerr::kNone || !walk.check.Unreadable.empty()) return {};
  if (!walk.check.Present) {
    // A missing index over an empty file needs nothing; over records it is a note, because the
    // next open rebuilds it.
    if (data.Live.empty()) return {};
    return {{name, "missing, while " + std::string(pair.Data.Name) + " holds " + std::to_string(data.Live.size()) +
                       " records", false}};
  }
  // A damaged tree is not compared; one finding names its first problem.
  if (!walk.check.Problems.empty()) return {{name, "not compared, damaged: " + walk.check.Problems.front()}};

  const auto keyOf = [&](const std::string& record) { return KeyOfRecord(pair, record); };
  std::vector<Finding> found;
  std::set<std::pair<std::string, int32_t>> reached;
  std::map<std::string, int32_t> firstRefOfKey;
  for (const auto& [key, ref] : walk.entries) {
    reached.emplace(key, ref);
    // emplace keeps the first reference of a key; later entries of that key leave it as it was.
    firstRefOfKey.emplace(key, ref);
    const std::string at = "key " + ShowKey(key) + " leads to slot " + std::to_string(ref);
    // Slot 0 is the header, and Slots counts only whole slots, so these references lie outside the
    // records.
    if (ref < 1 || ref >= data.Slots) {
      found.push_back({name, at + ", which " + pair.Data.Name + " does not have"});
    } else if (!data.Live.count(ref)) {
      found.push_back({name, at + ", which is free"});
    } else if (const std::string held = keyOf(data.Live.at(ref)); held != key) {
      found.push_back({name, at + ", a record of key " + ShowKey(held)});
    }
  }
  // Every live record must be reached under its own key and slot. For example, records of key K in
  // slots 3 and 8, with the index holding only K at 3, give slot 8 the note about a second record.
  for (const auto& [slot, record] : data.Live) {
    const std::string key = keyOf(record);
    if (reached.count({key, slot})) continue;
    const auto holder = firstRefOfKey.find(key);
    if (!pair.Index.Duplicates && holder != firstRefOfKey.end() && data.Live.count(holder->second) &&
        keyOf(data.Live.at(holder->second)) == key) {
      found.push_back({name, "a second record of key " + ShowKey(key) + " is left out; the key leads to the first",
                       false});
    } else {
      found.push_back({name, "slot " + std::to_string(slot) + " (key " + ShowKey(key) + ") of " + pair.Data.Name +
                                 " is not reached through it"});
    }
  }
  return found;
}

std::vector<Finding> DanglingRecords(const std::string& prefix) {
  const Records records(prefix);
  // Members are checked against families, then each extras file against the persons of its own
  // side, main or history.
  std::vector<Finding> found =
      Dangling(records, MemberFileName, &MemberRecord::MailNumber, MailFileName, &FamilyRecord::MailNumber,
               MemberName, "no family has mail number",
               "a repair neither makes up a family nor drops a person; the family may be in a backup");
  for (const auto& [extras, persons] : {std::pair{ExtraFileName, MemberFileName},
                                        std::pair{HistoryExtraFileName, HistoryFileName}})
    for (Finding& f : Dangling(records, extras, &MemberExtraRecord::PersonId, persons, &MemberRecord::PersonId,
                               ExtraName, "no one in " + std::string(persons) + " has person number",
                               "a repair neither makes up a person nor drops a line; the person may be in a backup"))
      found.push_back(std::move(f));
  return found;
}

Counters HighestNumbersInUse(const std::string& prefix) {
  const Records records(prefix);
  Counters highest;
  // The counters start at 0; absent or unreadable files add no numbers.
  for (const auto& [slot, bytes] : records.Of(MailFileName).Live)
    highest.Mail = std::max<int>(highest.Mail, As<FamilyRecord>(bytes).MailNumber);
  // Mail numbers come from families and members; person and envelope numbers come only from
  // members, main and history alike.
  for (const char* file : {MemberFileName, HistoryFileName}) {
    for (const auto& [slot, bytes] : records.Of(file).Live) {
      const auto m = As<MemberRecord>(bytes);
      highest.Mail = std::max<int>(highest.Mail, m.MailNumber);
      highest.Person = std::max<int>(highest.Person, m.PersonId);
      highest.Envelope = std::max<int>(highest.Envelope, m.EnvelopeNumber);
    }
  }
  return highest;
}

std::vector<Finding> CountersBelowNumbersInUse(const std::string& prefix, const Counters& counters) {
  const Counters highest = HighestNumbersInUse(prefix);
  std::vector<Finding> found;
  const struct {
    const char* what;
    int counter, inUse;
  } checks[] = {{"mail", counters.Mail, highest.Mail},
                {"person", counters.Person, highest.Person},
                {"envelope", counters.Envelope, highest.Envelope}};
  for (const auto& c : checks)
    if (c.counter < c.inUse)
      found.push_back({SettingsFileName,
                       std::string("the ") + c.what + " counter " + std::to_string(c.counter) + " is below " +
                           std::to_string(c.inUse) + ", the highest " + c.what +
                           " number in use; the programs pass over numbers in use when they hand one out",
                       false});
  return found;
}

// A linear search by name. Only the envelope index can be left out of the report, and then this
// returns nullptr.
const FileReport* FileIn(const Report& report, std::string_view name) {
  for (const FileReport& file : report.Files)
    if (name == file.Name) return &file;
  return nullptr;
}

int Report::Unreadable() const {
  return static_cast<int>(
      std::ranges::count_if(Files, [](const FileReport& file) { return !file.Check.Unreadable.empty(); }));
}

int Report::Problems() const {
  // Every problem of a file counts, but only findings marked Problem do; notes are counted apart.
  int count = 0;
  for (const FileReport& file : Files) count += static_cast<int>(file.Check.Problems.size());
  for (const Finding& finding : Findings) count += finding.Problem ? 1 : 0;
  return count;
}

int Report::Notes() const {
  return static_cast<int>(std::ranges::count(Findings, false, &Finding::Problem));
}

Report CheckDatabase(const std::string& prefix, const Counters& counters) {
  Report report;
  // Data files are reported first, because the index loop looks up their lines through FileIn and
  // uses them at once.
  for (const DataFileKind& kind : DataFiles()) {
    FileCheck check = CheckDataFileAt(prefix + kind.Name, kind);
    if (!check.Present && kind.History) check.Counts = "absent: no history was made";
    if (!check.Present && !kind.History) {
      check.Counts = "missing";
      check.Problems.push_back("missing; the database files are made by tessload");
    }
    report.Files.push_back({kind.Name, std::move(check)});
  }
  for (const IndexedFile& pair : IndexedFiles()) {
    FileCheck check = CheckIndexAt(prefix + pair.Index.Name, pair.Index);
    // An absent history data file means the absence of its index is normal too.
    const bool noHistory = pair.Data.History && !FileIn(report, pair.Data.Name)->Check.Present;
    if (!check.Present)
      check.Counts = noHistory ? "absent: no history was made"
                               : "absent: built from " + std::string(pair.Data.Name) + " when next opened";
    // A main data file that is missing is the problem; its index is not compared with nothing.
    const bool dataMissing = !pair.Data.History && !FileIn(report, pair.Data.Name)->Check.Present;
    // An index is compared only when it was read, opened and found sound, and its main data file
    // is there.
    if (check.Present && check.Problems.empty() && !dataMissing)
      for (Finding& f : CompareIndexWithData(prefix, pair)) report.Findings.push_back(std::move(f));
    report.Files.push_back({pair.Index.Name, std::move(check)});
  }
  // The envelope index is listed only when present; its absence says nothing.
  if (FileCheck check = CheckIndexAt(prefix + EnvelopeIndex().Name, EnvelopeIndex()); check.Present)
    report.Files.push_back({EnvelopeIndex().Name, std::move(check)});
  // The checks between files come after every file's own line, in a fixed order: fields, dangling
  // records, counters, then the journal.
  for (Finding& f : ImpossibleFields(prefix)) report.Findings.push_back(std::move(f));
  for (Finding& f : DanglingRecords(prefix)) report.Findings.push_back(std::move(f));
  for (Finding& f : CountersBelowNumbersInUse(prefix, counters)) report.Findings.push_back(std::move(f));
  if (std::optional<Finding> f = JournalSetAside(prefix)) report.Findings.push_back(std::move(*f));
  return report;
}

}  // namespace integrity
