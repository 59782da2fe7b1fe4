// Word wrap: reformatting a paragraph to the wrap width, and the question
// for the width. The paragraph is rebuilt in memory and goes into the line
// list only when it fits there, so a text that cannot take it stays as it was.
#include <algorithm>
#include <string>
#include <vector>

#include "core/errors.h"
#include "editor/internal.h"
#include "memo/lines.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "textui/textui.h"

namespace editor::detail {

namespace {

bool IsBlankLine(uint16_t n) {
  return !memo::HasStorage(n) || memo::Line(n).find_first_not_of(' ') == std::string_view::npos;
}

std::string Stripped(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : WithoutTrailingBlanks(text.substr(first));
}

// Joins the next line's words to `line` with one blank, as many as the
// longest line allows; false when not even one word fits.
bool JoinWords(std::string& line, std::string& next) {
  if (line.size() + 1 + next.size() <= kLongestJoin) {
    line += ' ' + next;
    next.clear();
    return true;
  }
  const std::size_t room = kLongestJoin - line.size() - 1;
  const std::size_t cut = next.rfind(' ', room);
  if (line.size() + 1 >= kLongestJoin || cut == std::string::npos || cut == 0) return false;
  line += ' ' + next.substr(0, cut);
  next = Stripped(next.substr(cut));
  return true;
}

// Where the line breaks: the start of the first word that ends beyond the
// width (0-based), or npos when there is no word before it to keep.
std::size_t BreakBefore(const std::string& line, std::size_t width) {
  std::size_t start = line.find_first_not_of(' ');
  bool wordBefore = false;
  while (start != std::string::npos) {
    std::size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    if (end > width) return wordBefore ? start : std::string::npos;
    wordBefore = true;
    start = line.find_first_not_of(' ', end);
  }
  return std::string::npos;
}

// A key typed meanwhile ends a reformat; asked every few lines, so that a
// long paragraph does not spend its time asking.
bool KeyWaits(std::size_t linesDone) {
  if (linesDone % 32 != 31) return false;
  plat::Pump();
  return core::KeyReady();
}

// The paragraph's lines filled to `width`. `complete` tells whether it got
// to the end; if not (an unbreakable line, a key), what is left follows as it was.
std::vector<std::string> Refill(std::vector<std::string> lines, std::size_t width, bool& complete, bool& tooLong) {
  std::vector<std::string> out;
  std::string current = WithoutTrailingBlanks(lines[0]);
  std::size_t next = 1;
  complete = false;
  tooLong = false;
  for (;;) {
    while (current.size() <= width && next < lines.size()) {
      lines[next] = Stripped(lines[next]);
      if (lines[next].empty()) {
        ++next;
        continue;
      }
      if (!JoinWords(current, lines[next])) break;
      if (lines[next].empty()) ++next;
    }
    if (current.size() <= width && next >= lines.size()) {
      out.push_back(current);
      complete = true;
      return out;
    }
    const std::size_t at = current.size() > width ? BreakBefore(current, width) : std::string::npos;
    if (at == std::string::npos || KeyWaits(out.size())) {
      tooLong = at == std::string::npos;
      out.push_back(current);
      for (; next < lines.size(); ++next) out.push_back(lines[next]);
      return out;
    }
    const std::size_t indent = current.find_first_not_of(' ');
    out.push_back(WithoutTrailingBlanks(current.substr(0, at)));
    current = std::string(indent, ' ') + current.substr(at);
  }
}

void ShiftBlockForReformat(uint16_t first, uint16_t last, uint16_t newLast) {
  Block& b = R().block;
  if (!b.marked) return;
  const int delta = newLast - last;
  if (b.begin.line > last) b.begin.line = static_cast<uint16_t>(b.begin.line + delta);
  else if (b.begin.line > first) b.begin = {first, 1};
  if (b.end.line > last) b.end.line = static_cast<uint16_t>(b.end.line + delta);
  else if (b.end.line >= first) b.end = {newLast, kEndOfLine};
  CheckBlock();
}

// Lines first..last of the text become `lines`; false when the text cannot
// hold them (nothing changes then).
bool ReplaceLines(uint16_t first, uint16_t last, const std::vector<std::string>& lines) {
  const std::size_t old = last - first + 1u;
  if (memo::LineCount - old + lines.size() > memo::MaxLines) return false;
  if (lines.size() < old) memo::RemoveLines(static_cast<uint16_t>(first + lines.size()), static_cast<uint16_t>(old - lines.size()));
  if (lines.size() > old) memo::InsertLines(static_cast<uint16_t>(first + old), static_cast<uint16_t>(lines.size() - old));
  for (std::size_t i = 0; i < lines.size(); ++i) SetLine(static_cast<uint16_t>(first + i), lines[i]);
  return true;
}

}  // namespace

void Reformat() {
  Run& r = R();
  if (!memo::SoftReturns) return;
  if (IsBlankLine(r.curLine) || (r.block.marked && r.curLine > r.block.end.line)) {
    MoveDown();
    return ColumnOne();
  }
  if (r.opt.autoSave && !r.memo) {
    if (!SaveText(2)) WriteErrorMessage();
    r.autoSaveCount = 0;
  }
  const std::size_t width = WrapWidth;
  uint16_t first = r.curLine;
  while (first < memo::LineCount && memo::Line(first).size() >= width && memo::Line(first).find(' ') == std::string_view::npos)
    ++first;
  uint16_t last = first;
  while (last < memo::LineCount && !IsBlankLine(static_cast<uint16_t>(last + 1)) &&
         !(r.block.marked && last == r.block.end.line))
    ++last;
  std::vector<std::string> lines;
  for (uint16_t n = first; n <= last; ++n) lines.emplace_back(memo::Line(n));
  bool complete = false, tooLong = false;
  const std::vector<std::string> filled = Refill(std::move(lines), width, complete, tooLong);
  if (!ReplaceLines(first, last, filled)) return FullTextMessage();
  MarkChanged();
  const auto newLast = static_cast<uint16_t>(first + filled.size() - 1);
  ShiftBlockForReformat(first, last, newLast);
  const uint16_t target = std::min<uint16_t>(static_cast<uint16_t>(newLast + 1), memo::LineCount);
  r.screenRow = static_cast<uint16_t>(std::min<int>(r.screenRow + (target - r.curLine), r.winHeight));
  r.curLine = target;
  ColumnOne();
  Redraw();
  ShowStatus();
  if (tooLong) Notify(" Zeile zu lang... Nur 254 Zeichen sind erlaubt."_cp);
}

void AskWrapWidth() {
  Run& r = R();
  int width = 0;
  do {
    std::string answer = std::to_string(WrapWidth);
    AskLine("Zeilenumbruchweite (0=Fenster Weite):", answer, 79);
    width = textui::ValInt(answer);
    if (width == 0) width = r.winWidth;
  } while (width < 2 || width > 128);
  WrapWidth = static_cast<uint8_t>(width);
  if (memo::SoftReturns) Reformat();
}

}  // namespace editor::detail
