// tessbackup run as a script runs it, on the sample church with its indexes, a
// history and ENVNUMB.IDX: an archive holds every database file and opens with
// tar; a restore puts back the files byte for byte and keeps the ones it replaced;
// an archive damaged, foreign or reaching outside its folder is refused with the
// database left as it was; a busy folder is refused; --list shows the archives.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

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

// A church that types envelope numbers by hand leaves the envelope counter below
// the numbers in use: a note, not damage, so its nightly backup passes and restores.
TEST_F(TessbackupTest, TheBackupOfAChurchWithManualEnvelopeNumbersPassesAndRestores) {
  WriteRaw("CHIDENT.DAT", WithLine(WithLine(ReadRaw("CHIDENT.DAT"), 3, "0"), 5, "man"));
  const auto backedUp = DatabaseFiles(Folder());
  const std::string archive = GoodBackup();
  Run(TESSMAIN_PATH, "'1' Enter Enter Enter Enter Enter 'Ann' Enter 'Zeller' Enter '3 Mill Rd' PgDn "
                     "Enter 'Ann' PgDn PgDn '0' Enter '0' Enter");
  const ProgramRun run = Tessbackup({"--restore", archive});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(run.output.starts_with("Restored " + archive + ": " + kSampleCounts)) << run.output;
  EXPECT_TRUE(DatabaseFiles(Folder()) == backedUp);
}

// A database with damage is written, but told with exit code 1. Its archive is
// refused by a restore that names --damaged, and restored by one with it, the
// damage listed and the repair named; a repair then mends it.
TEST_F(TessbackupTest, ADamagedDatabaseIsBackedUpAndRestoredOnlyWhenAskedFor) {
  std::string mail = ReadRaw(MailFileName);
  mail[4] = 1;  // a free count without a free chain
  WriteRaw(MailFileName, mail);
  const auto damaged = DatabaseFiles(Folder());
  const ProgramRun run = Tessbackup({"KEPT.tar.gz"});
  EXPECT_EQ(run.exitCode, 1);
  const std::string damage = "  MAIL.TBF: no free chain but a free count of 1\n";
  EXPECT_EQ(run.output, damage + "Backup written: KEPT.tar.gz (40 families, 104 members), but the database in it is "
                                 "damaged: 1 problem, listed above. Run tesscheck --repair; restoring this archive "
                                 "takes tessbackup --restore KEPT.tar.gz --damaged.\n");
  ASSERT_EQ(RunCommand({TESSCHECK_PATH, "--repair"}, Folder(), "").exitCode, 0);
  const auto repaired = FolderContents();

  ProgramRun restore = Tessbackup({"--restore", "KEPT.tar.gz"});
  EXPECT_EQ(restore.exitCode, 1);
  EXPECT_EQ(restore.output, damage + "The archive KEPT.tar.gz is refused: the database in it is damaged: 1 problem, "
                                     "listed above. To restore it all the same, run tessbackup --restore KEPT.tar.gz "
                                     "--damaged, then tesscheck --repair. Nothing was changed.\n");
  EXPECT_TRUE(FolderContents() == repaired);

  restore = Tessbackup({"--restore", "KEPT.tar.gz", "--damaged"});
  EXPECT_EQ(restore.exitCode, 0) << restore.output;
  const std::string kept = NameStarting("BEFORE-RESTORE-");
  EXPECT_EQ(restore.output, damage + "Restored KEPT.tar.gz: " + kSampleCounts + "; the files before it are in " +
                                kept + "/\nThe database restored is damaged: 1 problem, listed above. Run tesscheck "
                                "--repair next.\n");
  EXPECT_TRUE(DatabaseFiles(Folder()) == damaged);
  EXPECT_EQ(ReadRaw(kept + "/" + MailFileName), repaired.at(MailFileName));
  EXPECT_EQ(RunCommand({TESSCHECK_PATH, "--repair"}, Folder(), "").exitCode, 0);
}

