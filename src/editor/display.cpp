// Drawing: the frame, the text area row by row, the status line, the ruler,
// the cursor. Rows are written straight into screen memory, so that no
// character of the text is taken for a console control code and the
// console never scrolls; the text area is drawn again only where it changed.
#include <algorithm>
#include <string>

#include "core/restore.h"
#include "editor/internal.h"
#include "memo/lines.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/messages.h"
#include "textui/textui.h"

namespace editor::detail {

namespace {

// Nine small dots and the last digit of the tens, for every tenth column.
std::string RulerText() {
  std::string ruler;
  // The loop overshoots: 26 rounds of ten characters give 260, and the resize cuts that to 254.
  // Column 90 shows 9, column 100 shows 0.
  for (int tens = 1; ruler.size() < 254; ++tens) {
    ruler += std::string(9, static_cast<char>(0xF9));
    ruler += static_cast<char>('0' + tens % 10);
  }
  ruler.resize(254);
  return ruler;
}

void PutCells(int col, int row, std::string_view text, const uint8_t* attrs, uint8_t attr) {
  // A cell is two bytes, the character and then its attribute. Nothing here clips, so the caller
  // must keep the text within its row and, if it passes `attrs`, give one entry for each
  // character.
  uint8_t* cell = plat::VideoMemory() + plat::CellIndex(col, row) * 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    cell[2 * i] = static_cast<uint8_t>(text[i]);
    cell[2 * i + 1] = attrs != nullptr ? attrs[i] : attr;
  }
}

// Cuts as well as fills: "12345" at width 3 becomes "123", so rows and number fields keep their
// exact width.
std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

int TopLine() { return R().curLine - R().screenRow + 1; }

}  // namespace

uint8_t Attr(int entry) {
  const screen::ColorPair c = ActiveColors[static_cast<std::size_t>(std::clamp(entry, 1, kColorEntries) - 1)];
  return plat::ColorAttribute(c.Fg, c.Bg);
}

// Window edges and options must be final before this runs, because rows, scrolling and the default
// wrap width build on its results. A framed window of columns 1 to 80 and rows 1 to 25 with a
// status line gets columns 2 to 79 and rows 3 to 24, so 78 by 22; a ruler takes one more row at
// the bottom.
void ComputeInner() {
  EditorWindow& w = ActiveWindow;
  const Options& o = R().opt;
  const bool frame = (w.Style & 0x3F) != 0 && !o.fullScreen;
  w.InnerLeft = frame ? w.Left + 1 : w.Left;
  w.InnerRight = frame ? w.Right - 1 : w.Right;
  w.InnerBottom = frame ? w.Bottom - 1 : w.Bottom;
  w.InnerTop = static_cast<uint8_t>(w.Top + (frame ? 1 : 0) + (o.noStatus ? 0 : 1));
  if (o.ruler) --w.InnerBottom;
  R().winWidth = static_cast<uint8_t>(std::max(1, w.InnerRight - w.InnerLeft + 1));
  R().winHeight = static_cast<uint8_t>(std::max(1, w.InnerBottom - w.InnerTop + 1));
}

void DrawWindowFrame() {
  if (R().opt.fullScreen) return;
  const EditorWindow& w = ActiveWindow;
  const screen::ColorPair c = ActiveColors[2];
  textui::PushColors();
  textui::SetColors(c.Fg, c.Bg, c.Fg, c.Bg);
  textui::Box(w.Left, w.Top, w.Right, w.Bottom, w.Style, w.Title);
  textui::PopColors();
}

void RepairFrame() {
  const core::Restore<uint8_t> explode(textui::ExplodeMode, 1);
  const core::Restore<bool> clear(textui::ClearBoxes, false);
  DrawWindowFrame();
  ShowStatus();
}

void UseTextArea() {
  const EditorWindow& w = ActiveWindow;
  plat::Window(w.InnerLeft, w.InnerTop, w.InnerRight, w.InnerBottom);
  plat::SetTextAttr(Attr(1));
}

void ClearTextArea() {
  if (R().quiet) return;
  UseTextArea();
  plat::ClrScr();
}

void DrawRow(int row) {
  Run& r = R();
  if (r.quiet || row < 1 || row > r.winHeight) return;
  // Kept as a long and checked against 1 and MaxLines before it is cut to 16 bits. A row without a
  // stored line is drawn as blanks.
  const long n = TopLine() + row - 1;
  const bool stored = n >= 1 && n <= memo::MaxLines && memo::HasStorage(static_cast<uint16_t>(n));
  const std::string_view text = stored ? memo::Line(static_cast<uint16_t>(n)) : std::string_view{};
  const Block& b = r.block;
  // Lines strictly between the block's ends are marked over the whole width, blanks after the text
  // included; for the first and last line InBlock decides column by column.
  const bool inside = b.marked && n > b.begin.line && n < b.end.line;
  const uint8_t plain = Attr(1), marked = Attr(2);
  std::string cells(r.winWidth, ' ');
  std::vector<uint8_t> attrs(r.winWidth, plain);
  for (int c = 0; c < r.winWidth; ++c) {
    const int col = r.firstCol + c;
    if (col <= static_cast<int>(text.size())) cells[static_cast<std::size_t>(c)] = text[static_cast<std::size_t>(col - 1)];
    if (inside || (stored && b.marked && InBlock(static_cast<uint16_t>(n), static_cast<uint16_t>(col))))
      attrs[static_cast<std::size_t>(c)] = marked;
  }
  PutCells(ActiveWindow.InnerLeft, ActiveWindow.InnerTop + row - 1, cells, attrs.data(), plain);
}

void DrawCursorRow() { DrawRow(R().screenRow); }

