// Tests of the file layer: the codes for missing, refused and closed files, slot
// transfers at and past the end, names in other letter case, and the seams.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/folder_test.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public testing_support::FolderTest {
 protected:
  void TearDown() override { ClearFileFaultsForTests(); }

  // The file's whole contents read through the layer, or the open's error code.
  std::string ReadThroughLayer(const std::string& name) const {
    File file;
    int code = FileOpenForReading(Path(name), file);
    if (code != ioerr::kNone) return "error " + std::to_string(code);
    std::string bytes(64, '\0');
    std::size_t got = 0;
    EXPECT_EQ(FileReadAt(file, 0, bytes.data(), bytes.size(), got), ioerr::kNone);
    EXPECT_EQ(FileClose(file), ioerr::kNone);
    return bytes.substr(0, got);
  }
};

TEST_F(FilesTest, OpeningAndDeletingReportWhatIsMissingOrRefused) {
  WriteRaw("PLAIN.DAT", "x");
  ASSERT_TRUE(fs::create_directory(Path("FOLDER")));
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"MISSING.DAT", ioerr::kFileNotFound},
      {"NOFOLDER/MISSING.DAT", ioerr::kPathNotFound},
      {"NOFOLDER\\MISSING.DAT", ioerr::kPathNotFound},
      {"PLAIN.DAT/INSIDE.DAT", ioerr::kPathNotFound},  // a file used as a folder
      {"FOLDER", ioerr::kIsAFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File file;
    EXPECT_EQ(FileOpen(Path(c.name), file), c.code);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(FileOpenForReading(Path(c.name), file), c.code);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(FileDelete(Path(c.name)), c.code);
  }
}

TEST_F(FilesTest, CreatingReportsMissingOrRefusedPlaces) {
  ASSERT_TRUE(fs::create_directory(Path("FOLDER")));
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"NOFOLDER/NEW.DAT", ioerr::kPathNotFound},
      {"FOLDER", ioerr::kIsAFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File file;
    EXPECT_EQ(FileCreate(Path(c.name), file), c.code);
    EXPECT_FALSE(file.IsOpen());
  }
}

TEST_F(FilesTest, ReadOnlyFileIsAccessDeniedForWriting) {
  // Permission bits do not stop root, and the tests may run as root; the refusal
  // of a folder above and the errno table below cover the code then.
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not apply to root";
  WriteRaw("LOCKED.DAT", "x");
  ASSERT_EQ(chmod(Path("LOCKED.DAT").c_str(), 0444), 0);
  File file;
  EXPECT_EQ(FileOpen(Path("LOCKED.DAT"), file), ioerr::kAccessDenied);
  EXPECT_EQ(FileCreate(Path("LOCKED.DAT"), file), ioerr::kAccessDenied);
  ASSERT_EQ(FileOpenForReading(Path("LOCKED.DAT"), file), ioerr::kNone);
  EXPECT_EQ(FileClose(file), ioerr::kNone);
}

