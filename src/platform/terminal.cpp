// The terminal back end: screen memory drawn with ncursesw, keys read as raw
// bytes from the terminal and decoded by KeyDecoder (so that every terminal
// and tmux give the same DOS codes, independent of terminfo's key tables).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cwchar>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#ifdef __has_include
#if __has_include(<ncursesw/ncurses.h>)
#include <ncursesw/ncurses.h>
#else
#include <ncurses.h>
#endif
#endif
#if __has_include(<ncursesw/term.h>)
#include <ncursesw/term.h>
#else
#include <term.h>
#endif

#include "platform/backend.h"
#include "platform/backend_impl.h"
#include "platform/charset.h"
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
// The terminal's sequence that gives the cursor its own shape back, once
// the program has set one (kept here for the crash path).
char gShapeReset[32] = "";

// Async-signal-safe restore for crashes: the saved terminal mode and the
// escape sequences that leave the alternate screen and show the cursor.
void EmergencyRestore() {
  if (!gCursesActive) return;
  static const char seq[] = "\033[0m\033[?25h\033[?1049l\r\n";
  (void)!::write(STDOUT_FILENO, seq, sizeof seq - 1);
  if (gShapeReset[0] != '\0') (void)!::write(STDOUT_FILENO, gShapeReset, std::strlen(gShapeReset));
  if (gHaveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTermios);
}

// A terminfo string capability, or empty when the terminal has none.
std::string Capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

bool Flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

// Refuses, before anything is sent to the terminal, a TERM that terminfo does
// not know or that cannot address the cursor (dumb, hard-copy, generic types).
bool CheckTerminalType(std::string& error) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "Kein Terminaltyp: TERM ist nicht gesetzt. Bitte TERM setzen, z. B. TERM=xterm-256color.";
    return false;
  }
  const std::string name = "\"" + std::string(term) + "\"";
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    error = "Unbekannter Terminaltyp " + name +
            " (TERM): die terminfo-Datenbank beschreibt ihn nicht. Bitte TERM richtig setzen, "
            "z. B. TERM=xterm-256color.";
    return false;
  }
  const bool fullScreen = !Capability("cup").empty() && !Flag("hc") && !Flag("gn");
  del_curterm(cur_term);
  if (!fullScreen) {
    error = "Der Terminaltyp " + name +
            " (TERM) kann keinen ganzen Bildschirm darstellen. qxmodell braucht ein Terminal wie "
            "xterm, tmux, screen oder die Linux-Konsole.";
    return false;
  }
  return true;
}

using detail::CursorLook;

CursorLook WantedCursor() { return detail::CursorLookOf(CursorShape()); }

// DECSCUSR's style for a cursor that shows: blinking, as on a PC.
int CursorStyle(CursorLook look) { return look == CursorLook::Block ? 1 : 3; }

