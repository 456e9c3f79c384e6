// The database frame: the three main data files and their three index files
// under DatabasePath, opened at start-up (with every index rebuilt from the data
// files when one cannot be opened) and closed at the end of the run.
#pragma once

#include <functional>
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
};

Database& Db();

// The full name of a database file: DatabasePath followed by the bare name.
std::string DatabaseFile(std::string_view bareName);

// Takes the database folder's lock; when another program holds it, the run ends
// with a message saying which folder is in use.
void LockDatabaseFolder(platform::FolderLock& lock, std::string_view folder);
// The same for the folder DatabasePath names, held in Db() until the database is closed.
void LockDatabase();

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

// Makes `index` anew and adds one key per live record of `data` (none when the
// data file is not open), then closes and reopens it. False when the reopen failed.
using RecordKey = std::function<std::string(const void* record)>;
// The keys of the extra lines (main and history) and of the history persons.
std::string ExtraRecordKey(const void* record);
std::string HistoryRecordKey(const void* record);
bool RebuildIndex(KeyIndex& index, const std::string& indexName, int keyLength, bool duplicates,
                  RecordFile& data, bool dataOpen, const RecordKey& key);
