// What every fuzz target shares: a fresh start before each input, so that inputs
// never depend on one another, and the two ways an input can end besides
// returning: a program end, which the code may rightly choose, and a broken
// promise, which is a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/engine.h"
#include "platform/lifecycle.h"

namespace fuzzing {

// A blank screen, keys from an empty script, program ends thrown instead of
// exiting, no clean-up registered, files served from memory (none yet) and a fresh
// engine.
void StartInput();

// The input's bytes as text.
inline std::string_view Bytes(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Runs `run`; false when it ended the program (a fatal engine error, a stop with
// a message).
template <typename Run>
bool RunsToItsEnd(Run run) {
  try {
    run();
    return true;
  } catch (const platform::ProgramEnded&) {
    return false;
  }
}

// The one file or index an input opens. The fatal clean-up closes it only once its
// open has finished (MarkOpen), as the programs close the files their open flags
// name.
template <typename FileType, void (*Close)(FileType&)>
class OpenedFile {
 public:
  // A fresh handle, with the clean-up registered for this input.
  static FileType& Start() {
    state_ = State{};
    SetFatalCleanup(CloseIfOpen);
    return state_.file;
  }
  static void MarkOpen(bool open) { state_.open = open; }

 private:
  struct State {
    FileType file;
    bool open = false;
  };
  static void CloseIfOpen() {
    if (!state_.open) return;
    state_.open = false;
    Close(state_.file);
  }
  static inline State state_;
};

// A promise the code makes did not hold: says which, and stops the fuzzer so that
// the input is kept as a crash.
[[noreturn]] void Fail(std::string_view what);

}  // namespace fuzzing
