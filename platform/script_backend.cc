// The script backend: keys are bytes read from a file descriptor (standard input
// when it is not a terminal) or from a test's string; nothing is shown, tones and
// waits are skipped. Beside it, a test's stand-in for a terminal's typing.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/backend.h"

namespace platform {
namespace {

class ScriptBackend final : public Backend {
 public:
  ScriptBackend(int fd, std::string bytes) : fd_(fd), buffer_(std::move(bytes)) {}

  int NextByte(int timeoutMs) override {
    if (pos_ < buffer_.size()) return static_cast<uint8_t>(buffer_[pos_++]);
    if (fd_ < 0 || ended_ || TerminationRequested()) return kEndOfInput;
    if (!Refill(timeoutMs)) return ended_ ? kEndOfInput : kNoByte;
    return static_cast<uint8_t>(buffer_[pos_++]);
  }

  void Bell() override {}
  void Delay(int) override {}
  bool Interactive() const override { return false; }
  void Restore() override {}

 private:
  // Waits for more bytes up to timeoutMs (negative: until they come or input
  // ends). False when none came.
  bool Refill(int timeoutMs) {
    pollfd pfd{fd_, POLLIN, 0};
    for (;;) {
      const int ready = poll(&pfd, 1, timeoutMs);
      if (ready < 0 && errno == EINTR) {
        if (TerminationRequested()) {
          ended_ = true;
          return false;
        }
        continue;
      }
      if (ready <= 0) {
        if (ready < 0) ended_ = true;
        return false;
      }
      char chunk[4096];
      const ssize_t got = read(fd_, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ended_ = true;
        return false;
      }
      buffer_.assign(chunk, static_cast<std::size_t>(got));
      pos_ = 0;
      return true;
    }
  }

  int fd_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

// Bytes typed in bursts with pauses between them, as the terminal backend hands
// them on; nothing is shown. Only the decoder's side of a terminal is there.
class TypedBackend final : public Backend {
 public:
  explicit TypedBackend(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}

  int NextByte(int timeoutMs) override {
    while (burst_ < bursts_.size()) {
      if (pos_ < bursts_[burst_].size()) return static_cast<uint8_t>(bursts_[burst_][pos_++]);
      ++burst_;
      pos_ = 0;
      if (timeoutMs >= 0 && burst_ < bursts_.size()) return kNoByte;  // the pause passes
    }
    return kEndOfInput;
  }

  void Bell() override {}
  void Delay(int) override {}
  bool Interactive() const override { return true; }
  void Restore() override {}

 private:
  std::vector<std::string> bursts_;
  std::size_t burst_ = 0;
  std::size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeScriptBackend(int fd) {
  return std::make_unique<ScriptBackend>(fd, std::string());
}

std::unique_ptr<Backend> MakeScriptBackendFromString(std::string bytes) {
  return std::make_unique<ScriptBackend>(-1, std::move(bytes));
}

std::unique_ptr<Backend> MakeTypedBackendForTests(std::vector<std::string> bursts) {
  return std::make_unique<TypedBackend>(std::move(bursts));
}

}  // namespace platform
