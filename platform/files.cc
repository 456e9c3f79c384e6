// Files by name on POSIX: positioned transfers with pread/pwrite, errno turned
// into the codes the engine reports, and a name found in other letter case when
// the spelling given does not exist (files copied from a PC disk are often lower
// case). For tests and fuzzing the same calls can serve files held in memory.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace platform {
namespace {

// A fault a test has armed: the call that brings `countdown` to 0 fails.
struct Fault {
  int countdown = 0;
  int code = 0;
};

struct FileFaults {
  Fault read, write;
};

FileFaults g_faults;

// True when this call is the one the fault waits for; `code` is then its code.
bool FaultFires(Fault& fault, int& code) {
  if (fault.countdown <= 0 || --fault.countdown > 0) return false;
  code = fault.code;
  return true;
}

char FoldCase(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

// The folder part of a path, "." for a bare name.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return stat(FolderOf(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The code for a call on `path` that failed with `err`. DOS told a missing file
// from a missing folder, and the programs' messages rely on it.
int PathErrorCode(const std::string& path, int err) {
  int code = ErrorCodeFromErrno(err);
  if (code == ioerr::kFileNotFound && !FolderExists(path)) return ioerr::kPathNotFound;
  return code;
}

// An entry of the path's folder whose name differs from the path's last part in
// letter case only. Of several, the first in byte order, so the choice does not
// depend on the order the folder lists them in.
std::optional<std::string> OtherCaseSpelling(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string_view name = std::string_view(path).substr(nameStart);
  DIR* dir = opendir(FolderOf(path).c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (SameIgnoringCase(candidate, name) && (!found || candidate < *found)) {
      found = std::string(candidate);
    }
  }
  closedir(dir);
  if (!found) return std::nullopt;
  return path.substr(0, nameStart) + *found;
}

// What an attempt below returns for a name that is not a plain file.
constexpr int kNotPlainErrno = -1;

// The last name refused as not a plain file, for the message that tells it.
std::string g_refusedName;

int Refused(const std::string& path) {
  g_refusedName = path;
  return ioerr::kNotPlainFile;
}

// Runs `attempt` (which returns 0 or an errno value) on the path, and when no
// file of that spelling exists, on the same name in other letter case.
template <typename Attempt>
int OnExistingFile(std::string_view name, Attempt attempt) {
  std::string path = NativePath(name);
  int err = attempt(path);
  if (err == ENOENT) {
    if (std::optional<std::string> other = OtherCaseSpelling(path)) {
      path = *other;
      err = attempt(path);
    }
  }
  if (err == kNotPlainErrno) return Refused(path);
  return err == 0 ? ioerr::kNone : PathErrorCode(path, err);
}

// Opens an existing plain file: a folder is refused as DOS refused it, a link is
// never followed, and a pipe or device is refused before anything waits on it.
int OpenExisting(std::string_view name, int flags, File& file) {
  file = File{};
  return OnExistingFile(name, [&](const std::string& path) {
    const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? kNotPlainErrno : errno;
    struct stat st;
    int err = fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? 0 : kNotPlainErrno;
    if (err == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) err = errno;
    if (err != 0) {
      close(fd);
      return err;
    }
    file.fd = fd;
    return 0;
  });
}

// The permission bits of new files (SetNewFileModeFrom): a settings file's, set
// exactly whatever the umask; or, without one, the owner's and the group's as the
// umask allows.
struct NewFileMode {
  bool fromSettings = false;
  mode_t mode = 0660;
};

NewFileMode g_newFileMode;

// A folder may be searched by whoever may read the files in it.
mode_t FolderMode(mode_t fileMode) { return fileMode | ((fileMode & 0444) >> 2); }

// Gives a file or folder just made the chosen bits, which the umask may have cut.
int ApplyNewMode(int fd, mode_t mode) {
  if (!g_newFileMode.fromSettings || fchmod(fd, mode) == 0) return 0;
  return errno;
}

// Makes the file under a name that must be free; a plain file in the way is
// removed first. A name taken again at once (someone racing us) is refused.
int CreateNewFile(const std::string& path, File& file) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd =
        open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, g_newFileMode.mode);
    if (fd >= 0) {
      if (const int err = ApplyNewMode(fd, g_newFileMode.mode); err != 0) {
        close(fd);
        unlink(path.c_str());
        return PathErrorCode(path, err);
      }
      file.fd = fd;
      return ioerr::kNone;
    }
    if (errno != EEXIST) return PathErrorCode(path, errno);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return PathErrorCode(path, errno);
    }
    if (S_ISDIR(st.st_mode)) return ErrorCodeFromErrno(EISDIR);
    if (!S_ISREG(st.st_mode)) return Refused(path);
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return PathErrorCode(path, errno);
  }
  return Refused(path);
}