// Every cause keeps its own code, whatever call met it: a full disk, an I/O error
// or a quota never passes for "access denied" nor for a short transfer. An errno
// without a code of its own is the call's fault, or by default itself.
TEST(ErrorCodeFromErrnoTest, MapsCausesAndFallsBackForTheRest) {
  struct Case {
    int err, otherwise, code;
  };
  const Case cases[] = {
      {0, ioerr::kReadFault, ioerr::kNone},
      {ENOENT, ioerr::kReadFault, ioerr::kFileNotFound},
      {ENOTDIR, ioerr::kReadFault, ioerr::kPathNotFound},
      {EMFILE, ioerr::kReadFault, ioerr::kTooManyOpenFiles},
      {ENFILE, ioerr::kReadFault, ioerr::kTooManyOpenFiles},
      {EACCES, ioerr::kWriteFault, ioerr::kAccessDenied},
      {EPERM, ioerr::kNone, ioerr::kAccessDenied},
      {EBADF, ioerr::kWriteFault, ioerr::kInvalidHandle},
      {ENOMEM, ioerr::kNone, ioerr::kNotEnoughMemory},
      {ENOSPC, ioerr::kWriteFault, ioerr::kDiskFull},
      {ENOSPC, ioerr::kNone, ioerr::kDiskFull},
      {EIO, ioerr::kReadFault, ioerr::kIoError},
      {EIO, ioerr::kWriteFault, ioerr::kIoError},
      {EIO, ioerr::kNone, ioerr::kIoError},
      {EDQUOT, ioerr::kWriteFault, ioerr::kQuotaExceeded},
      {EDQUOT, ioerr::kNone, ioerr::kQuotaExceeded},
      {EROFS, ioerr::kWriteFault, ioerr::kReadOnlyDisk},
      {EISDIR, ioerr::kNone, ioerr::kIsAFolder},
      {EFBIG, ioerr::kWriteFault, ioerr::kFileTooLarge},
      {EEXIST, ioerr::kNone, ioerr::kAlreadyExists},
      {ETXTBSY, ioerr::kNone, ioerr::kInUse},
      {EBUSY, ioerr::kNone, ioerr::kInUse},
      {ENXIO, ioerr::kReadFault, ioerr::kReadFault},
      {ENXIO, ioerr::kNone, ioerr::kSystemErrorBase + ENXIO},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorCodeFromErrno(c.err, c.otherwise), c.code) << "errno " << c.err;
  }
  EXPECT_EQ(ErrorCodeFromErrno(EOVERFLOW), ioerr::kSystemErrorBase + EOVERFLOW);
  EXPECT_EQ(SystemErrorText(ioerr::kSystemErrorBase + ENXIO), std::strerror(ENXIO));
  EXPECT_EQ(SystemErrorText(ioerr::kIoError), "");
}

TEST_F(FilesTest, SlotsTransferAtTheirOffsetsAndShortAtTheEnd) {
  File file;
  ASSERT_EQ(FileCreate(Path("DATA.TBF"), file), ioerr::kNone);
  std::size_t moved = 0;
  ASSERT_EQ(FileWriteAt(file, 0, "AAAA", 4, moved), ioerr::kNone);
  EXPECT_EQ(moved, 4u);
  // Writing just past the end extends the file; a later slot lands at its offset.
  ASSERT_EQ(FileWriteAt(file, 8, "CCCC", 4, moved), ioerr::kNone);
  ASSERT_EQ(FileWriteAt(file, 4, "BBBB", 4, moved), ioerr::kNone);
  int64_t length = 0;
  ASSERT_EQ(FileLength(file, length), ioerr::kNone);
  EXPECT_EQ(length, 12);
  ASSERT_EQ(FileCommit(file), ioerr::kNone);

  struct Case {
    int64_t offset;
    std::size_t ask;
    std::string got;
  };
  const Case cases[] = {
      {4, 4, "BBBB"},
      {10, 4, "CC"},  // runs into the end: short, and not an error
      {12, 4, ""},    // at the end
      {40, 4, ""},    // past it
  };
  for (const Case& c : cases) {
    char buffer[8] = {};
    EXPECT_EQ(FileReadAt(file, c.offset, buffer, c.ask, moved), ioerr::kNone);
    EXPECT_EQ(std::string(buffer, moved), c.got) << "offset " << c.offset;
  }
  EXPECT_EQ(FileClose(file), ioerr::kNone);
  EXPECT_EQ(ReadRaw("DATA.TBF"), "AAAABBBBCCCC");
}

TEST_F(FilesTest, CreateMakesAPlainFileAnewAndLeavesItsOtherNamesAlone) {
  WriteRaw("DATA.TBF", "old contents");
  fs::create_hard_link(Path("DATA.TBF"), Path("OTHER.NAME"));
  File file;
  ASSERT_EQ(FileCreate(Path("DATA.TBF"), file), ioerr::kNone);
  int64_t length = -1;
  EXPECT_EQ(FileLength(file, length), ioerr::kNone);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(FileClose(file), ioerr::kNone);
  EXPECT_EQ(ReadRaw("OTHER.NAME"), "old contents");
}

