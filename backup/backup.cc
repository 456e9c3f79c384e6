// tessbackup's run: settings, lock and recovery as in every program, then the
// archive written whole under a temporary name and renamed, read back and checked;
// or an archive checked the same way and put in place as one change of the folder
// (ChangeFolder), after the files it replaces are copied aside.
#include "backup/backup.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "backup/archive.h"
#include "common/copies.h"
#include "common/database.h"
#include "common/frame.h"
#include "common/integrity.h"
#include "common/records.h"
#include "common/settings.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/lifecycle.h"

namespace {

namespace fs = std::filesystem;
using platform::ioerr::kNone;

// The folder an archive is taken out into to be checked, in the database folder;
// one that a killed run left is removed by the next.
constexpr const char* kCheckFolder = "TESSBACKUP.TMP";

// What the end of a run cleans up: the check folder, and files staged for a
// restore that no journal holds yet.
struct BackupState {
  std::string checkFolder;
  std::vector<std::string> staged;
};

BackupState& State() {
  static BackupState state;
  return state;
}

void Say(const std::string& line) { platform::PrintLine(line); }

// Ends the run with exit code 1 after the message, lines of any length as the
// others (where the frame's own messages fold at the screen's width).
[[noreturn]] void Stop(const std::string& message) {
  Say(message);
  ShutDown();
}

void RemoveCheckFolder() {
  if (State().checkFolder.empty()) return;
  std::error_code ignored;
  fs::remove_all(platform::NativePath(State().checkFolder), ignored);
}

void EndOfRun() {
  RemoveCheckFolder();
  for (const std::string& name : State().staged) platform::FileDelete(name);
  State().staged.clear();
  CloseDatabase();
}

// CHIDENT.DAT stands in the current folder, the other files in the database folder.
std::string PathOf(const std::string& prefix, const std::string& name) {
  return name == SettingsFileName ? name : prefix + name;
}

std::string Counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Counts(const Manifest& manifest) {
  return Counted(manifest.Families, "family", "families") + ", " + Counted(manifest.Members, "member", "members");
}

// The settings read, the database folder locked and recovered; its prefix.
std::string LockedDatabase() {
  const std::string prefix = LockDatabaseForLines();
  State().checkFolder = prefix + kCheckFolder;
  RemoveCheckFolder();
  return prefix;
}

// ---- The check of an archive's files ---------------------------------------------------

// The check folder made anew: 0, or the code of why it could not be made.
int MakeCheckFolder() {
  RemoveCheckFolder();
  return platform::MakeFolder(State().checkFolder);
}

// The files written into the check folder made anew: why they could not be, or nothing.
std::string CopyIntoCheckFolder(const std::vector<ArchivedFile>& files) {
  if (const int made = MakeCheckFolder(); made != kNone)
    return FileErrorMessage("make the folder", State().checkFolder, made);
  for (const ArchivedFile& file : files) {
    const std::string copy = State().checkFolder + "/" + file.Name;
    if (const int failed = platform::FileWriteAll(copy, file.Bytes, /*durable=*/false); failed != kNone)
      return FileErrorMessage("write", copy, failed);
  }
  return {};
}

// How the check of the database in the check folder went: why it could not be
// checked (a file there could not be read back), or one line per problem, none
// when it has no damage (notes are not told: they change nothing).
struct CopyCheck {
  std::string failure;
  std::vector<std::string> problems;
};

// The database in the check folder walked as tesscheck walks one.
CopyCheck CheckCopy() {
  const std::string prefix = State().checkFolder + "/";
  int16_t mail = 0, person = 0, envelope = 0;
  if (std::string bad = ReadSettingsCounters(prefix + SettingsFileName, SettingsFileName, mail, person, envelope);
      !bad.empty())
    return {"", {bad}};
  const integrity::Report report = integrity::CheckDatabase(prefix, {mail, person, envelope});
  CopyCheck check;
  for (const integrity::FileReport& file : report.Files) {
    if (!file.Check.Unreadable.empty()) check.failure = prefix + file.Name + " " + file.Check.Counts + ".";
    for (const std::string& problem : file.Check.Problems)
      check.problems.push_back(std::string(file.Name) + ": " + problem);
  }
  for (const integrity::Finding& finding : report.Findings)
    if (finding.Problem) check.problems.push_back(integrity::Line(finding));
  return check;
}

void SayProblems(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) Say("  " + problem);
}

