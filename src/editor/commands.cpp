// The key tables and the commands that move the cursor and change the text:
// typing, line ends, deleting, tabs, words, pages and the ways of leaving.
#include <algorithm>
#include <string>

#include "editor/internal.h"
#include "memo/lines.h"
#include "memo/memo.h"
#include "platform/cp437.h"
#include "screen/messages.h"
#include "textui/textui.h"
#include "core/errors.h"

namespace editor {

// Commands of the control keys. The row is the control code minus 1; entry 0 stands for the key
// pressed alone, the further entries for a second key, at its capital letter minus 64. Ctrl-K B is
// thus row 10, entry 2. Zero means that nothing is bound.
uint8_t CtrlKeyTable[kCtrlKeys][kCtrlEntries];
// Commands of the extended keys, indexed by the key's code without any shift; here too 0 means
// unbound.
uint8_t ExtKeyTable[kExtKeys];

namespace detail {

namespace {

struct Binding {
  uint8_t key;  // control code, or the letter of a second key
  uint8_t command;
};

// Codes 11, 15 and 17 are left out: they start the two-key commands of the next three tables, and
// entry 0 of their rows stays 0.
constexpr Binding kCtrlAlone[] = {
    {1, cmd::WordLeft},    {2, cmd::Reformat},   {3, cmd::PageDown},     {4, cmd::Right},
    {5, cmd::Up},          {6, cmd::WordRight},  {7, cmd::DeleteChar},   {8, cmd::DeleteLeft},
    {9, cmd::Tab},         {12, cmd::RepeatSearch}, {13, cmd::NewLine},  {14, cmd::InsertLine},
    {16, cmd::Literal},    {18, cmd::PageUp},    {19, cmd::Left},        {20, cmd::DeleteWord},
    {22, cmd::InsertToggle}, {23, cmd::SaveAndLeave}, {24, cmd::Down},   {25, cmd::DeleteLine},
    {27, cmd::Leave}};
constexpr Binding kCtrlK[] = {{'B', cmd::MarkBegin}, {'C', cmd::CopyBlock},  {'D', cmd::SaveAndLeave},
                              {'H', cmd::HideBlock}, {'K', cmd::MarkEnd},    {'P', cmd::Print},
                              {'Q', cmd::Quit},      {'R', cmd::ReadBlock},  {'S', cmd::SaveFile},
                              {'V', cmd::MoveBlock}, {'W', cmd::WriteBlock}, {'Y', cmd::DeleteBlock}};
// Ctrl-O F: the window mode, which the Scroll Lock key started on a PC keyboard.
constexpr Binding kCtrlO[] = {{'N', cmd::GoToLine}, {'R', cmd::WrapWidthAsk}, {'W', cmd::WrapToggle},
                              {'F', cmd::WindowMode}};
constexpr Binding kCtrlQ[] = {{'A', cmd::Replace}, {'B', cmd::ToBlockBegin}, {'C', cmd::EndOfText},
                              {'F', cmd::Find},    {'K', cmd::ToBlockEnd},   {'R', cmd::TopOfText}};
// The keys are PC extended key codes, such as 72 for the up arrow. Code 15 is bound to Nothing,
// which DispatchCommand passes over silently, while a number without a case there ends in
// UnknownCommandTone.
constexpr Binding kExtended[] = {
    {15, cmd::Nothing},       {16, cmd::Quit},        {35, cmd::Help},          {45, cmd::SaveAndLeave},
    {59, cmd::Help},          {60, cmd::SaveFile},    {61, cmd::LoadFile},      {64, cmd::PrintText},
    {65, cmd::MarkBegin},     {66, cmd::MarkEnd},     {67, cmd::Find},          {71, cmd::StartOfLine},
    {72, cmd::Up},            {73, cmd::PageUp},      {75, cmd::Left},          {77, cmd::Right},
    {79, cmd::EndOfLine},     {80, cmd::Down},        {81, cmd::PageDown},      {82, cmd::InsertToggle},
    {83, cmd::DeleteChar},    {84, cmd::HelpFile},    {85, cmd::ChangeDir},     {86, cmd::DefaultExtension},
    {89, cmd::PrinterSettings}, {91, cmd::HideBlock}, {92, cmd::Replace},       {93, cmd::ClearText},
    {115, cmd::WordLeft},     {116, cmd::WordRight},  {117, cmd::LeaveSaving},  {118, cmd::EndOfText},
    {132, cmd::TopOfText}};

// Writes each command at key minus offset. The index is not tested, so a new binding must keep it
// inside the row: with offset 64, 'B' gives 2, but 'b' would give 34.
template <std::size_t N>
void Bind(uint8_t* row, const Binding (&bindings)[N], int offset) {
  for (const Binding& b : bindings) row[b.key - offset] = b.command;
}

}  // namespace

// Both tables are cleared before they are filled, so bindings changed since the last call are lost
// and keys absent from the lists return to 0.
void ResetKeyTables() {
  std::fill(&CtrlKeyTable[0][0], &CtrlKeyTable[0][0] + kCtrlKeys * kCtrlEntries, uint8_t{0});
  std::fill(ExtKeyTable, ExtKeyTable + kExtKeys, uint8_t{0});
  for (const Binding& b : kCtrlAlone) CtrlKeyTable[b.key - 1][0] = b.command;
  Bind(CtrlKeyTable[11 - 1], kCtrlK, 64);
  Bind(CtrlKeyTable[15 - 1], kCtrlO, 64);
  Bind(CtrlKeyTable[17 - 1], kCtrlQ, 64);
  Bind(ExtKeyTable, kExtended, 0);
}

// ---- Helpers ------------------------------------------------------------------------

namespace {

uint16_t Length(uint16_t n) { return static_cast<uint16_t>(memo::Line(n).size()); }
bool NoEdit() { return R().opt.noEdit; }
bool Wrapping() { return memo::SoftReturns; }

// Digits, ASCII letters and the German umlauts and sharp s in code page 437. The cast comes first
// because char may be signed, and codes from 0x80 up would then compare as negative numbers.
bool IsWordChar(char ch) {
  const auto c = static_cast<uint8_t>(ch);
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0x84: case 0x94: case 0x81: case 0x8E: case 0x99: case 0x9A: case 0xE1: return true;
    default: return false;
  }
}

void MoveLeft() {
  Run& r = R();
  if (r.curCol <= 1) return;
  SetColumn(static_cast<uint16_t>(r.curCol - 1));
}

void MoveRight() {
  Run& r = R();
  if (r.curCol < kMaxColumn) SetColumn(static_cast<uint16_t>(r.curCol + 1));
}

void PageUp() {
  Run& r = R();
  const int target = r.curLine - r.winHeight;
  if (target > r.screenRow) {
    r.curLine = static_cast<uint16_t>(target);
    Redraw();
  } else {
    TopOfText();
  }
}

void GoToLastLine() {
  Run& r = R();
  r.screenRow = memo::LineCount > r.winHeight ? static_cast<uint16_t>(memo::LineCount - r.curLine + 1)
                                              : memo::LineCount;
  r.curLine = memo::LineCount;
  Redraw();
}

void PageDown() {
  Run& r = R();
  if (r.curLine >= memo::LineCount) return;
  const int lastShown = r.curLine - r.screenRow + r.winHeight;
  if (lastShown < memo::LineCount) {
    r.curLine = static_cast<uint16_t>(std::min<int>(r.curLine + r.winHeight, memo::LineCount));
    Redraw();
  } else {
    GoToLastLine();
  }
}

// The last page begins at a multiple of the area's height.
void EndOfText() {
  Run& r = R();
  // With 20 rows and 95 lines the page begins at 81 and the cursor is on row 15. With exactly 100
  // lines the formula gives 101, and the limit makes it 100: the last line then stands alone on
  // the top row.
  const int first = std::min<int>(r.winHeight * (memo::LineCount / r.winHeight) + 1, memo::LineCount);
  r.screenRow = memo::LineCount > r.winHeight ? static_cast<uint16_t>(memo::LineCount - first + 1) : memo::LineCount;
  r.curLine = memo::LineCount;
  Redraw();
}

void WordRight() {
  Run& r = R();
  const std::string line = LineText(r.curLine);
  if (r.curCol >= line.size()) {
    MoveDown();
    return ColumnOne();
  }
  // Without word wrap the first loop stops on the last character. In "ab cd" column 1 leads to 4,
  // and 4 leads to 5; the next call finds the cursor at the line's size and goes down. With word
  // wrap the search may run past the text up to WrapWidth, which is why at() answers a blank
  // there.
  const uint16_t stop1 = Wrapping() ? WrapWidth : static_cast<uint16_t>(line.size());
  const uint16_t stop2 = Wrapping() ? WrapWidth : static_cast<uint16_t>(line.size() + 1);
  uint16_t col = r.curCol;
  const auto at = [&](uint16_t c) { return c <= line.size() ? line[c - 1] : ' '; };
  while (col < stop1 && at(col) != ' ') ++col;
  while (col < stop2 && at(col) == ' ') ++col;
  SetColumn(std::max(col, r.curCol));
}

void WordLeft() {
  Run& r = R();
  // From the empty space right of the text the cursor first returns to the last character; from
  // column 1 it goes to the last character of the line above. Neither case searches for a word.
  if (r.curCol > Length(r.curLine)) {
    EndOfLine();
    return MoveLeft();
  }
  if (r.curCol == 1) {
    if (r.curLine == 1) return;
    MoveUp();
    EndOfLine();
    return MoveLeft();
  }
  const std::string line = LineText(r.curLine);
  const auto blank = [&](uint16_t c) { return line[c - 1] == ' '; };
  // Three runs to the left: out of the current word, over the blanks, and through the word before.
  // In "ab cd ef" column 7 goes to 6, then 5, then 3, the blank before "cd".
  uint16_t col = r.curCol;
  while (col > 1 && !blank(col)) --col;
  while (col > 1 && blank(col)) --col;
  while (col > 1 && !blank(col)) --col;
  // The last run stopped on the blank in front of the word, so one step right reaches its first
  // letter. A word that begins in column 1 has no such blank and needs no step.
  if (blank(col) && col >= 2 && col <= kLongestJoin) ++col;
  SetColumn(col);
}

// Block positions on `line` right of `col` (the begin only when strictly
// right, the end also at `col` itself when `endAtColumn`) move by `delta`.
void ShiftBlockColumns(uint16_t line, uint16_t col, int delta, bool endAtColumn) {
  // A begin at `col` stays, so a character inserted there joins the block. With endAtColumn an end
  // at `col` moves as well: for a block from 3 up to 6, a character typed at 6 makes the end 7 and
  // is inside. A deletion at 6 passes false, since that character lay behind the block.
  Block& b = R().block;
  if (b.begin.line == line && b.begin.col > col) b.begin.col = static_cast<uint16_t>(b.begin.col + delta);
  // kEndOfLine is a marker and not a column, so it must never be shifted.
  if (b.end.line == line && b.end.col != kEndOfLine && (b.end.col > col || (endAtColumn && b.end.col == col)))
    b.end.col = static_cast<uint16_t>(b.end.col + delta);
}

// A deletion can pull the end back onto the begin; a block without text is then hidden instead of
// staying marked.
void DropEmptyBlock() {
  const Block& b = R().block;
  if (b.marked && !Before(b.begin, b.end)) HideBlock();
}

// ---- Typing ------------------------------------------------------------------------

void WrapTypedWord() {
  Run& r = R();
  // Kept because NewLine moves the cursor, and the distance from the word's start to here is
  // needed afterwards.
  const uint16_t typedAt = r.curCol;
  const std::string line = LineText(r.curLine);
  // Left to the start of the word typed; right of the text counts as blank.
  const auto blankLeftOf = [&](uint16_t c) { return c - 2u >= line.size() || line[c - 2u] == ' '; };
  uint16_t col = typedAt;
  while (col > 1 && !blankLeftOf(col)) --col;
  // No blank lies to the left, so the word fills the line from its start and is split at the
  // cursor itself.
  if (col == 1) return NewLine();
  SetColumn(col);
  NewLine();
  // Relative steps, because NewLine may have indented the new line. If the word began at column 56
  // and the cursor was at 61, five steps restore its place within the word.
  for (int i = 0; i < typedAt - col; ++i) MoveRight();
}

// A plain character (or the next key taken literally) into the text.
void Type(uint8_t ch, bool literal) {
  Run& r = R();
  if (!memo::HasStorage(r.curLine)) SetLine(r.curLine, "");
  std::string line = LineText(r.curLine);
  if (r.curCol > kLongestJoin || line.size() >= kMaxColumn) return RefusedTone();
  // Code 127 deletes to the left when typed, and goes into the text only as a literal. Going
  // through DispatchCommand keeps the read-only test.
  if (ch == 127 && !literal) {
    DispatchCommand(cmd::DeleteLeft);
    return;
  }
  // The soft mark is taken off first, or padding and the new character could land behind it.
  if (Wrapping() && !line.empty() && line.back() == memo::SoftMark) line.pop_back();
  // Padded to curCol, one more than the insertion needs. For "ab" with the cursor at 5 the
  // insertion gives "ab  x" and a surplus blank, which is erased in overwrite mode and stripped as
  // trailing otherwise.
  if (line.size() < r.curCol) line.resize(r.curCol, ' ');
  line.insert(r.curCol - 1, 1, static_cast<char>(ch));
  // Overwriting is an insertion followed by removing the character pushed right: 'x' at column 2
  // of "abc" gives "axbc", then "axc".
  if (!InsertOn && r.curCol < line.size()) line.erase(r.curCol, 1);
  // Trailing blanks are not stored, so a blank typed at the end only moves the cursor, and the
  // padding above restores it before the next character. A refused line returns before the change
  // mark and the block are touched.
  if (!SetLine(r.curLine, WithoutTrailingBlanks(line))) return RefusedTone();
  MarkChanged();
  if (InsertOn && r.block.marked) ShiftBlockColumns(r.curLine, r.curCol, +1, true);
  const uint16_t first = r.firstCol;
  MoveRight();
  if (r.firstCol == first) DrawCursorRow();
  if (Wrapping() && r.curCol >= WrapWidth) WrapTypedWord();
}

void TypeLiteral() {
  uint8_t ch = core::WaitKey();
  // An extended key arrives as 0 followed by its code; that second byte is then used as the
  // character.
  if (ch == 0) ch = core::WaitKey();
  // Bell, the DOS end-of-file character, carriage return and line feed are dropped without a
  // message.
  if (ch == 7 || ch == 26 || ch == 13 || ch == 10) return;
  Type(ch, true);
}

// Blanks up to the next word start of the line above.
void Tab() {
  Run& r = R();
  if (r.curLine == 1) return Redraw();
  const std::string above = LineText(static_cast<uint16_t>(r.curLine - 1));
  // The column is searched in the line above: past the rest of a word, then past blanks. Above "ab
  // cd", column 2 leads to 6, so four blanks are inserted. If no further word follows, nothing
  // changes.
  std::size_t p = r.curCol;
  const auto at = [&](std::size_t c) { return above[c - 1]; };
  while (p <= above.size() && at(p) != ' ') ++p;
  while (p <= above.size() && at(p) == ' ') ++p;
  if (p > above.size()) return;
  std::string line = LineText(r.curLine);
  if (line.size() < r.curCol - 1u) line.resize(r.curCol - 1u, ' ');
  const uint16_t from = r.curCol;
  uint16_t col = r.curCol;
  // The length limit may end this before the target column is reached; with no blank inserted at
  // all, the text is not marked as changed.
  while (col < p && line.size() < kLongestJoin) {
    line.insert(col - 1u, 1, ' ');
    ++col;
  }
  if (col == from) return;
  SetLine(r.curLine, WithoutTrailingBlanks(line));
  MarkChanged();
  if (r.block.marked) ShiftBlockColumns(r.curLine, from, col - from, true);
  const uint16_t first = r.firstCol;
  SetColumn(col);
  if (r.firstCol == first) DrawCursorRow();
}

// ---- Deleting ----------------------------------------------------------------------

void JoinNextLine(std::string line) {
  Run& r = R();
  const std::string next = LineText(static_cast<uint16_t>(r.curLine + 1));
  // Too long a result leaves everything as it was, without a message. The caller's padding or
  // removed soft mark is lost too, as its changed copy is stored only below.
  if (line.size() + next.size() > kLongestJoin) return;
  const auto joinAt = static_cast<uint16_t>(line.size() + 1);
  SetLine(r.curLine, line + next);
  Block& b = r.block;
  for (Position* p : {&b.begin, &b.end}) {
    if (p->line == r.curLine + 1) {
      p->line = r.curLine;
      // With 10 characters in the first line joinAt is 11, so column 3 of the next line becomes
      // 13.
      if (p->col != kEndOfLine) p->col = static_cast<uint16_t>(p->col + joinAt - 1);
    }
  }
  // Positions on the joined line have already been moved up; this corrects those further down.
  BlockLineRemoved(static_cast<uint16_t>(r.curLine + 1));
  memo::RemoveLine(static_cast<uint16_t>(r.curLine + 1));
  MarkChanged();
  Redraw();
}

void DeleteLeft() {
  Run& r = R();
  if (r.curCol == 1) {
    if (r.curLine == 1) return;
    // At the end of the line above, DeleteChar finds no character, or only the soft mark, and
    // joins the two lines.
    MoveUp();
    EndOfLine();
    return DeleteChar();
  }
  // In the empty space right of the text there is nothing to delete.
  const bool beyond = r.curCol > Length(r.curLine) + 1;
  MoveLeft();
  if (!beyond) DeleteChar();
}

void DeleteWord() {
  Run& r = R();
  // Held during the repeated DeleteChar calls and cleared before the one status and screen update
  // at the end.
  r.quiet = true;
  if (!memo::HasStorage(r.curLine)) {
    DeleteLine();
    ColumnOne();
  } else if (r.curCol > Length(r.curLine)) {
    DeleteChar();
  } else if (memo::Line(r.curLine)[r.curCol - 1] == ' ') {
    while (r.curCol <= Length(r.curLine) && memo::Line(r.curLine)[r.curCol - 1] == ' ') DeleteChar();
  } else {
    // The first character goes whatever it is, then the word characters behind it: at the '-' of
    // "-abc de" this leaves " de". The line is read anew on each turn because DeleteChar rewrites
    // it.
    DeleteChar();
    while (r.curCol <= Length(r.curLine) && IsWordChar(memo::Line(r.curLine)[r.curCol - 1])) DeleteChar();
  }
  r.quiet = false;
  ShowStatus();
  Redraw();
}

// ---- Leaving -----------------------------------------------------------------------

// A file is written before the edit ends; when that fails, or the user gave
// no name for a new file, the text is not given up: the edit goes on.
bool SavedBeforeLeaving() {
  if (!SaveText(2)) {
    WriteErrorMessage();
    return false;
  }
  return !R().modified;
}

void SaveAndLeave() {
  Run& r = R();
  if (r.memo) {
    // A modified memo is saved. An unmodified one keeps a Remove set by ClearWholeText and
    // otherwise counts as Unchanged.
    if (r.modified) memo::EditResult = memo::EditOutcome::Save;
    else if (memo::EditResult != memo::EditOutcome::Remove) memo::EditResult = memo::EditOutcome::Unchanged;
  } else {
    if (r.modified && !SavedBeforeLeaving()) return;
    memo::EditResult = memo::EditOutcome::Save;
  }
  ShowStatus();
  r.leave = true;
}

// Only a modified text brings up the question, and only 'J' then ends the edit. Leaving this way
// sets Unchanged, even over an earlier Remove.
void Quit() {
  Run& r = R();
  bool leave = true;
  if (r.modified) {
    const std::string question = r.memo ? std::string("Unverändert lassen Memodatei? [J/N]"_cp)
                                        : "Unverändert lassen "_cp + textui::RTrim(StatusName) + "? [J/N]";
    leave = screen::MessageBox(question, "JN") == 'J';
  }
  if (leave) {
    r.leave = true;
    memo::EditResult = memo::EditOutcome::Unchanged;
  }
  ShowStatus();
  Redraw();
}

// Unlike SaveAndLeave, this writes a file even when it is not modified. A result of Remove skips
// the writing and is kept.
void LeaveSaving() {
  Run& r = R();
  if (r.memo) return SaveAndLeave();
  if (memo::EditResult != memo::EditOutcome::Remove) {
    if (!SavedBeforeLeaving()) return;
    memo::EditResult = memo::EditOutcome::Save;
  }
  r.leave = true;
}

void GoToLine() {
  Run& r = R();
  // AskLine works on goTo itself: an accepted number is offered again next time, an abandoned box
  // empties it.
  AskLine("Geh Zu Zeile:", K().goTo, 7);
  // Limited while still 32 bits wide, since seven digits can exceed what the 16-bit line number
  // holds.
  const int32_t value = std::min<int32_t>(textui::ValLong(K().goTo), memo::LineCount);
  if (value <= 0) return;
  r.curLine = static_cast<uint16_t>(value);
  r.screenRow = 1;
  Redraw();
  ShowStatus();
}

void AskHelpFileName() {
  // A copy is edited because AskLine empties its string when the box is abandoned; the old name
  // must survive that.
  std::string name = HelpFileName;
  if (AskLine("Hilfe-Datei:", name, 79) && !name.empty()) HelpFileName = name;
}

void ToBlockEdge(bool end) {
  Run& r = R();
  if (!r.block.marked) return;
  const Position p = end ? r.block.end : r.block.begin;
  r.curLine = std::min(p.line, memo::LineCount);
  // An end at kEndOfLine becomes the column after the last character. curLine has to be set first,
  // as the length is taken from it.
  SetColumn(p.col == kEndOfLine ? static_cast<uint16_t>(std::min<int>(Length(r.curLine) + 1, kMaxColumn)) : p.col);
  Redraw();
}

void AskClearText() {
  if (screen::MessageBox("Wirklich den ganzen Text löschen [J/N]?"_cp, "JN") == 'J') ClearWholeText();
}

}  // namespace

// ---- Commands other files use ----------------------------------------------------------

void MoveUp() {
  Run& r = R();
  if (r.curLine <= 1) return;
  // curLine and screenRow change together, which keeps the top line the same; at the window's edge
  // only curLine changes and the view scrolls.
  --r.curLine;
  if (r.screenRow > 1) --r.screenRow;
  else ScrollViewDown();
}

void MoveDown() {
  Run& r = R();
  if (r.curLine >= memo::LineCount) return;
  ++r.curLine;
  if (r.screenRow < r.winHeight) ++r.screenRow;
  else ScrollViewUp();
}

void TopOfText() {
  Run& r = R();
  r.curLine = r.screenRow = 1;
  r.curCol = r.screenCol = r.firstCol = 1;
  Redraw();
}

// With word wrap the cursor stops on the soft mark itself, where DeleteChar recognises it and
// joins the lines; otherwise it stops one past the last character. A line without storage leaves
// the cursor where it is.
void EndOfLine() {
  Run& r = R();
  if (!memo::HasStorage(r.curLine)) return;
  const std::string_view line = memo::Line(r.curLine);
  const std::size_t mark = line.find(memo::SoftMark);
  const std::size_t target = Wrapping() && mark != std::string_view::npos ? mark + 1 : line.size() + 1;
  SetColumn(static_cast<uint16_t>(std::min<std::size_t>(target, kLongestJoin)));
}

void TypeChar(uint8_t ch) { Type(ch, false); }

void NewLine() {
  Run& r = R();
  if (r.curLine >= memo::MaxLines) return FullTextMessage();
  if (!memo::HasStorage(r.curLine)) SetLine(r.curLine, "");
  // In overwrite mode no line is inserted: the cursor just goes to the start of the next one. A
  // failed insertion ends the same way.
  if (!InsertOn || !InsertEmptyLine(static_cast<uint16_t>(r.curLine + 1))) {
    MoveDown();
    return ColumnOne();
  }
  const uint16_t split = r.curLine, at = r.curCol;
  const std::string line = LineText(split);
  const std::string head = line.substr(0, std::min<std::size_t>(line.size(), at - 1u));
  const std::string tail = at <= line.size() ? line.substr(at - 1u) : std::string();
  SetLine(split, head);
  SetLine(static_cast<uint16_t>(split + 1), tail);
  MarkChanged();
  Block& b = r.block;
  // This must come before the loop: a position moved from the split line to split + 1 would
  // otherwise be shifted a second time.
  BlockLinesInserted(static_cast<uint16_t>(split + 1), 1);
  for (Position* p : {&b.begin, &b.end}) {
    if (p->line == split && p->col >= at && p->col != 0) {
      p->line = static_cast<uint16_t>(split + 1);
      // Splitting at column 3 turns column 5 of the old line into column 3 of the new one.
      if (p->col != kEndOfLine) p->col = static_cast<uint16_t>(p->col - (at - 1));
    }
  }
  ++r.curLine;
  if (r.screenRow < r.winHeight) ++r.screenRow;
  r.curCol = r.screenCol = r.firstCol = 1;
  // Indented like the line above.
  const std::size_t indent = head.find_first_not_of(' ');
  if (indent != std::string::npos && indent > 0) {
    std::string moved = tail;
    // The indent is cut down to what still fits within kLongestJoin beside the tail, if need be to
    // nothing.
    const std::size_t blanks = std::min<std::size_t>(indent, kLongestJoin > moved.size() ? kLongestJoin - moved.size() : 0);
    moved.insert(0, blanks, ' ');
    SetLine(r.curLine, moved);
    // Column 0 lies left of the whole text, so block positions anywhere on this line move with the
    // indent.
    if (b.marked) ShiftBlockColumns(r.curLine, 0, static_cast<int>(blanks), true);
    SetColumn(static_cast<uint16_t>(blanks + 1));
  }
  ShowStatus();
  Redraw();
}

void DeleteChar() {
  Run& r = R();
  std::string line = LineText(r.curLine);
  const bool onMark = Wrapping() && r.curCol <= line.size() && line[r.curCol - 1] == memo::SoftMark;
  if (r.curCol > line.size() || onMark) {
    if (r.curLine >= memo::LineCount) return;
    // A line that is empty takes the next one as it is; else one blank comes between.
    if (!line.empty() && line.size() < r.curCol) line.resize(r.curCol, ' ');
    if (onMark) line.erase(r.curCol - 1, 1);
    JoinNextLine(line);
  } else {
    line.erase(r.curCol - 1, 1);
    SetLine(r.curLine, line);
    MarkChanged();
    if (r.block.marked) {
      // A begin or end at the deleted column stays put; those further right move one left.
      ShiftBlockColumns(r.curLine, r.curCol, -1, false);
      DropEmptyBlock();
    }
    DrawCursorRow();
  }
  if (TextIsOneEmptyLine()) memo::EditResult = memo::EditOutcome::Remove;
}

void DeleteLine() {
  Run& r = R();
  MarkChanged();
  const uint16_t n = r.curLine;
  Block& b = r.block;
  if (b.marked && b.begin.line == n && b.end.line == n) {
    HideBlock();
  } else if (b.marked) {
    if (b.begin.line == n) b.begin.col = 1;
    if (b.end.line == n && n > 1) b.end = {static_cast<uint16_t>(n - 1), kEndOfLine};
  }
  // The last line is emptied and not removed, so the line count stays the same.
  if (n >= memo::LineCount) {
    SetLine(n, "");
    if (memo::LineCount == 1) memo::EditResult = memo::EditOutcome::Remove;
  } else {
    BlockLineRemoved(n);
    memo::RemoveLine(n);
  }
  DropEmptyBlock();
  ColumnOne();
  ShowStatus();
  Redraw();
}

void ClearWholeText() {
  Run& r = R();
  HideBlock();
  ClearAllLines();
  r.curLine = r.screenRow = 1;
  r.curCol = r.screenCol = r.firstCol = 1;
  EditFileName = "NONAME.TXT  ";
  StatusName = "NONAME.TXT  ";
  if (r.memo) EditFileName = ".";
  ShowStatus();
  Redraw();
  // Remove goes together with a cleared modified flag: were it still set, SaveAndLeave would
  // report Save for a memo.
  memo::EditResult = memo::EditOutcome::Remove;
  r.modified = r.keyChanged = false;
}

}  // namespace detail

