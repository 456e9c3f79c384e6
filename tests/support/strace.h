// Programs run under strace: the calls by which they change files counted, a run
// killed at the Nth of one of them, as a kill would stop it there, its calls logged
// for power_cut.h when asked, and a run in which a call on one file fails with an
// error of the system's (a full disk, an I/O error). Used by the crash test, the
// tests of tesscheck's repair and the tests of what programs say and exit with
// when a call fails.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/program.h"

namespace testing_support {

// Why strace cannot kill programs here, or nothing when it can.
std::string StraceUnusable();

// How many times each system call that changes files was made.
using CallCounts = std::map<std::string, int>;

// Runs the command line under strace, counting its calls that change files.
ProgramRun CountedRun(const std::vector<std::string>& command, const std::string& folder,
                      const std::string& input, CallCounts& counts);

// Where a killed run logs its calls: each call of `calls` (and the one it is killed
// at), in order, every string argument whole.
struct CallLog {
  std::string path;
  std::vector<std::string> calls;
};

// Runs the command line under strace, killed at the nth call of `call`.
ProgramRun KilledRun(const std::vector<std::string>& command, const std::string& folder,
                     const std::string& input, const std::string& call, int n, const CallLog* log = nullptr);

enum class Points { Sampled, Every };

// Runs the command line under strace, with the system call `call` failing with
// `error` (an errno name: "EIO", "ENOSPC") whenever it is made on the file
// `path` (named as the program names it from `folder`), or only the nth time
// when n is not 0.
ProgramRun FailingRun(const std::vector<std::string>& command, const std::string& folder,
                      const std::string& input, const std::string& call, const std::string& path,
                      const std::string& error, int n = 0);

// The kill points for a system call made `count` times: a sample (the first call,
// the last, and others evenly between) or, with Points::Every or with
// TESS_CRASH_SWEEP=all, every call; then count + 1, past the last call: no kill.
std::vector<int> KillPoints(int count, Points points = Points::Sampled);

}  // namespace testing_support
