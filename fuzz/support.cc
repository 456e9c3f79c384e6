// The fresh start before each input.
#include "fuzz/support.h"

#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/lineinput.h"
#include "platform/screen.h"

namespace fuzzing {

void StartInput() {
  // Program ends must throw ProgramEnded instead of exiting, so that RunsToItsEnd can catch them
  // and the fuzzer process lives on to the next input.
  platform::ThrowOnEndForTests(true);
  platform::ResetLifecycle();
  platform::ResetScreen();
  platform::ResetKeyboard();
  platform::ResetLineInput();
  platform::UseScriptInput("");
  platform::ClearFileFaultsForTests();
  platform::UseMemoryFilesForTests(true);
  InitEngine();
}

void Fail(std::string_view what) {
  // Printed with %.* and the view's size, since a string_view need not end in a null character.
  std::fprintf(stderr, "fuzz: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace fuzzing
