// The integrity walk of a database folder, one piece of code for tesscheck and the
// tests: each data file's header, free chain and slots (the engine's ExamineFile
// and CheckDataFile), each index's tree (ExamineIndexFile, OpenIndex and
// CheckIndex), each index against its data file, the records that refer to others
// (a member to its family, an extra line to its person), and the counters of
// CHIDENT.DAT against the numbers in use. Nothing is written: every file is only
// read and let go.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/database.h"

namespace integrity {

// A data file of the suite. The history's files may be absent: no one was copied
// into the history yet.
struct DataFileKind {
  const char* Name;
  int RecordLength;
  bool History;
};

struct IndexKind {
  const char* Name;
  int KeyLength;
  bool Duplicates;
};

// An index over its data file, with the key each record is stored under.
struct IndexedFile {
  IndexKind Index;
  DataFileKind Data;
  RecordKey Key;
};

// MAIL.TBF, MEMBERS.TBF, MEMBEXT.TBF, then the history's MEMBHIST.TBF and MEMXHIST.TBF.
const std::vector<DataFileKind>& DataFiles();
// The five indexes over them, in the same order.
const std::vector<IndexedFile>& IndexedFiles();
// ENVNUMB.IDX, which TESSUTIL makes for programs outside the suite: only its tree is checked.
const IndexKind& EnvelopeIndex();

// Something wrong with a file, or worth saying about it.
struct Finding {
  std::string File;  // the bare name
  std::string Text;
  bool Problem = true;  // false: said, but no damage (a second record of one key, an index to rebuild)
};
// "FILE: text".
std::string Line(const Finding& finding);

// The slots of a data file read past the engine, so that a damaged file is read as
// far as it goes: the live ones (first four bytes zero) by slot number. A file
// that is there but cannot be read has its platform code in ReadError, and no slots.
struct SlotScan {
  bool Present = false;
  int ReadError = 0;
  int64_t Length = 0;
  int32_t Slots = 0;  // whole slots, the header's included
  std::map<int32_t, std::string> Live;
};
SlotScan ScanSlots(const std::string& path, int recordLength);
// The same for a file's bytes held in memory.
SlotScan ScanSlotBytes(std::string_view bytes, int recordLength);

// One file as its own walk finds it: its counts ("9 slots: 7 records, 2 free",
// "7 keys in 1 page") and what is wrong with it. A file that is there but cannot
// be read or opened is not checked: Unreadable says why ("Input/output error
// (error 121)"), and the counts say so; nothing is known to be wrong with it.
struct FileCheck {
  bool Present = false;
  std::string Counts;
  std::vector<std::string> Problems;
  std::string Unreadable;
};
FileCheck CheckDataFileAt(const std::string& path, const DataFileKind& kind);
FileCheck CheckIndexAt(const std::string& path, const IndexKind& kind);

// The keys of an open index in order, each with its data reference.
std::vector<std::pair<std::string, int32_t>> IndexEntries(KeyIndex& index);

// Whether an index and its data file agree: every live record is reached through
// the index under its own key and slot, and every key leads to a live record of
// that key. One finding per disagreement, naming the key and the slot. A record
// left out of an index without duplicates because another record of the same key
// is in it (as a copy to the history leaves the lines of a person copied twice) is
// no damage: its finding names neither slot. A missing index is no damage either
// (the next program rebuilds it); a damaged one is not compared.
std::vector<Finding> CompareIndexWithData(const std::string& prefix, const IndexedFile& pair);

// Members whose family is gone (no family of their mail number) and extra lines
// whose person is gone (no member of their person number; the history's lines
// against the history's persons). Not checked against a file that is absent or
// cannot be read.
std::vector<Finding> DanglingRecords(const std::string& prefix);

// The counters of CHIDENT.DAT against the highest mail, person and envelope numbers
// in the members and families, main and history: a counter below would hand out a
// number in use again.
struct Counters {
  int Mail = 0, Person = 0, Envelope = 0;
};
Counters HighestNumbersInUse(const std::string& prefix);
std::vector<Finding> CountersBelowNumbersInUse(const std::string& prefix, const Counters& counters);

// The whole walk of a database folder (`prefix` as DatabaseFile puts before a bare
// name): every file with its counts and problems, then what lies between files.
// An absent file is said in its counts; only a missing main data file is a problem.
struct FileReport {
  const char* Name;
  FileCheck Check;
};
struct Report {
  std::vector<FileReport> Files;
  std::vector<Finding> Findings;
  int Problems() const;
  // The files that could not be read: the check of the database is not complete.
  int Unreadable() const;
};
Report CheckDatabase(const std::string& prefix, const Counters& counters);
// The report's line of the named file; none for ENVNUMB.IDX when it is absent.
const FileReport* FileIn(const Report& report, std::string_view name);

}  // namespace integrity
