/*
 * Keeps an 80 x 25 text screen in memory, with a text window, cursor, colours and keyboard input
 * over it. Output changes only the cells and the cursor; RenderNow() then runs the tick hook and
 * lets the back end show the result. Key waits and delays render at once, while KeyPressed() and
 * Pump() do so only when the last render is old enough. Key bytes pass through the queue shared
 * with the back end. Everything works on the one state returned by S(), so a change of window,
 * attribute or cursor affects all later calls.
 */
#include "platform/console.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/backend_impl.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/system.h"

namespace plat {
namespace {

// The defaults are the start state that ResetConsole() restores, except that video starts as zero
// bytes, so BlankScreen() has to follow each construction.
struct ConsoleState {
  std::array<uint8_t, kScreenBytes> video{};
  TextWindow window{1, 1, kScreenCols, kScreenRows};
  uint8_t attr = 0x07;
  int col = 1, row = 1;  // absolute cursor, 1-based
  uint16_t cursorShape = 0x0607;
  bool mono = false;
  uint8_t keyboardFlags = 0;
  TickHook tickHook = nullptr;
  uint32_t lastTicks = 0;
  bool ticksStarted = false;
  bool inTickHook = false;  // a hook that pumps or delays must not recurse
  uint64_t lastRenderMs = 0;
  int idlePolls = 0;
};

void BlankScreen(ConsoleState& s) {
  for (int i = 0; i < kScreenBytes; i += 2) {
    s.video[i] = ' ';
    s.video[i + 1] = 0x07;
  }
}

// Never destroyed, like the back end: exit handlers still read the screen.
ConsoleState& S() {
  static ConsoleState* state = [] {
    auto* s = new ConsoleState;
    BlankScreen(*s);
    return s;
  }();
  return *state;
}

// Takes absolute 1-based positions and checks no bounds. The result points to the character byte,
// with the attribute byte after it: (80, 25) is cell 1999, byte 3998.
uint8_t* CellAt(int col, int row) {
  return &S().video[static_cast<std::size_t>(CellIndex(col, row) * 2)];
}

void BlankCells(int col, int row, int count) {
  uint8_t* p = CellAt(col, row);
  for (int i = 0; i < count; ++i) {
    p[2 * i] = ' ';
    p[2 * i + 1] = S().attr;
  }
}

int WindowWidthCells() { return S().window.right - S().window.left + 1; }

void CopyRow(int fromRow, int toRow) {
  const TextWindow& w = S().window;
  std::memmove(CellAt(w.left, toRow), CellAt(w.left, fromRow),
               static_cast<std::size_t>(WindowWidthCells() * 2));
}

void ScrollWindowUp() {
  const TextWindow& w = S().window;
  // Going from the top down, each row is read before it is overwritten.
  for (int r = w.top; r < w.bottom; ++r) CopyRow(r + 1, r);
  BlankCells(w.left, w.bottom, WindowWidthCells());
}

// Keeps the column; only the window's rows scroll, the rest of the screen stays.
void LineFeed() {
  if (S().row >= S().window.bottom) {
    ScrollWindowUp();
    S().row = S().window.bottom;
  } else {
    ++S().row;
  }
}

void RunTicks() {
  ConsoleState& s = S();
  // Ticks that pass while the hook runs are counted by the next call.
  if (s.inTickHook) return;
  // The count is brought up to date even without a hook, so a hook set later gets no backlog.
  // Across midnight, from 1573030 to 5, it gives 5 + 1573040 - 1573030 = 15 ticks.
  const uint32_t now = BiosTicks();
  uint32_t passed = 0;
  if (s.ticksStarted)  // the counter starts again from 0 at midnight
    passed = now >= s.lastTicks ? now - s.lastTicks : now + kTicksPerDay - s.lastTicks;
  s.ticksStarted = true;
  s.lastTicks = now;
  if (s.tickHook == nullptr) return;
  s.inTickHook = true;
  s.tickHook(passed);
  s.inTickHook = false;
}

void RenderNow() {
  // The hook runs before the render, so the cells it changes are shown in the same picture.
  RunTicks();
  detail::CurrentBackend()->Render();
  S().lastRenderMs = detail::CurrentBackend()->NowMs();
}

void RenderIfDue() {
  const uint64_t now = detail::CurrentBackend()->NowMs();
  if (now - S().lastRenderMs >= 40 || now < S().lastRenderMs) RenderNow();
}

}  // namespace

namespace detail {

// Bit 5 of the start line, or a start below the end line, hides the cursor. 0x0607 and 0x0C0D
// cover two lines and give an underline; three or more give a block.
CursorLook CursorLookOf(uint16_t shape) {
  const int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  if ((shape & 0x2000) != 0 || start > end) return CursorLook::Hidden;
  return end - start + 1 >= 3 ? CursorLook::Block : CursorLook::Underline;
}

bool CursorHidden() { return CursorLookOf(S().cursorShape) == CursorLook::Hidden; }

}  // namespace detail

void ResetConsole() {
  ConsoleState& s = S();
  // The display type outlives the reset. The fresh state has the colour cursor shape, and
  // SetMonochrome() replaces it only when mono changes from false to true.
  const bool mono = s.mono;
  s = ConsoleState{};
  BlankScreen(s);
  s.mono = false;
  SetMonochrome(mono);
}

uint8_t* VideoMemory() { return S().video.data(); }

uint8_t VideoMode() { return S().mono ? 7 : 3; }

void SetMonochrome(bool on) {
  // Without a change of mode, a cursor shape set by the program is kept.
  if (S().mono == on) return;
  S().mono = on;
  S().cursorShape = on ? 0x0C0D : 0x0607;
}

uint16_t CursorShape() { return S().cursorShape; }
void SetCursorShape(uint16_t shape) { S().cursorShape = shape; }
uint8_t KeyboardFlags() { return S().keyboardFlags; }
void SetKeyboardFlags(uint8_t flags) { S().keyboardFlags = flags; }
bool EnhancedKeyboard() { return true; }
uint8_t BiosRowsMinusOne() { return kScreenRows - 1; }

void Window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenCols || bottom > kScreenRows || left > right ||
      top > bottom)
    return;
  S().window = TextWindow{static_cast<uint8_t>(left), static_cast<uint8_t>(top),
                          static_cast<uint8_t>(right), static_cast<uint8_t>(bottom)};
  S().col = left;
  S().row = top;
}

