// The window mode: moving, shrinking and growing the editor's window with
// the cursor keys. On a PC keyboard it runs while Scroll Lock is on, and the
// Shift keys held choose shrinking (left) or growing (right). A terminal
// sends neither, so Ctrl-O F starts the mode as if Scroll Lock had been
// switched on, and the letters V (move), G (grow) and K (shrink) choose what
// the keys do; Esc or Enter end it. Shift states that the keyboard flags do
// report still take precedence, as on the PC.
#include <algorithm>

#include "core/errors.h"
#include "core/restore.h"
#include "editor/internal.h"
#include "memo/lines.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "screen/messages.h"
#include "textui/textui.h"

namespace editor::detail {

namespace {

constexpr uint8_t kRightShift = 0x01, kLeftShift = 0x02, kScrollLock = 0x10;
enum Mode : uint8_t { kGrow = 1, kShrink = 2, kMove = 3 };

void ScrollLock(bool on) {
  const uint8_t flags = plat::KeyboardFlags();
  plat::SetKeyboardFlags(on ? flags | kScrollLock : flags & ~kScrollLock);
}

uint8_t ModeNow(uint8_t chosen) {
  const uint8_t flags = plat::KeyboardFlags();
  if (flags & kRightShift) return kGrow;
  if (flags & kLeftShift) return kShrink;
  return chosen;
}

void ShowMode(uint8_t mode) {
  Run& r = R();
  r.windowMode = mode;
  if (!r.opt.noStatus) return ShowStatus();
  // Without a status line the word stands in the window's top row.
  static constexpr plat::Cp437Text kWords[] = {"Vergrößern  "_cp, "Verkleinern "_cp, "Verschieben "_cp};
  textui::PutText(kWords[mode - 1], ActiveWindow.Top, ActiveWindow.InnerLeft, Attr(4));
}

// The cells of the window and its shadow as they were before the editor.
void UncoverWindow(const EditorWindow& w) {
  const std::vector<uint8_t>& copy = R().screenCopy;
  const int rows = textui::ScreenRows();
  const int right = std::min<int>(w.Right + 2, plat::kScreenCols), bottom = std::min<int>(w.Bottom + 1, rows);
  uint8_t* video = plat::VideoMemory();
  for (int row = w.Top; row <= bottom; ++row) {
    const int from = plat::CellIndex(w.Left, row) * 2, to = plat::CellIndex(right, row) * 2 + 2;
    std::copy(copy.begin() + from, copy.begin() + to, video + from);
  }
}

// One step of the window; false when it cannot go further that way.
bool Step(EditorWindow& w, uint8_t mode, uint8_t scanCode) {
  const Run& r = R();
  const int rows = textui::ScreenRows();
  switch (mode * 256 + scanCode) {
    case kGrow * 256 + plat::scan::Up: return w.Top > 1 && (--w.Top, true);
    case kGrow * 256 + plat::scan::Down: return w.Bottom < rows && (++w.Bottom, true);
    case kGrow * 256 + plat::scan::Left: return w.Left > 1 && (--w.Left, true);
    case kGrow * 256 + plat::scan::Right: return w.Right < 80 && (++w.Right, true);
    case kShrink * 256 + plat::scan::Up: return r.winHeight > 2 && (--w.Bottom, true);
    case kShrink * 256 + plat::scan::Down: return r.winHeight > 2 && (++w.Top, true);
    case kShrink * 256 + plat::scan::Left: return r.winWidth > r.minWidth && (--w.Right, true);
    case kShrink * 256 + plat::scan::Right: return r.winWidth > r.minWidth && (++w.Left, true);
    case kMove * 256 + plat::scan::Up: return w.Top > 1 && (--w.Top, --w.Bottom, true);
    case kMove * 256 + plat::scan::Down: return w.Bottom < rows && (++w.Top, ++w.Bottom, true);
    case kMove * 256 + plat::scan::Left: return w.Left > 1 && (--w.Left, --w.Right, true);
    case kMove * 256 + plat::scan::Right: return w.Right < 80 && (++w.Left, ++w.Right, true);
    default: return false;
  }
}

void Apply(uint8_t mode, uint8_t scanCode) {
  Run& r = R();
  const EditorWindow old = ActiveWindow;
  if (!Step(ActiveWindow, mode, scanCode)) return;
  UncoverWindow(old);
  ComputeInner();
  r.firstCol = 1;
  r.screenRow = std::min<uint16_t>(r.screenRow, r.winHeight);
  SetColumn(r.curCol);
  DrawWindowFrame();
  Redraw();
  ShowMode(mode);
}

// The digits of the number pad stand for the arrows while growing or shrinking.
uint8_t DigitAsArrow(uint8_t key) {
  switch (key) {
    case '2': return plat::scan::Down;
    case '4': return plat::scan::Left;
    case '6': return plat::scan::Right;
    case '8': return plat::scan::Up;
    default: return 0;
  }
}

}  // namespace

void RunWindowMode() {
  Run& r = R();
  if (r.opt.noResize || r.screenCopy.empty()) {
    ScrollLock(false);
    return UnknownCommandTone();
  }
  ScrollLock(true);
  const core::Restore<uint8_t> explode(textui::ExplodeMode, 1);
  const core::Restore<bool> clear(textui::ClearBoxes, false);
  const uint8_t style = ActiveWindow.Style;
  ActiveWindow.Style = static_cast<uint8_t>(style & ~0x40);
  const uint8_t width = r.winWidth;
  uint8_t chosen = kMove;
  ShowMode(ModeNow(chosen));
  while (plat::KeyboardFlags() & kScrollLock) {
    if (!core::KeyReady()) {
      if (ModeNow(chosen) != r.windowMode) ShowMode(ModeNow(chosen));
      continue;
    }
    const uint8_t mode = ModeNow(chosen);
    const uint8_t key = core::WaitKey();
    if (key == 0) {
      Apply(mode, core::WaitKey());
    } else if (key == 27 || key == 13) {
      ScrollLock(false);
    } else if (const char letter = textui::UpChar(static_cast<char>(key)); letter == 'V' || letter == 'G' || letter == 'K') {
      chosen = letter == 'V' ? kMove : letter == 'G' ? kGrow : kShrink;
      ShowMode(ModeNow(chosen));
    } else if (mode != kMove && DigitAsArrow(key) != 0) {
      Apply(mode, DigitAsArrow(key));
    }
  }
  r.windowMode = 0;
  ActiveWindow.Style = style;
  (r.memo ? MemoWindow : FileWindow) = ActiveWindow;
  DrawWindowFrame();
  ShowStatus();
  if (r.winWidth != width && memo::SoftReturns &&
      screen::MessageBox("Text neu formattieren? j/N", "JN") == 'J') {
    WrapWidth = r.winWidth;
    Reformat();
  }
}

}  // namespace editor::detail
