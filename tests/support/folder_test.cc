// Raw file access for FolderTest.
#include "tests/support/folder_test.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_support {

void FolderTest::WriteRaw(const std::string& name, const std::string& bytes) const {
  std::ofstream(Path(name), std::ios::binary) << bytes;
}

std::string FolderTest::ReadRaw(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FolderTest::FolderNames() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace testing_support
