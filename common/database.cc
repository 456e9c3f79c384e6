// Opening, rebuilding and closing the main database.
#include "common/database.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "common/frame.h"
#include "common/integrity.h"
#include "common/settings.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"

namespace {

// Pairs a main data file in Db() with its bare name and record length, so that opening and closing
// can walk all three the same way.
struct MainDataFile {
  RecordFile& file;
  const char* name;
  int length;
};

struct MainIndex {
  KeyIndex& index;
  const char* name;
  int keyLength;
};

// The entries hold references into `db`, and the order (mail, member, extra) decides which file
// OpenDataFiles reports first when more than one cannot be opened.
std::vector<MainDataFile> DataFiles(Database& db) {
  return {{db.MailFile, MailFileName, FamilyRecordLength},
          {db.MemberFile, MemberFileName, MemberRecordLength},
          {db.ExtraFile, ExtraFileName, ExtraRecordLength}};
}

std::vector<MainIndex> Indexes(Database& db) {
  return {{db.NameIndex, NameIndexName, NameKeyLength},
          {db.MemberIndex, MemberIndexName, MemberKeyLength},
          {db.ExtraIndex, ExtraIndexName, ExtraKeyLength}};
}

// The folder part of a prefix of file names such as DatabasePath.
std::string FolderOfPrefix(const std::string& prefix) {
  // An empty prefix becomes "./", whose parent is "."; "/data/TESS" gives "/data", while a prefix
  // with no slash, such as "TESS", gives an empty folder.
  return std::filesystem::path(prefix.empty() ? "./" : prefix).parent_path().string();
}

std::string MissingFolderMessage(const std::string& folder) {
  return "The database folder " + folder + " does not exist (DatabasePath, CHIDENT.DAT).";
}

// The first data file that cannot be opened and why (the platform's code), or none.
struct Unopened {
  const char* name = nullptr;
  int code = 0;
};
// Stops at the first data file that fails, leaving the earlier ones open; OpenDatabase closes them
// again through CloseOpenedDataFiles.
Unopened OpenDataFiles(Database& db) {
  for (const MainDataFile& entry : DataFiles(db)) {
    OpenFile(entry.file, DatabaseFile(entry.name), entry.length);
    if (!EngineOk()) return {entry.name, EngineError()};
  }
  return {};
}

// Stops at the first index that fails, so later indexes are not tried and earlier ones stay open
// until CloseOpenedIndexes or a rebuild.
bool OpenIndexes(Database& db) {
  for (const MainIndex& entry : Indexes(db))
    if (!OpenIndexOrTell(entry.index, DatabaseFile(entry.name), entry.keyLength, false)) return false;
  return true;
}

// Data files still open when a later one failed are closed again, so that the
// flags describe exactly what is open.
void CloseOpenedDataFiles(Database& db) {
  // Only open handles are closed, so this can follow a partial open.
  for (const MainDataFile& entry : DataFiles(db))
    if (entry.file.Handle.IsOpen()) CloseFile(entry.file);
}

void CloseOpenedIndexes(Database& db) {
  for (const MainIndex& entry : Indexes(db))
    if (entry.index.File.Handle.IsOpen()) CloseIndex(entry.index);
}

// Numbers stored in the records, read once a run: the main files through the
// engine, the history's persons from their file (it is open only while a copy is
// made, which hands out no number). Numbers stored later in the run come from the
// counters, which have moved past them by then. The integrity walk counts the same
// numbers (integrity::HighestNumbersInUse), so a counter below them is only a note.
bool NumberInUse(NumberKind kind, int16_t number) {
  Database& db = Db();
  // With the data files closed nothing can be read, so every number counts as free.
  if (!db.DataFilesOpen) return false;
  // Filled on the first call only; OpenDatabase resets it so that each opening reads the records
  // afresh.
  if (!db.NumbersInUse) {
    auto& used = db.NumbersInUse.emplace();
    const auto add = [&](NumberKind k, int16_t n) {
      // Zero and negative numbers are not recorded, so they are never reported as in use.
      if (n > 0) used[static_cast<std::size_t>(k)].insert(n);
    };
    FamilyRecord family;
    // Slot 0 is never read; slots run from 1 to SlotCount - 1, and a Status of 0 marks a live
    // record, as in RebuildIndex.
    for (DataRef slot = 1; slot < SlotCount(db.MailFile); ++slot) {
      GetRec(db.MailFile, slot, &family);
      if (family.Status == 0) add(NumberKind::Mail, family.MailNumber);
    }
    const auto addMember = [&](const MemberRecord& member) {
      add(NumberKind::Person, member.PersonId);
      add(NumberKind::Envelope, member.EnvelopeNumber);
    };
    MemberRecord member;
    for (DataRef slot = 1; slot < SlotCount(db.MemberFile); ++slot) {
      GetRec(db.MemberFile, slot, &member);
      if (member.Status == 0) addMember(member);
    }
    // History persons are read straight from their file, because that file is not open here.
    // Unlike main members, they also add their MailNumber, since no family record in the mail file
    // carries it for them.
    for (const auto& [slot, bytes] : integrity::ScanSlots(DatabaseFile(HistoryFileName), MemberRecordLength).Live) {
      std::memcpy(&member, bytes.data(), sizeof member);
      add(NumberKind::Mail, member.MailNumber);
      addMember(member);
    }
  }
  // The kind's position in the array follows the NumberKind order.
  return (*db.NumbersInUse)[static_cast<std::size_t>(kind)].count(number) > 0;
}

}  // namespace