std::string ProblemCount(std::size_t problems) {
  return Counted(static_cast<int>(problems), "problem", "problems");
}

// ---- Writing an archive -----------------------------------------------------------------

// Every file of the database that is there; a missing main data file ends the run.
std::vector<ArchivedFile> ReadDatabase(const std::string& prefix) {
  std::vector<ArchivedFile> files;
  for (const std::string& name : ArchivableNames()) {
    ArchivedFile file{name, {}};
    const std::string path = PathOf(prefix, name);
    const int code = platform::FileReadAll(path, file.Bytes);
    if (code == platform::ioerr::kFileNotFound && !IsRequired(name)) continue;
    if (code != kNone)
      Stop(CannotOpenMessage(path, code, "the database files are made by tessload.") +
                      "\nNo archive was written.");
    files.push_back(std::move(file));
  }
  return files;
}

int LiveRecords(const std::vector<ArchivedFile>& files, const char* name, int recordLength) {
  for (const ArchivedFile& file : files)
    if (file.Name == name) return static_cast<int>(integrity::ScanSlotBytes(file.Bytes, recordLength).Live.size());
  return 0;
}

// What the files hold, made at the moment `stamp` (YYYYMMDD-HHMMSS) says.
Manifest ManifestOf(const std::vector<ArchivedFile>& files, const std::string& stamp) {
  Manifest manifest;
  manifest.Made = stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
                  stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
  manifest.Families = LiveRecords(files, MailFileName, FamilyRecordLength);
  manifest.Members = LiveRecords(files, MemberFileName, MemberRecordLength);
  return manifest;
}

// PATH as given; BACKUP-YYYYMMDD-HHMMSS.tar.gz in the report folder, or in the
// folder given, with -2, -3, ... when one of that name is there.
std::string ArchivePath(const std::string& given, const std::string& stamp) {
  std::string folder;
  std::error_code ignored;
  if (given.empty())
    folder = FolderPrefix("ReportPath", Settings().RunReportPath);
  else if (fs::is_directory(platform::NativePath(given), ignored))
    folder = given.ends_with('/') ? given : given + "/";
  else
    return given;
  const std::string stem = folder + "BACKUP-" + stamp;
  for (int n = 1;; ++n) {
    const std::string path = stem + (n == 1 ? "" : "-" + std::to_string(n)) + ".tar.gz";
    if (!platform::FileExists(path)) return path;
  }
}

// The archive made durable under a temporary name, then renamed into place.
void WriteDurably(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".NEW";
  State().staged.push_back(temporary);
  int code = platform::FileWriteAll(temporary, bytes, /*durable=*/true);
  if (code == kNone) code = platform::FileReplace(temporary, path);
  if (code != kNone) Stop(FileErrorMessage("write", path, code) + " No archive was written.");
  State().staged.clear();
  if (code = platform::SyncFolderOf(path); code != kNone) Stop(FileErrorMessage("make durable", path, code));
}

// An archive that was not found good is not left behind to be trusted later.
[[noreturn]] void DeleteArchive(const std::string& path, const std::string& what) {
  platform::FileDelete(path);
  Stop("The archive " + path + " " + what);
}

// An archive given a name that is a database file's would replace that file.
void RefuseDatabaseFile(const std::string& prefix, const std::string& path) {
  std::error_code ignored;
  for (const std::string& name : ArchivableNames())
    if (fs::equivalent(platform::NativePath(path), platform::NativePath(PathOf(prefix, name)), ignored))
      Stop(path + " is " + name + " of the database: name another file for the archive. No archive was written.");
}

// A PATH that is no folder is the archive's own name: one ending in .tar.gz, in a
// folder that is there. Anything else names a folder that is not there (a stick
// not plugged in, a mistyped name), and an archive written under that name would
// be found by no one.
void RefuseMissingFolder(const std::string& given) {
  std::error_code ignored;
  const fs::path path = platform::NativePath(given);
  if (fs::is_directory(path, ignored)) return;
  if (!given.ends_with(".tar.gz"))
    Stop("There is no folder " + given + " (an archive's own name ends in .tar.gz). No archive was written.");
  const fs::path folder = path.parent_path();
  if (!folder.empty() && !fs::is_directory(folder, ignored))
    Stop("There is no folder " + folder.string() + " for the archive " + given + ". No archive was written.");
}