using namespace detail;

void DispatchCommand(uint8_t command) {
  Run& r = R();
  // Read-only use is enforced in the cases below; NewLine, DeleteLine and their like do not test
  // for it themselves.
  const bool edit = !NoEdit();
  switch (command) {
    case cmd::DeleteLeft: if (edit) DeleteLeft(); break;
    case cmd::HideBlock:
      if (InsertOn && edit) {
        HideBlock();
        ShowStatus();
        Redraw();
      }
      break;
    case cmd::ReadBlock: if (InsertOn && edit) LoadText(1); break;
    // The order of the tests matters: SaveText runs only for a marked block in an editable text,
    // and the message follows only its failure.
    case cmd::WriteBlock: if (r.block.marked && edit && !SaveText(0)) WriteErrorMessage(); break;
    case cmd::CopyBlock: case cmd::MoveBlock:
      if (r.block.marked && InsertOn && edit) CopyBlock(command == cmd::MoveBlock);
      break;
    case cmd::DeleteBlock: if (r.block.marked && edit) DeleteBlock(); break;
    case cmd::Print: PrintText(r.block.marked); break;
    case cmd::SaveFile: if (!r.memo && !SaveText(2)) WriteErrorMessage(); break;
    case cmd::SaveAndLeave: SaveAndLeave(); break;
    case cmd::Quit: case cmd::Leave: Quit(); break;
    // Repeating a find is allowed in a read-only text; repeating a replace (lastSearch 2) is not.
    case cmd::RepeatSearch: if (edit || K().lastSearch == 1) FindReplace(K().lastSearch, true); break;
    case cmd::Find:
      K().lastSearch = 1;
      FindReplace(1, false);
      break;
    case cmd::Replace:
      if (edit) {
        K().lastSearch = 2;
        FindReplace(2, false);
        Redraw();
      }
      break;
    case cmd::ToBlockBegin: case cmd::ToBlockEnd: ToBlockEdge(command == cmd::ToBlockEnd); break;
    case cmd::DeleteWord: if (edit) DeleteWord(); break;
    case cmd::DeleteLine: if (edit) DeleteLine(); break;
    case cmd::Tab: if (edit) Tab(); break;
    case cmd::NewLine: if (edit) NewLine(); break;
    case cmd::InsertLine:
      if (edit) {
        // The line is split and the cursor returns to the end of the upper part, so the new line
        // opens below it.
        NewLine();
        MoveUp();
        EndOfLine();
      }
      break;
    case cmd::Nothing: break;
    case cmd::Help: ShowHelp(); break;
    case cmd::HelpFile: AskHelpFileName(); break;
    case cmd::SaveAs: if (!r.memo && !SaveText(1)) WriteErrorMessage(); break;
    case cmd::ChangeDir: ChangeDirectory(); break;
    case cmd::LoadFile: LoadText(0); break;
    case cmd::DefaultExtension: SetDefaultExtension(); break;
    case cmd::PrintText: PrintText(false); break;
    case cmd::PrinterSettings: PrinterSettings(); break;
    case cmd::GoToLine: GoToLine(); break;
    case cmd::WindowMode: RunWindowMode(); break;
    case cmd::ClearText: if (edit) AskClearText(); break;
    case cmd::StartOfLine: ColumnOne(); break;
    case cmd::PageDown: PageDown(); break;
    case cmd::Left: MoveLeft(); break;
    case cmd::Right: MoveRight(); break;
    case cmd::Down: MoveDown(); break;
    case cmd::Up: MoveUp(); break;
    case cmd::PageUp: PageUp(); break;
    case cmd::InsertToggle:
      if (edit) {
        InsertOn = !InsertOn;
        ShowCursor();
        ShowStatus();
      }
      break;
    case cmd::DeleteChar:
      // Right of the text only word wrap joins from afar; just past the end always.
      if (edit && (Wrapping() || r.curCol <= Length(r.curLine) + 1)) DeleteChar();
      break;
    case cmd::WordLeft: WordLeft(); break;
    case cmd::WordRight: WordRight(); break;
    case cmd::EndOfText: EndOfText(); break;
    case cmd::TopOfText: TopOfText(); break;
    case cmd::MarkBegin: MarkBlockBegin(); break;
    case cmd::MarkEnd: MarkBlockEnd(); break;
    case cmd::EndOfLine: EndOfLine(); break;
    case cmd::LeaveSaving: LeaveSaving(); break;
    case cmd::Literal: if (edit) TypeLiteral(); break;
    case cmd::WrapWidthAsk: AskWrapWidth(); break;
    case cmd::Reformat: if (edit) Reformat(); break;
    case cmd::WrapToggle:
      memo::SoftReturns = !memo::SoftReturns;
      // Wrapping right of the window's edge would hide the words it keeps.
      if (memo::SoftReturns && WrapWidth > r.winWidth) WrapWidth = r.winWidth;
      ShowStatus();
      if (r.opt.ruler) Redraw();
      break;
    default: UnknownCommandTone(); break;
  }
}

}  // namespace editor
