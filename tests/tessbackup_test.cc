// tessbackup run as a script runs it, on the sample church with its indexes, a
// history and ENVNUMB.IDX: an archive holds every database file and opens with
// tar; a restore puts back the files byte for byte and keeps the ones it replaced;
// an archive damaged, foreign or reaching outside its folder is refused with the
// database left as it was; a busy folder is refused; --list shows the archives.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "backup/archive.h"
#include "platform/files.h"
#include "tests/support/program_test.h"

namespace {

using namespace testing_support;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

constexpr const char* kSampleCounts = "40 families, 104 members";

// A settings file's text with line n (from 1) holding `value`.
std::string WithLine(std::string text, int n, const std::string& value) {
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) start = text.find("\r\n", start) + 2;
  return text.replace(start, text.find("\r\n", start) - start, value);
}

class TessbackupTest : public ProgramTest {
 protected:
  // The sample church loaded, its indexes built, the first family copied into the
  // history and ENVNUMB.IDX made.
  void SetUp() override {
    for (const char* name : {"CHIDENT.DAT", "MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT"})
      fs::copy_file(std::string(SAMPLE_DIR) + "/" + name, Path(name));
    ASSERT_EQ(RunProgram(TESSLOAD_PATH, Folder(), "").exitCode, 0);
    for (const char* name : {"MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT"}) fs::remove(Path(name));
    Run(TESSUTIL_PATH, "'3' Enter 'END' Enter 'y' '7' Enter '0' Enter");
  }

  ProgramRun Tessbackup(const Lines& arguments, const std::string& folder = "") {
    Lines command = {TESSBACKUP_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProgramRun run = RunCommand(command, folder.empty() ? Folder() : folder, "");
    EXPECT_EQ(run.errors, "");
    return run;
  }

  // The database files of a folder (the archivable names that are there) and their bytes.
  static std::map<std::string, std::string> DatabaseFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& name : ArchivableNames()) {
      std::string bytes;
      if (platform::FileReadAll(folder + "/" + name, bytes) == platform::ioerr::kNone) files[name] = bytes;
    }
    return files;
  }

  // The one name in the folder that begins with `stem`.
  std::string NameStarting(const std::string& stem) {
    std::string found;
    for (const std::string& name : FolderNames())
      if (name.starts_with(stem)) {
        EXPECT_EQ(found, "") << "two names begin with " << stem;
        found = name;
      }
    return found;
  }

  // A backup in the report folder that passes; its name.
  std::string GoodBackup() {
    const ProgramRun run = Tessbackup({});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return NameStarting("BACKUP-");
  }
};

// Every database file there is goes into the archive and comes back byte for byte;
// the files the restore replaced are in BEFORE-RESTORE-..., and tar reads the archive.
TEST_F(TessbackupTest, ARestoreGivesBackTheFilesOfTheBackup) {
  const auto backedUp = DatabaseFiles(Folder());
  ASSERT_EQ(backedUp.size(), ArchivableNames().size());  // every kind of file is there
  ProgramRun run = Tessbackup({});
  const std::string archive = NameStarting("BACKUP-");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "Backup written and checked: " + archive + " (" + kSampleCounts + ")\n");
  EXPECT_TRUE(archive.ends_with(".tar.gz") && archive.size() == std::string("BACKUP-YYYYMMDD-HHMMSS.tar.gz").size())
      << archive;

  const ProgramRun tar = RunCommand({"tar", "tzf", archive}, Folder(), "");
  EXPECT_EQ(tar.exitCode, 0) << tar.errors;
  std::string listed = std::string(ManifestName) + "\n";
  for (const std::string& name : ArchivableNames()) listed += name + "\n";
  EXPECT_EQ(tar.output, listed);

  // A family added, the history and ENVNUMB.IDX gone: the restore brings them back.
  Run(TESSMAIN_PATH, "'1' Enter Enter Enter Enter Enter 'Ann' Enter 'Zeller' Enter '3 Mill Rd' PgDn "
                     "Enter 'Ann' PgDn PgDn '0' Enter '0' Enter");
  for (const char* name : {HistoryFileName, HistoryIndexName, "ENVNUMB.IDX"}) fs::remove(Path(name));
  const auto changed = DatabaseFiles(Folder());
  run = Tessbackup({"--restore", archive});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string kept = NameStarting("BEFORE-RESTORE-");
  EXPECT_EQ(run.output, "Restored " + archive + ": " + kSampleCounts + "; the files before it are in " + kept + "/\n");
  EXPECT_TRUE(DatabaseFiles(Folder()) == backedUp);
  EXPECT_TRUE(DatabaseFiles(Path(kept)) == changed);
  EXPECT_EQ(FolderNames().size(), backedUp.size() + 2);  // the archive and the copies
  const ProgramRun opened = RunProgram(TESSMAIN_PATH, Folder(), "");
  EXPECT_TRUE(Shows(opened, "Records in the Family Database :     40")) << opened.output;
  EXPECT_EQ(DatabaseProblems(Folder()), Lines{});
}