// A co-user of a shared folder may plant a link, a pipe or a device under a name
// the programs write or read: nothing is written through it, nothing waits on it,
// and it stays as it was, so that the program can say which name is in the way.
TEST_F(FilesTest, NamesThatAreNotPlainFilesAreRefusedAndNeverFollowed) {
  WriteRaw("TARGET", "someone else's file");
  fs::create_symlink(Path("TARGET"), Path("LINK"));
  fs::create_symlink(Path("NOWHERE"), Path("DANGLING"));
  ASSERT_EQ(mkfifo(Path("PIPE").c_str(), 0600), 0);
  for (const char* name : {"LINK", "DANGLING", "PIPE"}) {
    SCOPED_TRACE(name);
    File file;
    EXPECT_EQ(FileCreate(Path(name), file), ioerr::kNotPlainFile);
    EXPECT_EQ(FileOpen(Path(name), file), ioerr::kNotPlainFile);
    EXPECT_EQ(FileOpenForReading(Path(name), file), ioerr::kNotPlainFile);
    EXPECT_EQ(FileWriteAll(Path(name), "planted", true), ioerr::kNotPlainFile);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(FileExists(Path(name)));  // there, for a message to name
  }
  File file;
  EXPECT_EQ(FileOpen(Path("link"), file), ioerr::kNotPlainFile);  // other letter case
  EXPECT_EQ(ReadRaw("TARGET"), "someone else's file");
  EXPECT_FALSE(fs::exists(Path("NOWHERE")));
  EXPECT_TRUE(fs::is_symlink(Path("LINK")));
  EXPECT_TRUE(fs::is_fifo(Path("PIPE")));
}

// New files and folders take the settings file's permission bits exactly, whatever
// the umask; without a settings file, nothing for others.
TEST_F(FilesTest, NewFilesAndFoldersTakeTheSettingsFilesPermissions) {
  const mode_t umaskBefore = umask(022);
  struct Case {
    const char* what;
    std::optional<mode_t> settings;
    mode_t file, folder;
  };
  const Case cases[] = {
      {"private", 0600, 0600, 0700},
      {"an office group's", 0660, 0660, 0770},
      {"readable by all, as older folders are", 0644, 0644, 0755},
      {"no settings file: the umask's bits, never others'", std::nullopt, 0640, 0750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Path("NEW.DIR"));
    fs::remove(Path("CHIDENT.DAT"));
    if (c.settings) {
      WriteRaw("CHIDENT.DAT", "1");
      ASSERT_EQ(chmod(Path("CHIDENT.DAT").c_str(), *c.settings), 0);
    }
    SetNewFileModeFrom(Path("CHIDENT.DAT"));
    WriteRaw("NEW.TBF", "an old file of other bits");
    ASSERT_EQ(chmod(Path("NEW.TBF").c_str(), 0666), 0);
    ASSERT_EQ(FileWriteAll(Path("NEW.TBF"), "x", false), ioerr::kNone);
    ASSERT_EQ(MakeFolder(Path("NEW.DIR")), ioerr::kNone);
    struct stat st;
    ASSERT_EQ(stat(Path("NEW.TBF").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.file);
    ASSERT_EQ(stat(Path("NEW.DIR").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.folder);
  }
  SetNewFileModeFrom(Path("NONE"));
  umask(umaskBefore);
}

TEST_F(FilesTest, EveryOperationOnAClosedFileIsFileNotOpen) {
  File file;
  ASSERT_EQ(FileCreate(Path("DATA.TBF"), file), ioerr::kNone);
  ASSERT_EQ(FileClose(file), ioerr::kNone);
  EXPECT_FALSE(file.IsOpen());
  char buffer[4];
  std::size_t moved = 99;
  int64_t length = 0;
  EXPECT_EQ(FileReadAt(file, 0, buffer, 4, moved), ioerr::kFileNotOpen);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(FileWriteAt(file, 0, buffer, 4, moved), ioerr::kFileNotOpen);
  EXPECT_EQ(FileCommit(file), ioerr::kFileNotOpen);
  EXPECT_EQ(FileLength(file, length), ioerr::kFileNotOpen);
  EXPECT_EQ(FileClose(file), ioerr::kFileNotOpen);
}

TEST_F(FilesTest, BackslashSeparatesFolders) {
  ASSERT_TRUE(fs::create_directory(Path("DB")));
  File file;
  ASSERT_EQ(FileCreate(Path("DB\\MAIL.TBF"), file), ioerr::kNone);
  EXPECT_EQ(FileClose(file), ioerr::kNone);
  EXPECT_TRUE(fs::exists(Path("DB/MAIL.TBF")));
  EXPECT_EQ(NativePath("DB\\SUB\\MAIL.TBF"), "DB/SUB/MAIL.TBF");
}

TEST_F(FilesTest, ExistingFilesAreFoundInOtherLetterCase) {
  ASSERT_TRUE(fs::create_directory(Path("db")));
  WriteRaw("db/mail.tbf", "lower");
  WriteRaw("Members.Tbf", "mixed");
  EXPECT_EQ(ReadThroughLayer("db\\MAIL.TBF"), "lower");
  EXPECT_EQ(ReadThroughLayer("MEMBERS.TBF"), "mixed");
  File file;
  ASSERT_EQ(FileOpen(Path("db/Mail.TBF"), file), ioerr::kNone);
  EXPECT_EQ(FileClose(file), ioerr::kNone);
  // Only the name is matched in other case, not the folders above it.
  EXPECT_EQ(FileOpen(Path("DB/MAIL.TBF"), file), ioerr::kPathNotFound);

  EXPECT_EQ(FileDelete(Path("db/MAIL.TBF")), ioerr::kNone);
  EXPECT_FALSE(fs::exists(Path("db/mail.tbf")));
  EXPECT_EQ(FileDelete(Path("db/MAIL.TBF")), ioerr::kFileNotFound);
}

TEST_F(FilesTest, TheSpellingGivenWinsWhenBothExist) {
  WriteRaw("MAIL.TBF", "exact");
  WriteRaw("mail.tbf", "other");
  EXPECT_EQ(ReadThroughLayer("MAIL.TBF"), "exact");
  EXPECT_EQ(FileDelete(Path("MAIL.TBF")), ioerr::kNone);
  EXPECT_TRUE(fs::exists(Path("mail.tbf")));
}

TEST_F(FilesTest, NewFilesKeepTheSpellingGiven) {
  File file;
  ASSERT_EQ(FileCreate(Path("NEW.TBF"), file), ioerr::kNone);
  EXPECT_EQ(FileClose(file), ioerr::kNone);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"NEW.TBF"});
}

