// The fixture shared by the engine's tests: a fresh engine, a scratch folder that
// is also the current folder (VARNIX.ERR goes there), program ends thrown instead
// of exiting, and fault seams cleared afterwards.
#pragma once

#include <functional>
#include <string>

#include "engine/engine.h"
#include "tests/support/folder_test.h"

class EngineTest : public testing_support::FolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs code expected to end the program through a fatal error; false if it
  // returned instead.
  static bool EndsTheProgram(const std::function<void()>& run);

 private:
  std::string previousFolder_;
};
