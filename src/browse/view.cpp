// The view: columns and layout, the page of records, drawing, and the keys
// that move over records and columns.
#include "browse/view.h"

#include <algorithm>

#include "core/errors.h"
#include "forms/readgets.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keys.h"
#include "screen/windows.h"
#include "table/table.h"
#include "textui/textui.h"

namespace browse::detail {

namespace scan = plat::scan;

namespace {

// Shows the records of the current work area as a grid and turns keys into moves over it. SetUp
// must run first: it works out the rows and columns and fills the first page, after which Run
// reads keys until an exit key comes or ended_ is set. A record move shifts the work area first
// and then brings rows_, curRow_ and the screen into line with it. Column moves touch only
// firstScrolled_, curCol_ and the positions, and redraw from the texts cached in rows_.
constexpr char kHeadingChar = '\xC4';    // ─
constexpr char kSeparatorChar = '\xB3';  // │
constexpr uint8_t kSeparatorFg = 8;      // dark grey
constexpr uint8_t kExitKeys[] = {13, 27};

bool IsExitKey(uint8_t key) {
  return std::find(std::begin(kExitKeys), std::end(kExitKeys), key) != std::end(kExitKeys);
}

std::string ExitKeyName(uint8_t key) {
  if (key == 13) return "Enter";
  if (key == 27) return "ESC";
  // Control keys are named by their letter: 21 gives 'A' + 20, shown as ^U. Enter would come out
  // as ^M here, so it is handled above.
  if (key >= 1 && key <= 26) return std::string{'^', static_cast<char>('A' + key - 1)};
  return std::string(1, static_cast<char>(key));
}

// Cuts or pads to exactly `width` characters, so a cell covers whatever stood there before; a
// negative width gives an empty text.
std::string Fit(std::string s, int width) {
  s.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return s;
}

// Writes `text` into `line` at `at` when it fits wholly.
void PutPart(std::string& line, std::size_t at, const std::string& text) {
  if (at + text.size() <= line.size()) line.replace(at, text.size(), text);
}

// The name without its directories.
std::string BaseName(const std::string& path) {
  // The colon counts as well, so a path with just a drive, such as C:NAMES, also loses its prefix.
  const std::size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void DrainKeys() {
  while (core::KeyReady()) core::WaitKey();
}

int DisplayLength(const Column& c) { return c.type == 'M' ? 4 : table::FieldLen(c.field); }

// ---- Set-up and layout -------------------------------------------------------

View::View(std::string command) : command_(std::move(command)) {
  textui::GetColors(sayFg_, sayBg_, getFg_, getBg_);
}

// The order matters: column widths need the usable area from Layout, locking needs the widths, and
// drawing rows needs the positions. If the work area is at its end, NewPage sets ended_ and Run
// returns without reading a key.
void View::SetUp() {
  opt_ = ParseCommand(command_);
  indexed_ = table::IndexPresent && table::HasIndex != nullptr && table::HasIndex();
  Layout();
  BuildColumns();
  LockColumns();
  curCol_ = 0;
  firstScrolled_ = locked_;
  // The search starts after the locked columns, so a FIRSTFIELD that names a locked one changes
  // nothing.
  for (int c = locked_; c < static_cast<int>(cols_.size()); ++c)
    if (opt_.firstField != 0 && cols_[c].field == opt_.firstField) firstScrolled_ = curCol_ = c;
  PlaceScrolledColumns();
  DrawWindow();
  // Positions in this view are absolute, so the text window is set to the full screen once the box
  // is drawn.
  plat::Window(1, 1, plat::kScreenCols, textui::ScreenRows());
  NewPage(table::RecNo());
  DrawLegend();
  DrawHeadings();
  textui::CursorOn();
}

void View::Layout() {
  const Settings& s = Config();
  const int frame = s.style & 0x3F;
  uLeft_ = s.left;
  uRight_ = s.right;
  uTop_ = s.top;
  uBottom_ = s.bottom;
  // A frame takes one cell on each side; without one, a title that is not blank still takes the
  // top row.
  if (frame >= 1 && frame <= 5) {
    ++uLeft_, --uRight_, ++uTop_, --uBottom_;
  } else if (!textui::RTrim(s.title).empty()) {
    ++uTop_;
  }
  // A low window gives up the legend first, then the status line.
  bool menu = !opt_.noMenu, status = !opt_.noStatus;
  promptRow_ = uBottom_;
  int dataRows = 0;
  for (;;) {
    // With the default window of rows 1 to 25, no frame and no title, the legend is row 1, the
    // headings row 2, data rows 3 to 23, the status line row 24 and the prompt row 25, which makes
    // 21 data rows. NOPROMPT moves the status line to row 25 and gives 22.
    int row = uTop_;
    legendRow_ = menu ? row++ : 0;
    headingRow_ = row++;
    firstDataRow_ = row;
    statusRow_ = status ? (opt_.noPrompt ? uBottom_ : uBottom_ - 1) : 0;
    const int lastDataRow = uBottom_ - (opt_.noPrompt ? 0 : 1) - (status ? 1 : 0);
    dataRows = lastDataRow - firstDataRow_ + 1;
    if (dataRows >= 1 || (!menu && !status)) break;
    if (menu)
      menu = false;
    else
      status = false;
  }
  // At least one row is kept even when the window has no room, because rows_[curRow_] is used
  // without a check.
  rows_.assign(static_cast<std::size_t>(std::max(dataRows, 1)), Row{});
  curRow_ = 0;
}

void View::BuildColumns() {
  std::vector<FieldSpec> chosen = opt_.fields;
  // Without FIELDS, or when none of its names is a field, every field shows.
  if (chosen.empty())
    for (int f = 1; f <= table::FieldCount(); ++f)
      chosen.push_back({static_cast<uint8_t>(f), true, {}});
  cols_.clear();
  for (const FieldSpec& chosenField : chosen) {
    if (cols_.size() == kMaxColumns) break;
    Column c;
    c.field = chosenField.field;
    c.type = table::FieldType(chosenField.field);
    c.editable = chosenField.editable;
    c.heading = chosenField.heading.empty() ? table::Field(chosenField.field) : chosenField.heading;
    // Wide enough for both the data and the heading: a field of length 3 headed AMOUNT gets width
    // 6. The next line then limits this to the usable width.
    const int wanted = std::max(DisplayLength(c), static_cast<int>(c.heading.size()));
    c.width = std::max(1, std::min(wanted, UsableWidth()));
    cols_.push_back(c);
  }
}

// The screen column where the first scrolled column begins; each locked column takes its width
// plus one cell for the separator.
int View::ScrollStart() const {
  int p = uLeft_;
  for (int c = 0; c < locked_; ++c) p += cols_[c].width + 1;
  return p;
}

void View::LockColumns() {
  const int n = static_cast<int>(cols_.size());
  locked_ = opt_.lock >= 0 && opt_.lock <= n ? opt_.lock : 0;
  // Locked columns must leave room for the scrolled ones.
  const auto fits = [&] {
    // While scrolled columns remain, the first of them needs at least one cell. With every column
    // locked, ScrollStart() - 2 is the last cell of the last one, since the separator after it is
    // not needed.
    return locked_ < n ? ScrollStart() <= uRight_ : ScrollStart() - 2 <= uRight_;
  };
  while (locked_ > 0 && !fits()) --locked_;
  // With columns 1 to 80 and three fields, the first two locked at widths 50 and 40, scrolling
  // would start at 1 + 51 + 41 = 93, so the lock drops to one column. Scrolling then starts at 52
  // and the other columns are cut to 29 cells, so each fits on the screen by itself.
  const int room = uRight_ - ScrollStart() + 1;
  for (int c = locked_; c < n; ++c) cols_[c].width = std::max(1, std::min(cols_[c].width, room));
}

void View::PlaceScrolledColumns() {
  const int n = static_cast<int>(cols_.size());
  // Zero marks a column as hidden, so those between the locked ones and firstScrolled_ stay hidden
  // unless placed below.
  pos_.assign(cols_.size(), 0);
  int p = uLeft_;
  for (int c = 0; c < locked_; ++c) {
    pos_[c] = p;
    p += cols_[c].width + 1;
  }
  lastScrolled_ = firstScrolled_ - 1;
  for (int c = firstScrolled_; c < n; ++c) {
    // A column is shown whole or not at all, but the first scrolled one is always placed, which
    // ShowColumn relies on to finish. Three columns of width 30 in 80 cells start at 1, 32 and 63;
    // the third would end at 92 and is left out.
    if (p + cols_[c].width - 1 > uRight_ && c > firstScrolled_) break;
    pos_[c] = p;
    lastScrolled_ = c;
    p += cols_[c].width + 1;
  }
}

// ---- The page ------------------------------------------------------------------

void View::ReadRow(Row& row) const {
  row.recNo = table::RecNo();
  row.deleted = table::Deleted();
  row.texts.resize(cols_.size());
  for (std::size_t c = 0; c < cols_.size(); ++c) row.texts[c] = table::FieldText(cols_[c].field);
}

// Once the end or an error is met, the remaining rows are emptied, so no old records stay below
// the last one.
void View::FillRows(int from) {
  const int n = static_cast<int>(rows_.size());
  bool end = false;
  for (int r = from; r < n; ++r) {
    if (end || table::dEOF()) {
      rows_[r] = Row{};
      end = true;
      continue;
    }
    ReadRow(rows_[r]);
    // There is no skip after the last row, so a full page leaves the work area on its last record.
    if (r + 1 < n) {
      table::SKIP(1);
      end = core::ErrorNr != 0;  // a failed read shows no further rows
    }
  }
}

void View::Settle(int32_t recNo) {
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    if (rows_[r].recNo != recNo) continue;
    curRow_ = r;
    // Skips the GO when the work area already stands on the record.
    if (table::RecNo() != recNo) table::GO(recNo);
    return;
  }
  table::GO(recNo);
  curRow_ = 0;
  FillRows(0);
  if (table::RecNo() != recNo) table::GO(recNo);
}

// Settle comes before DrawRows because it sets curRow_, and DrawRow highlights the cell on that
// row.
void View::NewPage(int32_t current) {
  if (table::dEOF()) {
    ended_ = true;  // no record to show any more
    return;
  }
  FillRows(0);
  Settle(current);
  DrawRows();
  DrawStatus();
}

// ---- Drawing ---------------------------------------------------------------------

void View::DrawWindow() {
  const Settings& s = Config();
  textui::Box(s.top - 1, s.left - 1, s.bottom - 1, s.right - 1, s.style, s.title);
}

void View::DrawAll() {
  DrawLegend();
  DrawHeadings();
  DrawRows();
  DrawStatus();
}

std::string View::LegendText() const {
  const bool modify = !opt_.noModify;
  std::string t;
  if (modify && !opt_.noDelete) t += "^U=Lösch. "_cp;
  std::string keys;
  // With the exit keys 13 and 27 this builds "Enter/ESC".
  for (uint8_t k : kExitKeys) keys += (keys.empty() ? "" : "/") + ExitKeyName(k);
  t += keys + "=Verlassen ";
  if (modify) t += "F2=Edit ";
  if (modify && !opt_.noAppend) t += "F3=Anhängen "_cp;
  if (modify && !opt_.noPack) t += "F4=Pack ";
  t += "F5=Geh zu ";
  if (indexed_) t += "F6=Finde ";
  if (opt_.command) t += "F7=Befehl ";
  return t;
}

void View::DrawLegend() {
  if (legendRow_ == 0) return;
  textui::PutText(Fit(LegendText(), UsableWidth()), legendRow_, uLeft_, Config().statusAttr);
}

void View::DrawHeadings() {
  // The rule is drawn over the full width first, which wipes the old headings after sideways
  // scrolling and shows through behind headings shorter than their column.
  textui::PutText(std::string(static_cast<std::size_t>(UsableWidth()), kHeadingChar), headingRow_,
                  uLeft_, textui::SayColor);
  for (std::size_t c = 0; c < cols_.size(); ++c)
    if (pos_[c] != 0)
      textui::PutText(cols_[c].heading.substr(0, cols_[c].width), headingRow_, pos_[c],
                      textui::SayColor);
}

uint8_t View::RowAttr(int r) const {
  return rows_[r].deleted ? Config().deletedAttr : textui::GetColor;
}

void View::DrawRow(int r) {
  const int row = ScreenRow(r);
  textui::PutText(textui::Spaces(UsableWidth()), row, uLeft_, textui::SayColor);
  const Row& data = rows_[r];
  if (data.recNo == 0) return;
  const uint8_t attr = RowAttr(r);
  // The separator's background is the one found there, the window's.
  const uint8_t separator = static_cast<uint8_t>(kSeparatorFg | (textui::SayColor & 0x70));
  // With every column locked, lastScrolled_ is below firstScrolled_ and the last locked column
  // ends the row.
  const int lastShown = lastScrolled_ >= firstScrolled_ ? lastScrolled_ : locked_ - 1;
  for (int c = 0; c <= lastShown; ++c) {
    if (pos_[c] == 0) continue;
    textui::PutText(Fit(data.texts[c], cols_[c].width), row, pos_[c], attr);
    if (c < lastShown)
      textui::PutText(std::string(1, kSeparatorChar), row, pos_[c] + cols_[c].width, separator);
  }
  // Writing the cells has just overwritten the highlight, so it is put on again.
  if (r == curRow_) Highlight(true);
}

void View::DrawRows() {
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) DrawRow(r);
}

// Works on curRow_ and curCol_ as they stand, so it must be switched off before either changes.
// Switching off restores the row's own colour, which differs for deleted records. With FREEZE, the
// highlight shows only on that field.
void View::Highlight(bool on) {
  if (rows_[curRow_].recNo == 0 || !Visible(curCol_)) return;
  if (opt_.freezeField != 0 && cols_[curCol_].field != opt_.freezeField) return;
  textui::PutAttr(cols_[curCol_].width, ScreenRow(curRow_), pos_[curCol_],
                  on ? Config().cursorAttr : RowAttr(curRow_));
}

void View::PlaceCursor() const {
  if (Visible(curCol_)) plat::GotoXY(pos_[curCol_], ScreenRow(curRow_));
}

// Moves the data rows on the screen by one (+1: up, -1: down) and reads the
// row that comes in from the current record.
void View::ScrollRows(int direction) {
  const int n = static_cast<int>(rows_.size());
  const auto width = static_cast<std::size_t>(UsableWidth());
  // The work area must already stand on the incoming record. Cells are copied starting from the
  // end they move towards, so no row is overwritten before it has been copied. The row that leaves
  // is rotated into the place of the incoming one and read over.
  if (direction > 0) {
    std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
    for (int r = 0; r + 1 < n; ++r)
      screen::CopyCells(screen::ScreenCell(uLeft_, ScreenRow(r + 1)),
                        screen::ScreenCell(uLeft_, ScreenRow(r)), width);
  } else {
    std::rotate(rows_.rbegin(), rows_.rbegin() + 1, rows_.rend());
    for (int r = n - 1; r > 0; --r)
      screen::CopyCells(screen::ScreenCell(uLeft_, ScreenRow(r - 1)),
                        screen::ScreenCell(uLeft_, ScreenRow(r)), width);
  }
  const int incoming = direction > 0 ? n - 1 : 0;
  ReadRow(rows_[incoming]);
  DrawRow(incoming);
}

std::string View::KeyText(std::size_t limit) const {
  if (!indexed_ || table::IndexKeyRoutine == nullptr) return {};
  const table::KeyRoutine key = table::IndexKeyRoutine(1);
  return key != nullptr ? key().substr(0, limit) : std::string();
}

std::string View::StatusText() const {
  std::string line = "BROWSE ║< :>║"_cp + textui::Spaces(12) + "║"_cp + textui::Spaces(12) +
                     "║KL:   ║"_cp + textui::Spaces(9) + "║Rec:"_cp + textui::Spaces(15) + "║"_cp +
                     textui::Spaces(3);
  // The template is 79 characters long and is cut or padded to the window. The offsets below count
  // into it, and PutPart leaves out a part that would pass the right edge.
  line.resize(static_cast<std::size_t>(UsableWidth()), ' ');
  PutPart(line, 9, "C");  // one file system: drive C
  PutPart(line, 13, table::CurrentAlias());
  if (indexed_) {
    PutPart(line, 26,
            BaseName(table::IndexFileName != nullptr ? table::IndexFileName(1) : "").substr(0, 12));
    const std::string key = KeyText(255);
    PutPart(line, 42, textui::IntStr(static_cast<int32_t>(key.size()), 3));
    PutPart(line, 46, key.substr(0, 9));
  }
  const std::string rec = std::to_string(table::RecNo());
  // Record 12 of 340 shows as "12/340" in 13 cells, from offset 60 up to 73. A narrower line has
  // just the record number in 6 cells, and below 66 cells not even that.
  if (line.size() >= 73)
    PutPart(line, 60, Fit(rec + "/" + std::to_string(table::RecCount()), 13));
  else
    PutPart(line, 60, Fit(rec, 6));
  PutPart(line, 76, table::Deleted() ? "Del" : "   ");
  return line;
}

void View::DrawStatus() {
  if (statusRow_ != 0) textui::PutText(StatusText(), statusRow_, uLeft_, Config().statusAttr);
}

// ---- Moves over records --------------------------------------------------------

bool View::MoveDown() {
  // The skip itself finds out whether there is a next record. On failure the old record is
  // restored before anything is drawn, so page and work area still agree.
  const int32_t from = table::RecNo();
  table::SKIP(1);
  if (table::dEOF() || core::ErrorNr != 0) {
    table::GO(from);
    return false;
  }
  // Must come before curRow_ changes or the rows scroll; otherwise the highlight would stay on the
  // old row or be copied along with it.
  Highlight(false);
  if (curRow_ + 1 < static_cast<int>(rows_.size())) {
    ++curRow_;
    // This also covers an empty row whose record has appeared since the page was read, because its
    // recNo is 0.
    if (rows_[curRow_].recNo != table::RecNo()) Refill(curRow_);
  } else {
    ScrollRows(+1);
  }
  Highlight(true);
  DrawStatus();
  return true;
}

bool View::MoveUp() {
  const int32_t from = table::RecNo();
  table::SKIP(-1);
  if (table::dBOF() || core::ErrorNr != 0) {
    if (table::RecNo() != from) table::GO(from);
    return false;
  }
  Highlight(false);
  if (curRow_ > 0) {
    --curRow_;
    if (rows_[curRow_].recNo != table::RecNo()) Refill(curRow_);
  } else {
    ScrollRows(-1);
  }
  Highlight(true);
  DrawStatus();
  return true;
}

// The page no longer matches the order (it changed under the view): the
// rows from `r` down are read again from the current record.
void View::Refill(int r) {
  // FillRows moves the work area, so the record is noted first for Settle to return to.
  const int32_t current = table::RecNo();
  FillRows(r);
  Settle(current);
  for (int k = r; k < static_cast<int>(rows_.size()); ++k) DrawRow(k);
}

bool View::PageDown() {
  const int last = static_cast<int>(rows_.size()) - 1;
  if (rows_[last].recNo == 0) return false;  // the page is not full
  // Goes to the record on the last row, which becomes the first row of the next page. With 21 rows
  // and curRow_ at 5, that is a skip of 15.
  if (curRow_ < last) table::SKIP(last - curRow_);
  if (table::dEOF()) table::GO(rows_[last].recNo);
  NewPage(table::RecNo());
  return true;
}

bool View::PageUp() {
  const int32_t from = table::RecNo();
  // Goes up curRow_ records to the first row and then one page less one, so the old first row
  // becomes the last. With 21 rows and curRow_ at 5 the skip is -25: from record 35, with 30 on
  // the first row, the new page runs from 10 to 30 in record number order.
  table::SKIP(-(curRow_ + static_cast<int>(rows_.size()) - 1));
  if (table::RecNo() == from) return false;  // at the first record
  NewPage(table::RecNo());
  return true;
}

void View::GoFirst() {
  table::GoTop();
  NewPage(table::RecNo());
}

void View::GoLast() {
  // The page starts at the last record, so that record stands alone on the first row with empty
  // rows below.
  table::GoBottom();
  NewPage(table::RecNo());
}

void View::RecordMoved(bool moved) {
  // A refused move leaves the rule of an append in force.
  if (moved) PutBackEnterRule();
}

// ---- Moves over columns --------------------------------------------------------

void View::ShowColumn(int c) {
  if (c < locked_ || Visible(c)) return;
  const int oldFirst = firstScrolled_;
  if (c < firstScrolled_) firstScrolled_ = c;
  PlaceScrolledColumns();
  // Moves the first scrolled column right one step at a time, so the view shifts no further than
  // needed. With three columns of width 30 in 80 cells, going to the third hides just the first.
  // The loop ends at the latest when c itself comes first.
  while (!Visible(c) && firstScrolled_ < c) {
    ++firstScrolled_;
    PlaceScrolledColumns();
  }
  if (firstScrolled_ != oldFirst) {
    DrawHeadings();
    DrawRows();
  }
}

void View::ColumnLeft() {
  if (curCol_ == 0) return;
  Highlight(false);
  // The column changes only after the highlight is off, since Highlight looks at curCol_.
  ShowColumn(--curCol_);
  Highlight(true);
}

void View::ColumnRight() {
  if (curCol_ + 1 >= static_cast<int>(cols_.size())) return;
  Highlight(false);
  ShowColumn(++curCol_);
  Highlight(true);
}

void View::ScrollTo(int first, int current) {
  Highlight(false);
  const bool scrolled = first != firstScrolled_;
  firstScrolled_ = first;
  curCol_ = current;
  PlaceScrolledColumns();
  if (scrolled) {
    DrawHeadings();
    DrawRows();
  }
  Highlight(true);
}

void View::ScreenLeft() {
  const int n = static_cast<int>(cols_.size());
  if (locked_ >= n) return;
  // Already at the leftmost screen, so only the cursor moves, to the first scrolled column.
  if (firstScrolled_ <= locked_) return ScrollTo(firstScrolled_, firstScrolled_);
  const int room = uRight_ - ScrollStart() + 1;
  // Collects columns leftwards from the one before the current screen while they fit with their
  // separators. In 80 cells with widths of 30 and firstScrolled_ at 4, columns 3 and 2 use 61; a
  // third would make 92, so the new screen starts at column 2.
  int c = firstScrolled_ - 1;
  int used = cols_[c].width;
  while (c - 1 >= locked_ && used + 1 + cols_[c - 1].width <= room) used += 1 + cols_[--c].width;
  ScrollTo(c, c);
}

void View::ScreenRight() {
  const int n = static_cast<int>(cols_.size());
  if (locked_ >= n) return;
  // The last column is already on the screen, so only the cursor moves to it.
  if (lastScrolled_ + 1 >= n) return ScrollTo(firstScrolled_, n - 1);
  ScrollTo(lastScrolled_ + 1, lastScrolled_ + 1);
}

// ---- Keys ------------------------------------------------------------------------

void View::Run() {
  while (!ended_) {
    PlaceCursor();
    const uint8_t key = core::WaitKey();
    if (key != 0 && IsExitKey(key)) {
      forms::SGLastKey = key;
      // Keys typed ahead are dropped so that they do not reach whatever runs after the view.
      DrainKeys();
      return;
    }
    // A zero byte announces an extended key, whose scan code is the next byte and must be read at
    // once.
    if (key == 0)
      Extended(core::WaitKey());
    else
      Plain(key);
  }
  forms::SGLastKey = 0;  // the view ended by itself
}

void View::Extended(uint8_t scanCode) {
  switch (scanCode) {
    case scan::Up: return RecordMoved(MoveUp());
    case scan::Down: return RecordMoved(MoveDown());
    case scan::PgDn: return RecordMoved(PageDown());
    case scan::PgUp: return RecordMoved(PageUp());
    case scan::Home: GoFirst(); return RecordMoved(true);
    case scan::End: GoLast(); return RecordMoved(true);
    case scan::Left:
    case scan::ShiftTab: return ColumnLeft();
    case scan::Right: return ColumnRight();
    case scan::CtrlLeft: return ScreenLeft();
    case scan::CtrlRight: return ScreenRight();
    case scan::CtrlHome:
      if (IsMemoColumn()) Edit(true);
      return;
    default: break;
  }
  // The moves above and Ctrl-Home on a memo field work under PLAIN as well.
  if (opt_.plain) return;  // the function keys are read and dropped
  switch (scanCode) {
    case scan::F2: return Edit(true);
    case scan::F3: return Append();
    case scan::F4: return Pack();
    case scan::F5: return GoToRecord();
    case scan::F6: return Find();
    case scan::F7: return ChangeCommand();
    case scan::F8: return Search();
    default: break;  // F1, F9, F10, Ins, Del and the rest do nothing
  }
}

bool View::StartsEdit(uint8_t key) const {
  if (IsMemoColumn()) return false;
  if (key >= 32 && key <= 126) return true;
  constexpr uint8_t kUmlauts[] = {132, 142, 148, 153, 129, 154};  // ä Ä ö Ö ü Ü
  if (std::find(std::begin(kUmlauts), std::end(kUmlauts), key) != std::end(kUmlauts)) return true;
  // Control keys start an edit unless listed here: 4 does, 7 does not. Plain has handled 5, 9, 13,
  // 21 and 24 before asking.
  constexpr uint8_t kNotEditing[] = {5, 7, 9, 13, 21, 22, 24};
  return key >= 1 && key <= 26 &&
         std::find(std::begin(kNotEditing), std::end(kNotEditing), key) == std::end(kNotEditing);
}

void View::Plain(uint8_t key) {
  switch (key) {
    case 5: return RecordMoved(MoveUp());     // Ctrl-E
    case 24: return RecordMoved(MoveDown());  // Ctrl-X
    case 9:
    case 13: return ColumnRight();
    case 21: return DeleteOrRecall();  // Ctrl-U
    default: break;
  }
  if (!StartsEdit(key)) return;
  // The key stays waiting: it is the first key of the edit.
  plat::UnreadKeys(std::string(1, static_cast<char>(key)));
  Edit(false);
}

}  // namespace browse::detail
