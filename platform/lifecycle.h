// The one way a program ends, from its menu or from deep inside (a fatal engine
// error, end of input, a hangup or termination signal): the registered clean-up
// runs once, the terminal is restored, the last screen is printed to standard
// output and the process exits with the run's exit status, which is set here and
// nowhere else.
#pragma once

#include <string_view>

namespace platform {

using CleanupProc = void (*)();

// The clean-up the database frame registers (write settings back, close files);
// it will run once from now on.
void SetCleanup(CleanupProc proc);

// Runs the registered clean-up unless it has run already.
void RunCleanupOnce();

// Runs the clean-up once, then ends the program. Never returns.
[[noreturn]] void EndProgram();

// The exit statuses of every program, so that a script can trust them: done
// means what the program was asked did happen; failed means it did not (a start
// that found no settings or no database, a save, import, backup or check that
// failed, the folder in use by another program, a fatal error); usage means a
// command line the program does not know.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// The code the process exits with whichever way it ends; kExitDone unless set.
// Only a program made for scripts sets it, to tell how its work went.
void SetExitCode(int code);

// Something the run was asked to do did not happen. However the run goes on and
// ends, it exits with kExitFailed (or with the code a program for scripts set,
// when that is not kExitDone): a user who goes on after a failed save does not
// make the failure disappear.
void MarkRunFailed();

// The status the process would exit with now.
int ExitStatus();

// A line (UTF-8) printed on standard output at once, ahead of the last screen: the
// report of a program made for scripts, which may hold more lines than a screen.
void PrintLine(std::string_view text);

// Ends the program without the clean-up (it has run, or must not run).
[[noreturn]] void TerminateProgram();

// Thrown instead of exiting while a test has asked for it, so a test can observe
// a program end in-process.
struct ProgramEnded {};
void ThrowOnEndForTests(bool enabled);

// Forgets the clean-up and whether it ran (for tests).
void ResetLifecycle();

}  // namespace platform