[[noreturn]] void Backup(const std::string& given) {
  const std::string prefix = LockedDatabase();
  if (!given.empty()) {
    RefuseDatabaseFile(prefix, given);
    RefuseMissingFolder(given);
  }
  const std::vector<ArchivedFile> files = ReadDatabase(prefix);
  const std::string stamp = TimeStamp();
  const Manifest manifest = ManifestOf(files, stamp);
  std::string error;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const std::string bytes =
      MakeArchive(manifest, files, std::chrono::duration_cast<std::chrono::seconds>(now).count(), error);
  if (bytes.empty()) Stop("Cannot make the archive: " + error + ". No archive was written.");
  const std::string path = ArchivePath(given, stamp);
  WriteDurably(path, bytes);

  // What is on the disk now must be what was read under the lock, and a sound database.
  std::string back;
  ArchiveContents contents;
  const int code = platform::FileReadAll(path, back);
  std::string why = code != kNone ? FileErrorMessage("read", path, code) : ReadArchive(back, contents);
  if (why.empty() && contents.files != files) why = "its files are not those that were read";
  if (!why.empty()) DeleteArchive(path, "does not read back as written (" + why + "); it was deleted.");
  const std::string failure = CopyIntoCheckFolder(contents.files);
  const CopyCheck check = failure.empty() ? CheckCopy() : CopyCheck{failure, {}};
  if (!check.failure.empty()) DeleteArchive(path, "could not be checked, so it was deleted: " + check.failure);
  if (const std::vector<std::string>& problems = check.problems; !problems.empty()) {
    SayProblems(problems);
    Stop("Backup written: " + path + " (" + Counts(manifest) + "), but the database in it is damaged: " +
         ProblemCount(problems.size()) + ", listed above. Run tesscheck --repair; restoring this archive takes " +
         "tessbackup --restore " + path + " --damaged.");
  }
  Say("Backup written and checked: " + path + " (" + Counts(manifest) + ")");
  platform::SetExitCode(0);
  ShutDown();
}

// ---- Restoring ---------------------------------------------------------------------------

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  Stop("The archive " + path + " is refused: " + why + ". Nothing was changed.");
}

bool SettingsBesideDatabase(const std::string& prefix) {
  std::error_code error;
  return fs::equivalent(ShownFolder(prefix), fs::current_path(error), error);
}

// The files of the archive at `path` written into the check folder as they are
// read, each made durable, as a restore renames them into place; the run ends
// with the reason when the archive is refused. The archive's list.
Manifest TakeOut(const std::string& path) {
  platform::File archiveFile;
  if (const int code = platform::FileOpenForReading(path, archiveFile); code != kNone)
    Stop(FileErrorMessage("read", path, code) + " Nothing was changed.");
  if (const int made = MakeCheckFolder(); made != kNone)
    Stop(FileErrorMessage("make the folder", State().checkFolder, made) + " Nothing was changed.");
  const std::string check = State().checkFolder + "/";
  platform::File out;
  std::string name;
  int64_t offset = 0;
  const auto fail = [&](const char* action, int code) {
    Stop(FileErrorMessage(action, check + name, code) + " Nothing was changed.");
  };
  const auto finish = [&] {
    if (!out.IsOpen()) return;
    if (const int code = platform::FileCommit(out); code != kNone) fail("make durable", code);
    if (const int code = platform::FileClose(out); code != kNone) fail("write", code);
  };
  const FileSink sink{[&](const std::string& next) {
                        finish();
                        name = next;
                        offset = 0;
                        if (const int code = platform::FileCreate(check + name, out); code != kNone) fail("create", code);
                      },
                      [&](std::string_view bytes) {
                        std::size_t written = 0;
                        const int code = platform::FileWriteAt(out, offset, bytes.data(), bytes.size(), written);
                        if (code != kNone || written != bytes.size())
                          fail("write", code != kNone ? code : platform::ioerr::kWriteFault);
                        offset += static_cast<int64_t>(written);
                      }};
  Manifest manifest;
  const std::string why = ReadArchiveFile(archiveFile, manifest, &sink);
  platform::FileClose(archiveFile);
  if (!why.empty()) Refuse(path, why);
  finish();
  return manifest;
}

