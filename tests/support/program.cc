// Spawning a program with pipes for its three standard streams.
#include "tests/support/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testing_support {
namespace {

// The limit covers the whole run, not one poll: the time left is worked out again on each pass,
// and once it is gone the child is killed with SIGKILL.
constexpr auto kHangLimit = std::chrono::seconds(120);

// Close-on-exec keeps the parent's pipe ends out of the started program; the copies dup2 makes on
// the standard streams do not carry the flag, so those survive exec.
void MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::string& folder,
                      const std::string& input) {
  return RunCommand({program}, folder, input);
}

ProgramRun RunCommand(const std::vector<std::string>& command, const std::string& folder,
                      const std::string& input) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int in[2], out[2], err[2];
  MakePipe(in);
  MakePipe(out);
  MakePipe(err);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // 126 when the folder cannot be entered, 127 when the program cannot be started; the parent
    // sees either as the exit code.
    if (chdir(folder.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // With SIGPIPE ignored, writing to a program that has closed its input fails with an error,
  // which closes inFd, instead of killing the test process.
  signal(SIGPIPE, SIG_IGN);

  ProgramRun run;
  std::size_t written = 0;
  int inFd = in[1];
  // Empty input is closed at once so the program reads end of file; a descriptor of -1 makes poll
  // pass over that slot.
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
    const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          deadline - std::chrono::steady_clock::now())
                                          .count());
    if (left <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 3, left) < 0 && errno != EINTR) break;
    char chunk[4096];
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts too: the last bytes of a closed pipe are read first, and only a read of 0
      // or an error marks the stream done.
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        (i == 0 ? run.output : run.errors).append(chunk, static_cast<std::size_t>(got));
      } else {
        (i == 0 ? outOpen : errOpen) = false;
      }
    }
    if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t put = write(inFd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<std::size_t>(put);
      // Closing after the last byte is what gives the program end of file.
      if (put < 0 || written == input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal, including the SIGKILL at the limit, gives -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tess-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testing_support
