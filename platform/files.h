// Files by name: positioned transfers of fixed-size slots, commit to disk, length,
// delete and replace. Failures come back as the numeric codes the engine reports
// and names (2 file not found, 3 path not found, 5 access denied, 100 read short,
// 101 write short, 103 file not open, ...), with codes of our own from 120 on for
// the causes a PC had no code for (a full disk, an I/O error, ...), so that every
// message tells the real cause. Tests can make the Nth read or write fail through
// the seams at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

namespace ioerr {
inline constexpr int kNone = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kReadFault = 100;
inline constexpr int kWriteFault = 101;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kInvalidNumber = 106;
// Our own: causes that must not pass for "access denied".
inline constexpr int kDiskFull = 120;
inline constexpr int kIoError = 121;
inline constexpr int kQuotaExceeded = 122;
inline constexpr int kReadOnlyDisk = 123;
inline constexpr int kIsAFolder = 124;
inline constexpr int kFileTooLarge = 125;
inline constexpr int kAlreadyExists = 126;
inline constexpr int kInUse = 127;
// A name in the database folder that is a link, a device or a pipe where a plain
// file belongs: never followed or written through.
inline constexpr int kNotPlainFile = 128;
// Any other errno value e is reported as kSystemErrorBase + e, told in the
// system's words (SystemErrorText).
inline constexpr int kSystemErrorBase = 2000;
}  // namespace ioerr

// An open file, or none (fd -1).
struct File {
  int fd = -1;
  bool IsOpen() const { return fd >= 0; }
};

// A name as the programs spell it (a backslash is a folder separator) turned into
// a path for this system.
std::string NativePath(std::string_view name);

// Makes the file anew, open for reading and writing, with the permission bits new
// files take (SetNewFileModeFrom). A plain file of that name is removed first (the
// new one is never the old one cut short, so a hard link to it is left alone); a
// link or anything else of that name is refused with kNotPlainFile, never written
// through. The file is created only if the name is free at that moment.
int FileCreate(std::string_view name, File& file);

// Opens an existing file for reading and writing (or only for reading). When the
// name as spelled does not exist, a file of the same name in other letter case in
// the same folder is opened instead. Only a plain file is opened: a link (never
// followed), a pipe or a device gives kNotPlainFile, a folder kAccessDenied.
int FileOpen(std::string_view name, File& file);
int FileOpenForReading(std::string_view name, File& file);

// Transfers up to `length` bytes at `offset`; `transferred` tells how many moved.
// A transfer that moves fewer bytes than asked is not itself an error code.
int FileReadAt(File file, int64_t offset, void* buffer, std::size_t length,
               std::size_t& transferred);
int FileWriteAt(File file, int64_t offset, const void* buffer, std::size_t length,
                std::size_t& transferred);

// Forces the file's data and length to disk.
int FileCommit(File file);

int FileLength(File file, int64_t& length);
// Cuts the file (or extends it with zeros) to `length` bytes.
int FileTruncate(File file, int64_t length);
int FileClose(File& file);

// Deletes the named file (other letter case accepted as for FileOpen).
int FileDelete(std::string_view name);

// Renames `from` over `to`, replacing it in one step.
int FileReplace(std::string_view from, std::string_view to);

// The whole file's bytes (other letter case accepted as for FileOpen).
int FileReadAll(std::string_view name, std::string& bytes);

// The name that the last kNotPlainFile refused, as this system spells it: a file
// written under a temporary name is refused by that name, which the message tells.
const std::string& LastRefusedName();

// Whether something other than a folder stands under the name (other letter case
// accepted as for FileOpen); a link counts, for opening it then says why it is refused.
bool FileExists(std::string_view name);

// Makes the file anew holding `bytes`; with `durable`, its bytes are made durable
// too (the folder it is in by SyncFolderOf).
int FileWriteAll(std::string_view name, std::string_view bytes, bool durable);

// Copies the file to `to` (made anew) and makes the copy durable; the folder it is
// in is made durable by SyncFolderOf.
int FileCopy(std::string_view from, std::string_view to);

// Makes a folder with the permission bits new folders take (SetNewFileModeFrom);
// kAlreadyExists when something of that name exists already.
int MakeFolder(std::string_view name);

// The permission bits of the files and folders made from now on: those of the named
// file (the settings file of the database folder), so that a folder made private
// (0600) or shared with an office group (0660) stays so through every save,
// rebuild, import, restore and repair; a folder gets search permission wherever
// the file grants reading. When the file is not there: read and write for the
// owner and the group, as far as the umask allows, and never anything for others,
// since membership records reveal a person's religion.
void SetNewFileModeFrom(std::string_view name);

// Makes the folder holding the named file durable: the files created, renamed
// and deleted in it survive a power cut.
int SyncFolderOf(std::string_view name);

// An advisory lock on a folder, held while a program has the database files in
// it open, so that two programs never change one database at once. The system
// drops it when the process ends.
struct FolderLock {
  int fd = -1;
};
// 0 when taken; kInUse when another program holds it; another code when the
// folder cannot be opened or locked (missing, not readable, ...).
int LockFolder(std::string_view folder, FolderLock& lock);
void UnlockFolder(FolderLock& lock);

// Maps an errno value to the codes above. `otherwise` is the code for a failure
// whose cause has no code of its own: the read fault for a read, the write fault
// for a write or commit; by default kSystemErrorBase + err.
int ErrorCodeFromErrno(int err, int otherwise = ioerr::kNone);

// The system's words for a code from kSystemErrorBase on ("No such device or
// address"); empty for any other code.
std::string SystemErrorText(int code);

// Test seams. The Nth FileReadAt (or FileWriteAt) from now fails once: with
// `code` 0 it transfers nothing and returns 0, as a full disk would, otherwise it
// returns that code. Arming a seam again replaces its earlier setting.
void FailNthReadForTests(int nth, int code = 0);
void FailNthWriteForTests(int nth, int code = 0);
void ClearFileFaultsForTests();

// Test seam: while on, the calls above that take a name or a handle (all but the
// folder lock) serve files from memory, and the disk is not touched. A file's name
// is its NativePath; other letter case is found as on the disk; every folder
// exists. Turning it on starts from no files; turning it off drops them. A write
// that would take a file past 64 MiB fails as on a full disk.
void UseMemoryFilesForTests(bool enabled);
// Sets (or makes) a memory file; false from GetMemoryFileForTests when there is none.
void PutMemoryFileForTests(std::string_view name, std::string_view bytes);
bool GetMemoryFileForTests(std::string_view name, std::string& bytes);

}  // namespace platform
