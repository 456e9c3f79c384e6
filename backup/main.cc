// tessbackup [PATH] | --restore FILE [--damaged] | --list: writes the database
// named by CHIDENT.DAT in the current folder into one checked archive, restores
// one, or lists those in the report folder; exit code 0 on success, 1 on failure
// or a database backed up with damage, 2 for a command line it does not know.
#include <cstdio>
#include <string>
#include <string_view>

#include "backup/backup.h"
#include "common/about.h"
#include "common/frame.h"
#include "platform/backend.h"

namespace {

const ProgramAbout kAbout = {
    "tessbackup",
    "Usage: tessbackup [PATH]         (write an archive of the database, and check it)\n"
    "       tessbackup --restore FILE (put the database of an archive in place)\n"
    "       tessbackup --restore FILE --damaged (the same, also when that database has damage)\n"
    "       tessbackup --list         (the archives in the report folder)",
    "Writes the whole database into one archive, BACKUP-YYYYMMDD-HHMMSS.tar.gz in\n"
    "the report folder (or the file or folder PATH), reads it back and checks it;\n"
    "lists those archives; or restores one, keeping the files it replaces in\n"
    "BEFORE-RESTORE-YYYYMMDD-HHMMSS/.\n",
    "  --restore FILE  put the database of archive FILE in place\n"
    "  --damaged       with --restore: also when that database has damage\n"
    "  --list          list the archives in the report folder\n",
    kFolderOfSettings};

}  // namespace

int main(int argc, char** argv) {
  if (AnswerAbout(argc, argv, kAbout)) return 0;
  const std::string_view first = argc > 1 ? argv[1] : "";
  BackupMode mode = BackupMode::Backup;
  std::string path;
  if (first == "--restore" && (argc == 3 || (argc == 4 && std::string_view(argv[3]) == "--damaged"))) {
    mode = argc == 4 ? BackupMode::RestoreDamaged : BackupMode::Restore;
    path = argv[2];
  } else if (first == "--list" && argc == 2) {
    mode = BackupMode::List;
  } else if (argc == 1 || (argc == 2 && !first.starts_with("-"))) {
    path = argc == 2 ? argv[1] : "";
  } else {
    PrintUsage(kAbout, stdout);
    return 2;
  }
  // No keys are ever read: the lines go to standard output one by one.
  platform::UseScriptInput("");
  StartProgram(SettingsWriteBack::Never);
  RunTessbackup(mode, path);
}