// How one code page 437 byte is drawn: a character of the locale, or a
// narrow (line drawing or ASCII) one.
struct Glyph {
  bool wide = true;
  wchar_t wc = L' ';
  chtype narrow = ' ';
};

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
    if (!CheckTerminalType(error)) return false;
    charset_ = SetUpTerminalLocale();
    if (charset_ == TerminalCharset::Locale) decoder_.SetSingleByteInput(LocaleUpperHalf());
    if (::tcgetattr(STDIN_FILENO, &gSavedTermios) == 0) gHaveSavedTermios = true;
    // A short Esc delay: ncurses is not reading keys, but keep it prompt anyway.
    ::setenv("ESCDELAY", "25", 1);
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
      error = "Das Terminal lässt sich nicht einrichten (TERM prüfen).";
      return false;
    }
    set_term(screen_);
    gCursesActive = true;
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    InitColours();
    InitGlyphs();
    InitCursorShapes();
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
    if (Blocked()) {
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
    const CursorLook look = WantedCursor();
    ShowCursor(look);
    if (look != CursorLook::Hidden) move(CursorRow() - 1, CursorCol() - 1);
    refresh();
    SendCursorShape();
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

  // While the notice stands, what is typed is dropped, so that nothing runs
  // blindly later; Ctrl-C asks to end the program.
  bool Blocked() override {
    if (!gCursesActive) return false;
    if (gResized) HandleResize();
    const bool small = TooSmall();
    if (small || wasSmall_) DropTypedKeys();
    wasSmall_ = small;
    return small;
  }

  bool EndRequested() override { return endRequested_; }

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
    if (gShapeReset[0] != '\0') {
      (void)!::write(STDOUT_FILENO, gShapeReset, std::strlen(gShapeReset));
      gShapeReset[0] = '\0';
    }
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

  void DropTypedKeys() {
    struct pollfd pfd {STDIN_FILENO, POLLIN, 0};
    for (int reads = 0; reads < 64 && !gHangup && ::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN);
         ++reads)
      if (!ReadAvailable()) break;
    auto& queue = detail::KeyQueue();
    for (std::size_t i = 0; i < queue.size(); ++i) {
      if (queue[i] == 0) ++i;  // an extended key: its scan code is no key of its own
      else if (queue[i] == 3) endRequested_ = true;  // Ctrl-C
    }
    queue.clear();
  }

  // Block and underline where the terminal can set a shape (DECSCUSR:
  // terminfo's Ss, and tmux whatever TERM says); elsewhere the "very
  // visible" cursor for a block.
  void InitCursorShapes() {
    shapeSet_ = Capability("Ss");
    if (shapeSet_.empty() && std::getenv("TMUX") != nullptr) shapeSet_ = "\033[%p1%d q";
    shapeReset_ = Capability("Se");
    if (shapeReset_.empty()) shapeReset_ = "\033[0 q";
  }

  void ShowCursor(CursorLook look) {
    if (look == shownLook_) return;
    if (look == CursorLook::Hidden) {
      curs_set(0);
    } else {
      // Always the normal cursor first: the "very visible" sequence of
      // screen and tmux (cvvis) does not show a hidden cursor.
      curs_set(1);
      if (shapeSet_.empty() && look == CursorLook::Block) curs_set(2);
      shapePending_ = !shapeSet_.empty();
    }
    shownLook_ = look;
  }

  // After refresh, so that it follows whatever ncurses sent (xterm's cnorm
  // also switches the blinking).
  void SendCursorShape() {
    if (!shapePending_) return;
    shapePending_ = false;
    const char* seq = tiparm(shapeSet_.c_str(), CursorStyle(*shownLook_));
    if (seq == nullptr) return;
    // Known to the crash path before the terminal has the shape.
    if (gShapeReset[0] == '\0' && shapeReset_.size() < sizeof gShapeReset)
      std::memcpy(gShapeReset, shapeReset_.c_str(), shapeReset_.size() + 1);
    std::fflush(stdout);
    (void)!::write(STDOUT_FILENO, seq, std::strlen(seq));
  }

  // Every byte gets one cell: the locale's character where it has one of
  // width 1 (in UTF-8 all of them), else line drawing, else an ASCII look-alike.
  void InitGlyphs() {
    for (int c = 0; c < 256; ++c) {
      const char32_t u = c == 0 ? U' ' : kCp437ToUnicode[static_cast<std::size_t>(c)];
      Glyph& g = glyphs_[static_cast<std::size_t>(c)];
      const auto wc = static_cast<wchar_t>(u);
      const bool shown = u < 0x80 || (::wcwidth(wc) == 1 &&
                                      (charset_ == TerminalCharset::Utf8 || std::wctob(wc) != EOF));
      if (shown) {
        g = Glyph{true, wc, ' '};
      } else if (const char letter = LineDrawingLetter(static_cast<uint8_t>(c)); letter != 0) {
        g = Glyph{false, L' ', NCURSES_ACS(letter)};
      } else {
        g = Glyph{false, L' ', static_cast<chtype>(AsciiLookAlike(static_cast<uint8_t>(c)))};
      }
    }
  }

  void DrawGlyph(int row, int col, uint8_t ch, attr_t a, short pair) {
    const Glyph& g = glyphs_[ch];
    if (!g.wide) {
      mvaddch(row, col, g.narrow | a | COLOR_PAIR(pair));
      return;
    }
    const wchar_t wc[2] = {g.wc, 0};
    cchar_t cc;
    setcchar(&cc, wc, a, pair, nullptr);
    mvadd_wch(row, col, &cc);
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
    attr_t a = A_NORMAL;
    short pair = 0;
    if (mono || !hasColour_) {
      a = MonoAttributes(attr);
      if (a == A_INVIS) ch = ' ', a = A_NORMAL;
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
    DrawGlyph(row, col, ch, a, pair);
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
    const std::string size = std::to_string(COLS) + " x " + std::to_string(LINES);
    const std::string paragraphs[] = {
        "Das Terminal ist zu klein für qxmodell: nötig sind 80 x 25 Zeichen, jetzt sind es "_cp +
            size + ".",
        "Bitte das Fenster vergrößern; bis dahin werden Tasten nicht angenommen."_cp,
        "Strg+C beendet das Programm."_cp,
    };
    int row = 0;
    for (const std::string& text : paragraphs) {
      for (const std::string& line : WrapToWidth(text, COLS)) {
        for (std::size_t i = 0; i < line.size(); ++i)
          DrawGlyph(row, static_cast<int>(i), static_cast<uint8_t>(line[i]), A_NORMAL, 0);
        ++row;
      }
    }
    ShowCursor(CursorLook::Hidden);
    refresh();
    forceFull_ = true;
  }

  // Lines of at most `width` characters, each broken at the last blank that
  // fits (a word longer than a line is cut).
  static std::vector<std::string> WrapToWidth(const std::string& text, int width) {
    std::vector<std::string> wrapped;
    const auto w = static_cast<std::size_t>(std::max(width, 1));
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t n = std::min(w, text.size() - at);
      if (at + n < text.size()) {
        const std::size_t blank = text.rfind(' ', at + n);
        if (blank != std::string::npos && blank > at) n = blank - at;
      }
      wrapped.push_back(text.substr(at, n));
      at += n;
      while (at < text.size() && text[at] == ' ') ++at;
    }
    return wrapped;
  }

  KeyDecoder decoder_;
  SCREEN* screen_ = nullptr;
  TerminalCharset charset_ = TerminalCharset::Utf8;
  std::array<Glyph, 256> glyphs_{};
  std::string shapeSet_, shapeReset_;
  std::optional<CursorLook> shownLook_;  // none until the first render
  bool shapePending_ = false;
  bool wasSmall_ = false;
  bool endRequested_ = false;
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
