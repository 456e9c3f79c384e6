// Runs one program and says what it cost: the CPU time (user + system) of the
// child as wait4 reports it, and the wall time from its start to its end.
//
//   timed [-C FOLDER] [-i INPUT] [-o OUTPUT] PROGRAM [ARGUMENT ...]
//
// The program runs in FOLDER (a relative PROGRAM is found from here) with INPUT as its standard input and its
// standard output in OUTPUT (both /dev/null when not given); its standard error is ours. One line is printed:
// CPU milliseconds, wall milliseconds and the exit status (128 + the signal when it was killed, 127 when it
// could not be started).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

double Milliseconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// In the child: `name` opened as descriptor `target`, or the child ends.
void Redirect(const std::string& name, int flags, int target) {
  const int fd = open(name.c_str(), flags, 0644);
  if (fd < 0 || dup2(fd, target) < 0) {
    std::perror(name.c_str());
    _exit(127);
  }
  close(fd);
}

int Usage() {
  std::fprintf(stderr, "usage: timed [-C FOLDER] [-i INPUT] [-o OUTPUT] PROGRAM [ARGUMENT ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder, input = "/dev/null", output = "/dev/null";
  int arg = 1;
  for (; arg + 1 < argc && argv[arg][0] == '-' && argv[arg][2] == '\0'; arg += 2) {
    switch (argv[arg][1]) {
      case 'C':
        folder = argv[arg + 1];
        break;
      case 'i':
        input = argv[arg + 1];
        break;
      case 'o':
        output = argv[arg + 1];
        break;
      default:
        return Usage();
    }
  }
  if (arg >= argc) return Usage();
  // A program named by a relative path is found from here, not from FOLDER.
  std::string program = argv[arg];
  if (program.find('/') != std::string::npos) {
    if (char* full = realpath(program.c_str(), nullptr)) {
      program = full;
      free(full);
    }
  }

  const double start = Now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  if (child == 0) {
    if (!folder.empty() && chdir(folder.c_str()) != 0) {
      std::perror(folder.c_str());
      _exit(127);
    }
    Redirect(input, O_RDONLY, STDIN_FILENO);
    Redirect(output, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    execvp(program.c_str(), argv + arg);
    std::perror(program.c_str());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return 1;
  }
  const double wall = Now() - start;
  const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf("%.3f %.3f %d\n", Milliseconds(usage.ru_utime) + Milliseconds(usage.ru_stime), wall,
              exitStatus);
  return 0;
}