// ---- Files held in memory (a test seam) ----------------------------------------
//
// They behave as the disk does for every call the programs make: a handle keeps
// its file when the name is deleted, renamed away or made anew by a create, and a
// read past the end is short.

constexpr int kFirstMemoryHandle = 1 << 24;  // beyond any descriptor the system hands out
constexpr std::size_t kMemoryFileLimit = std::size_t{64} << 20;

using MemoryBytes = std::shared_ptr<std::string>;

struct MemoryHandle {
  MemoryBytes bytes;
  bool readOnly = false;
};

struct MemoryFiles {
  bool enabled = false;
  std::map<std::string, MemoryBytes> byName;
  std::map<int, MemoryHandle> open;
  int nextHandle = kFirstMemoryHandle;
};

MemoryFiles g_memory;

// The key of an existing file: the name as spelled, else the first in byte order
// that differs from it in the letter case of its last part only.
std::optional<std::string> MemoryName(std::string_view name) {
  const std::string path = NativePath(name);
  if (g_memory.byName.contains(path)) return path;
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  for (const auto& entry : g_memory.byName) {
    const std::string& stored = entry.first;
    if (stored.size() == path.size() && stored.compare(0, nameStart, path, 0, nameStart) == 0 &&
        SameIgnoringCase(std::string_view(stored).substr(nameStart),
                         std::string_view(path).substr(nameStart)))
      return stored;
  }
  return std::nullopt;
}

MemoryHandle* FindMemoryHandle(File file) {
  const auto found = g_memory.open.find(file.fd);
  return found == g_memory.open.end() ? nullptr : &found->second;
}

int OpenMemoryHandle(MemoryBytes bytes, bool readOnly, File& file) {
  file.fd = g_memory.nextHandle++;
  g_memory.open[file.fd] = MemoryHandle{std::move(bytes), readOnly};
  return ioerr::kNone;
}

// The file of exactly that name, made empty when there is none.
const MemoryBytes& MemoryFileNamed(std::string_view name) {
  MemoryBytes& bytes = g_memory.byName[NativePath(name)];
  if (!bytes) bytes = std::make_shared<std::string>();
  return bytes;
}

int MemoryCreate(std::string_view name, File& file) {
  MemoryBytes& bytes = g_memory.byName[NativePath(name)];
  bytes = std::make_shared<std::string>();
  return OpenMemoryHandle(bytes, false, file);
}

int MemoryOpen(std::string_view name, bool readOnly, File& file) {
  file = File{};
  const std::optional<std::string> stored = MemoryName(name);
  if (!stored) return ioerr::kFileNotFound;
  return OpenMemoryHandle(g_memory.byName[*stored], readOnly, file);
}

int MemoryReadAt(File file, int64_t offset, void* buffer, std::size_t length,
                 std::size_t& transferred) {
  const MemoryHandle* handle = FindMemoryHandle(file);
  if (handle == nullptr) return ioerr::kInvalidHandle;
  if (offset < 0) return ioerr::kReadFault;
  const std::string& bytes = *handle->bytes;
  if (static_cast<uint64_t>(offset) >= bytes.size()) return ioerr::kNone;
  transferred = std::min(length, bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes.data() + offset, transferred);
  return ioerr::kNone;
}