// A database folder of its own (DatabasePath) gets the files, and CHIDENT.DAT keeps
// naming it, whatever the archive's CHIDENT.DAT says; the indexes the archive does
// not hold are deleted, and the next program builds them.
TEST_F(TessbackupTest, ARestoreKeepsTheFoldersOfThisInstallation) {
  for (const char* name : {MemberIndexName, NameIndexName}) fs::remove(Path(name));
  const std::string archive = GoodBackup();
  const ScratchFolder other;
  WriteDatabase(other.path(), SmallChurch());
  fs::create_directory(other / "CHURCH");
  for (const std::string name : {MailFileName, MemberFileName, ExtraFileName})
    fs::rename(other / name, other / ("CHURCH/" + name));
  std::ofstream(other / "CHIDENT.DAT", std::ios::binary) << SettingsText(3, 5, 0, "CHURCH\\");
  ASSERT_EQ(RunProgram(TESSMAIN_PATH, other.path(), "").exitCode, 0);  // the small church's indexes

  const ProgramRun run = Tessbackup({"--restore", Path(archive)}, other.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Shows(run, "CHIDENT.DAT keeps the folders of this installation (ReportPath and DatabasePath).\n"))
      << run.output;
  EXPECT_TRUE(Shows(run, "the files before it are in CHURCH/BEFORE-RESTORE-")) << run.output;
  auto restored = DatabaseFiles(other / "CHURCH");
  EXPECT_EQ(restored.count(MemberIndexName), 0u);
  EXPECT_EQ(restored.count(MailFileName), 1u);
  std::string restoredSettings;
  ASSERT_EQ(platform::FileReadAll(other / "CHIDENT.DAT", restoredSettings), platform::ioerr::kNone);
  EXPECT_EQ(restoredSettings, WithLine(ReadRaw("CHIDENT.DAT"), 7, "CHURCH\\"));
  const ProgramRun opened = RunProgram(TESSMAIN_PATH, other.path(), "");
  EXPECT_TRUE(Shows(opened, "Records in the Family Database :     40")) << opened.output;
  EXPECT_EQ(DatabaseProblems(other / "CHURCH"), Lines{});
  restored = DatabaseFiles(other / "CHURCH");
  EXPECT_EQ(restored.count(MemberIndexName), 1u);
}

// Another program holds the folder: nothing is written or restored.
TEST_F(TessbackupTest, ABusyFolderIsRefused) {
  const std::string archive = GoodBackup();
  const auto before = FolderContents();
  platform::FolderLock lock;
  ASSERT_EQ(platform::LockFolder(Folder(), lock), 0);
  const ProgramRun backup = Tessbackup({});
  const ProgramRun restore = Tessbackup({"--restore", archive});
  platform::UnlockFolder(lock);
  for (const ProgramRun& run : {backup, restore}) {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "The database folder is in use by another program; nothing was changed.\n" +
                              fs::canonical(Folder()).string() + "\n");
  }
  EXPECT_TRUE(FolderContents() == before);
}