TextWindow CurrentWindow() { return S().window; }

uint8_t TextAttr() { return S().attr; }
void SetTextAttr(uint8_t attr) { S().attr = attr; }

void TextColor(uint8_t color) {
  uint8_t& a = S().attr;
  // A colour up to 15 also clears blink. Colour 20 on attribute 0x17 gives 0x10 | 0x04 | 0x80 =
  // 0x94.
  a = static_cast<uint8_t>((a & 0x70) | (color & 0x0F) | (color > 15 ? 0x80 : 0));
}

void TextBackground(uint8_t color) {
  uint8_t& a = S().attr;
  a = static_cast<uint8_t>((a & 0x8F) | ((color & 0x07) << 4));
}

void GotoXY(int x, int y) {
  const TextWindow& w = S().window;
  const int col = w.left + x - 1;
  const int row = w.top + y - 1;
  if (x < 1 || y < 1 || col > w.right || row > w.bottom) return;
  S().col = col;
  S().row = row;
}

int WhereX() { return S().col - S().window.left + 1; }
int WhereY() { return S().row - S().window.top + 1; }
int CursorCol() { return S().col; }
int CursorRow() { return S().row; }

void ClrScr() {
  const TextWindow& w = S().window;
  for (int r = w.top; r <= w.bottom; ++r) BlankCells(w.left, r, WindowWidthCells());
  S().col = w.left;
  S().row = w.top;
}

void ClrEol() {
  const int count = S().window.right - S().col + 1;
  if (count > 0) BlankCells(S().col, S().row, count);
}