int MemoryWriteAt(File file, int64_t offset, const void* buffer, std::size_t length,
                  std::size_t& transferred) {
  const MemoryHandle* handle = FindMemoryHandle(file);
  if (handle == nullptr || handle->readOnly) return ioerr::kInvalidHandle;
  if (offset < 0 || static_cast<uint64_t>(offset) + length > kMemoryFileLimit)
    return ioerr::kWriteFault;
  std::string& bytes = *handle->bytes;
  const std::size_t end = static_cast<std::size_t>(offset) + length;
  if (bytes.size() < end) bytes.resize(end, '\0');
  std::memcpy(bytes.data() + offset, buffer, length);
  transferred = length;
  return ioerr::kNone;
}

int MemoryLength(File file, int64_t& length) {
  const MemoryHandle* handle = FindMemoryHandle(file);
  if (handle == nullptr) return ioerr::kInvalidHandle;
  length = static_cast<int64_t>(handle->bytes->size());
  return ioerr::kNone;
}

int MemoryTruncate(File file, int64_t length) {
  const MemoryHandle* handle = FindMemoryHandle(file);
  if (handle == nullptr) return ioerr::kInvalidHandle;
  if (handle->readOnly || length < 0 || static_cast<uint64_t>(length) > kMemoryFileLimit)
    return ioerr::kWriteFault;
  handle->bytes->resize(static_cast<std::size_t>(length), '\0');
  return ioerr::kNone;
}

int MemoryClose(File& file) {
  const bool known = g_memory.open.erase(file.fd) == 1;
  file.fd = -1;
  return known ? ioerr::kNone : ioerr::kInvalidHandle;
}

int MemoryDelete(std::string_view name) {
  const std::optional<std::string> stored = MemoryName(name);
  if (!stored) return ioerr::kFileNotFound;
  g_memory.byName.erase(*stored);
  return ioerr::kNone;
}

int MemoryReplace(std::string_view from, std::string_view to) {
  const auto source = g_memory.byName.find(NativePath(from));
  if (source == g_memory.byName.end()) return ioerr::kFileNotFound;
  MemoryBytes bytes = source->second;
  g_memory.byName.erase(source);
  g_memory.byName[NativePath(to)] = std::move(bytes);
  return ioerr::kNone;
}

}  // namespace

std::string NativePath(std::string_view name) {
  std::string path(name);
  std::ranges::replace(path, '\\', '/');
  return path;
}

int FileCreate(std::string_view name, File& file) {
  file = File{};
  if (g_memory.enabled) return MemoryCreate(name, file);
  return CreateNewFile(NativePath(name), file);
}

int FileOpen(std::string_view name, File& file) {
  if (g_memory.enabled) return MemoryOpen(name, false, file);
  return OpenExisting(name, O_RDWR, file);
}

int FileOpenForReading(std::string_view name, File& file) {
  if (g_memory.enabled) return MemoryOpen(name, true, file);
  return OpenExisting(name, O_RDONLY, file);
}

