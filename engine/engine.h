// The keyed-file engine: data files of fixed-size records with a free chain of
// deleted slots, and B-tree index files of order 16 whose pages pass through one
// cache of 27 buffers shared by all open indexes. File formats are in
// docs/file-formats.md; every byte of them is fixed.
//
// Soft failures (a file that cannot be opened, a key not found, a key already
// present) are reported through EngineOk() right after the call; everything else
// is a fatal error that writes VARNIX.ERR, shows its box and ends the program.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/system.h"

static_assert(std::endian::native == std::endian::little,
              "the file formats are little-endian and records are stored as they lie in memory");

inline constexpr int MaxDataRecSize = 234;
inline constexpr int MinDataRecSize = 14;
inline constexpr int MaxKeyLen = 25;
inline constexpr int PageItems = 32;      // most items in a page
inline constexpr int MinPageItems = 16;   // the order: fewest items in a page other than the root
inline constexpr int PageBufferCount = 27;
inline constexpr int MaxPathDepth = 4;
inline constexpr int MaxFileNameLen = 80;
// EngineError for a file whose header, free chain or root page cannot be right;
// Engine().Damage says what is wrong.
inline constexpr uint16_t DamagedFileError = 1006;

// The slot number of a record in its data file; slot 0 is the header.
using DataRef = int32_t;

// Slot 0 of every data and index file, as held in memory.
struct FileHeader {
  int32_t FirstFree = -1;
  int32_t FreeCount = 0;
  int32_t RootPage = 0;
  uint16_t RecordLength = 0;
};
inline constexpr int FileHeaderSize = 14;

// Consecutive slots held in memory as the file has them: the slots a walk reads
// next (read ahead), or the slots written one after another not yet transferred
// (gathered). Count 0: none held.
struct SlotBlock {
  platform::BlockBytes Bytes;  // not zeroed: every slot held was read or written
  std::size_t Capacity = 0;
  int32_t First = 0;
  int32_t Count = 0;
};

// Every slot of a file built in memory (BuildInMemory), and the slots changed
// since they were last written: DirtyFrom to DirtyTo - 1.
struct SlotImage {
  bool On = false;
  std::vector<uint8_t> Bytes;
  int32_t Count = 0;
  int32_t DirtyFrom = INT32_MAX;
  int32_t DirtyTo = 0;
};

// An open data file (or, inside a KeyIndex, the slot layer of an index file).
struct RecordFile {
  platform::File Handle;
  std::string Name;  // as passed to MakeFile / OpenFile, at most 80 characters
  FileHeader Header;
  int32_t Slots = 0;  // slot count, slot 0 included
  // Read ahead: a read of the slot after the last one read takes a block of the
  // slots that follow, twice as many each time the walk goes on. Every write
  // through this file keeps the block in step.
  SlotBlock Ahead;
  int32_t NextInWalk = -1;
  int32_t AheadSlots = 0;
  bool HeldWhole = false;  // see ReadWhole
  bool Gathering = false;  // see GatherWrites
  SlotBlock Gathered;
  SlotImage Built;         // see BuildInMemory
};

struct PathStep {
  int32_t Page = 0;
  int32_t Item = 0;
};

// An open index file.
struct KeyIndex {
  RecordFile File;
  bool Duplicates = false;
  uint8_t KeyLen = 0;
  int32_t Root = 0;   // the live root while open
  int32_t Depth = 0;  // current position: 0 means no current key
  std::array<PathStep, MaxPathDepth + 1> Path;  // steps 1..Depth
};

// ---- Engine state ----------------------------------------------------------

using CleanupProc = void (*)();

#pragma pack(push, 1)
// An item in working form: every item takes MaxKeyLen + 9 bytes whatever K is.
struct IndexItem {
  int32_t DataRef;
  int32_t RightChild;
  uint8_t KeyLen;
  char Key[MaxKeyLen];
  std::string_view KeyText() const { return std::string_view(Key, KeyLen); }
};
// A page in working form.
struct IndexPage {
  uint8_t Count;
  int32_t LeftChild;
  IndexItem Items[PageItems];
  // Items are numbered from 1.
  IndexItem& Item(int i) { return Items[i - 1]; }
  const IndexItem& Item(int i) const { return Items[i - 1]; }
};
#pragma pack(pop)
static_assert(sizeof(IndexItem) == MaxKeyLen + 9);
static_assert(sizeof(IndexPage) == 5 + PageItems * (MaxKeyLen + 9));

