// The frame every program runs in: start-up of the console, the kit and the
// engine, one clean-up for every way a run can end (menu, fatal engine error, end
// of scripted input, hangup), and the clear message that ends a run when a file
// the program needs cannot be read or written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/lifecycle.h"

// Whether the program writes CHIDENT.DAT back at the end of a run when a number
// was handed out (all but the history browser do).
enum class SettingsWriteBack { WhenChanged, Never };

// Console, kit and engine start-up; the end-of-run clean-up registered both as the
// engine's fatal clean-up and for the end of input and signals.
void StartProgram(SettingsWriteBack writeBack);

// The whole run of TESSMAIN, TESSUTIL and TESSREP: the console, the start-up, the
// settings, the main database opened (its indexes rebuilt when one is missing),
// `menu` run only when every file is open (else the run has failed), and the
// orderly end.
[[noreturn]] void RunOnMainDatabase(void (*menu)());

// After a program's files were opened: `menu` when every one is open, else the
// run has failed (the lines on the screen say why); then the orderly end.
[[noreturn]] void RunMenuIfOpen(bool filesOpen, void (*menu)());

// The program's own clean-up, run once at the end instead of the database's (the
// text import removes its unfinished files).
void SetEndOfRunProc(platform::CleanupProc proc);

// The orderly end: settings written back when a number moved, database closed,
// every window closed, the last screen left in front of the user; the exit status
// says whether the run did what it was asked (a settings file that cannot be
// written back fails it).
[[noreturn]] void ShutDown();

// Ends a run that could not do what it was asked, with a message (lines split at
// '\n') on its own lines of the plain screen, after the clean-up (so the database
// is closed); the exit status says it failed.
[[noreturn]] void StopWithMessage(std::string_view message);

// Names the files an operation has just written and their folder, as "Written
// in FOLDER: A, B." wrapped at blanks (a path too long for a line broken after a
// slash) within the banner: on its rows from `firstRow` down to its last, then on
// the screen's bottom row. Lines of an earlier operation there are replaced. The
// end of the run leaves every operation's lines below the plain screen, once each.
void TellFilesWritten(std::string_view folder, const std::vector<std::string>& names, int firstRow);

// "Cannot read CHIDENT.DAT: File not found (error 2)." and the like.
std::string FileErrorMessage(std::string_view action, std::string_view fileName, int code);
// The reason alone: "File not found (error 2)".
std::string ErrorReason(int code);