// ---- Archives that are refused ---------------------------------------------------------

// The bytes of a gzip-compressed tar archive of the entries, made here with
// libarchive so that it can hold what tessbackup never writes.
struct Entry {
  std::string name;
  mode_t type = AE_IFREG;
  std::string bytes;
};

la_ssize_t Append(archive*, void* out, const void* bytes, size_t length) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), length);
  return static_cast<la_ssize_t>(length);
}

std::string TarGz(const std::vector<Entry>& entries) {
  std::string bytes;
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open2(a, &bytes, nullptr, Append, nullptr, nullptr);
  for (const Entry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(e.bytes.size()));
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, "/etc/passwd");
    archive_write_header(a, entry);
    if (!e.bytes.empty()) archive_write_data(a, e.bytes.data(), e.bytes.size());
    archive_entry_free(entry);
  }
  archive_write_free(a);
  return bytes;
}

// Each archive is refused with its reason, and the folder is left byte for byte as
// it was; nothing is written beside it either.
TEST_F(TessbackupTest, DamagedAndForeignArchivesAreRefused) {
  std::string good;
  ASSERT_EQ(platform::FileReadAll(Path(GoodBackup()), good), platform::ioerr::kNone);
  const auto files = DatabaseFiles(Folder());
  std::vector<ArchivedFile> withoutMail;
  for (const auto& [name, bytes] : files)
    if (name != MailFileName) withoutMail.push_back({name, bytes});
  std::string error;
  const std::string noMail = MakeArchive({}, withoutMail, 0, error);
  // A list of no files, then one entry.
  const auto listThen = [](const Entry& entry) {
    return TarGz({{ManifestName, AE_IFREG, "TESSBACKUP 1\nMade 2025-03-07 09:15:30\nFamilies 0\nMembers 0\n"}, entry});
  };
  const struct {
    const char* what;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"cut in half", good.substr(0, good.size() / 2), "it cannot be read: "},
      {"a byte flipped in the middle",
       good.substr(0, good.size() / 2) + static_cast<char>(good[good.size() / 2] ^ 0x10) +
           good.substr(good.size() / 2 + 1),
       ""},
      {"not an archive", "MAIL.TBF\n", "it is not a gzip-compressed archive"},
      {"a tar archive made by hand", TarGz({{"CHIDENT.DAT", AE_IFREG, files.at("CHIDENT.DAT")}}),
       "it was not made by tessbackup: it does not begin with TESSBACKUP.TXT"},
      {"no MAIL.TBF", noMail, "it does not hold MAIL.TBF, so it holds no database"},
      {"a name leading out of the folder", listThen({"../CHIDENT.DAT", AE_IFREG, "x"}),
       "it holds \"../CHIDENT.DAT\", a name with a folder in it"},
      {"a full path", listThen({"/tmp/MAIL.TBF", AE_IFREG, "x"}),
       "it holds \"/tmp/MAIL.TBF\", a name with a folder in it"},
      {"a folder of files", listThen({"CHURCH/MAIL.TBF", AE_IFREG, "x"}),
       "it holds \"CHURCH/MAIL.TBF\", a name with a folder in it"},
      {"a symbolic link", listThen({"MAIL.TBF", AE_IFLNK, ""}),
       "it holds \"MAIL.TBF\", which is not a plain file"},
      {"a device", listThen({"MAIL.TBF", AE_IFCHR, ""}),
       "it holds \"MAIL.TBF\", which is not a plain file"},
      {"another file", listThen({"README.TXT", AE_IFREG, "x"}),
       "it holds \"README.TXT\", which is no file of the database"},
  };
  const ScratchFolder elsewhere;  // the archives, apart from the database
  const auto before = FolderContents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = elsewhere / "ARCHIVE.tar.gz";
    std::ofstream(path, std::ios::binary) << c.bytes;
    const ProgramRun run = Tessbackup({"--restore", path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.starts_with("The archive " + path + " is refused: " + c.why)) << run.output;
    EXPECT_TRUE(run.output.ends_with(". Nothing was changed.\n")) << run.output;
    EXPECT_TRUE(FolderContents() == before);
    EXPECT_FALSE(fs::exists(fs::path(Folder()).parent_path() / "CHIDENT.DAT"));
  }
}