struct PageBuffer {
  IndexPage Page;
  KeyIndex* Owner = nullptr;
  int32_t PageNo = 0;
  bool Dirty = false;
  // A dirty page that a unit's commit already wrote: its bytes are on disk, so
  // replacing or closing it packs the buffer as usual but writes nothing.
  bool Saved = false;
};

// Where a page of an index is held in the cache: a table probed from the hash of
// (index, page), twice as large as the cache, so a lookup takes a step or two.
struct CachedPage {
  KeyIndex* Owner = nullptr;  // none: the entry is free
  int32_t Page = 0;
  int Buffer = 0;
};
inline constexpr int CachedPageSlots = 64;

// The slots a unit of change has written so far, held until it commits.
struct PendingFile {
  RecordFile* File = nullptr;
  std::map<int32_t, std::vector<uint8_t>> Slots;
};

struct UnitState {
  int Depth = 0;           // BeginUnit calls not yet matched by CommitUnit
  bool Holding = false;    // slot writes go to Pending instead of the files
  bool Abandoned = false;  // the run ends inside a unit: nothing more is written
  std::vector<PendingFile> Pending;
  std::vector<KeyIndex*> Indexes;  // indexes whose pages or root the unit changed
  std::string JournalFolder;       // prefix of the journal's name, as for the files
};

// Everything the engine keeps between calls, in one place.
struct EngineState {
  bool EngineOk = true;
  uint16_t EngineError = 0;
  // Operation names for the fatal-error report.
  std::string_view OuterOp, InnerOp;  // names that last the whole run (EnterOp)
  int OpDepth = 0;
  CleanupProc FatalCleanup = nullptr;
  bool InFatalCleanup = false;
  // For error 1006: what is wrong with the file (shown in the report and the box).
  std::string Damage;
  // The page cache: buffers 1..27 (index 0 unused); their use order as a list
  // linked through Older and Newer (0 ends it) from Oldest, the least recently
  // used, to Newest; and where each page of each index is held.
  std::vector<PageBuffer> Buffers;
  std::array<int, PageBufferCount + 1> Older{}, Newer{};
  int Oldest = 0, Newest = 0;
  std::array<CachedPage, CachedPageSlots> Held{};
  std::vector<uint8_t> ScratchBuffer;
  UnitState Unit;
};

// The engine's state: one for the program, reached without a call.
extern EngineState TheEngine;
inline EngineState& Engine() { return TheEngine; }

// The buffer numbers from least to most recently used.
std::vector<int> PageOrder();
inline bool EngineOk() { return Engine().EngineOk; }
inline uint16_t EngineError() { return Engine().EngineError; }

// Start-up: flags cleared, cache and scratch buffer allocated (fatal 1005 when
// memory is short), no clean-up registered.
void InitEngine();
void SetFatalCleanup(CleanupProc proc);

// ---- Data files ------------------------------------------------------------

void MakeFile(RecordFile& f, std::string_view name, int recLen);
void OpenFile(RecordFile& f, std::string_view name, int recLen);
void CloseFile(RecordFile& f);
void FlushFile(RecordFile& f);
// Lets go of a file that was only read: nothing is written, not even the header.
void ReleaseFile(RecordFile& f);
void GetRec(RecordFile& f, int32_t n, void* buffer);
void PutRec(RecordFile& f, int32_t n, const void* buffer);
// From now on, writes to consecutive slots of f outside a unit of change are
// gathered and written together when the run breaks, the block is full, or f is
// read, flushed or closed: for a file written in order under a name of its own
// (an import), whose bytes in the end are the same. A write failure is reported
// at that transfer, naming the run's first slot.
void GatherWrites(RecordFile& f);
// f is new and built whole before the disk copy counts (an import, an index made
// anew): from now on its slots are held in memory, reads and writes outside a
// unit of change are served there, and what changed is written, in large
// transfers, when f is flushed or closed. The bytes in the end are the same; a
// write failure is reported at that transfer, naming its first slot.
void BuildInMemory(RecordFile& f);
// The caller is about to read most of f in no particular order (a report's walk
// through an index): every slot is read now, at once, and reads are served from
// memory from then on; every write through f keeps those bytes in step.
void ReadWhole(RecordFile& f);
void AddRec(RecordFile& f, int32_t& n, const void* buffer);
void DeleteRec(RecordFile& f, int32_t n);
void NewSlot(RecordFile& f, int32_t& n);
int32_t SlotCount(const RecordFile& f);
int32_t UsedRecCount(const RecordFile& f);

