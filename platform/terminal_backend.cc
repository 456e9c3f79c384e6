// The terminal backend: shows the in-memory PC screen in a real terminal through
// ncursesw and hands the user's bytes to the key decoder as the terminal sent them
// (escape sequences and typed UTF-8 characters included). Input is read from file
// descriptor 0 directly, not through curses, so the decoder sees the same bytes as
// it does from a script.

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"

namespace platform {
namespace {

volatile sig_atomic_t resizePending = 0;

void OnResize(int) { resizePending = 1; }

// Curses colour numbers of the PC colours 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey (the two orders differ).
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Glyphs need a UTF-8 locale; the terminal is taken to speak UTF-8 (input is
// decoded as UTF-8 too), so a plain "C" environment falls back to C.UTF-8. Only
// the character type is set, so number formatting elsewhere stays unchanged.
void UseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Blocks the signals that end a wait while their flags are checked; ppoll lets
// them in atomically, so one arriving between the check and the wait still wakes it.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : {SIGWINCH, SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  // The mask to wait with: the one in force before the signals were held.
  const sigset_t* WaitMask() const { return &previous_; }

 private:
  sigset_t previous_;
};

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(SCREEN* term, FILE* output) : term_(term), output_(output) {
    for (auto& row : colorPair_) std::fill(std::begin(row), std::end(row), -1);
    colorPair_[COLOR_WHITE][COLOR_BLACK] = 0;  // curses' fixed pair 0

    struct sigaction action {};
    action.sa_handler = OnResize;
    sigemptyset(&action.sa_mask);
    sigaction(SIGWINCH, &action, &previousWinch_);
    resizePending = 1;  // the size may have changed before the handler was in place
  }
  ~TerminalBackend() override { Restore(); }

  int NextByte(int timeoutMs) override;
  void Bell() override { beep(); }
  void Delay(int milliseconds) override {
    Present();  // what is waited on is usually a message the user must see
    napms(milliseconds);
  }
  bool Interactive() const override { return true; }
  void Restore() override;

 private:
  void Present();
  bool TooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }
  void ApplyResize();
  void ShowNotice();
  void DrawCell(int row, int col, Cell cell);
  short PairFor(short fg, short bg);
  void ReadInput();

  SCREEN* term_;
  FILE* output_;  // the terminal: standard output, or the controlling terminal when
                  // standard output goes elsewhere (the last screen then goes there)
  struct sigaction previousWinch_ {};
  bool restored_ = false;
  bool inputEnded_ = false;

  // What the terminal shows; fullRedraw_ says it is unknown (start, resize).
  decltype(ScreenState::cells) drawn_{};
  bool fullRedraw_ = true;

  short colorPair_[16][8];  // curses pair of (foreground, background), -1 if none yet
  short nextPair_ = 1;

  std::deque<uint8_t> pending_;  // bytes read and not yet handed out
};

int TerminalBackend::NextByte(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  if (TerminationRequested()) return kEndOfInput;
  for (;;) {
    SignalsHeld held;
    if (TerminationRequested()) return kEndOfInput;
    Present();
    // Keys typed while the notice hides the screen would act unseen: they go.
    if (TooSmall()) pending_.clear();
    if (!pending_.empty()) break;
    if (inputEnded_) return kEndOfInput;

    timespec left{};
    if (timeoutMs >= 0) {
      const auto ns = std::max<Clock::duration>(deadline - Clock::now(), Clock::duration::zero());
      const long long count = std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count();
      left.tv_sec = static_cast<time_t>(count / 1000000000);
      left.tv_nsec = static_cast<long>(count % 1000000000);
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ppoll(&input, 1, timeoutMs >= 0 ? &left : nullptr, held.WaitMask());
    if (ready < 0 && errno != EINTR) inputEnded_ = true;
    if (ready == 0) return kNoByte;
    if (ready > 0) ReadInput();
    // A signal (EINTR) loops back: the termination flag and the size are looked at
    // again and the wait goes on with the time that is left.
  }
  const uint8_t byte = pending_.front();
  pending_.pop_front();
  return byte;
}

// Hangup shows as end of file or EIO; either way no byte can come any more.
void TerminalBackend::ReadInput() {
  uint8_t buffer[256];
  const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {
    inputEnded_ = true;
    return;
  }
  pending_.insert(pending_.end(), buffer, buffer + count);
}

void TerminalBackend::Present() {
  if (resizePending) ApplyResize();
  if (TooSmall()) {
    if (fullRedraw_) ShowNotice();
    fullRedraw_ = false;  // the notice stays until the next resize
    return;
  }
  const ScreenState& screen = Screen();
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      const Cell cell = screen.cells[row][col];
      if (fullRedraw_ || cell != drawn_[row][col]) DrawCell(row, col, cell);
    }
  }
  drawn_ = screen.cells;
  fullRedraw_ = false;
  move(std::clamp(screen.cursorRow, 1, kScreenRows) - 1,
       std::clamp(screen.cursorCol, 1, kScreenCols) - 1);
  refresh();
}