// Each file taken out into the check folder renamed to NAME.NEW beside the one it
// replaces, CHIDENT.DAT written anew there with this installation's folders, all
// made durable. Whether the folder lines differed.
bool Stage(const std::string& prefix, const Manifest& manifest) {
  bool foldersKept = false;
  const std::string check = State().checkFolder + "/";
  for (const Manifest::Entry& file : manifest.Files) {
    const std::string staged = PathOf(prefix, file.Name) + ".NEW";
    State().staged.push_back(staged);
    int code = kNone;
    if (file.Name == SettingsFileName) {
      std::string current, restored;
      if (code = platform::FileReadAll(SettingsFileName, current); code != kNone)
        Stop(FileErrorMessage("read", SettingsFileName, code) + " Nothing was changed.");
      if (code = platform::FileReadAll(check + file.Name, restored); code == kNone)
        code = platform::FileWriteAll(staged, WithFolderLines(restored, current, foldersKept), /*durable=*/true);
    } else {
      code = platform::FileReplace(check + file.Name, staged);
    }
    if (code != kNone) Stop(FileErrorMessage("write", staged, code) + " Nothing was changed.");
  }
  for (const std::string& folder : {PathOf(prefix, MailFileName), std::string(SettingsFileName)})
    if (const int code = platform::SyncFolderOf(folder); code != kNone)
      Stop(FileErrorMessage("make durable", folder, code) + " Nothing was changed.");
  return foldersKept;
}

// The archive's database put in place; with `damaged`, also one that has damage.
[[noreturn]] void Restore(const std::string& path, bool damaged) {
  const std::string prefix = LockedDatabase();
  const Manifest manifest = TakeOut(path);
  const CopyCheck check = CheckCopy();
  if (!check.failure.empty()) Stop(check.failure + " Nothing was changed.");
  const std::vector<std::string>& problems = check.problems;
  if (!problems.empty()) {
    SayProblems(problems);
    if (!damaged)
      Refuse(path, "the database in it is damaged: " + ProblemCount(problems.size()) +
                       ", listed above. To restore it all the same, run tessbackup --restore " + path +
                       " --damaged, then tesscheck --repair");
  }
  const auto held = [&](const std::string& name) {
    return std::ranges::any_of(manifest.Files, [&](const Manifest::Entry& file) { return file.Name == name; });
  };

  // The files now in place, kept so that the restore can be undone.
  std::vector<FileToCopy> current;
  for (const std::string& name : ArchivableNames())
    if (platform::FileExists(PathOf(prefix, name))) current.push_back({PathOf(prefix, name), name});
  const std::string kept = CopyAside(prefix, "BEFORE-RESTORE-", current, [](const std::string&) {});

  // One change of the database folder: every file of the archive renamed into
  // place, every database file it does not hold deleted (the next program builds
  // the indexes). CHIDENT.DAT goes with it when it stands in that folder.
  const bool foldersKept = Stage(prefix, manifest);
  const bool beside = SettingsBesideDatabase(prefix);
  FolderChange change;
  for (const Manifest::Entry& file : manifest.Files)
    if (file.Name != SettingsFileName || beside) change.Renames.emplace_back(file.Name + ".NEW", file.Name);
  for (const std::string& name : ArchivableNames())
    if (name != SettingsFileName && !held(name) && platform::FileExists(prefix + name))
      change.Deletions.push_back(name);
  std::string failed;
  const int code = ChangeFolder(change, failed);
  const bool journaled = code == kNone || platform::FileExists(prefix + JournalFileName);
  // Once journaled, the staged files are the next start's to put in place.
  if (journaled) std::erase_if(State().staged, [&](const std::string& name) { return name != "CHIDENT.DAT.NEW" || beside; });
  if (code != kNone)
    Stop(FileErrorMessage("replace", failed, code) +
                    (journaled ? " The next program started here finishes the restore." : " Nothing was changed."));
  if (!beside) {
    // CHIDENT.DAT stands apart from the database folder: put in place just after it.
    int moved = platform::FileReplace("CHIDENT.DAT.NEW", SettingsFileName);
    if (moved == kNone) moved = platform::SyncFolderOf(SettingsFileName);
    if (moved != kNone)
      Stop(FileErrorMessage("replace", SettingsFileName, moved) +
                      " The database files are restored; run the restore again to restore it too.");
  }
  State().staged.clear();
  if (foldersKept) Say("CHIDENT.DAT keeps the folders of this installation (ReportPath and DatabasePath).");
  Say("Restored " + path + ": " + Counts(manifest) + "; the files before it are in " + prefix + kept + "/");
  if (!problems.empty())
    Say("The database restored is damaged: " + ProblemCount(problems.size()) + ", listed above. Run tesscheck --repair next.");
  platform::SetExitCode(0);
  ShutDown();
}

