// EngineTest set-up and tear-down.
#include "engine/test_support.h"

#include <unistd.h>

#include <climits>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/system.h"

void EngineTest::SetUp() {
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  previousFolder_ = cwd;
  ASSERT_EQ(chdir(Folder().c_str()), 0);
  platform::ThrowOnEndForTests(true);
  platform::ResetLifecycle();
  platform::ResetScreen();
  platform::UseScriptInput("");
  InitEngine();
}

void EngineTest::TearDown() {
  platform::ClearFileFaultsForTests();
  platform::SetLargestFreeBlockForTests(0);
  ASSERT_EQ(chdir(previousFolder_.c_str()), 0);
}

bool EngineTest::EndsTheProgram(const std::function<void()>& run) {
  try {
    run();
  } catch (const platform::ProgramEnded&) {
    return true;
  }
  return false;
}