void TerminalBackend::ApplyResize() {
  resizePending = 0;
  winsize size{};
  if (ioctl(fileno(output_), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  erase();
  clearok(curscr, TRUE);  // the terminal may have rearranged what it showed
  fullRedraw_ = true;
}

void TerminalBackend::ShowNotice() {
  erase();
  mvaddnstr(0, 0, "This program needs a terminal of at least", COLS);
  mvaddnstr(1, 0, "80 columns and 25 rows.", COLS);
  mvaddnstr(2, 0, "Please enlarge this window.", COLS);
  refresh();
}

void TerminalBackend::DrawCell(int row, int col, Cell cell) {
  const int fg = cell.attr & 7;
  const bool bright = (cell.attr & 8) != 0;
  const int bg = (cell.attr >> 4) & 7;
  attr_t attrs = (cell.attr & 0x80) != 0 ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (has_colors()) {
    short cursesFg = kCursesColor[fg];
    if (bright && COLORS >= 16) {
      cursesFg = static_cast<short>(cursesFg + 8);
    } else if (bright) {
      attrs |= A_BOLD;
    }
    pair = PairFor(cursesFg, kCursesColor[bg]);
  } else {
    if (bright) attrs |= A_BOLD;
    if (bg != 0) attrs |= A_REVERSE;
  }
  const wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), L'\0'};
  cchar_t drawn;
  setcchar(&drawn, glyph, attrs, pair, nullptr);
  mvadd_wch(row, col, &drawn);  // the bottom-right cell reports ERR but is drawn
}

// Pairs are made as colour combinations first appear: a terminal with 8 colours
// offers 64 pairs, one too few for a fixed numbering of all 64 combinations.
short TerminalBackend::PairFor(short fg, short bg) {
  short& pair = colorPair_[fg][bg];
  if (pair < 0) {
    if (nextPair_ >= COLOR_PAIRS) return 0;
    init_pair(nextPair_, fg, bg);
    pair = nextPair_++;
  }
  return pair;
}

void TerminalBackend::Restore() {
  if (restored_) return;
  restored_ = true;
  endwin();
  delscreen(term_);
  if (output_ != stdout) std::fclose(output_);
  sigaction(SIGWINCH, &previousWinch_, nullptr);
}

// The one line a terminal that cannot show the screens gets, before anything else
// happens (so there is nothing to clean up or show); the run failed.
[[noreturn]] void CannotShowScreens(const char* why) {
  const char* type = std::getenv("TERM");
  std::fprintf(stderr,
               "This program cannot run in this terminal: TERM=\"%s\" %s. Start it in a terminal "
               "such as xterm, or give it its keys on standard input.\n",
               type != nullptr ? type : "", why);
  std::exit(kExitFailed);
}

// A terminal smaller than 80 x 25 is asked to take that size (the xterm window
// operation, which many terminals honour and the rest ignore), and given a moment
// to do it; the notice shows only if it did not.
void AskForFullSize(FILE* output) {
  if (LINES >= kScreenRows && COLS >= kScreenCols) return;
  std::fprintf(output, "\033[8;%d;%dt", std::max(LINES, kScreenRows), std::max(COLS, kScreenCols));
  std::fflush(output);
  for (int waited = 0; waited < 300; waited += 20) {
    napms(20);
    winsize size{};
    if (ioctl(fileno(output), TIOCGWINSZ, &size) == 0 && size.ws_row >= kScreenRows &&
        size.ws_col >= kScreenCols) {
      resizePending = 1;
      return;
    }
  }
}

}  // namespace

std::unique_ptr<Backend> MakeTerminalBackend() {
  UseUtf8Locale();
  FILE* output = isatty(STDOUT_FILENO) ? stdout : std::fopen("/dev/tty", "w");
  if (output == nullptr) return MakeScriptBackend(STDIN_FILENO);
  SCREEN* term = newterm(nullptr, output, stdin);
  if (term == nullptr) CannotShowScreens("is not a terminal type this system knows");
  const char* cursorAddress = tigetstr(const_cast<char*>("cup"));
  if (cursorAddress == nullptr || cursorAddress == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(term);
    CannotShowScreens("cannot place the cursor");
  }
  raw();  // Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z are keys: no signals, no flow control
  noecho();
  nonl();  // Enter arrives as 13
  if (has_colors()) start_color();
  AskForFullSize(output);
  return std::make_unique<TerminalBackend>(term, output);
}

}  // namespace platform
