// Which backend the program runs on, and the hangup and termination signals that
// end it in order at its next wait for a key.
#include "platform/backend.h"

#include <unistd.h>

#include <csignal>
#include <utility>

#include "platform/keyboard.h"
#include "platform/lineinput.h"

namespace platform {
namespace {

std::unique_ptr<Backend> g_backend;
volatile std::sig_atomic_t g_terminationRequested = 0;

extern "C" void OnTerminationSignal(int) { g_terminationRequested = 1; }

void Install(std::unique_ptr<Backend> backend) {
  g_backend = std::move(backend);
  ResetKeyboard();
  ResetLineInput();
}

}  // namespace

Backend& CurrentBackend() {
  // A program (or test) that never started the console reads an empty script.
  if (!g_backend) Install(MakeScriptBackendFromString(""));
  return *g_backend;
}

void StartConsole() {
  InstallTerminationHandlers();
  Install(isatty(STDIN_FILENO) ? MakeTerminalBackend() : MakeScriptBackend(STDIN_FILENO));
}

void UseScriptInput(std::string bytes) {
  g_terminationRequested = 0;
  Install(MakeScriptBackendFromString(std::move(bytes)));
}

void UseTypedInputForTests(std::vector<std::string> bursts) {
  g_terminationRequested = 0;
  Install(MakeTypedBackendForTests(std::move(bursts)));
}

bool TerminationRequested() { return g_terminationRequested != 0; }

void InstallTerminationHandlers() {
  struct sigaction action{};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait for input wakes up and sees the flag
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // The last screen may go to a reader that has gone away; that is not an error.
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
