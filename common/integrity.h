// The integrity walk of a database folder, one piece of code for tesscheck and the
// tests: each data file's header, free chain and slots (the engine's ExamineFile
// and CheckDataFile), each index's tree (ExamineIndexFile, OpenIndex and
// CheckIndex), each index against its data file, the fields of every record, the
// records that refer to others (a member to its family, an extra line to its
// person), and the counters of CHIDENT.DAT against the numbers in use. Nothing is
// written: every file is only read and let go.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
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
// The bare names of every file the programs keep in a database folder: CHIDENT.DAT,
// the data files, their indexes and ENVNUMB.IDX.
const std::vector<std::string>& FolderFileNames();

// Something wrong with a file, or worth saying about it. The one rule of what is
// damage: a Problem is a file no program could have written, a record the engine
// cannot read, an index out of step; anything else is a note, a normal state of a
// church that is said but never makes a check, a backup or a restore fail.
struct Finding {
  std::string File;  // the bare name
  std::string Text;
  bool Problem = true;  // false: a note (a second record of one key, an index to rebuild, a counter below)
  std::string Unmendable = {};  // why a repair leaves this problem as it is; empty when it can mend it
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

// The key a record of the pair's data file is stored under in its index.
std::string KeyOfRecord(const IndexedFile& pair, std::string_view record);
// How findings and the repair name a live record of a data file: "slot 4 (key ...)".
std::string RecordAt(const DataFileKind& kind, int32_t slot, std::string_view record);

// A field of a live record that holds what no program writes, and its mend: a
// text whose length byte is above its capacity is cut to the capacity, its
// characters kept; a date below 0 or above 99999999 (IsStorableDate) becomes no
// date. Every other value (a number, a text's characters, a month 13 that the
// date entry kept) is one a program can write: data, not damage.
struct FieldMend {
  std::string Field;     // "Title"
  std::string Fault;     // "a length of 36 where 10 is the most"
  std::string Was, Now;  // "length 36", "length 10 ("Mr.")"
};
// The record's impossible fields, each mended in `record` (a live slot's bytes of a `kind` file).
std::vector<FieldMend> MendFields(const DataFileKind& kind, std::string& record);
// One finding per impossible field of a live record of the data files that are
// there: "slot 4 (key ...): Title: a length of 36 where 10 is the most".
std::vector<Finding> ImpossibleFields(const std::string& prefix);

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
// cannot be read. No repair mends these: it would have to make up a family or a
// person, or drop a record that can still be read.
std::vector<Finding> DanglingRecords(const std::string& prefix);

// The counters of CHIDENT.DAT against the highest mail, person and envelope numbers
// in the members and families, main and history. A counter below them is a note, not
// damage: it is the normal state of a church that types envelope numbers by hand
// ("man"), or of one just loaded by tessload, and the programs pass over the numbers
// in use when they hand one out (NumberInUse in common/database.cc).
struct Counters {
  int Mail = 0, Person = 0, Envelope = 0;
};
Counters HighestNumbersInUse(const std::string& prefix);
std::vector<Finding> CountersBelowNumbersInUse(const std::string& prefix, const Counters& counters);

// A journal that a start set aside instead of playing it back (TESS.JNL.BAD): damage
// when it is a whole journal of ours (an import or restore that could not be
// finished), else a note.
std::optional<Finding> JournalSetAside(const std::string& prefix);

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
  int Problems() const;  // the damage
  int Notes() const;
  // The files that could not be read: the check of the database is not complete.
  int Unreadable() const;
};
Report CheckDatabase(const std::string& prefix, const Counters& counters);
// The report's line of the named file; none for ENVNUMB.IDX when it is absent.
const FileReport* FileIn(const Report& report, std::string_view name);

}  // namespace integrity
