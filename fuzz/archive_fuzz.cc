// Arbitrary bytes as a tessbackup archive, as a restore reads one. Reading either
// refuses it with a reason, or gives the files its list names, every one a name a
// backup writes and no longer than that file of the largest database can be, the
// required ones among them; and an archive made of what was read reads back the
// same.
#include <algorithm>
#include <string>

#include "backup/archive.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ArchiveContents contents;
  if (!ReadArchive(fuzzing::Bytes(data, size), contents).empty()) return 0;
  for (const ArchivedFile& file : contents.files) {
    if (std::ranges::find(ArchivableNames(), file.Name) == ArchivableNames().end())
      fuzzing::Fail("an archive holding a file no backup writes was taken");
    if (static_cast<int64_t>(file.Bytes.size()) > LargestFile(file.Name))
      fuzzing::Fail("an archive holding a file larger than the largest database's was taken");
  }
  for (const std::string& name : ArchivableNames()) {
    const bool held = std::ranges::any_of(contents.files, [&](const ArchivedFile& f) { return f.Name == name; });
    if (IsRequired(name) && !held) fuzzing::Fail("an archive without a required file was taken");
  }
  std::string error;
  const std::string again = MakeArchive(contents.manifest, contents.files, 0, error);
  if (again.empty()) fuzzing::Fail("the files read cannot be archived again");
  ArchiveContents second;
  if (!ReadArchive(again, second).empty()) fuzzing::Fail("an archive made of what was read is refused");
  if (second.files != contents.files) fuzzing::Fail("an archive made of what was read reads otherwise");
  return 0;
}
