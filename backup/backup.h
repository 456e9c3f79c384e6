// tessbackup: the database (CHIDENT.DAT and every data and index file of the main
// and the history database) written into one archive under the folder lock, read
// back and checked by the integrity walk; the archives in the report folder
// listed; and an archive restored, all or nothing, after the files it replaces are
// copied into a dated folder beside them. An archive whose database has damage is
// restored only when asked for by name (--damaged); one that is not whole or not
// safe never is.
#pragma once

#include <string>
#include <string_view>

// RestoreDamaged: a restore that takes also an archive whose database has damage.
enum class BackupMode { Backup, Restore, RestoreDamaged, List };

// The whole run in the folder that holds CHIDENT.DAT: `path` is the archive to
// write (empty: BACKUP-YYYYMMDD-HHMMSS.tar.gz in the report folder; a folder: that
// name in it) or to restore. A line for each thing done or wrong; exit code 0 on
// success, 1 when the run failed or refused, or when the database backed up has
// damage (the archive is written all the same: it may be the best copy there is).
[[noreturn]] void RunTessbackup(BackupMode mode, const std::string& path);

// CHIDENT.DAT's text from an archive with the folder lines (ReportPath and
// DatabasePath, lines 6 and 7) of this installation's CHIDENT.DAT, so that the
// programs find the restored files where they are put; the rest byte for byte.
// `changed` tells whether a folder line differed.
std::string WithFolderLines(std::string_view restored, std::string_view current, bool& changed);
