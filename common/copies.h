// Copies of database files kept in a dated folder beside them before a program
// changes or replaces them: tesscheck's DAMAGED- folder, tessbackup's
// BEFORE-RESTORE- folder and tessload's BEFORE-LOAD- folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The local date and time as YYYYMMDD-HHMMSS.
std::string TimeStamp();

// A file to copy: its full name, and its bare name in the folder of copies.
struct FileToCopy {
  std::string From;
  std::string Name;
};

// Makes the folder `stem` + TimeStamp() in the folder that `prefix` names (with -2,
// -3, ... added when a run within the same second made one already), copies the
// files into it byte for byte, and makes the copies durable with their folder and
// the folder that holds it, saying "Copied NAME to FOLDER/NAME" for each. A
// failure ends the run with a message that closes "Nothing was changed.". The
// name of the folder made.
std::string CopyAside(const std::string& prefix, std::string_view stem, const std::vector<FileToCopy>& files,
                      const std::function<void(const std::string&)>& say);