// ---- Index files and the page cache ---------------------------------------

void MakeIndex(KeyIndex& idx, std::string_view name, int keyLen, bool duplicates);
void OpenIndex(KeyIndex& idx, std::string_view name, int keyLen, bool duplicates);
void CloseIndex(KeyIndex& idx);
// Lets go of an index that was only read (or must not be written): its buffers
// leave the cache unwritten and nothing is written to the file.
void ReleaseIndex(KeyIndex& idx);

// A page read from the file with no items, more than PageItems, or a key longer
// than K is damage: fatal, a read error naming the page.
PageBuffer& FetchPage(KeyIndex& idx, int32_t page);
PageBuffer& AllocPage(KeyIndex& idx);
void MarkPageDirty(PageBuffer& buffer);
void ReleasePage(PageBuffer& buffer);

// The disk form of a page packs each item to K + 9 bytes; both work in place.
void PackPage(PageBuffer& buffer, int keyLen);
void UnpackPage(PageBuffer& buffer, int keyLen);

// Close a file or an index that was built whole under a temporary name and put it
// in place of `finalName`: its pages and header are written and made durable,
// then it is renamed over the old file in one step. A kill at any moment leaves
// the old file (or none) or the new one, never a part of it.
void CloseFileAs(RecordFile& f, std::string_view finalName);
void CloseIndexAs(KeyIndex& idx, std::string_view finalName);

// ---- Units of change and the rollback journal ---------------------------------
//
// Everything a unit changes in the files (record slots, index pages, headers)
// lands whole or not at all, whatever moment the program is killed. Within a
// unit, slot writes are held in memory (reads see them); at the commit the
// original bytes of every region about to be overwritten and each file's length
// go to the journal TESS.JNL in the database folder, which is made durable; then
// the files are written and made durable; then the journal is removed, which is
// the commit point. A journal found at start is played back. The format is in
// docs/file-formats.md.

inline constexpr const char* JournalFileName = "TESS.JNL";

// The CRC-32 (the polynomial of zip and PNG) that proves a journal whole; the
// backup archives' lists of files carry it too. Given the CRC-32 of the bytes
// before, that of them and these together, for bytes read a piece at a time.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t before = 0);

// Renames (each over its target) and deletions of whole files in the journal's
// folder, by bare name, that are finished at the next start once begun.
struct FolderChange {
  std::vector<std::pair<std::string, std::string>> Renames;  // from, to
  std::vector<std::string> Deletions;
};

enum class Recovery {
  Nothing,   // no journal: the last run ended cleanly
  Undone,    // an unfinished unit was rolled back
  Finished,  // an unfinished replacement of whole files was completed
  SetAside,  // the journal was torn (no file had been changed yet), not ours, or named
             // files the programs do not keep: nothing was played back, and it is
             // kept as TESS.JNL.BAD
  Broken,    // a replacement of whole files could not be finished: a file it puts in
             // place is gone and the file under its name is not the new one. What
             // could be done was done; the journal is kept as TESS.JNL.BAD
};

inline constexpr const char* SetAsideJournalName = "TESS.JNL.BAD";

struct RecoveryOutcome {
  Recovery What = Recovery::Nothing;
  std::string Detail;  // SetAside: why; Broken: which renames could not be finished
};

// Run first, under the folder lock and before any database file is read. Also
// sets the folder (a prefix such as DatabasePath) of the journals that units write.
// `fileNames` are the bare names of the files the programs keep in that folder: a
// journal may name only these and these with ".NEW" added (a journal naming
// anything else, "../x" or "/etc/x", is set aside unplayed).
RecoveryOutcome RecoverJournal(std::string_view folderPrefix, std::span<const std::string> fileNames);

// What a journal file set aside holds: a whole journal of ours, naming only
// `fileNames` (an import or restore that could not be finished), or not.
bool IsWholeJournal(std::string_view path, std::span<const std::string> fileNames);

