// The pick window settings and the pick list: drawing, moving the highlight,
// scrolling and the first-letter jump.
#include <algorithm>
#include <string>

#include "core/errors.h"
#include "core/restore.h"
#include "picker/internal.h"
#include "picker/picker.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "screen/windows.h"
#include "textui/textui.h"

namespace picker {

PickWindowSettings PickWindow;

namespace {

// A list's keys, once the extended keys are mapped onto control codes (so
// Ctrl-A, Ctrl-E, Ctrl-R, Ctrl-X and Ctrl-C act as Home, Up, PgUp, Down, PgDn).
constexpr uint8_t kHome = 1, kPgDn = 3, kRight = 4, kUp = 5, kEnter = 13, kPgUp = 18, kLeft = 19,
                  kDown = 24, kEsc = 27, kEnd = 255;

constexpr uint8_t kUpArrow = 24, kDownArrow = 25;
constexpr std::size_t kMaxTitle = 80;

uint8_t ReadListKey() {
  const uint8_t key = core::WaitKey();
  if (key != 0) return key;
  switch (core::WaitKey()) {
    case plat::scan::Home: return kHome;
    case plat::scan::Up: return kUp;
    case plat::scan::PgUp: return kPgUp;
    case plat::scan::Left: return kLeft;
    case plat::scan::Right: return kRight;
    case plat::scan::End: return kEnd;
    case plat::scan::Down: return kDown;
    case plat::scan::PgDn: return kPgDn;
    default: return 0;
  }
}

// Any visible character but a lower-case letter, once raised.
bool IsJumpKey(uint8_t upper) {
  return (upper >= 33 && upper <= 96) || (upper >= 123 && upper <= 126);
}

// The frame of PickWindow on the screen, 1-based, kept on the screen.
struct Frame {
  int left, top, right, bottom;
  int InnerWidth() const { return right - left - 1; }
  int ItemRows() const { return bottom - top - 1; }
};

Frame CurrentFrame() {
  const int lastRow = textui::ScreenRows() - 1;
  return Frame{PickWindow.Left + 1, PickWindow.Top + 1, std::min<int>(PickWindow.Right, 79) + 1,
               std::min<int>(PickWindow.Bottom, lastRow) + 1};
}

// What a dialog of the picker changes for its duration and gives back:
// RowColMode, the console's text window, the cursor position and the colours.
// While it lives, the colours are those of PickWindow and the text window is
// the whole screen.
class DialogState {
 public:
  explicit DialogState(bool rowColMode)
      : rowColMode_(textui::RowColMode, rowColMode),
        window_(plat::CurrentWindow()),
        x_(plat::WhereX()),
        y_(plat::WhereY()) {
    textui::PushColors();
    const PickWindowSettings& w = PickWindow;
    textui::SetColors(w.SayForeground, w.SayBackground, w.GetForeground, w.GetBackground);
    plat::Window(1, 1, plat::kScreenCols, textui::ScreenRows());
  }
  ~DialogState() {
    plat::Window(window_.left, window_.top, window_.right, window_.bottom);
    plat::GotoXY(x_, y_);
    textui::PopColors();
  }
  DialogState(const DialogState&) = delete;
  DialogState& operator=(const DialogState&) = delete;

 private:
  core::Restore<bool> rowColMode_;
  plat::TextWindow window_;
  int x_, y_;
};

// The cursor shape as it was, hidden while a list runs.
class HiddenCursor {
 public:
  HiddenCursor() : shown_(textui::CursorShown) {
    textui::ReadCursorShape(shape_);
    textui::CursorOff();
  }
  ~HiddenCursor() { plat::SetCursorShape(shape_); }
  HiddenCursor(const HiddenCursor&) = delete;
  HiddenCursor& operator=(const HiddenCursor&) = delete;

 private:
  core::Restore<bool> shown_;  // CursorOff clears it
  uint16_t shape_ = 0;
};

// The saved screen under a window; written back when the object ends.
class SavedScreen {
 public:
  SavedScreen(int left, int top, int right, int bottom) {
    screen::SaveRegion(entry_, Byte(left), Byte(top), Byte(right), Byte(bottom));
  }
  ~SavedScreen() { screen::RestoreRegion(entry_); }
  bool Saved() const { return entry_.CopySize != 0; }
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

 private:
  static uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 254)); }
  screen::WindowEntry entry_;
};

// One running list. Items are numbered as the caller numbers them; the
// shown ones, FirstShown to LastShown, stand in the item rows from the top.
class ListRun {
 public:
  ListRun(const ItemTextProc& itemText, int first, int last, const Frame& frame)
      : itemText_(itemText),
        first_(first),
        last_(last),
        frame_(frame),
        visibleRows_(frame.ItemRows()),
        width_(frame.InnerWidth()) {
    barAttr_ = textui::GetColor;
    if (barAttr_ == textui::SayColor)
      barAttr_ =
          static_cast<uint8_t>((textui::SayColor >> 4 & 0x07) | (textui::SayColor & 0x07) << 4);
    // The frame's own bottom line is what a scroll mark gives way to.
    if (HasRoomForMarks()) {
      const uint8_t* under = screen::ScreenCell(MarkColumn(), frame_.bottom);
      lineChar_ = under[0];
      lineAttr_ = under[1];
    }
  }

