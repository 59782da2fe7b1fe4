// The browse settings, the Enter rule and BROWSE itself: what the view
// remembers and gives back around its run.
#include "browse/browse.h"

#include <algorithm>

#include "browse/view.h"
#include "core/restore.h"
#include "platform/console.h"
#include "table/table.h"
#include "textui/textui.h"

namespace browse {

namespace detail {

Settings& Config() {
  static Settings settings;
  return settings;
}

EnterState& Enter() {
  static EnterState state;
  return state;
}

void PutBackEnterRule() {
  EnterState& e = Enter();
  if (!e.temporary) return;
  e.rule = e.saved;
  e.temporary = false;
}

}  // namespace detail

namespace {

// What BROWSE changes for its run (row/column positions, Esc off, the whole
// screen as the text window, the cursor), given back at its end.
class Surroundings {
 public:
  Surroundings()
      : rowColMode_(textui::RowColMode),
        window_(plat::CurrentWindow()),
        cursorX_(plat::WhereX()),
        cursorY_(plat::WhereY()),
        cursorShown_(textui::CursorShown) {
    textui::ReadCursorShape(cursorShape_);
    if (!rowColMode_) textui::SetRowColMode(1);
  }
  ~Surroundings() {
    plat::Window(window_.left, window_.top, window_.right, window_.bottom);
    plat::GotoXY(cursorX_, cursorY_);
    if (!rowColMode_) textui::SetRowColMode(0);
    if (cursorShown_)
      textui::SetCursorShape(cursorShape_);
    else
      textui::CursorOff();
  }
  Surroundings(const Surroundings&) = delete;
  Surroundings& operator=(const Surroundings&) = delete;

 private:
  core::Restore<bool> escapeEnabled_{textui::EscapeEnabled, false};
  const bool rowColMode_;
  const plat::TextWindow window_;
  const int cursorX_, cursorY_;
  const bool cursorShown_;
  uint16_t cursorShape_ = 0;
};

}  // namespace

void BROWSE(std::string_view command) {
  if (table::CurrentDbf().empty() || table::RecCount() == 0 || table::dEOF()) return;
  const Surroundings surroundings;
  detail::View view{std::string(command)};
  view.SetUp();
  view.Run();
  // A rule an append put in force ends with the view that made it.
  detail::PutBackEnterRule();
}

void BrowseWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                  std::string_view title) {
  int left, top, right, bottom;
  if (textui::RowColMode) {
    top = x1 + 1;
    left = y1 + 1;
    bottom = std::min<int>(x2, 66) + 1;
    right = std::min<int>(y2, 79) + 1;
  } else {
    left = std::max<int>(x1, 1);
    top = std::max<int>(y1, 1);
    right = std::min<int>(x2, plat::kScreenCols);
    bottom = y2;
  }
  // Rows below the screen would never be seen.
  bottom = std::min(bottom, textui::ScreenRows());
  const int frame = style & 0x3F;
  const int minWidth = frame >= 1 && frame <= 5 ? 3 : 2;
  if (bottom - top + 1 < 5 || right - left + 1 < minWidth) return;
  detail::Settings& s = detail::Config();
  s.left = left;
  s.top = top;
  s.right = right;
  s.bottom = bottom;
  s.style = style;
  s.title = std::string(title.substr(0, 80));
}

void BrowseColors(uint8_t deletedForeground, uint8_t deletedBackground, uint8_t cursorForeground,
                  uint8_t cursorBackground, uint8_t statusForeground, uint8_t statusBackground) {
  detail::Settings& s = detail::Config();
  s.deletedAttr = plat::ColorAttribute(deletedForeground, deletedBackground);
  s.cursorAttr = plat::ColorAttribute(cursorForeground, cursorBackground);
  s.statusAttr = plat::ColorAttribute(statusForeground, statusBackground);
}

void StartBrowse() {
  detail::Config() = detail::Settings{};
  detail::Config().bottom = textui::ScreenRows();
  if (plat::VideoMode() == 7)
    BrowseColors(8, 0, 7, 0, 0, 7);
  else
    BrowseColors(0, 4, 14, 4, 0, 7);
  detail::Enter() = detail::EnterState{};
}

}  // namespace browse