// A single Database for the whole process, made on the first call.
Database& Db() {
  static Database db;
  return db;
}

std::string DatabaseFile(std::string_view bareName) {
  // The bare name is appended directly to the prefix, with no separator added between them.
  return FolderPrefix("DatabasePath", Settings().RunDatabasePath) + std::string(bareName);
}

std::string ShownFolder(const std::string& prefix) {
  const std::string folder = FolderOfPrefix(prefix);
  std::error_code ignored;
  // Errors from absolute() are ignored. For an empty prefix the folder is "."; for example
  // "/cwd/." normalises to "/cwd/", and the closing slash is dropped below, giving "/cwd".
  std::string shown =
      std::filesystem::absolute(folder.empty() ? "." : folder, ignored).lexically_normal().string();
  // The size check keeps the root "/" whole.
  if (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  return shown;
}

Recovery LockAndRecoverFolder(platform::FolderLock& lock, const std::string& prefix) {
  const std::string folder = FolderOfPrefix(prefix);
  // StopWithMessage never returns, so the cases that call it need no break.
  switch (const int code = platform::LockFolder(folder, lock)) {
    case platform::ioerr::kNone:
      break;
    case platform::ioerr::kInUse:
      StopWithMessage("The database folder is in use by another program; nothing was changed.\n" +
                      ShownFolder(prefix));
    case platform::ioerr::kFileNotFound:
    case platform::ioerr::kPathNotFound:
      StopWithMessage(MissingFolderMessage(folder));
    default:
      StopWithMessage(FileErrorMessage("open the database folder", ShownFolder(prefix), code));
  }
  // Kept in Db() so that later screens can show it; it is cleared when recovery found nothing.
  std::string& notice = Db().RecoveryNotice;
  const RecoveryOutcome recovery = RecoverJournal(prefix, integrity::FolderFileNames());
  switch (recovery.What) {
    case Recovery::Nothing:
      notice.clear();
      // Returns before PutLine, so no empty line is written when nothing was recovered.
      return recovery.What;
    case Recovery::Undone:
      notice = "The last change was not finished; it was undone.";
      break;
    case Recovery::Finished:
      notice = "The last import or restore was not finished; it was completed.";
      break;
    case Recovery::SetAside:
      notice = std::string(JournalFileName) + " was not played back: " + recovery.Detail + ". It is kept as " +
               SetAsideJournalName + ".";
      break;
    // A broken replacement ends the run here, so no notice is set and no line is written.
    case Recovery::Broken:
      StopWithMessage("The last import or restore could not be finished: " + recovery.Detail +
                      ". The database may mix old and new files: restore a backup (tessbackup --restore) or "
                      "run tessload again. The journal is kept as " + SetAsideJournalName + ".");
  }
  platform::PutLine(notice);
  return recovery.What;
}

std::string CannotOpenMessage(const std::string& name, int code, std::string_view whenMissing) {
  switch (code) {
    case platform::ioerr::kFileNotFound:
      return "Missing " + name + ": " + std::string(whenMissing);
    case platform::ioerr::kPathNotFound:
      // The missing folder is taken from the platform's native form of the file's name.
      return MissingFolderMessage(std::filesystem::path(platform::NativePath(name)).parent_path().string());
    case platform::ioerr::kIsAFolder:
      return name + " is a folder, not a database file.";
    case platform::ioerr::kAccessDenied:
      return FileErrorMessage("open", name, code) + " The database files must be readable and writable.";
    default:
      return FileErrorMessage("open", name, code);
  }
}

bool ReadThroughIndex(RecordFile& file, DataRef ref, void* record) {
  // Rejects slot 0 and any slot at or past SlotCount, the same range the scans in this file read.
  if (ref < 1 || ref >= SlotCount(file)) return false;
  GetRec(file, ref, record);
  return true;
}

bool OpenIndexOrTell(KeyIndex& index, const std::string& name, int keyLength, bool duplicates) {
  OpenIndex(index, name, keyLength, duplicates);
  if (EngineOk()) return true;
  // Rebuilt, it would take the place of what someone put there: that is theirs to mend.
  if (EngineError() == platform::ioerr::kNotPlainFile) StopWithMessage(FileErrorMessage("open", name, EngineError()));
  if (EngineError() == DamagedFileError)
    platform::PutLine(name + " is damaged: " + Engine().Damage + ".");
  else if (EngineError() != platform::ioerr::kFileNotFound)
    platform::PutLine(FileErrorMessage("open", name, EngineError()));
  return false;
}

void WriteFlagsLine(bool dataFilesOpen, bool indexFilesOpen) {
  platform::PutLine(std::string("Database file flag is ") + (dataFilesOpen ? "TRUE" : "FALSE") +
                    "    Index file flag is " + (indexFilesOpen ? "TRUE" : "FALSE"));
}

void LockDatabase() {
  // A restore that was finished may have put a new CHIDENT.DAT in place: the
  // settings are read again from it.
  if (LockAndRecoverFolder(Db().Lock, FolderPrefix("DatabasePath", Settings().RunDatabasePath)) == Recovery::Finished)
    ReadSettings();
}

std::string LockDatabaseForLines() {
  // The settings come first because DatabasePath is read from them; the prefix is returned only
  // after a possible re-read.
  ReadSettings();
  LockDatabase();
  if (!Db().RecoveryNotice.empty()) {
    platform::ClearWindow();
    platform::PrintLine(Db().RecoveryNotice);
  }
  return FolderPrefix("DatabasePath", Settings().RunDatabasePath);
}

void BeginChange() { BeginUnit(); }

void CommitChange() {
  // Only the outermost change writes the settings, and it does so before CommitUnit, so that the
  // counters are durable before the records that use them. The flag is cleared even when the write
  // fails, and StopWithMessage then ends the run before the commit.
  if (Engine().Unit.Depth == 1 && Settings().SettingsChanged) {
    const int code = WriteSettings();
    Settings().SettingsChanged = false;  // tried: the end of the run need not try again
    // Numbers that might be handed out again must not be stored: the change is dropped.
    if (code != 0) StopWithMessage(FileErrorMessage("write", SettingsFileName, code));
  }
  CommitUnit();
}

void OpenDatabase() {
  Database& db = Db();
  // Dropping the cached numbers and registering NumberInUse before any number can be handed out
  // keeps the check tied to this opening.
  db.NumbersInUse.reset();
  SetNumberInUse(NumberInUse);
  // The folder is locked and recovered before any database file is opened.
  LockDatabase();
  const Unopened unopened = OpenDataFiles(db);
  db.DataFilesOpen = unopened.name == nullptr;
  // The indexes are tried even when a data file failed, so the flags line reports both.
  db.IndexFilesOpen = OpenIndexes(db);
  WriteFlagsLine(db.DataFilesOpen, db.IndexFilesOpen);
  if (!db.DataFilesOpen) {
    CloseOpenedDataFiles(db);
    CloseOpenedIndexes(db);
    // With a data file missing, everything opened is closed, no index is rebuilt, and the index
    // flag is forced false.
    db.IndexFilesOpen = false;
    platform::PutLine(CannotOpenMessage(DatabaseFile(unopened.name), unopened.code,
                                        "the database files are made by tessload."));
    return;
  }
  if (!db.IndexFilesOpen) {
    CloseOpenedIndexes(db);
    // One index that fails is enough for all three to be closed and rebuilt.
    RebuildIndexes();
  }
}

std::string ExtraRecordKey(const void* record) {
  const auto& x = *static_cast<const MemberExtraRecord*>(record);
  return ExtraKey(x.PersonId, x.ExtraSlot);
}

std::string HistoryRecordKey(const void* record) {
  return HistoryKey(*static_cast<const MemberRecord*>(record));
}

bool RebuildIndex(KeyIndex& index, const std::string& indexName, int keyLength, bool duplicates,
                  RecordFile& data, bool dataOpen, const RecordKey& key) {
  // The index is built under a ".NEW" name and only takes the real name in CloseIndexAs, after
  // every key has been added.
  MakeIndex(index, indexName + ".NEW", keyLength, duplicates);
  BuildInMemory(index.File);
  std::vector<uint8_t> record(MaxDataRecSize);
  // When the data file is closed, last is 0, so the loop never runs and the index is left empty;
  // with SlotCount 4, slots 1, 2 and 3 are read.
  const int32_t last = dataOpen ? SlotCount(data) - 1 : 0;
  for (int32_t slot = 1; slot <= last; ++slot) {
    GetRec(data, slot, record.data());
    int32_t status = 0;
    // The first four bytes of each record hold its status; any nonzero value skips the record.
    std::memcpy(&status, record.data(), sizeof status);
    if (status != 0) continue;
    std::string k = key(record.data());
    AddKey(index, slot, k);  // a key already present is skipped
  }
  CloseIndexAs(index, indexName);
  OpenIndex(index, indexName, keyLength, duplicates);
  // Only the reopen decides the result.
  return EngineOk();
}

void RebuildIndexes() {
  Database& db = Db();
  // Starts as true and is cleared by any step that fails; every step still runs, always without
  // duplicate keys.
  db.IndexFilesOpen = true;
  platform::PutLine("Creating New Main index files.");
  platform::PutLine("");
  const auto family = [](const void* r) { return FamilyKey(*static_cast<const FamilyRecord*>(r)); };
  const auto member = [](const void* r) {
    const auto& m = *static_cast<const MemberRecord*>(r);
    return MemberKey(m.MailNumber, m.MemberSeq);
  };
  const struct {
    const char* line;
    KeyIndex& index;
    const char* name;
    int keyLength;
    RecordFile& data;
    RecordKey key;
  } steps[] = {
      {"Creating Family Alpha Last name index.", db.NameIndex, NameIndexName, NameKeyLength, db.MailFile, family},
      {"Creating Family link to Members index.", db.MemberIndex, MemberIndexName, MemberKeyLength, db.MemberFile, member},
      {"Creating Member link to extra records index.", db.ExtraIndex, ExtraIndexName, ExtraKeyLength, db.ExtraFile, ExtraRecordKey},
  };
  for (const auto& step : steps) {
    platform::PutLine(step.line);
    if (!RebuildIndex(step.index, DatabaseFile(step.name), step.keyLength, false, step.data,
                      db.DataFilesOpen, step.key))
      db.IndexFilesOpen = false;
  }
}

void CloseHistoryFiles() {
  Database& db = Db();
  // Each file is closed only if open, so this can be called whether or not the history was opened.
  for (RecordFile* f : {&db.HistoryFile, &db.HistoryExtraFile})
    if (f->Handle.IsOpen()) CloseFile(*f);
  for (KeyIndex* idx : {&db.HistoryIndex, &db.HistoryExtraIndex})
    if (idx->File.Handle.IsOpen()) CloseIndex(*idx);
}

void CloseDatabase() {
  Database& db = Db();
  CloseHistoryFiles();
  if (db.DataFilesOpen) {
    CloseFile(db.MailFile);
    CloseFile(db.MemberFile);
    CloseFile(db.ExtraFile);
  }
  if (db.IndexFilesOpen) {
    CloseIndex(db.NameIndex);
    CloseIndex(db.MemberIndex);
    CloseIndex(db.ExtraIndex);
  }
  // The flags are cleared so that a second call closes nothing again.
  db.DataFilesOpen = false;
  db.IndexFilesOpen = false;
  platform::UnlockFolder(db.Lock);
}