  int32_t Run(int start) {
    Fill(start);
    current_ = start;
    Highlight(true);
    uint8_t key;
    do {
      ShowScrollMarks();
      key = ReadListKey();
      Act(key);
      const auto upper = static_cast<uint8_t>(textui::UpChar(static_cast<char>(key)));
      if (IsJumpKey(upper)) Jump(upper);
    } while (key != kEnter && key != kEsc);
    return key == kEnter ? current_ : 0;
  }

 private:
  void Act(uint8_t key) {
    switch (key) {
      case kUp: Up(); break;
      case kDown: Down(); break;
      case kPgUp:
        for (int i = 0; i < visibleRows_; ++i) Up();
        break;
      case kPgDn:
        for (int i = 0; i < visibleRows_; ++i) Down();
        break;
      case kHome: Home(); break;
      case kEnd: End(); break;
      default: break;
    }
  }

  int RowOf(int item) const { return frame_.top + 1 + (item - firstShown_); }
  // The two scroll marks stand in the bottom frame line, left of its corner.
  int MarkColumn() const { return frame_.right - 3; }
  bool HasRoomForMarks() const { return MarkColumn() > frame_.left; }

  void WriteItem(int item) {
    std::string text = itemText_(item);
    const auto room = static_cast<std::size_t>(std::max(width_ - 1, 0));
    text.resize(room, ' ');  // cut, or blanks over what stood there before
    textui::PutText(text, RowOf(item), frame_.left + 1, textui::SayColor);
  }

  void Highlight(bool on) {
    textui::PutAttr(width_, RowOf(current_), frame_.left + 1, on ? barAttr_ : textui::SayColor);
  }

  void BlankRow(int row) {
    textui::PutText(std::string(width_, ' '), row, frame_.left + 1, textui::SayColor);
  }

  void CopyRow(int from, int to) {
    screen::CopyCells(screen::ScreenCell(frame_.left + 1, from),
                      screen::ScreenCell(frame_.left + 1, to), static_cast<std::size_t>(width_));
  }

  // The item rows move up by one; the bottom one is blanked.
  void ScrollUp() {
    const int top = frame_.top + 1, bottom = frame_.bottom - 1;
    for (int row = top; row < bottom; ++row) CopyRow(row + 1, row);
    BlankRow(bottom);
  }

  // The item rows move down by one; the top one is blanked.
  void ScrollDown() {
    const int top = frame_.top + 1, bottom = frame_.bottom - 1;
    for (int row = bottom; row > top; --row) CopyRow(row - 1, row);
    BlankRow(top);
  }

  void Fill(int start) {
    firstShown_ = std::max(start - visibleRows_ / 2, first_);
    lastShown_ = std::min(firstShown_ + visibleRows_ - 1, last_);
    for (int item = firstShown_; item <= lastShown_; ++item) WriteItem(item);
  }

  void Up() {
    Highlight(false);
    if (current_ > first_) --current_;
    if (current_ < firstShown_) {
      ScrollDown();
      firstShown_ = std::max(firstShown_ - 1, first_);
      lastShown_ = std::min(firstShown_ + visibleRows_ - 1, last_);
      WriteItem(current_);
    }
    Highlight(true);
  }

  void Down() {
    Highlight(false);
    if (current_ < last_) ++current_;
    if (current_ > lastShown_) {
      lastShown_ = std::min(lastShown_ + 1, last_);
      firstShown_ = lastShown_ - visibleRows_ + 1;
      // Always scroll, blank item or not: the rows must show the items
      // that FirstShown and LastShown name.
      ScrollUp();
      WriteItem(lastShown_);
    }
    Highlight(true);
  }

  void Home() {
    Highlight(false);
    for (int row = frame_.top + 1; row < frame_.bottom; ++row) BlankRow(row);
    Fill(first_);
    current_ = first_;
    Highlight(true);
  }

  void End() {
    while (current_ != last_) {
      Down();
      if (core::KeyReady()) break;
    }
  }

  uint8_t FirstLetter(int item) const {
    const std::string text = textui::LTrim(itemText_(item));
    return text.empty() ? 0 : static_cast<uint8_t>(textui::UpChar(text[0]));
  }

  // Down to the next item that starts with `upper`, wrapping to the top and
  // back to where it began when none does. A key typed during the walk ends
  // it, and the keys then waiting are dropped (a held key would otherwise
  // start one walk after another).
  void Jump(uint8_t upper) {
    const int from = current_;
    bool found = false;
    for (;;) {
      Down();
      found = FirstLetter(current_) == upper;
      if (found) break;
      if (core::KeyReady()) {
        while (core::KeyReady()) core::WaitKey();
        return;
      }
      if (current_ == last_) break;
    }
    if (found) return;
    Home();
    while (FirstLetter(current_) != upper && current_ != from) Down();
  }

