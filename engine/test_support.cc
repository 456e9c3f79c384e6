// EngineTest set-up.
#include "engine/test_support.h"

#include "platform/lifecycle.h"

void EngineTest::SetUp() {
  InProcessRunTest::SetUp();
  // A fresh engine state for each test, set up after the base fixture.
  InitEngine();
}

bool EngineTest::EndsTheProgram(const std::function<void()>& run) {
  try {
    run();
  } catch (const platform::ProgramEnded&) {
    // Only a thrown platform::ProgramEnded counts as the end; any other exception passes on to the
    // test.
    return true;
  }
  return false;
}