// A database with a problem is written, but told with exit code 1, and its archive
// is refused by a restore.
TEST_F(TessbackupTest, ABackupOfADamagedDatabaseIsWrittenAndTold) {
  std::string mail = ReadRaw(MailFileName);
  mail[4] = 1;  // a free count without a free chain
  WriteRaw(MailFileName, mail);
  const ProgramRun run = Tessbackup({"KEPT.tar.gz"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "  MAIL.TBF: no free chain but a free count of 1\n"
                        "Backup written: KEPT.tar.gz (40 families, 104 members), but the database in it has 1 problem: "
                        "run tesscheck. tessbackup --restore refuses an archive with problems.\n");
  const auto before = FolderContents();
  const ProgramRun restore = Tessbackup({"--restore", "KEPT.tar.gz"});
  EXPECT_EQ(restore.exitCode, 1);
  EXPECT_TRUE(Shows(restore, "is refused: the database in it has 1 problem. Nothing was changed.")) << restore.output;
  EXPECT_TRUE(FolderContents() == before);
}

// The archives in the report folder, named by date, with what TESSBACKUP.TXT says;
// one that cannot be read is said too.
TEST_F(TessbackupTest, ListShowsTheArchivesOfTheReportFolder) {
  WriteRaw("CHIDENT.DAT", WithLine(ReadRaw("CHIDENT.DAT"), 6, "REPORTS\\"));
  fs::create_directory(Path("REPORTS"));
  const std::string reports = fs::canonical(Path("REPORTS")).string();
  ProgramRun run = Tessbackup({"--list"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "No archives BACKUP-*.tar.gz in " + reports + ".\n");

  ASSERT_EQ(Tessbackup({}).exitCode, 0);
  ASSERT_EQ(Tessbackup({"REPORTS"}).exitCode, 0);  // the same folder, named
  WriteRaw("REPORTS/BACKUP-20000101-000000.tar.gz", "not an archive");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Path("REPORTS"))) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  std::size_t width = 0;
  for (const std::string& name : names) width = std::max(width, name.size() + 2);
  std::string expected;
  for (std::string name : names) {
    // The moment in the name is the one TESSBACKUP.TXT holds.
    const std::string s = name.substr(7, 15);  // YYYYMMDD-HHMMSS
    const std::string made = s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " + s.substr(9, 2) +
                             ":" + s.substr(11, 2) + ":" + s.substr(13, 2);
    const bool stale = name.starts_with("BACKUP-2000");
    name.resize(width, ' ');
    expected += name + (stale ? std::string("cannot be read: it is not a gzip-compressed archive")
                              : "made " + made + ": " + kSampleCounts) + "\n";
  }
  expected += "3 archives in " + reports + ".\n";
  run = Tessbackup({"--list"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, expected);
}

// An archive is never written over a file of the database.
TEST_F(TessbackupTest, AnArchiveNamedAsADatabaseFileIsRefused) {
  const auto before = FolderContents();
  const ProgramRun run = Tessbackup({"./MAIL.TBF"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "./MAIL.TBF is MAIL.TBF of the database: name another file for the archive. "
                        "No archive was written.\n");
  EXPECT_TRUE(FolderContents() == before);
}

TEST_F(TessbackupTest, AnUnknownCommandLineIsTold) {
  for (const Lines& arguments : {Lines{"--restore"}, Lines{"--mend"}, Lines{"A", "B"}}) {
    const ProgramRun run = Tessbackup(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.output.starts_with("Usage: tessbackup [PATH]")) << run.output;
  }
}

}  // namespace