  void ShowScrollMarks() {
    if (last_ - first_ + 1 <= visibleRows_ || !HasRoomForMarks()) return;
    const uint8_t up = current_ == first_ ? lineChar_ : kUpArrow;
    const uint8_t down = current_ == last_ ? lineChar_ : kDownArrow;
    textui::PutText(std::string{static_cast<char>(up), static_cast<char>(down)}, frame_.bottom,
                    MarkColumn(), lineAttr_);
  }

  const ItemTextProc& itemText_;
  const int first_, last_;
  const Frame frame_;
  const int visibleRows_, width_;
  int current_ = 0, firstShown_ = 0, lastShown_ = 0;
  uint8_t barAttr_ = 0, lineChar_ = ' ', lineAttr_ = 0;
};

}  // namespace

int PickWidth() { return PickWindow.Right - PickWindow.Left - 1; }

void InitPick() { PickWindow = PickWindowSettings{}; }

void SetPickWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                   std::string_view title) {
  PickWindowSettings& w = PickWindow;
  // Column first from 1 (a 0 wraps to 255 and is cut like any corner off
  // the screen), or row first from 0.
  const bool rowFirst = textui::RowColMode;
  const auto top = static_cast<uint8_t>(rowFirst ? x1 : y1 - 1);
  const auto left = static_cast<uint8_t>(rowFirst ? y1 : x1 - 1);
  const auto bottom = static_cast<uint8_t>(rowFirst ? x2 : y2 - 1);
  const auto right = static_cast<uint8_t>(rowFirst ? y2 : x2 - 1);
  const auto lastRow = static_cast<uint8_t>(textui::ScreenRows() - 1);
  w.Top = std::min(top, lastRow);
  w.Bottom = std::min(bottom, lastRow);
  w.Left = std::min<uint8_t>(left, 79);
  w.Right = std::min<uint8_t>(right, 79);
  w.Style = style;
  w.Title = std::string(title.substr(0, kMaxTitle));
  if (static_cast<int>(w.Title.size()) > PickWidth())
    w.Right =
        static_cast<uint8_t>(std::min<int>(w.Left + static_cast<int>(w.Title.size()) + 1, 79));
}

void SetPickColors(uint8_t sayForeground, uint8_t sayBackground, uint8_t getForeground,
                   uint8_t getBackground) {
  PickWindow.SayForeground = sayForeground;
  PickWindow.SayBackground = sayBackground;
  PickWindow.GetForeground = getForeground;
  PickWindow.GetBackground = getBackground;
}

int32_t PickList(const ItemTextProc& itemText, int32_t first, int32_t last, int32_t start) {
  int firstItem = static_cast<uint16_t>(first), lastItem = static_cast<uint16_t>(last);
  if (firstItem > lastItem) std::swap(firstItem, lastItem);
  const int startItem = std::clamp<int>(static_cast<uint16_t>(start), firstItem, lastItem);

  const Frame frame = CurrentFrame();
  DialogState state(/*rowColMode=*/true);
  if (frame.ItemRows() < 1 || frame.InnerWidth() < 1) return kPickNoScreen;
  const bool shadow = (PickWindow.Style & 0x80) != 0;
  SavedScreen saved(frame.left, frame.top, frame.right + (shadow ? 3 : 0),
                    frame.bottom + (shadow ? 1 : 0));
  if (!saved.Saved()) return kPickNoScreen;

  textui::Box(frame.top - 1, frame.left - 1, frame.bottom - 1, frame.right - 1, PickWindow.Style,
              PickWindow.Title);
  HiddenCursor cursor;
  ListRun list(itemText, firstItem, lastItem, frame);
  return list.Run(startItem);
}

namespace detail {

void ShowNoFilesBox() {
  constexpr int kWidth = 22;  // columns of the box, frame included
  const Frame frame = CurrentFrame();
  const int left = std::min(frame.left, plat::kScreenCols - kWidth + 1);
  const int top = std::min(frame.top, textui::ScreenRows() - 2);
  const bool shadow = (PickWindow.Style & 0x80) != 0;
  DialogState state(/*rowColMode=*/false);
  SavedScreen saved(left, top, left + kWidth - 1 + (shadow ? 2 : 0),
                    std::max(frame.bottom, top + 2) + (shadow ? 1 : 0));
  if (!saved.Saved()) return;
  textui::Box(left, top, left + kWidth - 1, top + 2, PickWindow.Style, "<Esc> Taste drücken"_cp);
  textui::PutText("Keine Dateien", top + 1, left + 1, textui::SayColor);
  // Whole keys: the scan code of an extended key may be 27 too.
  while (core::WaitKeyDroppingScan() != kEsc) {
  }
}

}  // namespace detail
}  // namespace picker