TEST_F(FilesTest, ReplaceRenamesOverTheTarget) {
  WriteRaw("NEW.TMP", "new");
  WriteRaw("FILE.DAT", "old");
  EXPECT_EQ(FileReplace(Path("NEW.TMP"), Path("FILE.DAT")), ioerr::kNone);
  EXPECT_EQ(ReadRaw("FILE.DAT"), "new");
  EXPECT_FALSE(fs::exists(Path("NEW.TMP")));
  EXPECT_EQ(FileReplace(Path("NEW.TMP"), Path("FILE.DAT")), ioerr::kFileNotFound);
  EXPECT_EQ(FileReplace(Path("FILE.DAT"), Path("NOFOLDER/FILE.DAT")), ioerr::kPathNotFound);
}

// A copy of a file found in other letter case into a new folder; a folder or file
// of the name already there is refused, and nothing is copied from a missing file.
TEST_F(FilesTest, CopiesGoIntoANewFolder) {
  WriteRaw("mail.tbf", std::string("\0\x01bytes", 7));
  EXPECT_EQ(MakeFolder(Path("COPIES")), ioerr::kNone);
  EXPECT_EQ(MakeFolder(Path("COPIES")), ioerr::kAlreadyExists);
  EXPECT_EQ(MakeFolder(Path("mail.tbf")), ioerr::kAlreadyExists);
  EXPECT_EQ(MakeFolder(Path("NOFOLDER/COPIES")), ioerr::kPathNotFound);
  EXPECT_EQ(FileCopy(Path("MAIL.TBF"), Path("COPIES/MAIL.TBF")), ioerr::kNone);
  EXPECT_EQ(ReadRaw("COPIES/MAIL.TBF"), ReadRaw("mail.tbf"));
  EXPECT_EQ(FileCopy(Path("NONE.TBF"), Path("COPIES/NONE.TBF")), ioerr::kFileNotFound);
  EXPECT_FALSE(fs::exists(Path("COPIES/NONE.TBF")));
}

// Which of five transfers in a row fail, with which code and count, once a seam
// is armed for the Nth.
struct SeamCase {
  int nth;
  int code;
};

