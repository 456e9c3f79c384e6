// A test fixture with a fresh scratch folder and raw access to its files, for
// tests of code that reads and writes files by name.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/program.h"

namespace testing_support {

class FolderTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_ / name; }
  const std::string& Folder() const { return folder_.path(); }

  // The file's bytes written and read past the code under test.
  void WriteRaw(const std::string& name, const std::string& bytes) const;
  std::string ReadRaw(const std::string& name) const;

  // The names in the folder, sorted.
  std::vector<std::string> FolderNames() const;

  // Every file's name and contents (a subfolder shows as "(folder)"), to compare
  // the folder before and after a run.
  std::map<std::string, std::string> FolderContents() const;

 private:
  ScratchFolder folder_;
};

// A scratch folder that is also the current folder, a blank screen, keys from an
// empty script, and the end of a run thrown instead of exiting, so that code
// which ends the program can be run and watched in the test's own process.
class InProcessRunTest : public FolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  std::string previousFolder_;
};

}  // namespace testing_support