void Redraw() {
  Run& r = R();
  if (r.quiet) return;
  HideCursor();
  if (r.opt.ruler) {
    static const std::string ruler = RulerText();
    std::string part = r.firstCol <= ruler.size() ? ruler.substr(r.firstCol - 1, r.winWidth) : "";
    part = Padded(part, r.winWidth);
    // Turns the wrap column into a place in the visible part: WrapWidth 80 with firstCol 11 gives
    // place 70.
    const int mark = WrapWidth - r.firstCol + 1;
    if (memo::SoftReturns && mark >= 1 && mark <= r.winWidth) part[static_cast<std::size_t>(mark - 1)] = ']';
    PutCells(ActiveWindow.InnerLeft, ActiveWindow.InnerBottom + 1, part, nullptr, Attr(4));
  }
  if (r.screenRow > r.curLine) r.screenRow = r.curLine;
  for (int row = 1; row <= r.winHeight; ++row) DrawRow(row);
  ShowCursor();
}

bool BlockVisible() {
  const Block& b = R().block;
  const int top = TopLine();
  return b.marked && b.end.line >= top && b.begin.line < top + R().winHeight;
}

void ScrollViewDown() {
  if (R().quiet) return;
  // Shifted rows keep the colours they were drawn with, so a visible block means a full redraw.
  // Otherwise only row 1 is filled, from a curLine and screenRow that the caller must have updated
  // already.
  if (BlockVisible()) return Redraw();
  UseTextArea();
  plat::GotoXY(1, 1);
  plat::InsLine();
  DrawRow(1);
}

void ScrollViewUp() {
  if (R().quiet) return;
  if (BlockVisible()) return Redraw();
  UseTextArea();
  plat::GotoXY(1, 1);
  plat::DelLine();
  DrawRow(R().winHeight);
}

int StatusRow() { return ActiveWindow.InnerTop - 1; }

void WriteStatusRow(std::string_view text, uint8_t attribute) {
  if (StatusRow() < 1) return;
  const std::string row = Padded(std::string(text.substr(0, std::min<std::size_t>(text.size(), 80))), R().winWidth);
  PutCells(ActiveWindow.InnerLeft, StatusRow(), row, nullptr, attribute);
}

void ShowStatus() {
  const Run& r = R();
  if (r.opt.noStatus || r.quiet) return;
  static constexpr plat::Cp437Text kModeWords[] = {"Vergrößern  "_cp, "Verkleinern "_cp, "Verschieben "_cp};
  // Each choice for this first field is 12 characters wide, so the line number starts at column 20
  // and the column number at 33. ShowPosition overwrites just those two fields, so a changed width
  // here needs new places there.
  std::string text = r.windowMode >= 1 && r.windowMode <= 3 ? std::string(kModeWords[r.windowMode - 1])
                     : r.memo                              ? std::string(" >> MEMO << ")
                                                           : Padded(StatusName, 12);
  text += " Zeile " + Padded(std::to_string(r.curLine), 5);
  text += " Spalte " + Padded(std::to_string(r.curCol), 3);
  text += " ";
  text += InsertOn ? "Einfügemodus  "_cp : "Überschreiben "_cp;
  text += " ";
  text += memo::SoftReturns ? "Zeilenumbruch Ein" : "Zeilenumbruch Aus";
  text += r.block.marked ? " Block" : "      ";
  WriteStatusRow(text, Attr(4));
}

void ShowPosition() {
  const Run& r = R();
  if (r.opt.noStatus || r.quiet || StatusRow() < 1) return;
  const auto put = [&](int at, std::string number, std::size_t width) {
    if (at > r.winWidth) return;
    number = Padded(std::move(number), std::min<std::size_t>(width, static_cast<std::size_t>(r.winWidth - at + 1)));
    PutCells(ActiveWindow.InnerLeft + at - 1, StatusRow(), number, nullptr, Attr(4));
  };
  put(20, std::to_string(r.curLine), 5);
  put(33, std::to_string(r.curCol), 3);
}

void HideCursor() { textui::CursorOff(); }

void ShowCursor() {
  if (R().opt.show) return;
  const int top = plat::VideoMode() == 7 ? 11 : 6;
  const int start = InsertOn ? top - 1 : top;
  // The high byte is the first scan line of the cursor, the low byte the last. Outside mode 7,
  // inserting gives 5 to 7 (0x0507) and overwriting the flatter 6 to 7 (0x0607).
  textui::SetCursorShape(static_cast<uint16_t>((start << 8) | (top + 1)));
}

void PlaceCursor() {
  UseTextArea();
  plat::GotoXY(R().screenCol, R().screenRow);
}

void UnknownCommandTone() {
  plat::Sound(2200);
  plat::Delay(30);
}

void RefusedTone() {
  plat::Sound(990);
  plat::Delay(30);
  plat::Sound(770);
  plat::Delay(30);
}

void Notify(std::string_view text) {
  screen::MessageBox(std::string(text) + ";Taste drücken... CENTERTEXT"_cp, "");
}

void SetColumn(uint16_t col) {
  Run& r = R();
  col = std::clamp<uint16_t>(col, 1, kMaxColumn);
  const uint16_t oldFirst = r.firstCol;
  // Scrolls sideways just far enough to keep the column in view: with firstCol 1 and a width of
  // 78, column 79 makes firstCol 2 and screenCol 78. The full redraw is needed only when firstCol
  // moved.
  if (col < r.firstCol) r.firstCol = col;
  else if (col >= r.firstCol + r.winWidth) r.firstCol = static_cast<uint16_t>(col - r.winWidth + 1);
  r.curCol = col;
  r.screenCol = static_cast<uint16_t>(col - r.firstCol + 1);
  if (r.firstCol != oldFirst) Redraw();
}

void ColumnOne() { SetColumn(1); }

}  // namespace editor::detail
