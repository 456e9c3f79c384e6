// strace runs: counting calls and killing at one.
#include "tests/support/strace.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testing_support {
namespace {

// Every system call by which a program changes a file. Those a run never makes are
// passed over, so a call the programs take up later is tested as soon as they do.
const std::vector<std::string> kFileChangingCalls = {"pwrite64", "write",     "fsync",  "fdatasync",
                                                     "rename",   "renameat",  "renameat2",
                                                     "unlink",   "unlinkat",  "ftruncate"};

// Kill points per system call in the sampled run: the first call, the last, and
// others evenly between.
constexpr int kSamplesPerCall = 12;

// The strace command that runs a program with `options`. Without --seccomp-bpf,
// which would stop the program less often: with it, strace 6.1 traces the call
// but never injects the signal. LeakSanitizer cannot work under ptrace, so the
// programs of a sanitized build run without it.
std::vector<std::string> Strace(const std::vector<std::string>& options, const std::vector<std::string>& program) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> command = {"strace", "-f", "-qq", "-E",
                                      std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0"};
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(), program.begin(), program.end());
  return command;
}

// The strace option that traces `calls`; "?" passes over a call this machine does not have.
std::string Traced(const std::vector<std::string>& calls) {
  std::string option = "trace=";
  for (const std::string& call : calls) option += (option.size() > 6 ? ",?" : "?") + call;
  return option;
}

// Strings up to this length are logged whole; a write of more is cut short in the
// log, which the replay then refuses.
constexpr const char* kLoggedStringLength = "1048576";

}  // namespace

std::string StraceUnusable() {
  const ScratchFolder folder;
  const ProgramRun run = RunCommand(Strace({"-o", "/dev/null"}, {"true"}), folder.path(), "");
  if (run.exitCode == 127) return "strace is not installed (scripts/setup installs it)";
  if (run.exitCode != 0) return "strace cannot trace here (ptrace refused): " + run.errors;
  return "";
}

ProgramRun CountedRun(const std::vector<std::string>& command, const std::string& folder, const std::string& input,
                      CallCounts& counts) {
  const ScratchFolder logFolder;
  const std::string log = logFolder / "calls";
  const ProgramRun run = RunCommand(Strace({"-o", log, "-e", Traced(kFileChangingCalls)}, command), folder, input);
  // One line a call: the process number, the call's name and its arguments.
  std::ifstream in(log);
  counts.clear();
  for (std::string line; std::getline(in, line);) {
    const std::size_t start = line.find_first_not_of("0123456789 ");
    const std::size_t paren = line.find('(', start);
    if (start == std::string::npos || paren == std::string::npos) continue;
    const std::string name = line.substr(start, paren - start);
    if (std::count(kFileChangingCalls.begin(), kFileChangingCalls.end(), name)) ++counts[name];
  }
  return run;
}

ProgramRun KilledRun(const std::vector<std::string>& command, const std::string& folder, const std::string& input,
                     const std::string& call, int n, const CallLog* log) {
  std::vector<std::string> options = {"-o", "/dev/null", "-e", "trace=" + call};
  if (log) {
    std::vector<std::string> calls = log->calls;
    if (std::ranges::find(calls, call) == calls.end()) calls.push_back(call);
    // -xx: every string in hexadecimal, the bytes written exactly as they were.
    options = {"-o", log->path, "-s", kLoggedStringLength, "-xx", "-e", Traced(calls)};
  }
  options.insert(options.end(), {"-e", "inject=" + call + ":signal=KILL:when=" + std::to_string(n)});
  return RunCommand(Strace(options, command), folder, input);
}

ProgramRun FailingRun(const std::vector<std::string>& command, const std::string& folder, const std::string& input,
                      const std::string& call, const std::string& path, const std::string& error, int n) {
  // -P traces (and so fails) only the calls on that file, and "when" counts those
  // alone. A call naming the file is matched by the name as the program spells it;
  // a call on a descriptor by the full path, which strace finds for a file made
  // after it started only when it is given.
  const std::string when = n > 0 ? ":when=" + std::to_string(n) : "";
  const std::string fullPath = (std::filesystem::canonical(folder) / path).string();
  return RunCommand(Strace({"-o", "/dev/null", "-P", path, "-P", fullPath, "-e", "trace=" + call, "-e",
                            "inject=" + call + ":error=" + error + when},
                           command),
                    folder, input);
}

std::vector<int> KillPoints(int count, Points which) {
  std::vector<int> points;
  const char* sweep = std::getenv("TESS_CRASH_SWEEP");
  if ((sweep && std::string(sweep) == "all") || which == Points::Every || count <= kSamplesPerCall) {
    for (int n = 1; n <= count; ++n) points.push_back(n);
  } else {
    for (int i = 0; i < kSamplesPerCall; ++i)
      points.push_back(1 + (count - 1) * i / (kSamplesPerCall - 1));
  }
  points.push_back(count + 1);  // past the last call: no kill
  return points;
}

}  // namespace testing_support
