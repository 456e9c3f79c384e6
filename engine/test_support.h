// The fixture shared by the engine's tests: a fresh engine in a scratch folder that
// is also the current folder (VARNIX.ERR goes there), program ends thrown instead
// of exiting.
#pragma once

#include <functional>
#include <string>

#include "engine/engine.h"
#include "tests/support/folder_test.h"

class EngineTest : public testing_support::InProcessRunTest {
 protected:
  void SetUp() override;

  // Runs code expected to end the program through a fatal error; false if it
  // returned instead.
  static bool EndsTheProgram(const std::function<void()>& run);
};