// ---- Listing -----------------------------------------------------------------------------

[[noreturn]] void List() {
  ReadSettings();
  const std::string prefix = FolderPrefix("ReportPath", Settings().RunReportPath);
  const std::string folder = ShownFolder(prefix);
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.starts_with("BACKUP-") && name.ends_with(".tar.gz")) names.push_back(name);
  }
  if (error) Stop("Cannot read the folder " + folder + ": " + error.message() + ".");
  std::ranges::sort(names);
  std::size_t width = 0;
  for (const std::string& name : names) width = std::max(width, name.size() + 2);
  for (std::string name : names) {
    platform::File file;
    Manifest manifest;
    const int code = platform::FileOpenForReading(prefix + name, file);
    const std::string why = code != kNone ? FileErrorMessage("read", name, code) : ReadArchiveFile(file, manifest, nullptr);
    platform::FileClose(file);
    const std::string what = why.empty() ? "made " + manifest.Made + ": " + Counts(manifest) : "cannot be read: " + why;
    name.resize(width, ' ');
    Say(name + what);
  }
  Say(names.empty() ? "No archives BACKUP-*.tar.gz in " + folder + "."
                    : Counted(static_cast<int>(names.size()), "archive", "archives") + " in " + folder + ".");
  platform::SetExitCode(0);
  ShutDown();
}

// ---- CHIDENT.DAT's folder lines ----------------------------------------------------------------

struct TextLine {
  std::string text;
  std::string end;  // "\r\n", "\n", or none at the end of the file
};

std::vector<TextLine> LinesOf(std::string_view bytes) {
  std::vector<TextLine> lines;
  while (!bytes.empty()) {
    const std::size_t newline = bytes.find('\n');
    std::string_view text = bytes.substr(0, newline);
    std::string end = newline == std::string_view::npos ? "" : "\n";
    if (text.ends_with('\r')) {
      text.remove_suffix(1);
      end = "\r" + end;
    }
    lines.push_back({std::string(text), end});
    bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
  }
  return lines;
}

}  // namespace

std::string WithFolderLines(std::string_view restored, std::string_view current, bool& changed) {
  constexpr std::size_t kReportLine = 5, kDatabaseLine = 6;  // from 0
  std::vector<TextLine> lines = LinesOf(restored);
  const std::vector<TextLine> ours = LinesOf(current);
  changed = false;
  for (const std::size_t i : {kReportLine, kDatabaseLine}) {
    const std::string wanted = i < ours.size() ? ours[i].text : "";
    if (wanted == (i < lines.size() ? lines[i].text : "")) continue;
    changed = true;
    while (lines.size() <= i) {
      if (!lines.empty() && lines.back().end.empty()) lines.back().end = "\r\n";
      lines.push_back({"", "\r\n"});
    }
    lines[i].text = wanted;
  }
  if (!changed) return std::string(restored);
  std::string text;
  for (const TextLine& line : lines) text += line.text + line.end;
  return text;
}

void RunTessbackup(BackupMode mode, const std::string& path) {
  platform::SetExitCode(1);  // whatever stops the run early leaves it failed
  SetEndOfRunProc(EndOfRun);
  switch (mode) {
    case BackupMode::Backup:
      Backup(path);
    case BackupMode::Restore:
      Restore(path, false);
    case BackupMode::RestoreDamaged:
      Restore(path, true);
    case BackupMode::List:
      List();
  }
  ShutDown();
}
