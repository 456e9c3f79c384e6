// What presents the screen and supplies the user's bytes. Two implementations:
// the terminal backend (ncursesw, when standard input is a terminal) and the script
// backend (bytes from standard input or from a test's string, presentation skipped).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// Results of Backend::NextByte besides a byte value 0..255.
inline constexpr int kNoByte = -1;       // nothing arrived within the time allowed
inline constexpr int kEndOfInput = -2;   // no byte can ever come (end of input, hangup, signal)

class Backend {
 public:
  virtual ~Backend() = default;

  // The next input byte as it came (the keyboard decodes sequences and UTF-8),
  // waiting at most timeoutMs milliseconds;
  // a negative timeout waits until a byte comes or input ends. Before it waits the
  // backend shows the current screen.
  virtual int NextByte(int timeoutMs) = 0;

  virtual void Bell() = 0;
  virtual void Delay(int milliseconds) = 0;

  // True for the terminal backend: a person is watching, tones and waits happen.
  virtual bool Interactive() const = 0;

  // Gives the terminal back as it was found. Called once, at the end of the program.
  virtual void Restore() = 0;
};

// The backend in use. StartConsole picks one from standard input; tests install a
// script backend fed from a string.
Backend& CurrentBackend();
void StartConsole();
void UseScriptInput(std::string bytes);

// A terminal as the key decoder sees it, for tests: a person is watching
// (Interactive), the bytes come in bursts as typed, and the pause after each
// burst outlasts a wait with a time limit (it gives kNoByte); input ends after the
// last burst.
void UseTypedInputForTests(std::vector<std::string> bursts);

// Implementations, made by StartConsole / UseScriptInput / UseTypedInputForTests.
std::unique_ptr<Backend> MakeScriptBackend(int fd);
std::unique_ptr<Backend> MakeScriptBackendFromString(std::string bytes);
std::unique_ptr<Backend> MakeTypedBackendForTests(std::vector<std::string> bursts);
std::unique_ptr<Backend> MakeTerminalBackend();

// Set by the hangup and termination signal handlers; a backend that sees it when
// it is about to wait reports kEndOfInput instead.
bool TerminationRequested();
void InstallTerminationHandlers();

}  // namespace platform