int FileReadAt(File file, int64_t offset, void* buffer, std::size_t length,
               std::size_t& transferred) {
  transferred = 0;
  int fault = 0;
  if (FaultFires(g_faults.read, fault)) return fault;
  if (!file.IsOpen()) return ioerr::kFileNotOpen;
  if (g_memory.enabled) return MemoryReadAt(file, offset, buffer, length, transferred);
  char* out = static_cast<char*>(buffer);
  while (transferred < length) {
    ssize_t n = pread(file.fd, out + transferred, length - transferred,
                      static_cast<off_t>(offset + static_cast<int64_t>(transferred)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorCodeFromErrno(errno, ioerr::kReadFault);
    if (n == 0) break;  // end of file: a short transfer
    transferred += static_cast<std::size_t>(n);
  }
  return ioerr::kNone;
}

int FileWriteAt(File file, int64_t offset, const void* buffer, std::size_t length,
                std::size_t& transferred) {
  transferred = 0;
  int fault = 0;
  if (FaultFires(g_faults.write, fault)) return fault;
  if (!file.IsOpen()) return ioerr::kFileNotOpen;
  if (g_memory.enabled) return MemoryWriteAt(file, offset, buffer, length, transferred);
  const char* in = static_cast<const char*>(buffer);
  while (transferred < length) {
    ssize_t n = pwrite(file.fd, in + transferred, length - transferred,
                       static_cast<off_t>(offset + static_cast<int64_t>(transferred)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorCodeFromErrno(errno, ioerr::kWriteFault);
    if (n == 0) break;
    transferred += static_cast<std::size_t>(n);
  }
  return ioerr::kNone;
}

int FileCommit(File file) {
  if (!file.IsOpen()) return ioerr::kFileNotOpen;
  if (g_memory.enabled) return FindMemoryHandle(file) ? ioerr::kNone : ioerr::kInvalidHandle;
  if (fdatasync(file.fd) != 0) return ErrorCodeFromErrno(errno, ioerr::kWriteFault);
  return ioerr::kNone;
}

int FileLength(File file, int64_t& length) {
  length = 0;
  if (!file.IsOpen()) return ioerr::kFileNotOpen;
  if (g_memory.enabled) return MemoryLength(file, length);
  struct stat st;
  if (fstat(file.fd, &st) != 0) return ErrorCodeFromErrno(errno, ioerr::kReadFault);
  length = static_cast<int64_t>(st.st_size);
  return ioerr::kNone;
}

int FileTruncate(File file, int64_t length) {
  if (!file.IsOpen()) return ioerr::kFileNotOpen;
  if (g_memory.enabled) return MemoryTruncate(file, length);
  while (ftruncate(file.fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return ErrorCodeFromErrno(errno, ioerr::kWriteFault);
  }
  return ioerr::kNone;
}

int FileClose(File& file) {
  if (!file.IsOpen()) return ioerr::kFileNotOpen;
  if (g_memory.enabled) return MemoryClose(file);
  int rc = close(file.fd);
  int err = errno;
  file.fd = -1;
  // On Linux the descriptor is gone even after EINTR; retrying could close
  // another file's.
  if (rc != 0 && err != EINTR) return ErrorCodeFromErrno(err, ioerr::kWriteFault);
  return ioerr::kNone;
}

int FileDelete(std::string_view name) {
  if (g_memory.enabled) return MemoryDelete(name);
  return OnExistingFile(name, [](const std::string& path) {
    return unlink(path.c_str()) == 0 ? 0 : errno;
  });
}

int FileReplace(std::string_view from, std::string_view to) {
  if (g_memory.enabled) return MemoryReplace(from, to);
  std::string fromPath = NativePath(from), toPath = NativePath(to);
  if (rename(fromPath.c_str(), toPath.c_str()) == 0) return ioerr::kNone;
  int code = PathErrorCode(fromPath, errno);
  if (code == ioerr::kFileNotFound && !FolderExists(toPath)) return ioerr::kPathNotFound;
  return code;
}

bool FileExists(std::string_view name) {
  if (g_memory.enabled) return MemoryName(name).has_value();
  return OnExistingFile(name, [](const std::string& path) {
           struct stat st;
           if (lstat(path.c_str(), &st) != 0) return errno;
           return S_ISDIR(st.st_mode) ? EISDIR : 0;
         }) == ioerr::kNone;
}

int FileReadAll(std::string_view name, std::string& bytes) {
  bytes.clear();
  File file;
  if (const int code = FileOpenForReading(name, file); code != ioerr::kNone) return code;
  int64_t length = 0;
  int code = FileLength(file, length);
  std::size_t read = 0;
  if (code == ioerr::kNone) {
    bytes.resize(static_cast<std::size_t>(length));
    code = FileReadAt(file, 0, bytes.data(), bytes.size(), read);
    bytes.resize(read);
  }
  FileClose(file);
  return code;
}

int FileWriteAll(std::string_view name, std::string_view bytes, bool durable) {
  File file;
  if (const int code = FileCreate(name, file); code != ioerr::kNone) return code;
  std::size_t written = 0;
  int code = FileWriteAt(file, 0, bytes.data(), bytes.size(), written);
  if (code == ioerr::kNone && written != bytes.size()) code = ioerr::kWriteFault;
  if (code == ioerr::kNone && durable) code = FileCommit(file);
  const int closed = FileClose(file);
  return code != ioerr::kNone ? code : closed;
}

int FileCopy(std::string_view from, std::string_view to) {
  std::string bytes;
  if (const int code = FileReadAll(from, bytes); code != ioerr::kNone) return code;
  return FileWriteAll(to, bytes, /*durable=*/true);
}

int MakeFolder(std::string_view name) {
  const std::string path = NativePath(name);
  const mode_t mode = FolderMode(g_newFileMode.mode);
  if (mkdir(path.c_str(), mode) != 0)
    return PathErrorCode(path + "/.", errno);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  // A folder made in an office group's folder keeps the group bit it inherited.
  int err = fd < 0 ? errno : fstat(fd, &st) != 0 ? errno : ApplyNewMode(fd, mode | (st.st_mode & S_ISGID));
  if (fd >= 0) close(fd);
  return err == 0 ? ioerr::kNone : PathErrorCode(path + "/.", err);
}

const std::string& LastRefusedName() { return g_refusedName; }

void SetNewFileModeFrom(std::string_view name) {
  g_newFileMode = NewFileMode{};
  if (g_memory.enabled) return;
  struct stat st;
  const int code = OnExistingFile(name, [&](const std::string& path) {
    if (lstat(path.c_str(), &st) != 0) return errno;
    return S_ISREG(st.st_mode) ? 0 : kNotPlainErrno;
  });
  if (code == ioerr::kNone) g_newFileMode = NewFileMode{true, static_cast<mode_t>(st.st_mode & 0666)};
}

int SyncFolderOf(std::string_view name) {
  if (g_memory.enabled) return ioerr::kNone;
  const std::string folder = FolderOf(NativePath(name));
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return PathErrorCode(folder + "/.", errno);
  const int rc = fsync(fd);
  const int err = errno;
  close(fd);
  return rc == 0 ? ioerr::kNone : ErrorCodeFromErrno(err, ioerr::kWriteFault);
}

int LockFolder(std::string_view folder, FolderLock& lock) {
  UnlockFolder(lock);
  const std::string path = folder.empty() ? "." : NativePath(folder);
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return PathErrorCode(path + "/.", errno);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    return err == EWOULDBLOCK ? ioerr::kInUse : ErrorCodeFromErrno(err);
  }
  lock.fd = fd;
  return ioerr::kNone;
}

void UnlockFolder(FolderLock& lock) {
  if (lock.fd >= 0) close(lock.fd);
  lock.fd = -1;
}

int ErrorCodeFromErrno(int err, int otherwise) {
  switch (err) {
    case 0:
      return ioerr::kNone;
    case ENOENT:
      return ioerr::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ioerr::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return ioerr::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
      return ioerr::kAccessDenied;
    case EBADF:
      return ioerr::kInvalidHandle;
    case ENOMEM:
      return ioerr::kNotEnoughMemory;
    case ENOSPC:
      return ioerr::kDiskFull;
    case EIO:
      return ioerr::kIoError;
    case EDQUOT:
      return ioerr::kQuotaExceeded;
    case EROFS:
      return ioerr::kReadOnlyDisk;
    case EISDIR:
      return ioerr::kIsAFolder;
    case EFBIG:
      return ioerr::kFileTooLarge;
    case EEXIST:
      return ioerr::kAlreadyExists;
    case ETXTBSY:
    case EBUSY:
      return ioerr::kInUse;
    default:
      return otherwise != ioerr::kNone ? otherwise : ioerr::kSystemErrorBase + err;
  }
}

std::string SystemErrorText(int code) {
  if (code <= ioerr::kSystemErrorBase) return "";
  return std::strerror(code - ioerr::kSystemErrorBase);
}

void FailNthReadForTests(int nth, int code) { g_faults.read = Fault{nth, code}; }

void FailNthWriteForTests(int nth, int code) { g_faults.write = Fault{nth, code}; }

void ClearFileFaultsForTests() { g_faults = FileFaults{}; }

void UseMemoryFilesForTests(bool enabled) {
  g_memory = MemoryFiles{};
  g_memory.enabled = enabled;
}

void PutMemoryFileForTests(std::string_view name, std::string_view bytes) {
  MemoryFileNamed(name)->assign(bytes);
}

bool GetMemoryFileForTests(std::string_view name, std::string& bytes) {
  const auto found = g_memory.byName.find(NativePath(name));
  if (found == g_memory.byName.end()) return false;
  bytes = *found->second;
  return true;
}

}  // namespace platform
