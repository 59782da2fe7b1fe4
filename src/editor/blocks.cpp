// The block: marking, copying, moving and deleting. A block is the text from
// its begin position up to its end position; an end column of kEndOfLine
// takes the end line whole and its line end with it. Operations that change
// several lines first check what they will make and change nothing when it
// does not fit; a move that fails halfway puts the text back as it was.
#include <algorithm>
#include <string>
#include <vector>

#include "editor/internal.h"
#include "memo/lines.h"
#include "platform/cp437.h"
#include "platform/system.h"

namespace editor::detail {

namespace {

constexpr plat::Cp437Text kLineTooLong = " Zeile zu lang... Nur 254 Zeichen sind erlaubt."_cp;
// Memory a copied block must leave free.
constexpr uint32_t kCopyReserve = 3000;

uint16_t Length(uint16_t n) { return static_cast<uint16_t>(memo::Line(n).size()); }

// A column of line n, at most one past its last character.
uint16_t Clamped(uint16_t n, uint16_t col) { return std::min<uint16_t>(col, static_cast<uint16_t>(Length(n) + 1)); }

// The text as it was, to be put back when an operation fails halfway.
struct Snapshot {
  std::vector<std::string> lines;
  Block block;
  uint16_t curLine, curCol;

  Snapshot() : block(R().block), curLine(R().curLine), curCol(R().curCol) {
    for (uint16_t n = 1; n <= memo::LineCount; ++n) lines.emplace_back(memo::Line(n));
  }
  void PutBack() const {
    memo::ClearLines();
    for (std::size_t i = 0; i < lines.size(); ++i) SetLine(static_cast<uint16_t>(i + 1), lines[i]);
    memo::LineCount = static_cast<uint16_t>(std::max<std::size_t>(lines.size(), 1));
    R().block = block;
    R().curLine = curLine;
    R().curCol = curCol;
  }
};

// The stretch of text a deletion takes out: from `from` up to `to` (not
// included); `dropLine` removes the line that is left empty at `from`.
struct Stretch {
  Position from, to;
  bool dropLine = false;
};

// The block as a stretch. Its end line's line end belongs to it for an end
// at kEndOfLine, and for a one-line block that covers its whole line.
Stretch BlockStretch() {
  const Block& b = R().block;
  Stretch s;
  s.from = {b.begin.line, Clamped(b.begin.line, b.begin.col)};
  const bool wholeLine = b.begin.line == b.end.line && s.from.col == 1 && b.end.col > Length(b.end.line);
  if (b.end.col == kEndOfLine || wholeLine) {
    if (b.end.line < memo::LineCount) {
      s.to = {static_cast<uint16_t>(b.end.line + 1), 1};
    } else {
      s.to = {b.end.line, static_cast<uint16_t>(Length(b.end.line) + 1)};
      s.dropLine = s.from.col == 1 && s.from.line > 1;
    }
  } else {
    s.to = {b.end.line, Clamped(b.end.line, b.end.col)};
  }
  return s;
}

// Where position q (outside the stretch) stands once the stretch is gone.
Position AfterDeletion(Position q, const Stretch& s) {
  if (Before(q, s.to)) return Before(q, s.from) ? q : s.from;
  if (q.line == s.to.line) q = {s.from.line, static_cast<uint16_t>(s.from.col + (q.col - s.to.col))};
  else q.line = static_cast<uint16_t>(q.line - (s.to.line - s.from.line));
  if (s.dropLine && q.line > s.from.line) --q.line;
  return q;
}

bool DeleteStretch(const Stretch& s) {
  const std::string first = LineText(s.from.line);
  const std::string joined = first.substr(0, s.from.col - 1u) + LineText(s.to.line).substr(std::min<std::size_t>(s.to.col - 1u, Length(s.to.line)));
  if (joined.size() > kLongestJoin) {
    Notify(kLineTooLong);
    return false;
  }
  if (s.to.line > s.from.line) memo::RemoveLines(static_cast<uint16_t>(s.from.line + 1), static_cast<uint16_t>(s.to.line - s.from.line));
  SetLine(s.from.line, joined);
  if (s.dropLine) RemoveTextLine(s.from.line);
  return true;
}

// Inserts the parts at `at` (the line padded up to it); returns the position
// after the inserted text, or none (line 0) after telling why it cannot be.
Position InsertParts(Position at, const std::vector<std::string>& parts) {
  std::string line = LineText(at.line);
  if (line.size() < at.col - 1u) line.resize(at.col - 1u, ' ');
  const std::string head = line.substr(0, at.col - 1u), tail = line.substr(at.col - 1u);
  const std::size_t k = parts.size();
  std::size_t total = 0;
  for (const std::string& p : parts) total += p.size();
  if (memo::LineCount + (k - 1) > memo::MaxLines || plat::MaxAvail() < total + kCopyReserve) {
    Notify("Block zu lang."_cp);
    return {};
  }
  if (head.size() + parts.front().size() + (k == 1 ? tail.size() : 0) > kLongestJoin ||
      (k > 1 && parts.back().size() + tail.size() > kLongestJoin)) {
    Notify(kLineTooLong);
    return {};
  }
  if (k > 1) memo::InsertLines(static_cast<uint16_t>(at.line + 1), static_cast<uint16_t>(k - 1));
  if (k == 1) {
    SetLine(at.line, head + parts[0] + tail);
    return {at.line, static_cast<uint16_t>(at.col + parts[0].size())};
  }
  SetLine(at.line, head + parts[0]);
  for (std::size_t i = 1; i + 1 < k; ++i) SetLine(static_cast<uint16_t>(at.line + i), parts[i]);
  const auto last = static_cast<uint16_t>(at.line + k - 1);
  SetLine(last, parts.back() + tail);
  return {last, static_cast<uint16_t>(parts.back().size() + 1)};
}

// The block end that stands for the position after an inserted text: the
// start of a line is the end of the line above.
Position AsBlockEnd(Position p) {
  if (p.col == 1 && p.line > 1) return {static_cast<uint16_t>(p.line - 1), kEndOfLine};
  return p;
}

bool CursorInsideBlock() {
  const Run& r = R();
  const Position p{r.curLine, r.curCol};
  const Block& b = r.block;
  const Position end = b.end.col == kEndOfLine ? Position{b.end.line, 0xFFFF} : b.end;
  return Before(b.begin, p) && Before(p, end);
}

void BlockChanged() {
  ShowStatus();
  Redraw();
}

}  // namespace

bool InBlock(uint16_t line, uint16_t col) {
  const Block& b = R().block;
  if (!b.marked || line < b.begin.line || line > b.end.line) return false;
  const bool afterBegin = line > b.begin.line || col >= b.begin.col;
  const bool beforeEnd = line < b.end.line || b.end.col == kEndOfLine || col < b.end.col;
  return afterBegin && beforeEnd;
}

void CheckBlock() {
  Block& b = R().block;
  b.marked = false;
  if (b.begin == b.end) {
    b = Block{};
    return;
  }
  if (b.begin.line == 0 || b.end.line == 0 || !Before(b.begin, b.end)) return;
  b.marked = true;
}

void MarkBlockBegin() {
  R().block.begin = {R().curLine, R().curCol};
  CheckBlock();
  BlockChanged();
}

void MarkBlockEnd() {
  Run& r = R();
  if (r.curCol == 1 && r.curLine > 1) {
    r.block.end = {static_cast<uint16_t>(r.curLine - 1), kEndOfLine};
    r.block.endInsideLine = false;
  } else {
    r.block.end = {r.curLine, r.curCol};
    r.block.endInsideLine = true;
  }
  CheckBlock();
  BlockChanged();
}

void HideBlock() { R().block = Block{}; }

std::vector<std::string> BlockParts() {
  const Block& b = R().block;
  const std::string first = LineText(b.begin.line);
  const auto from = [](const std::string& s, uint16_t col) { return col <= s.size() ? s.substr(col - 1u) : std::string(); };
  const auto upTo = [](const std::string& s, uint16_t col) { return s.substr(0, std::min<std::size_t>(s.size(), col - 1u)); };
  std::vector<std::string> parts;
  if (b.begin.line == b.end.line && b.end.col != kEndOfLine) {
    parts.push_back(upTo(from(first, b.begin.col), static_cast<uint16_t>(b.end.col - b.begin.col + 1)));
    return parts;
  }
  parts.push_back(from(first, b.begin.col));
  for (uint16_t n = static_cast<uint16_t>(b.begin.line + 1); n < b.end.line; ++n) parts.push_back(LineText(n));
  if (b.end.line > b.begin.line) parts.push_back(b.end.col == kEndOfLine ? LineText(b.end.line) : upTo(LineText(b.end.line), b.end.col));
  if (b.end.col == kEndOfLine) parts.emplace_back();
  return parts;
}

void BlockLinesInserted(uint16_t line, uint16_t count) {
  Block& b = R().block;
  for (Position* p : {&b.begin, &b.end})
    if (p->line >= line && p->line != 0) p->line = static_cast<uint16_t>(p->line + count);
}

void BlockLineRemoved(uint16_t line) {
  Block& b = R().block;
  for (Position* p : {&b.begin, &b.end})
    if (p->line > line) --p->line;
}

void DeleteBlock() {
  Run& r = R();
  const Stretch s = BlockStretch();
  if (!DeleteStretch(s)) return;
  MarkChanged();
  r.curLine = std::min(s.from.line, memo::LineCount);
  HideBlock();
  SetColumn(s.from.col);
  BlockChanged();
}

void CopyBlock(bool move) {
  Run& r = R();
  if (CursorInsideBlock()) return;
  const Block& b = r.block;
  const bool onItsLine = b.begin.line == b.end.line && b.end.col != kEndOfLine && r.curLine == b.begin.line;
  std::vector<std::string> parts = BlockParts();
  // Copied elsewhere, the text begins one column right of the cursor.
  const bool blankFirst = !onItsLine && r.curCol > 1;
  if (blankFirst) parts.front().insert(0, 1, ' ');
  const Snapshot before;
  Position at{r.curLine, r.curCol};
  if (move) {
    const Stretch s = BlockStretch();
    if (!DeleteStretch(s)) return;
    at = AfterDeletion(at, s);
  }
  const Position end = InsertParts(at, parts);
  if (end.line == 0) {
    before.PutBack();
    return BlockChanged();
  }
  MarkChanged();
  r.block.begin = {at.line, static_cast<uint16_t>(at.col + (blankFirst ? 1 : 0))};
  r.block.end = AsBlockEnd(end);
  CheckBlock();
  r.curLine = at.line;
  SetColumn(at.col);
  BlockChanged();
}

}  // namespace editor::detail
