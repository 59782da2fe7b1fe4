// Message boxes and the settings of both box kinds; the progress box itself
// lives in messages_progress.cpp.
#include "screen/messages.h"

#include <algorithm>
#include <vector>

#include "core/errors.h"
#include "textui/textui.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "screen/windows.h"

namespace screen {

namespace {

// The settings of both boxes; a fresh object holds their initial values.
struct Settings {
  uint8_t msgTopRow = 12;
  uint8_t msgStyle = 1;
  std::string msgTitle;
  ColorPair msgTextColor{7, 0};
  ColorPair msgFrameColor{7, 0};
  char msgNoWait = 0;
  char msgNoWaitHidden = 1;
  bool msgOpen = false;
  BoxRect progressBox{10, 12, 70, 14};
  uint8_t progressStyle = 1;
  std::string progressTitle;
  bool progressScale = false;
  uint8_t progressChar = 0xDD;
  ColorPair barColor{7, 0};
  ColorPair progressColor{7, 0};
};
Settings gSettings;

}  // namespace

uint8_t& MsgTopRow = gSettings.msgTopRow;
uint8_t& MsgStyle = gSettings.msgStyle;
std::string& MsgTitle = gSettings.msgTitle;
ColorPair& MsgTextColor = gSettings.msgTextColor;
ColorPair& MsgFrameColor = gSettings.msgFrameColor;
char& MsgNoWait = gSettings.msgNoWait;
char& MsgNoWaitHidden = gSettings.msgNoWaitHidden;
bool& MsgOpen = gSettings.msgOpen;

BoxRect& ProgressBox = gSettings.progressBox;
uint8_t& ProgressStyle = gSettings.progressStyle;
std::string& ProgressTitle = gSettings.progressTitle;
bool& ProgressScale = gSettings.progressScale;
uint8_t& ProgressChar = gSettings.progressChar;
ColorPair& BarColor = gSettings.barColor;
ColorPair& ProgressColor = gSettings.progressColor;

namespace {

constexpr std::size_t kMaxLine = 76;
constexpr std::size_t kMaxTitle = 80;
// BIOS ticks in a day: the counter starts again at midnight.
constexpr uint32_t kTicksPerDay = 0x1800B0;

uint8_t Attribute(ColorPair c) { return plat::ColorAttribute(c.Fg, c.Bg); }

// The text with the first occurrence of `word` (searched case-blind, letter
// by letter so that positions stay those of the text) taken out. `found`
// tells whether it was there; `pos` is where it began.
bool TakeWord(std::string& text, std::string_view word, std::size_t& pos) {
  std::string upper(text);
  for (char& c : upper) c = textui::UpChar(c);
  pos = upper.find(word);
  if (pos == std::string::npos) return false;
  text.erase(pos, word.size());
  return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(';', start);
    std::string line =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.size() > kMaxLine) line.resize(kMaxLine);
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

bool IsNoWaitSet(std::string_view keys) {
  return keys.size() == 1 && (keys[0] == MsgNoWait || keys[0] == MsgNoWaitHidden);
}

// Reads keys until one of `keys` (any key when empty) or the timeout; returns
// the upper-cased key, 0 for an extended key or a timeout.
char WaitForAnswer(std::string_view keys, bool timed, uint32_t seconds) {
  std::string accepted(keys);
  for (char& c : accepted) c = textui::UpChar(c);
  const uint32_t start = plat::BiosTicks();
  const uint64_t limit = static_cast<uint64_t>(seconds) * 182 / 10;
  while (true) {
    if (timed) {
      while (!core::KeyReady()) {
        const uint32_t now = plat::BiosTicks();
        const uint32_t elapsed = now >= start ? now - start : now + kTicksPerDay - start;
        if (elapsed >= limit) return 0;
        plat::Delay(20);
      }
    }
    const char key = textui::UpChar(static_cast<char>(core::WaitKeyDroppingScan()));
    if (accepted.empty() || accepted.find(key) != std::string::npos) return key;
  }
}


// The words of a message text that steer the box rather than show.
struct MessageOptions {
  bool center = false;
  bool timed = false;
  uint32_t seconds = 0;
};

// Takes "CENTERTEXT" and "TIMEOUT=" with its seconds and a blank out of `body`.
MessageOptions TakeOptions(std::string& body) {
  MessageOptions o;
  std::size_t pos = 0;
  o.center = TakeWord(body, "CENTERTEXT", pos);
  if (TakeWord(body, "TIMEOUT=", pos)) {
    o.timed = true;
    std::size_t end = pos;
    while (end < body.size() && body[end] != ' ') {
      if (body[end] >= '0' && body[end] <= '9' && o.seconds < 100000)
        o.seconds = o.seconds * 10 + static_cast<uint32_t>(body[end] - '0');
      ++end;
    }
    if (end < body.size()) ++end;  // the blank after the number goes too
    body.erase(pos, end - pos);
  }
  return o;
}

// The lines of a message and where its box stands.
struct MessageLayout {
  std::vector<std::string> lines;
  int x = 0, top = 0, bottom = 0, width = 0;  // x: the lines' first column
};

MessageLayout LayOut(const std::string& body) {
  MessageLayout m;
  m.lines = SplitLines(body);
  const int last = textui::ScreenRows();
  // Frame rows above and below: more lines than that do not fit.
  if (static_cast<int>(m.lines.size()) > last - 2) m.lines.resize(static_cast<std::size_t>(last - 2));
  const int count = static_cast<int>(m.lines.size());
  for (const auto& l : m.lines) m.width = std::max(m.width, static_cast<int>(l.size()));
  m.x = (76 - m.width) / 2 + 3;
  m.top = std::max(MsgTopRow == 255 ? (21 - count) / 2 : int{MsgTopRow}, 1);
  m.bottom = m.top + count + 1;
  if (m.bottom > last) {
    m.top -= m.bottom - last;
    m.bottom = last;
  }
  return m;
}

void DrawMessage(const MessageLayout& m, bool center) {
  textui::Box(m.x - 2, m.top, m.x + m.width + 1, m.bottom, MsgStyle, MsgTitle);
  HideCursor();
  const uint8_t lineAttr = Attribute(MsgTextColor);
  const std::size_t count = m.lines.size();
  for (std::size_t i = 0; i < count; ++i) {
    std::string line = m.lines[i];
    if (center || count == 1)
      line.insert(0, static_cast<std::size_t>((m.width - static_cast<int>(line.size())) / 2), ' ');
    textui::PutText(line, m.top + 1 + static_cast<int>(i), m.x, lineAttr);
  }
}

}  // namespace

char MessageBox(std::string_view text, std::string_view keys) {
  if (MsgOpen) {
    PopWindow();
    MsgOpen = false;
  }
  std::string body(text);
  const MessageOptions options = TakeOptions(body);
  if (body.empty()) return 0;
  const MessageLayout m = LayOut(body);

  const int cursorX = plat::WhereX();
  const int cursorY = plat::WhereY();
  PushWindow(static_cast<uint8_t>(m.x - 2), static_cast<uint8_t>(m.top),
             static_cast<uint8_t>(m.x + m.width + 3), static_cast<uint8_t>(m.bottom + 1));
  char answer = 0;
  const bool noWait = IsNoWaitSet(keys);
  {
    const textui::BoxDrawing drawing(Attribute(MsgFrameColor));
    DrawMessage(m, options.center);
    if (noWait) {
      MsgOpen = true;
      if (keys[0] == MsgNoWait) RestoreCursor();
    } else {
      answer = WaitForAnswer(keys, options.timed, options.seconds);
      RestoreCursor();
    }
  }
  plat::GotoXY(cursorX, cursorY);
  if (!noWait) {
    PopWindow();
    MsgOpen = false;
  }
  return answer;
}

void CloseMessage() {
  if (!MsgOpen) return;
  PopWindow();
  MsgOpen = false;
  RestoreCursor();
}

void SetMessageBox(uint8_t row, uint8_t style, std::string_view title) {
  MsgTopRow = (textui::RowColMode && row != 255 && row < 254) ? static_cast<uint8_t>(row + 1) : row;
  MsgStyle = style;
  MsgTitle = std::string(title.substr(0, kMaxTitle));
}

void SetMessageColors(uint8_t textFg, uint8_t textBg, uint8_t frameFg, uint8_t frameBg) {
  MsgTextColor = ColorPair{textFg, textBg};
  MsgFrameColor = ColorPair{frameFg, frameBg};
}

void SetProgressBox(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t style,
                    std::string_view text) {
  int l = left, t = top, r = right, b = bottom;
  if (textui::RowColMode) {
    textui::ToRowCol(l, t);
    textui::ToRowCol(r, b);
  }
  ProgressBox = BoxRect{static_cast<uint8_t>(l), static_cast<uint8_t>(t), static_cast<uint8_t>(r),
                        static_cast<uint8_t>(b)};
  ProgressStyle = style;
  std::string title(text);
  std::size_t pos = 0;
  ProgressScale = TakeWord(title, "WITHSCALE", pos);
  title = textui::LTrim(textui::RTrim(title));
  if (title.size() > kMaxTitle) title.resize(kMaxTitle);
  ProgressTitle = title;
}

void SetProgressColors(uint8_t barFg, uint8_t barBg, uint8_t boxFg, uint8_t boxBg) {
  BarColor = ColorPair{barFg, barBg};
  ProgressColor = ColorPair{boxFg, boxBg};
}

void StartMessageBoxes() {
  gSettings = Settings{};
  ForgetProgress();
}

}  // namespace screen
