// A power cut at the moment a run is killed, worked out from a log of its calls.
// A kill keeps every change a program made to its folder. A power cut keeps of its
// folder operations (a file made, renamed or deleted, a folder made or removed)
// only those that a later fsync of the folder they were made in covered: file
// systems may write folder entries out of order. The log (strace, every string
// whole) is replayed on a model of the folder as the run found it: names to files,
// files to bytes, and for each folder its entries as of its last fsync. File
// contents stay as the run left them, as after a kill: only entries are lost here.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/program.h"

namespace testing_support {

// The files and subfolders under a folder, by their paths in it ("CHURCH/MAIL.TBF").
struct FolderImage {
  std::map<std::string, std::string> files;  // path to bytes
  std::set<std::string> folders;
  bool operator==(const FolderImage&) const = default;
};

FolderImage ImageOf(const std::string& folder);
// Makes the image's folders and files in `folder`, which is empty.
void WriteImage(const FolderImage& image, const std::string& folder);
// What `found` holds more than `expected`, what it lacks and which files hold other
// bytes, by path; empty when they are the same.
std::string ImageDifference(const FolderImage& found, const FolderImage& expected);

// The system calls a log must hold for ReplayLog: those that open, close, write,
// cut, make, rename, delete or sync files and folders.
const std::vector<std::string>& ReplayedCalls();

// What a logged run did to the folder it ran in.
struct Replay {
  FolderImage left;     // every call carried out: what a kill at the end of the log leaves
  FolderImage durable;  // each folder's entries as of its last fsync: what a power cut leaves
  // What a power cut leaves when, of the folder operations no fsync covered, one
  // alone reached the disk (file systems may write a later one before earlier ones):
  // for each such operation, in order, its name ("the rename of A to B") and the image.
  std::vector<std::pair<std::string, FolderImage>> landedAlone;
  std::string problem;  // the call that the model could not follow (the images are then
                        // not to be trusted), or empty
};

// Replays `log` (strace -f of the ReplayedCalls, strings whole) on `before`, what
// `folder` held when the run started in it. Calls on paths outside the folder, and
// writes to descriptors of files outside it, are passed over.
Replay ReplayLog(std::string_view log, const std::string& folder, const FolderImage& before);

// A moment a power cut may leave: what it is, with how it differs from the kill, and
// the folder's files.
struct PowerCutState {
  std::string what;
  FolderImage image;
};

// A run killed at the nth call of `call` as KilledRun kills it, and what a power
// cut at that moment could have left in its folder instead: every folder change no
// fsync covered lost, then each of them landed alone; each distinct, and none the
// same as the kill.
struct PowerCut {
  ProgramRun run;
  std::vector<PowerCutState> states;
  std::string problem;  // the log could not be replayed, or its replay does not end in
                        // the folder the kill left; empty when the power cut can be trusted
};
PowerCut KilledRunWithPowerCut(const std::vector<std::string>& command, const std::string& folder,
                               const std::string& input, const std::string& call, int n);

}  // namespace testing_support
