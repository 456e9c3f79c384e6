// Ending the program: clean-up once, terminal restored, last screen printed.
#include "platform/lifecycle.h"

#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/screen.h"

namespace platform {
namespace {

struct LifecycleState {
  CleanupProc cleanup = nullptr;
  bool cleanupRan = false;
  bool throwForTests = false;
  int exitCode = kExitDone;
  bool failed = false;
};

LifecycleState g_life;

// The screen stays readable after the program, as a PC screen did. A reader that
// has gone away is not an error.
void PrintLastScreen() {
  for (const std::string& line : ScreenLinesUtf8()) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

void SetCleanup(CleanupProc proc) {
  g_life.cleanup = proc;
  g_life.cleanupRan = false;
}

void RunCleanupOnce() {
  if (g_life.cleanupRan) return;
  g_life.cleanupRan = true;
  if (g_life.cleanup) g_life.cleanup();
}

void EndProgram() {
  RunCleanupOnce();
  TerminateProgram();
}

void TerminateProgram() {
  if (g_life.throwForTests) throw ProgramEnded{};
  CurrentBackend().Restore();
  PrintLastScreen();
  std::exit(ExitStatus());
}

void SetExitCode(int code) { g_life.exitCode = code; }

void MarkRunFailed() { g_life.failed = true; }

int ExitStatus() {
  if (g_life.exitCode != kExitDone) return g_life.exitCode;
  return g_life.failed ? kExitFailed : kExitDone;
}

void PrintLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ThrowOnEndForTests(bool enabled) { g_life.throwForTests = enabled; }

void ResetLifecycle() {
  const bool throwForTests = g_life.throwForTests;
  g_life = LifecycleState{};
  g_life.throwForTests = throwForTests;
}

}  // namespace platform