void InsLine() {
  const TextWindow& w = S().window;
  // Runs from the bottom up, the reverse of DelLine(), or the cursor row would be copied over all
  // the rows below it.
  for (int r = w.bottom; r > S().row; --r) CopyRow(r - 1, r);
  BlankCells(w.left, S().row, WindowWidthCells());
}

void DelLine() {
  const TextWindow& w = S().window;
  for (int r = S().row; r < w.bottom; ++r) CopyRow(r + 1, r);
  BlankCells(w.left, w.bottom, WindowWidthCells());
}

void Write(std::string_view text) {
  ConsoleState& s = S();
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    switch (c) {
      case 7:
        detail::RecordTone(0);
        break;
      case 8:
        // Moves back without erasing and stops at the window's left edge.
        if (s.col > s.window.left) --s.col;
        break;
      case 10:
        LineFeed();
        break;
      case 13:
        s.col = s.window.left;
        break;
      default: {
        uint8_t* p = CellAt(s.col, s.row);
        p[0] = c;
        p[1] = s.attr;
        // The wrap comes at once, not with the next character: filling the window's bottom-right
        // cell scrolls the window.
        if (++s.col > s.window.right) {
          s.col = s.window.left;
          LineFeed();
        }
      }
    }
  }
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

namespace {

// The terminal is gone, or the user ended the program from the notice of a
// too small terminal: the program ends the normal way, with exit code 1.
[[noreturn]] void EndForTheTerminal() {
  static bool ending = false;
  // The hook runs only once, even if code run while ending comes back here.
  if (!ending) {
    ending = true;
    detail::RunHangupHook();
  }
  Terminate(1);
}

}  // namespace

uint8_t ReadKey() {
  auto& queue = detail::KeyQueue();
  S().idlePolls = 0;
  detail::Backend* backend = detail::CurrentBackend();
  // Waiting goes on while the back end is blocked, even with bytes queued. Each round renders
  // first, then sleeps until input or 5 ms past the next second, so that the tick hook sees the
  // new time.
  while (queue.empty() || backend->Blocked()) {
    RenderNow();
    if (backend->EndRequested()) {
      SetFarewell("qxmodell mit Strg+C beendet (das Terminal war zu klein)."_cp + "\n");
      EndForTheTerminal();
    }
    // Nothing on the screen changes while the program waits but the time of
    // day: sleep until a key comes or the next second begins.
    if (!backend->WaitInput(static_cast<int>(MillisecondsToNextSecond()) + 5)) EndForTheTerminal();
  }
  const uint8_t b = queue.front();
  queue.pop_front();
  return b;
}

void UnreadKeys(std::string_view keyBytes) {
  auto& queue = detail::KeyQueue();
  // Pushing in reverse keeps the order: for "ab", b goes in first, then a, and a is read first.
  for (auto it = keyBytes.rbegin(); it != keyBytes.rend(); ++it)
    queue.push_front(static_cast<uint8_t>(*it));
}

bool KeyPressed() {
  auto& queue = detail::KeyQueue();
  RenderIfDue();
  // The back end is polled only when the queue is empty. After 100 fruitless polls in a row each
  // further one sleeps 1 ms; a key, ReadKey() or Pump() resets the count.
  if (queue.empty()) detail::CurrentBackend()->PollInput();
  if (queue.empty() || detail::CurrentBackend()->Blocked()) {
    // A caller that only polls must not spin the processor; one that works
    // between polls (file reads and writes pump) is not slowed down.
    if (++S().idlePolls > 100) detail::CurrentBackend()->Sleep(1);
    return false;
  }
  S().idlePolls = 0;
  return true;
}

void Sound(unsigned hertz) { detail::RecordTone(hertz); }

void Delay(unsigned milliseconds) {
  // Shows what was written before the pause. The ticks of the pause go to the hook afterwards, and
  // the cells it then changes appear at the next render.
  RenderNow();
  detail::CurrentBackend()->Sleep(milliseconds);
  RunTicks();
}

void Pump() {
  S().idlePolls = 0;
  RenderIfDue();
}

void SetTickHook(TickHook hook) { S().tickHook = hook; }
TickHook CurrentTickHook() { return S().tickHook; }

}  // namespace plat
