// The terminal back end: screen memory drawn with ncursesw, keys read as raw
// bytes from the terminal and decoded by KeyDecoder (so that every terminal
// and tmux give the same DOS codes, independent of terminfo's key tables).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef __has_include
#if __has_include(<ncursesw/ncurses.h>)
#include <ncursesw/ncurses.h>
#else
#include <ncurses.h>
#endif
#endif

#include "platform/backend.h"
#include "platform/backend_impl.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keys.h"

namespace plat {
namespace {

volatile sig_atomic_t gResized = 0;
volatile sig_atomic_t gHangup = 0;
struct termios gSavedTermios;
bool gHaveSavedTermios = false;
bool gCursesActive = false;

// Async-signal-safe restore for crashes: the saved terminal mode and the
// escape sequences that leave the alternate screen and show the cursor.
void EmergencyRestore() {
  if (!gCursesActive) return;
  static const char seq[] = "\033[0m\033[?25h\033[?1049l\r\n";
  (void)!::write(STDOUT_FILENO, seq, sizeof seq - 1);
  if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
}

extern "C" void OnResize(int) { gResized = 1; }
extern "C" void OnHangup(int) { gHangup = 1; }
extern "C" void OnCrash(int sig) {
  EmergencyRestore();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void InstallSignals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnResize;
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = OnHangup;
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGQUIT, &sa, nullptr);
  // A stack overflow leaves no stack for the handler: give it one of its own.
  static char altStack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  const bool haveAltStack = sigaltstack(&ss, nullptr) == 0;
  sa.sa_handler = OnCrash;
  sa.sa_flags = SA_RESETHAND | (haveAltStack ? SA_ONSTACK : 0);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
}

// DOS colour numbers to curses colour numbers (blue and red, cyan and brown swap).
constexpr std::array<short, 8> kDosToCurses = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,
                                               COLOR_CYAN,  COLOR_RED,     COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

class TerminalBackend final : public detail::Backend {
 public:
  bool Start(std::string& error) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
      error = "Kein Terminal: qxmodell braucht ein Terminal für Ein- und Ausgabe.";
      return false;
    }
    std::setlocale(LC_ALL, "");
    if (::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0) gHaveSavedTermios = true;
    // A short Esc delay: ncurses is not reading keys, but keep it prompt anyway.
    ::setenv("ESCDELAY", "25", 1);
    if (initscr() == nullptr) {
      error = "Das Terminal lässt sich nicht einrichten (TERM prüfen).";
      return false;
    }
    gCursesActive = true;
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    InitColours();
    if (const char* term = std::getenv("TERM"); term != nullptr)
      decoder_.SetShiftedF1F2AsF11F12(std::strncmp(term, "linux", 5) == 0 ||
                                      std::strncmp(term, "rxvt", 4) == 0);
    InstallSignals();
    std::atexit([] { StopConsole(); });
    lastShown_.fill(0xFFFF);
    forceFull_ = true;
    return true;
  }

  void Render() override {
    if (!gCursesActive) return;
    if (gResized) HandleResize();
    if (TooSmall()) {
      ShowTooSmall();
      return;
    }
    const uint8_t* video = VideoMemory();
    const bool mono = VideoMode() == 7;
    if (mono != lastMono_) {
      forceFull_ = true;
      lastMono_ = mono;
    }
    for (int row = 0; row < kScreenRows; ++row) {
      for (int col = 0; col < kScreenCols; ++col) {
        const int i = row * kScreenCols + col;
        const auto cell = static_cast<uint16_t>(video[2 * i] | (video[2 * i + 1] << 8));
        if (!forceFull_ && lastShown_[i] == cell) continue;
        lastShown_[i] = cell;
        DrawCell(row, col, video[2 * i], video[2 * i + 1], mono);
      }
    }
    forceFull_ = false;
    if (detail::CursorHidden()) {
      curs_set(0);
    } else {
      const uint16_t shape = CursorShape();
      const int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
      // A tall cursor (insert mode) shows as a block, the normal one as a line.
      curs_set(end - start >= 3 ? 2 : 1);
      move(CursorRow() - 1, CursorCol() - 1);
    }
    refresh();
  }

  bool WaitInput(int timeoutMs) override {
    if (gHangup) return false;
    struct pollfd pfd {STDIN_FILENO, POLLIN, 0};
    const int r = ::poll(&pfd, 1, decoder_.Pending() ? 25 : timeoutMs);
    if (gHangup) return false;
    if (r < 0) return true;  // interrupted by a signal (resize): try again
    if (r == 0) {
      if (decoder_.Pending()) Deliver(true);
      return true;
    }
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      if (!(pfd.revents & POLLIN)) return false;
    }
    return ReadAvailable();
  }

  void PollInput() override {
    if (gHangup) return;
    struct pollfd pfd {STDIN_FILENO, POLLIN, 0};
    if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN)) ReadAvailable();
    else if (decoder_.Pending() && detail::RealMonotonicMs() - lastInputMs_ >= 25) Deliver(true);
  }

  bool Blocked() override { return gCursesActive && TooSmall(); }

  void Beep(unsigned /*frequency*/) override {
    // A two-tone error bell would ring twice; one terminal bell says the same.
    const uint64_t now = detail::RealMonotonicMs();
    if (now - lastBeepMs_ < 250) return;
    lastBeepMs_ = now;
    if (gCursesActive) beep();
  }

  void Sleep(unsigned ms) override {
    struct timespec ts {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }

  uint64_t NowMs() override { return detail::RealMonotonicMs(); }

  void Stop() override {
    if (!gCursesActive) return;
    attrset(A_NORMAL);
    clear();
    refresh();
    curs_set(1);
    endwin();
    gCursesActive = false;
    if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
  }

  bool Headless() const override { return false; }

 private:
  bool ReadAvailable() {
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n == 0) return false;  // the terminal closed
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    lastInputMs_ = detail::RealMonotonicMs();
    std::string out;
    const int refusedBefore = decoder_.Refused();
    decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), out);
    if (decoder_.Refused() != refusedBefore) Beep(0);
    for (char c : out) detail::KeyQueue().push_back(static_cast<uint8_t>(c));
    return true;
  }

  void Deliver(bool timeout) {
    std::string out;
    if (timeout) decoder_.Timeout(out);
    for (char c : out) detail::KeyQueue().push_back(static_cast<uint8_t>(c));
  }

  void InitColours() {
    hasColour_ = has_colors();
    if (!hasColour_) {
      SetMonochrome(true);
      return;
    }
    start_color();
    // 16 foregrounds need 16 colours and 129 pairs; otherwise bright ones are bold.
    bright16_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    const int fgCount = bright16_ ? 16 : 8;
    for (int fg = 0; fg < fgCount; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        const short cfg = static_cast<short>(kDosToCurses[fg & 7] + (fg >= 8 ? 8 : 0));
        init_pair(static_cast<short>(1 + fg * 8 + bg), cfg, kDosToCurses[bg]);
      }
  }

  void DrawCell(int row, int col, uint8_t ch, uint8_t attr, bool mono) {
    wchar_t wc[2] = {static_cast<wchar_t>(ch == 0 ? U' ' : kCp437ToUnicode[ch]), 0};
    attr_t a = A_NORMAL;
    short pair = 0;
    if (mono || !hasColour_) {
      a = MonoAttributes(attr);
      if (a == A_INVIS) wc[0] = L' ', a = A_NORMAL;
    } else {
      int fg = attr & 0x0F;
      const int bg = (attr >> 4) & 0x07;
      if (!bright16_ && fg >= 8) {
        a |= A_BOLD;
        fg -= 8;
      }
      if (attr & 0x80) a |= A_BLINK;
      pair = static_cast<short>(1 + fg * 8 + bg);
    }
    cchar_t cc;
    setcchar(&cc, wc, a, pair, nullptr);
    mvadd_wch(row, col, &cc);
  }

  // The monochrome adapter's reading of an attribute byte.
  static attr_t MonoAttributes(uint8_t attr) {
    const int fg = attr & 0x07, bg = (attr >> 4) & 0x07;
    attr_t a = A_NORMAL;
    if (fg == 0 && bg == 0) return A_INVIS;
    if (bg == 7 && fg == 0) a = A_REVERSE;
    else if (fg == 1) a = A_UNDERLINE;
    if (attr & 0x08) a |= A_BOLD;
    if (attr & 0x80) a |= A_BLINK;
    return a;
  }

  bool TooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }

  void HandleResize() {
    gResized = 0;
    struct winsize ws {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resizeterm(ws.ws_row, ws.ws_col);
    clear();
    forceFull_ = true;
  }

  void ShowTooSmall() {
    erase();
    attrset(A_NORMAL);
    const std::string line1 = "Das Terminal ist zu klein für qxmodell.";
    const std::string line2 = "Bitte auf mindestens 80 x 25 Zeichen vergrößern";
    const std::string line3 = "(jetzt " + std::to_string(COLS) + " x " + std::to_string(LINES) + ").";
    mvaddstr(0, 0, line1.c_str());
    mvaddstr(1, 0, line2.c_str());
    mvaddstr(2, 0, line3.c_str());
    curs_set(0);
    refresh();
    forceFull_ = true;
  }

  KeyDecoder decoder_;
  std::array<uint16_t, kScreenCols * kScreenRows> lastShown_{};
  bool forceFull_ = true;
  bool lastMono_ = false;
  bool hasColour_ = false;
  bool bright16_ = false;
  uint64_t lastBeepMs_ = 0;
  uint64_t lastInputMs_ = 0;
};

}  // namespace

bool StartTerminal(std::string& error) {
  auto backend = std::make_unique<TerminalBackend>();
  if (!backend->Start(error)) return false;
  detail::SetBackend(std::move(backend));
  return true;
}

}  // namespace plat
