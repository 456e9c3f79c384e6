// The dated folder of copies.
#include "common/copies.h"

#include <cstdio>

#include "common/frame.h"
#include "platform/files.h"
#include "platform/system.h"

// Zero-padded fields make names sort by time: 9:05:07 in the morning becomes "090507" after the
// date.
std::string TimeStamp() {
  const platform::CivilDate date = platform::TodayDate();
  const platform::ClockTime time = platform::TimeOfDay();
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", date.year, date.month, date.day, time.hour,
                time.minute, time.second);
  return text;
}

namespace {

// Returns the name relative to `prefix`. A run in the same second finds the stamp taken and tries
// "-2", "-3" and so on; any other error, or the hundredth name also taken, stops the program.
std::string MakeCopyFolder(const std::string& prefix, std::string_view stem) {
  const std::string stamp = std::string(stem) + TimeStamp();
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? stamp : stamp + "-" + std::to_string(n);
    const int code = platform::MakeFolder(prefix + name);
    if (code == platform::ioerr::kNone) return name;
    if (code != platform::ioerr::kAlreadyExists || n == 100)
      StopWithMessage(FileErrorMessage("make the folder", prefix + name, code) + " Nothing was changed.");
  }
}

}  // namespace

// Each file goes to prefix + folder + "/" + its Name, and each copy is said. A failed copy or sync
// stops the program before the caller has changed anything, hence "Nothing was changed."
std::string CopyAside(const std::string& prefix, std::string_view stem, const std::vector<FileToCopy>& files,
                      const std::function<void(const std::string&)>& say) {
  const std::string folder = MakeCopyFolder(prefix, stem);
  for (const FileToCopy& file : files) {
    const std::string to = prefix + folder + "/" + file.Name;
    if (const int code = platform::FileCopy(file.From, to); code != platform::ioerr::kNone)
      StopWithMessage(FileErrorMessage("copy", file.From, code) + " Nothing was changed.");
    say("Copied " + file.Name + " to " + folder + "/" + file.Name);
  }
  // The folder of the copies, then the folder that holds it.
  for (const std::string& synced : {prefix + folder + "/", prefix + folder})
    if (const int code = platform::SyncFolderOf(synced); code != platform::ioerr::kNone)
      StopWithMessage(FileErrorMessage("make durable", synced, code) + " Nothing was changed.");
  // The name is relative to `prefix`, as the caller reports it.
  return folder;
}
