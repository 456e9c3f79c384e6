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

// How the check of an archive's files went: why they could not be checked (the
// copy could not be written or read back), or one line per problem, none when
// all is well.
struct CopyCheck {
  std::string failure;
  std::vector<std::string> problems;
};

// The files taken out into the check folder and walked as tesscheck walks a
// database.
CopyCheck CheckCopy(const std::vector<ArchivedFile>& files) {
  const std::string folder = State().checkFolder;
  RemoveCheckFolder();
  if (const int code = platform::MakeFolder(folder); code != kNone)
    return {FileErrorMessage("make the folder", folder, code), {}};
  const std::string prefix = folder + "/";
  for (const ArchivedFile& file : files)
    if (const int code = platform::FileWriteAll(prefix + file.Name, file.Bytes, /*durable=*/false); code != kNone)
      return {FileErrorMessage("write", prefix + file.Name, code), {}};
  int16_t mail = 0, person = 0, envelope = 0;
  if (std::string bad = ReadSettingsCounters(prefix + SettingsFileName, SettingsFileName, mail, person, envelope);
      !bad.empty())
    return {"", {bad}};
  const integrity::Report report = integrity::CheckDatabase(prefix, {mail, person, envelope});
  RemoveCheckFolder();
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

[[noreturn]] void Backup(const std::string& given) {
  const std::string prefix = LockedDatabase();
  if (!given.empty()) RefuseDatabaseFile(prefix, given);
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
  std::string why = code != kNone ? FileErrorMessage("read", path, code) : ReadArchive(back, true, contents);
  if (why.empty() && contents.files != files) why = "its files are not those that were read";
  if (!why.empty()) DeleteArchive(path, "does not read back as written (" + why + "); it was deleted.");
  const CopyCheck check = CheckCopy(contents.files);
  if (!check.failure.empty()) DeleteArchive(path, "could not be checked, so it was deleted: " + check.failure);
  if (const std::vector<std::string>& problems = check.problems; !problems.empty()) {
    SayProblems(problems);
    Stop("Backup written: " + path + " (" + Counts(manifest) + "), but the database in it has " +
                    ProblemCount(problems.size()) +
                    ": run tesscheck. tessbackup --restore refuses an archive with problems.");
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

// Each file of the archive written durably as NAME.NEW beside the one it replaces;
// CHIDENT.DAT with this installation's folders. Whether the folder lines differed.
bool Stage(const std::string& prefix, const std::vector<ArchivedFile>& files) {
  bool foldersKept = false;
  std::string current;
  if (const int code = platform::FileReadAll(SettingsFileName, current); code != kNone)
    Stop(FileErrorMessage("read", SettingsFileName, code) + " Nothing was changed.");
  for (const ArchivedFile& file : files) {
    const std::string staged = PathOf(prefix, file.Name) + ".NEW";
    State().staged.push_back(staged);
    const std::string bytes =
        file.Name == SettingsFileName ? WithFolderLines(file.Bytes, current, foldersKept) : file.Bytes;
    if (const int code = platform::FileWriteAll(staged, bytes, /*durable=*/true); code != kNone)
      Stop(FileErrorMessage("write", staged, code) + " Nothing was changed.");
  }
  for (const std::string& folder : {PathOf(prefix, MailFileName), std::string(SettingsFileName)})
    if (const int code = platform::SyncFolderOf(folder); code != kNone)
      Stop(FileErrorMessage("make durable", folder, code) + " Nothing was changed.");
  return foldersKept;
}

[[noreturn]] void Restore(const std::string& path) {
  const std::string prefix = LockedDatabase();
  std::string bytes;
  if (const int code = platform::FileReadAll(path, bytes); code != kNone)
    Stop(FileErrorMessage("read", path, code) + " Nothing was changed.");
  ArchiveContents contents;
  if (const std::string why = ReadArchive(bytes, true, contents); !why.empty()) Refuse(path, why);
  const CopyCheck check = CheckCopy(contents.files);
  if (!check.failure.empty()) Stop(check.failure + " Nothing was changed.");
  if (const std::vector<std::string>& problems = check.problems; !problems.empty()) {
    SayProblems(problems);
    Refuse(path, "the database in it has " + ProblemCount(problems.size()));
  }
  const auto held = [&](const std::string& name) {
    return std::ranges::any_of(contents.files, [&](const ArchivedFile& file) { return file.Name == name; });
  };

  // The files now in place, kept so that the restore can be undone.
  std::vector<FileToCopy> current;
  for (const std::string& name : ArchivableNames())
    if (platform::FileExists(PathOf(prefix, name))) current.push_back({PathOf(prefix, name), name});
  const std::string kept = CopyAside(prefix, "BEFORE-RESTORE-", current, [](const std::string&) {});

  // One change of the database folder: every file of the archive renamed into
  // place, every database file it does not hold deleted (the next program builds
  // the indexes). CHIDENT.DAT goes with it when it stands in that folder.
  const bool foldersKept = Stage(prefix, contents.files);
  const bool beside = SettingsBesideDatabase(prefix);
  FolderChange change;
  for (const ArchivedFile& file : contents.files)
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
  Say("Restored " + path + ": " + Counts(contents.manifest) + "; the files before it are in " + prefix + kept + "/");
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
    std::string bytes;
    ArchiveContents contents;
    const int code = platform::FileReadAll(prefix + name, bytes);
    const std::string why = code != kNone ? FileErrorMessage("read", name, code) : ReadArchive(bytes, false, contents);
    const std::string what =
        why.empty() ? "made " + contents.manifest.Made + ": " + Counts(contents.manifest) : "cannot be read: " + why;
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
      Restore(path);
    case BackupMode::List:
      List();
  }
  ShutDown();
}
