// The editor's one-line input box, and the editor's own small forms.
#include <algorithm>

#include "core/restore.h"
#include "editor/internal.h"
#include "forms/gets.h"
#include "forms/readgets.h"
#include "platform/console.h"
#include "screen/messages.h"
#include "table/fieldrecord.h"
#include "textui/textui.h"

namespace editor {

namespace {

constexpr std::size_t kLineWidth = 60;  // the prompt and its field
constexpr std::size_t kWidestLine = 76; // what a message box shows

}  // namespace

namespace detail {

bool RunOwnForm(const std::function<void()>& declare) {
  const plat::TextWindow window = plat::CurrentWindow();
  plat::Window(1, 1, plat::kScreenCols, textui::ScreenRows());
  textui::PushColors();
  const screen::ColorPair c = ActiveColors[5];
  textui::SetColors(c.Fg, c.Bg, c.Fg, c.Bg);
  textui::SetActiveColor(c.Fg, c.Bg);
  {
    const core::Restore<bool> escape(textui::EscapeEnabled, true);
    forms::GetList outer = forms::TakeLevelGets();
    declare();
    forms::ReadGets();
    forms::RestoreLevelGets(std::move(outer));
  }
  textui::PopColors();
  plat::Window(window.left, window.top, window.right, window.bottom);
  return forms::SGResult < 1;
}

}  // namespace detail

bool AskLine(std::string_view prompt, std::string& value, std::size_t capacity) {
  using namespace detail;
  capacity = std::min<std::size_t>(capacity, 255);
  value.resize(std::min(value.size(), capacity));
  // A longer value widens the box, as far as a message box goes.
  const std::size_t width = std::clamp(prompt.size() + value.size() + 2, kLineWidth, kWidestLine);
  std::string line(prompt);
  line.resize(width, ' ');
  screen::MessageBox(line, std::string(1, screen::MsgNoWaitHidden));
  const int left = static_cast<int>(kWidestLine - width) / 2 + 3;
  const auto fieldWidth = static_cast<uint8_t>(std::max<std::size_t>(width - 1 - prompt.size(), 1));

  table::PString<255> text;
  text.assign(value);
  const bool taken = RunOwnForm([&] {
    forms::SayGetSized(static_cast<uint8_t>(left + static_cast<int>(prompt.size()) + 1),
                       static_cast<uint8_t>(screen::MsgTopRow + 1), "", &text, forms::GetType::Text, fieldWidth, 0,
                       static_cast<uint16_t>(capacity));
    // A typed answer replaces the one offered; moving first edits it.
    forms::SetClearOnType();
  });
  value = taken ? textui::RTrim(text.str()) : std::string();
  screen::CloseMessage();
  ShowStatus();
  ShowCursor();
  return taken;
}

}  // namespace editor
