// Raw file access for FolderTest.
#include "tests/support/folder_test.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/system.h"

namespace testing_support {

void FolderTest::WriteRaw(const std::string& name, const std::string& bytes) const {
  // Creates the file or empties an existing one, then writes the bytes unchanged.
  std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string FolderTest::ReadRaw(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  // A missing file reads as an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FolderTest::FolderNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    names.push_back(entry.path().filename().string());
  // Sorted so the order does not depend on the file system; only the top level is listed.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> FolderTest::FolderContents() const {
  std::map<std::string, std::string> files;
  for (const std::string& name : FolderNames())
    files[name] = std::filesystem::is_directory(Path(name)) ? "(folder)" : ReadRaw(name);
  return files;
}

void InProcessRunTest::SetUp() {
  // The current folder is saved before moving into the scratch folder so TearDown can go back to
  // it; a failed assert ends SetUp early.
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  previousFolder_ = cwd;
  ASSERT_EQ(chdir(Folder().c_str()), 0);
  platform::ThrowOnEndForTests(true);
  platform::ResetLifecycle();
  platform::ResetScreen();
  platform::UseScriptInput("");
}

void InProcessRunTest::TearDown() {
  // The file faults are cleared and the largest free block set back to 0 so the next test starts
  // without them.
  platform::ClearFileFaultsForTests();
  platform::SetLargestFreeBlockForTests(0);
  ASSERT_EQ(chdir(previousFolder_.c_str()), 0);
}

}  // namespace testing_support