// Units nest: only the outermost CommitUnit commits.
void BeginUnit();
void CommitUnit();
// The run is ending inside a unit (a fatal error, the end of input, a hangup):
// what the unit held is dropped, and nothing more is written to any file this
// run, since the headers and pages in memory are those of the unfinished unit.
void AbandonUnit();

// Makes the files to be renamed and their folder entries durable, writes the intent
// durably, carries it out, and removes the journal; killed midway, the next
// RecoverJournal finishes it. The journal holds the length and CRC-32 of each file
// a rename puts in place: a rename whose source is gone is done only when its
// target is that file. A deletion of a missing file counts as done. 0, or the platform's code with the
// name of the file that failed (the journal then stays for the next start).
int ChangeFolder(const FolderChange& change, std::string& failedName);

// ---- Search and navigation -------------------------------------------------

// Keys are cut to the index's K by every operation that takes one; the caller's
// variable is cut in place.
// Items compare by key (bytes unsigned, then length), and in an index with
// duplicates then by data reference, unsigned, so that the 0 a search passes lies
// below every stored reference. Inline: every step of every search makes a few.
inline int CompareItems(std::string_view key1, std::string_view key2, DataRef ref1, DataRef ref2,
                        bool duplicates) {
  const std::size_t common = std::min(key1.size(), key2.size());
  // Byte by byte, unsigned, which is the order the files are built in: keys are
  // short and mostly differ early, where a call to memcmp would cost more.
  for (std::size_t i = 0; i < common; ++i) {
    const auto b1 = static_cast<uint8_t>(key1[i]), b2 = static_cast<uint8_t>(key2[i]);
    if (b1 != b2) return b1 < b2 ? -1 : 1;
  }
  if (key1.size() != key2.size()) return key1.size() < key2.size() ? -1 : 1;
  if (!duplicates) return 0;
  const auto u1 = static_cast<uint32_t>(ref1);
  const auto u2 = static_cast<uint32_t>(ref2);
  if (u1 == u2) return 0;
  return u1 < u2 ? -1 : 1;
}
void LocateKey(KeyIndex& idx, std::string& key, DataRef& dataRef);
void SearchKey(KeyIndex& idx, DataRef& dataRef, std::string& key);
void NextKey(KeyIndex& idx, DataRef& dataRef, std::string& key);
void PrevKey(KeyIndex& idx, DataRef& dataRef, std::string& key);
void RewindIndex(KeyIndex& idx);

// ---- Insertion and deletion --------------------------------------------------

void AddKey(KeyIndex& idx, DataRef dataRef, std::string& key);
void DeleteKey(KeyIndex& idx, DataRef& dataRef, std::string& key);

// ---- Fatal errors ------------------------------------------------------------

// `name` must last the whole run: a string literal.
void EnterOp(std::string_view name);
void LeaveOp();
// Fatal when EngineError is set: the report names the file and the slot.
void CheckIo(const RecordFile& f, int32_t slot);
// VARNIX.ERR, the box, a key, the clean-up, and the end of a run that failed.
[[noreturn]] void FatalError(std::string_view fileName, int32_t slot);
// The text of an error code ("Disk full"); a system error without a code of its
// own in the system's words; empty for a code without a text.
std::string EngineErrorText(uint16_t code);

// ---- Integrity checks --------------------------------------------------------

// What would stop OpenFile on this file, said instead of stopping the program: it
// cannot be opened, is too short for its header, was made with another record
// length, or its header is damaged (a slot cut short, a free count or first free
// slot outside the slots). Empty when OpenFile would open it. The file is only
// read; for an index file, recLen is its page size.
std::string ExamineFile(std::string_view name, int recLen);
// The same for an index file of key length keyLen. When it finds nothing, OpenIndex
// opens the file or reports the rest of the damage softly (a root outside the pages).
std::string ExamineIndexFile(std::string_view name, int keyLen);

// What is wrong with an open index (every tree invariant, the free chain, the
// page count) or a data file's free chain; empty when nothing is. They read past
// the cache's order and never write, so calling them changes nothing.
std::vector<std::string> CheckIndex(KeyIndex& idx);
// A key as the checks show it: printable characters as they are, others (and the
// backslash and the quote) as \xNN, in quotes.
std::string ShowKey(std::string_view key);
std::vector<std::string> CheckDataFile(RecordFile& f);