// Decompression bombs of about 1 MB that unpack to a gigabyte: files far longer
// than the list says, or a list that claims more than any database holds. Each is
// refused before it is unpacked, the program staying within 64 MiB.
TEST_F(TessbackupTest, ADecompressionBombIsRefusedWithinTheMemoryBound) {
  constexpr int64_t kEach = int64_t{250} << 20;
  const char* const names[] = {"CHIDENT.DAT", MailFileName, MemberFileName, ExtraFileName};
  const auto bomb = [&](int64_t listed) {
    std::string list = "TESSBACKUP 1\nMade 2025-03-07 09:15:30\nFamilies 0\nMembers 0\n";
    for (const char* name : names) list += "File " + std::string(name) + " " + std::to_string(listed) + " 0\n";
    std::string bytes;
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_ustar(a);
    archive_write_open2(a, &bytes, nullptr, Append, nullptr, nullptr);
    const auto add = [&](const std::string& name, int64_t size, const std::string& data) {
      archive_entry* entry = archive_entry_new();
      archive_entry_set_pathname(entry, name.c_str());
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, 0644);
      archive_entry_set_size(entry, size);
      archive_write_header(a, entry);
      for (int64_t at = 0; at < size; at += static_cast<int64_t>(data.size()))
        archive_write_data(a, data.data(), static_cast<std::size_t>(std::min<int64_t>(size - at, data.size())));
      archive_entry_free(entry);
    };
    add(ManifestName, static_cast<int64_t>(list.size()), list);
    const std::string zeros(1 << 20, '\0');
    for (const char* name : names) add(name, kEach, zeros);
    archive_write_free(a);
    return bytes;
  };
  const struct {
    const char* what;
    int64_t listed;
    std::string why;
  } cases[] = {
      {"files longer than listed", 512, "CHIDENT.DAT is not the file TESSBACKUP.TXT lists: it was altered"},
      {"a list beyond the largest database", kEach,
       "its TESSBACKUP.TXT lists CHIDENT.DAT of 262144000 bytes, more than the largest database the format allows "
       "(9,999 families) holds"},
  };
  const ScratchFolder elsewhere;
  const auto before = FolderContents();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = elsewhere / "BOMB.tar.gz";
    const std::string bytes = bomb(c.listed);
    EXPECT_LT(bytes.size(), 2u << 20) << "a bomb of about 1 MB";
    std::ofstream(path, std::ios::binary) << bytes;
    const ProgramRun run = Tessbackup({"--restore", path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "The archive " + path + " is refused: " + c.why + ". Nothing was changed.\n");
    EXPECT_TRUE(FolderContents() == before);
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "the largest program run used this many KiB";
  }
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

// A PATH naming a folder that is not there (a stick not plugged in) writes nothing
// under any name; a folder that is there, named with or without the slash, gets
// the archive under its dated name.
TEST_F(TessbackupTest, AnArchiveForAFolderThatIsNotThereIsRefused) {
  const ScratchFolder elsewhere;
  const std::string missing = elsewhere / "STICK";
  const struct {
    std::string path, said;
  } refused[] = {
      {missing, "There is no folder " + missing + " (an archive's own name ends in .tar.gz)."},
      {missing + "/", "There is no folder " + missing + "/ (an archive's own name ends in .tar.gz)."},
      {"STICK", "There is no folder STICK (an archive's own name ends in .tar.gz)."},
      {missing + "/church.tar.gz", "There is no folder " + missing + " for the archive " + missing + "/church.tar.gz."},
      {"CHIDENT.DAT/church.tar.gz", "There is no folder CHIDENT.DAT for the archive CHIDENT.DAT/church.tar.gz."},
  };
  const auto before = FolderContents();
  for (const auto& c : refused) {
    SCOPED_TRACE(c.path);
    const ProgramRun run = Tessbackup({c.path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, c.said + " No archive was written.\n");
    EXPECT_TRUE(FolderContents() == before);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  }

  fs::create_directory(missing);
  for (const std::string& path : {missing, missing + "/"}) {
    const ProgramRun run = Tessbackup({path});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.starts_with("Backup written and checked: " + missing + "/BACKUP-")) << run.output;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(missing), fs::directory_iterator()), 2);
}

TEST_F(TessbackupTest, AnUnknownCommandLineIsTold) {
  for (const Lines& arguments :
       {Lines{"--restore"}, Lines{"--mend"}, Lines{"A", "B"}, Lines{"--damaged"}, Lines{"--restore", "A", "--mend"}}) {
    const ProgramRun run = Tessbackup(arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.output.starts_with("Usage: tessbackup [PATH]")) << run.output;
  }
}

}  // namespace