class FileSeamTest : public FilesTest, public testing::WithParamInterface<SeamCase> {
 protected:
  static constexpr int kCalls = 5;
};

TEST_P(FileSeamTest, NthReadFailsOnce) {
  WriteRaw("DATA.TBF", "ABCD");
  File file;
  ASSERT_EQ(FileOpen(Path("DATA.TBF"), file), ioerr::kNone);
  FailNthReadForTests(GetParam().nth, GetParam().code);
  for (int call = 1; call <= kCalls; ++call) {
    SCOPED_TRACE(call);
    char buffer[4] = {};
    std::size_t moved = 99;
    int code = FileReadAt(file, 0, buffer, 4, moved);
    bool fails = call == GetParam().nth;
    EXPECT_EQ(code, fails ? GetParam().code : ioerr::kNone);
    EXPECT_EQ(moved, fails ? 0u : 4u);
  }
  EXPECT_EQ(FileClose(file), ioerr::kNone);
}

TEST_P(FileSeamTest, NthWriteFailsOnceAndWritesNothing) {
  WriteRaw("DATA.TBF", "-----");
  File file;
  ASSERT_EQ(FileOpen(Path("DATA.TBF"), file), ioerr::kNone);
  FailNthWriteForTests(GetParam().nth, GetParam().code);
  std::string expected;
  for (int call = 1; call <= kCalls; ++call) {
    SCOPED_TRACE(call);
    char slot = static_cast<char>('0' + call);
    std::size_t moved = 99;
    int code = FileWriteAt(file, call - 1, &slot, 1, moved);
    bool fails = call == GetParam().nth;
    EXPECT_EQ(code, fails ? GetParam().code : ioerr::kNone);
    EXPECT_EQ(moved, fails ? 0u : 1u);
    expected += fails ? '-' : slot;
  }
  EXPECT_EQ(FileClose(file), ioerr::kNone);
  EXPECT_EQ(ReadRaw("DATA.TBF"), expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, FileSeamTest,
                         testing::Values(SeamCase{1, 0}, SeamCase{3, 0},
                                         SeamCase{2, ioerr::kAccessDenied},
                                         SeamCase{5, ioerr::kWriteFault}));

TEST_F(FilesTest, ClearingDisarmsBothSeams) {
  File file;
  ASSERT_EQ(FileCreate(Path("DATA.TBF"), file), ioerr::kNone);
  FailNthReadForTests(1);
  FailNthWriteForTests(1);
  ClearFileFaultsForTests();
  std::size_t moved = 0;
  char byte = 'x';
  EXPECT_EQ(FileWriteAt(file, 0, &byte, 1, moved), ioerr::kNone);
  EXPECT_EQ(moved, 1u);
  EXPECT_EQ(FileReadAt(file, 0, &byte, 1, moved), ioerr::kNone);
  EXPECT_EQ(moved, 1u);
  EXPECT_EQ(FileClose(file), ioerr::kNone);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// A run of calls whose codes, lengths and bytes are written down, so that files in
// memory can be held to what the disk does: other handles see a write and a
// truncation; a handle keeps its file after the name is renamed away, deleted or
// made anew by a create; a read-only handle refuses changes.
class MemoryFilesTest : public FilesTest {
 protected:
  void TearDown() override {
    UseMemoryFilesForTests(false);
    FilesTest::TearDown();
  }

  std::string Transcript() {
    log_.clear();
    File a, b, r;
    Note("create", FileCreate(Path("DATA.TBF"), a));
    Write(a, 0, "AAAA");
    Write(a, 8, "CC");  // the gap reads as zeros
    Write(a, -1, "X");
    Length(a);
    Note("open other case", FileOpen(Path("data.tbf"), b));
    Read(b, 0, 12);
    Read(b, 9, 4);
    Read(b, 40, 4);
    Read(b, -1, 4);
    Note("truncate", FileTruncate(a, 6));
    Length(b);
    Note("extend", FileTruncate(b, 7));
    Read(a, 0, 12);
    Note("create again", FileCreate(Path("DATA.TBF"), r));
    Length(a);
    Note("close", FileClose(r));
    Write(b, 0, "BB");
    Note("replace", FileReplace(Path("DATA.TBF"), Path("MOVED.TBF")));
    Note("replace gone", FileReplace(Path("DATA.TBF"), Path("MOVED.TBF")));
    Note("open renamed", FileOpen(Path("DATA.TBF"), r));
    Note("open for reading", FileOpenForReading(Path("Moved.TBF"), r));
    Read(r, 0, 4);
    Write(r, 0, "R");
    Note("truncate read-only", FileTruncate(r, 0));
    Note("close", FileClose(r));
    Note("delete", FileDelete(Path("MOVED.tbf")));
    Note("delete again", FileDelete(Path("MOVED.TBF")));
    Write(a, 2, "DD");
    Read(b, 0, 8);
    Note("commit", FileCommit(a));
    Note("sync folder", SyncFolderOf(Path("DATA.TBF")));
    Note("close", FileClose(a));
    Note("close", FileClose(b));
    Note("close closed", FileClose(b));
    Note("open deleted", FileOpen(Path("MOVED.TBF"), a));
    return log_;
  }

 private:
  void Note(const std::string& what, int code) {
    log_ += what + " " + std::to_string(code) + "\n";
  }
  void Write(File file, int64_t offset, const std::string& bytes) {
    std::size_t moved = 99;
    Note("write " + std::to_string(offset), FileWriteAt(file, offset, bytes.data(), bytes.size(), moved));
    log_ += "  moved " + std::to_string(moved) + "\n";
  }
  void Read(File file, int64_t offset, std::size_t length) {
    std::string bytes(length, '?');
    std::size_t moved = 99;
    Note("read " + std::to_string(offset), FileReadAt(file, offset, bytes.data(), length, moved));
    log_ += "  got \"" + bytes.substr(0, moved) + "\"\n";
  }
  void Length(File file) {
    int64_t length = -1;
    Note("length", FileLength(file, length));
    log_ += "  " + std::to_string(length) + "\n";
  }

  std::string log_;
};

TEST_F(MemoryFilesTest, BehaveAsTheDiskDoesAndLeaveItAlone) {
  const std::string onDisk = Transcript();
  ASSERT_EQ(FolderNames(), std::vector<std::string>{});
  UseMemoryFilesForTests(true);
  EXPECT_EQ(Transcript(), onDisk);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{});
}

TEST_F(MemoryFilesTest, AreSetAndReadByNameAndDroppedWhenTurnedOff) {
  UseMemoryFilesForTests(true);
  PutMemoryFileForTests("DB\\MAIL.TBF", "abc");
  File file;
  ASSERT_EQ(FileOpen("DB/mail.tbf", file), ioerr::kNone);
  std::size_t moved = 0;
  ASSERT_EQ(FileWriteAt(file, 3, "de", 2, moved), ioerr::kNone);
  // A write past the limit fails as on a full disk, and moves nothing.
  EXPECT_EQ(FileWriteAt(file, int64_t{64} << 20, "x", 1, moved), ioerr::kWriteFault);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(FileClose(file), ioerr::kNone);
  std::string bytes;
  ASSERT_TRUE(GetMemoryFileForTests("DB/MAIL.TBF", bytes));
  EXPECT_EQ(bytes, "abcde");
  EXPECT_FALSE(GetMemoryFileForTests("DB/OTHER.TBF", bytes));

  UseMemoryFilesForTests(true);  // starts again from no files
  EXPECT_EQ(FileOpen("DB/MAIL.TBF", file), ioerr::kFileNotFound);
  UseMemoryFilesForTests(false);
  EXPECT_EQ(FileOpen(Path("DB/MAIL.TBF"), file), ioerr::kPathNotFound);
}

TEST_F(FilesTest, AFolderIsLockedByOneHolderAtATime) {
  FolderLock first, second;
  ASSERT_EQ(LockFolder(Folder(), first), ioerr::kNone);
  EXPECT_EQ(LockFolder(Folder(), second), ioerr::kInUse);
  UnlockFolder(first);
  EXPECT_EQ(LockFolder(Folder(), second), ioerr::kNone);
  UnlockFolder(second);
  EXPECT_EQ(LockFolder(Path("NOWHERE"), first), ioerr::kPathNotFound);
}

}  // namespace
}  // namespace platform
