// The database frame: the three main data files and their three index files
// under DatabasePath, opened at start-up (with every index rebuilt from the data
// files when one cannot be opened) and closed at the end of the run.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/records.h"
#include "engine/engine.h"
#include "platform/files.h"

struct Database {
  bool DataFilesOpen = false;
  bool IndexFilesOpen = false;
  RecordFile MailFile, MemberFile, ExtraFile;
  KeyIndex NameIndex, MemberIndex, ExtraIndex;
  // The history database: persons copied out of the main one. Open only while a
  // copy is made, or for the whole run of the history browser.
  RecordFile HistoryFile, HistoryExtraFile;
  KeyIndex HistoryIndex, HistoryExtraIndex;
  platform::FolderLock Lock;
  // What recovery at start did, if anything: said under the flags line and on the banner.
  std::string RecoveryNotice;
  // The mail, person and envelope numbers in the records, read once when the
  // first number of the run is handed out (NumberKind order).
  std::optional<std::array<std::set<int16_t>, 3>> NumbersInUse;
};

Database& Db();

// The full name of a database file: DatabasePath followed by the bare name.
std::string DatabaseFile(std::string_view bareName);

// The folder that `prefix` names, as the user is told it: absolute, without a
// closing slash.
std::string ShownFolder(const std::string& prefix);

// Takes the lock of the folder that `prefix` names (a prefix of file names such as
// DatabasePath; empty for the current folder); when another program holds it, the
// run ends with a message saying which folder is in use, and when the folder is
// missing or cannot be opened, with one saying so and why. Then a change that a
// killed run left unfinished there is undone (or, for a replacement of the whole
// database, completed) before any file is read, and a line says so.
Recovery LockAndRecoverFolder(platform::FolderLock& lock, const std::string& prefix);
// The same for the folder DatabasePath names, held in Db() until the database is
// closed; after a replacement was completed (a restore puts CHIDENT.DAT in place
// with the database files) the settings are read again.
void LockDatabase();

// The start of a program that prints lines (tesscheck, tessbackup): the settings
// read, the database folder locked and recovered, what recovery did said as a
// line of output (not again on the last screen); the prefix of the database files.
std::string LockDatabaseForLines();

// A change to the database files that lands whole or not at all (one saved family,
// one move, one copy to the history). Changes nest; the outermost commits. The
// numbers the change drew from the counters are made durable in CHIDENT.DAT
// first, so that no number stored in a record is handed out again after a kill.
void BeginChange();
void CommitChange();

// Why a database file could not be opened, from the platform's code: missing (then
// `whenMissing` follows), its folder missing, a folder in its place, access denied.
std::string CannotOpenMessage(const std::string& name, int code, std::string_view whenMissing);

// Reads the record an index entry leads to; false when the entry's reference lies
// outside the data file (the index is then out of step with it).
bool ReadThroughIndex(RecordFile& file, DataRef ref, void* record);

// Opens an index as OpenIndex does (false: it counts as missing); a damaged one,
// or one that is there but cannot be read, is told on a line of its own
// ("MAILNAM.IDX is damaged: ...", "Cannot open MAILNAM.IDX: Input/output error
// (error 121)."), so that the rebuild that follows is not a surprise.
bool OpenIndexOrTell(KeyIndex& index, const std::string& name, int keyLength, bool duplicates);

// Opens the six files, writes the flags line, and rebuilds the indexes when one
// of them cannot be opened. When a data file is missing nothing is created: the
// run ends after the flags line with a line naming the missing file.
void OpenDatabase();
void RebuildIndexes();
// Closes what is open: the main files as the flags say, and any history file.
void CloseDatabase();
void CloseHistoryFiles();

// The flags line shared by the programs that open a set of files.
void WriteFlagsLine(bool dataFilesOpen, bool indexFilesOpen);

// Makes `index` anew under a temporary name and adds one key per live record of
// `data` (none when the data file is not open), then puts it in place and reopens
// it. False when the reopen failed.
using RecordKey = std::function<std::string(const void* record)>;
// The keys of the extra lines (main and history) and of the history persons.
std::string ExtraRecordKey(const void* record);
std::string HistoryRecordKey(const void* record);
bool RebuildIndex(KeyIndex& index, const std::string& indexName, int keyLength, bool duplicates,
                  RecordFile& data, bool dataOpen, const RecordKey& key);
