// Files by name on POSIX: positioned transfers with pread/pwrite, errno turned
// into the codes the engine reports, and a name found in other letter case when
// the spelling given does not exist (files copied from a PC disk are often lower
// case).
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
  return err == 0 ? ioerr::kNone : PathErrorCode(path, err);
}

// Opens an existing regular file; a folder is refused as DOS refused it.
int OpenExisting(std::string_view name, int flags, File& file) {
  file = File{};
  return OnExistingFile(name, [&](const std::string& path) {
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      close(fd);
      return EISDIR;
    }
    file.fd = fd;
    return 0;
  });
}

}  // namespace

std::string NativePath(std::string_view name) {
  std::string path(name);
  std::ranges::replace(path, '\\', '/');
  return path;
}

int FileCreate(std::string_view name, File& file) {
  file = File{};
  std::string path = NativePath(name);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return PathErrorCode(path, errno);
  file.fd = fd;
  return ioerr::kNone;
}

int FileOpen(std::string_view name, File& file) { return OpenExisting(name, O_RDWR, file); }

int FileOpenForReading(std::string_view name, File& file) {
  return OpenExisting(name, O_RDONLY, file);
}

int FileReadAt(File file, int64_t offset, void* buffer, std::size_t length,
               std::size_t& transferred) {
  transferred = 0;
  int fault = 0;
  if (FaultFires(g_faults.read, fault)) return fault;
  if (!file.IsOpen()) return ioerr::kFileNotOpen;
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
  if (fdatasync(file.fd) != 0) return ErrorCodeFromErrno(errno, ioerr::kWriteFault);
  return ioerr::kNone;
}

int FileLength(File file, int64_t& length) {
  length = 0;
  if (!file.IsOpen()) return ioerr::kFileNotOpen;
  struct stat st;
  if (fstat(file.fd, &st) != 0) return ErrorCodeFromErrno(errno, ioerr::kReadFault);
  length = static_cast<int64_t>(st.st_size);
  return ioerr::kNone;
}

int FileTruncate(File file, int64_t length) {
  if (!file.IsOpen()) return ioerr::kFileNotOpen;
  while (ftruncate(file.fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) return ErrorCodeFromErrno(errno, ioerr::kWriteFault);
  }
  return ioerr::kNone;
}

int FileClose(File& file) {
  if (!file.IsOpen()) return ioerr::kFileNotOpen;
  int rc = close(file.fd);
  int err = errno;
  file.fd = -1;
  // On Linux the descriptor is gone even after EINTR; retrying could close
  // another file's.
  if (rc != 0 && err != EINTR) return ErrorCodeFromErrno(err, ioerr::kWriteFault);
  return ioerr::kNone;
}

int FileDelete(std::string_view name) {
  return OnExistingFile(name, [](const std::string& path) {
    return unlink(path.c_str()) == 0 ? 0 : errno;
  });
}

int FileReplace(std::string_view from, std::string_view to) {
  std::string fromPath = NativePath(from), toPath = NativePath(to);
  if (rename(fromPath.c_str(), toPath.c_str()) == 0) return ioerr::kNone;
  int code = PathErrorCode(fromPath, errno);
  if (code == ioerr::kFileNotFound && !FolderExists(toPath)) return ioerr::kPathNotFound;
  return code;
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

int FileCopy(std::string_view from, std::string_view to) {
  std::string bytes;
  if (const int code = FileReadAll(from, bytes); code != ioerr::kNone) return code;
  File file;
  if (const int code = FileCreate(to, file); code != ioerr::kNone) return code;
  std::size_t written = 0;
  int code = FileWriteAt(file, 0, bytes.data(), bytes.size(), written);
  if (code == ioerr::kNone && written != bytes.size()) code = ioerr::kWriteFault;
  if (code == ioerr::kNone) code = FileCommit(file);
  const int closed = FileClose(file);
  return code != ioerr::kNone ? code : closed;
}

int MakeFolder(std::string_view name) {
  const std::string path = NativePath(name);
  if (mkdir(path.c_str(), 0777) == 0) return ioerr::kNone;
  return errno == EEXIST ? ioerr::kAccessDenied : PathErrorCode(path + "/.", errno);
}

int SyncFolderOf(std::string_view name) {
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
    close(fd);
    return ioerr::kAccessDenied;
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
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return ioerr::kAccessDenied;
    case EBADF:
      return ioerr::kInvalidHandle;
    default:
      return otherwise;
  }
}

void FailNthReadForTests(int nth, int code) { g_faults.read = Fault{nth, code}; }

void FailNthWriteForTests(int nth, int code) { g_faults.write = Fault{nth, code}; }

void ClearFileFaultsForTests() { g_faults = FileFaults{}; }

}  // namespace platform
