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

// The settings of both boxes as every start finds them (titles empty).
struct Settings {
  uint8_t msgTopRow = 12;
  uint8_t msgStyle = 1;
  ColorPair msgTextColor{7, 0};
  ColorPair msgFrameColor{7, 0};
  char msgNoWait = 0;
  char msgNoWaitHidden = 1;
  BoxRect progressBox{10, 12, 70, 14};
  uint8_t progressStyle = 1;
  bool progressScale = false;
  uint8_t progressChar = 0xDD;
  ColorPair barColor{7, 0};
  ColorPair progressColor{7, 0};
};
constexpr Settings kDefaults;

}  // namespace

uint8_t MsgTopRow = kDefaults.msgTopRow;
uint8_t MsgStyle = kDefaults.msgStyle;
std::string MsgTitle;
ColorPair MsgTextColor = kDefaults.msgTextColor;
ColorPair MsgFrameColor = kDefaults.msgFrameColor;
char MsgNoWait = kDefaults.msgNoWait;
char MsgNoWaitHidden = kDefaults.msgNoWaitHidden;
bool MsgOpen = false;

BoxRect ProgressBox = kDefaults.progressBox;
uint8_t ProgressStyle = kDefaults.progressStyle;
std::string ProgressTitle;
bool ProgressScale = kDefaults.progressScale;
uint8_t ProgressChar = kDefaults.progressChar;
ColorPair BarColor = kDefaults.barColor;
ColorPair ProgressColor = kDefaults.progressColor;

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

}  // namespace

char MessageBox(std::string_view text, std::string_view keys) {
  if (MsgOpen) {
    PopWindow();
    MsgOpen = false;
  }

  std::string body(text);
  std::size_t pos = 0;
  const bool center = TakeWord(body, "CENTERTEXT", pos);
  bool timed = false;
  uint32_t seconds = 0;
  if (TakeWord(body, "TIMEOUT=", pos)) {
    timed = true;
    std::size_t end = pos;
    while (end < body.size() && body[end] != ' ') {
      if (body[end] >= '0' && body[end] <= '9' && seconds < 100000)
        seconds = seconds * 10 + static_cast<uint32_t>(body[end] - '0');
      ++end;
    }
    if (end < body.size()) ++end;  // the blank after the number goes too
    body.erase(pos, end - pos);
  }
  if (body.empty()) return 0;

  std::vector<std::string> lines = SplitLines(body);
  const int last = textui::ScreenRows();
  // Frame rows above and below: more lines than that do not fit.
  if (static_cast<int>(lines.size()) > last - 2) lines.resize(static_cast<std::size_t>(last - 2));
  const int count = static_cast<int>(lines.size());
  int w = 0;
  for (const auto& l : lines) w = std::max(w, static_cast<int>(l.size()));

  const int x = (76 - w) / 2 + 3;
  int t = MsgTopRow == 255 ? (21 - count) / 2 : MsgTopRow;
  if (t < 1) t = 1;
  int b = t + count + 1;
  if (b > last) {
    t -= b - last;
    b = last;
  }

  const int cursorX = plat::WhereX();
  const int cursorY = plat::WhereY();
  const bool rowCol = textui::RowColMode;
  textui::RowColMode = false;  // the box is placed in absolute screen positions
  // Kept by hand: the colour stack could fail for want of memory, and a box
  // reports nothing itself.
  const uint8_t sayColor = textui::SayColor;
  const uint8_t savedAttr = plat::TextAttr();

  PushWindow(static_cast<uint8_t>(x - 2), static_cast<uint8_t>(t), static_cast<uint8_t>(x + w + 3),
             static_cast<uint8_t>(b + 1));
  textui::SayColor = Attribute(MsgFrameColor);  // boxes are drawn in the SAY colour
  textui::Box(x - 2, t, x + w + 1, b, MsgStyle, MsgTitle);
  HideCursor();

  const uint8_t lineAttr = Attribute(MsgTextColor);
  for (int i = 0; i < count; ++i) {
    std::string line = lines[static_cast<std::size_t>(i)];
    if (center || count == 1)
      line.insert(0, static_cast<std::size_t>((w - static_cast<int>(line.size())) / 2), ' ');
    textui::PutText(line, t + 1 + i, x, lineAttr);
  }

  char answer = 0;
  const bool noWait = IsNoWaitSet(keys);
  if (noWait) {
    MsgOpen = true;
    if (keys[0] == MsgNoWait) RestoreCursor();
  } else {
    answer = WaitForAnswer(keys, timed, seconds);
    RestoreCursor();
  }

  textui::SayColor = sayColor;
  plat::SetTextAttr(savedAttr);
  plat::GotoXY(cursorX, cursorY);
  textui::RowColMode = rowCol;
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
  const Settings& d = kDefaults;
  MsgTopRow = d.msgTopRow;
  MsgStyle = d.msgStyle;
  MsgTitle.clear();
  MsgTextColor = d.msgTextColor;
  MsgFrameColor = d.msgFrameColor;
  MsgNoWait = d.msgNoWait;
  MsgNoWaitHidden = d.msgNoWaitHidden;
  MsgOpen = false;
  ProgressBox = d.progressBox;
  ProgressStyle = d.progressStyle;
  ProgressTitle.clear();
  ProgressScale = d.progressScale;
  ProgressChar = d.progressChar;
  BarColor = d.barColor;
  ProgressColor = d.progressColor;
  ForgetProgress();
}

}  // namespace screen
