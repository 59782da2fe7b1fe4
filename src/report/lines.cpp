// The lines of a report run: page heading, record and continuation lines
// with their word wrapping, group values, totals lines, and the memo reading
// of memo columns.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/country.h"
#include "core/restore.h"
#include "datetime/dates.h"
#include "memo/memo.h"
#include "report/format.h"
#include "report/internal.h"
#include "report/lines.h"
#include "report/output.h"
#include "report/report.h"
#include "table/fieldrecord.h"
#include "table/table.h"
#include "textui/textui.h"

namespace report::detail {

namespace {

// Upper limit for the text of an expression and for one memo line; what goes beyond it is dropped.
constexpr std::size_t kMaxText = 255;
constexpr uint8_t kUnknownField = 255;
// Memo fields count their start in blocks of this size, and MemoByte reads and caches the file in
// the same unit.
constexpr int64_t kMemoBlock = 512;
constexpr int kMemoEnd = 26;

// Both special numbers fail this test: 0 for an expression column and 255 for an unknown field.
// Code that uses a column's element or its memo state checks this first.
bool IsField(uint8_t n) { return n >= 1 && n <= kMaxColumns; }

// ---- Text helpers -----------------------------------------------------------------

// Cut to w characters, then blanks up to w.
std::string FitText(std::string_view t, int w) {
  // A negative width counts as 0 here, as it would turn into a huge size in the conversion.
  const std::size_t n = static_cast<std::size_t>(std::max(w, 0));
  std::string s(t.substr(0, n));
  s.resize(n, ' ');
  return s;
}

// Blanks in front up to w characters; a longer text stays as it is.
std::string PadLeft(std::string t, int w) {
  if (static_cast<int>(t.size()) < w) t.insert(0, static_cast<std::size_t>(w) - t.size(), ' ');
  return t;
}

std::string Blanks(int n) { return textui::Spaces(n); }

// Characters from..to (1-based, inclusive) of t, as far as t reaches.
std::string_view Chars(std::string_view t, int from, int to) {
  if (from < 1) from = 1;
  if (from > static_cast<int>(t.size()) || to < from) return {};
  // substr stops at the end of t, so a large `to` does no harm: characters 3 to 9 of "Hallo" are
  // "llo".
  return t.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

// The piece of `text` from `start` that fits `width`, broken after a blank
// where it can be; `next` gets where the rest begins (0 when nothing but
// blanks is left), and a rest switches MoreLines on.
std::string WrapSegment(std::string_view text, int start, int width, int& next) {
  const int length = static_cast<int>(text.size());
  // Positions are 1-based, so `end` is the last character that fits, while text[end] with its
  // 0-based index is the character right after it.
  int end = start + width - 1;
  // A column of no width takes nothing: there is no rest to carry on with.
  if (end >= length || width < 1) {
    next = 0;
    return FitText(textui::RTrim(Chars(text, start, end)), width);
  }
  std::string piece;
  // A blank right after the piece means that the piece ends with a whole word, and that blank is
  // skipped. "Haus und Hof" at width 8 gives "Haus und" and next = 10, the "H" of "Hof".
  if (text[static_cast<std::size_t>(end)] == ' ') {
    piece = std::string(Chars(text, start, end));
    next = start + width + 1;
  } else {
    while (end > start && text[static_cast<std::size_t>(end - 1)] != ' ') --end;
    if (end == start) end = start + width - 1;  // one word longer than the column: cut it
    // Here the piece ends with the last blank that fits. "Haus und Hof" at width 6 steps back from
    // 6 to 5, gives "Haus " padded to 6, and next = 6, the "u" of "und".
    piece = FitText(Chars(text, start, end), width);
    next = end + 1;
  }
  // A rest of blanks counts as no rest, otherwise it would cause an empty continuation line.
  // moreLines is switched on here but not off, since other columns of the same line may have set
  // it.
  if (next > length || textui::RTrim(text.substr(static_cast<std::size_t>(next - 1))).empty()) next = 0;
  else gRun.moreLines = true;
  return piece;
}

// Thousands separators into a number text: "-1234567,89" -> "-1.234.567,89".
std::string InsertThousands(std::string_view number) {
  const std::string t = textui::LTrim(textui::RTrim(number));
  const std::size_t decimal = t.find(core::DecimalChar);
  // Without a decimal character `decimal` is npos, and the whole text is taken.
  const std::string whole = t.substr(0, decimal);
  std::string out;
  int digits = 0;
  for (auto it = whole.rbegin(); it != whole.rend(); ++it) {
    out.insert(out.begin(), *it);
    // Counting runs from the right and includes the sign, so a separator can end up in front:
    // "123456" becomes ".123.456" and "-123456" becomes "-.123.456". The two erases below remove
    // it.
    if (++digits % 3 == 0) out.insert(out.begin(), core::ThousandsChar);
  }
  if (!out.empty() && out[0] == core::ThousandsChar) out.erase(0, 1);
  else if (out.size() > 1 && out[0] == '-' && out[1] == core::ThousandsChar) out.erase(1, 1);
  if (decimal != std::string::npos) out += t.substr(decimal);
  return out;
}

// Heading line k (1..3) of a column heading, fitted to the width.
std::string HeadingPart(std::string h, int k, int width) {
  // A heading without ";" is a single line: "Name" gives "Name" for k = 1 and blanks for 2 and 3.
  // In "A;B;C;D" the part "D" is not reached, as k ends at 3.
  if (h.find(';') == std::string::npos) h += ';';
  std::size_t start = 0;
  for (int i = 1; i < k; ++i) {
    const std::size_t semicolon = h.find(';', start);
    if (semicolon == std::string::npos) return FitText("", width);
    start = semicolon + 1;
  }
  const std::size_t end = h.find(';', start);
  return FitText(h.substr(start, end == std::string::npos ? std::string::npos : end - start), width);
}

std::string CenterLine(std::string_view t) {
  const std::string text = textui::RTrim(t);
  // The left margin is taken off here because the caller puts marginText in front of the result.
  // With width 80, margins of 5 and 5 and a text of 20, room is 50 and 25 blanks precede the text.
  const int room = Definition.PageWidth - Definition.LeftMargin - Definition.RightMargin -
                   static_cast<int>(text.size());
  return Blanks(room / 2) + text;
}

// Every ";"-separated part of `text` as a centred line.
void CenteredLines(std::string_view text) {
  std::string t = textui::RTrim(text);
  // The closing ";" lets the loop treat the last part like the others. "A;B" becomes "A;B;" and
  // writes two lines; "A;;B" has an empty line in the middle. A blank text becomes ";" and writes
  // nothing.
  if (t.empty() || t.back() != ';') t += ';';
  for (std::size_t semicolon; t != ";" && (semicolon = t.find(';')) != std::string::npos;) {
    ReportWriteLn(gRun.marginText + CenterLine(std::string_view(t).substr(0, semicolon)));
    t.erase(0, semicolon + 1);
  }
}

void WriteCodes(std::string_view codes) {
  // Control codes go out with RawOutput on, text lines with it off. The flag is set to off
  // afterwards, not to its earlier value.
  RawOutput = true;
  ReportWrite(ExpandControlCodes(codes));
  RawOutput = false;
}

// ---- Field values -----------------------------------------------------------------

std::string ElementText(const uint8_t* element, std::size_t capacity) {
  // The first byte is the length. It is limited to the capacity, so that a damaged length byte
  // does not read beyond the field.
  const std::size_t n = std::min<std::size_t>(element[0], capacity);
  return std::string(reinterpret_cast<const char*>(element + 1), n);
}

// The text of a C or D element.
std::string FieldTextOf(const ColumnRun& c) {
  // A date element is read with a capacity of 10, whatever length the table gives for the field.
  return ElementText(c.element, c.type == 'D' ? 10 : c.length);
}

// The decimals also decide how the bytes are stored: a 48-bit real with decimals, a 32-bit integer
// without. Pass the table field's decimals, not those of the report column, or the bytes are read
// as the wrong type.
double NumberOf(const uint8_t* element, uint8_t decimals) {
  if (decimals > 0) return reinterpret_cast<const table::Real48*>(element)->Get();
  return reinterpret_cast<const table::Int32LE*>(element)->Get();
}

std::string Logical(const uint8_t* element) { return element[0] != 0 ? "T" : "F"; }

bool HasDigit(std::string_view t) {
  return std::any_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ReportExpression, run with the caller's coordinate mode.
std::string CallExpression(std::string_view name, uint8_t width) {
  // Name and width reach the hook through these globals, so they must be set before the call. Nine
  // characters are what a FieldName of ten holds after its marker.
  ExpressionName = textui::RTrim(name.substr(0, 9));
  ExpressionWidth = width;
  std::string t;
  {
    const core::Restore<bool> rowColMode(textui::RowColMode, gRun.callerRowColMode);
    t = ReportExpression();
  }
  if (t.size() > kMaxText) t.resize(kMaxText);
  return t;
}

std::string ExpressionOf(const ReportColumn& rc) {
  // The first character of FieldName is the marker and is left out; a name with nothing after it
  // calls the hook with an empty name.
  return CallExpression(rc.FieldName.size() > 1 ? std::string_view(rc.FieldName).substr(1) : "", rc.Width);
}

// An empty vector means that this level is not totalled. A level in use needs one entry per report
// column, since `i` is the column's index.
void AddToTotals(std::size_t i, double value) {
  for (std::vector<double>* level : {&gRun.grandTotals, &gRun.groupTotals, &gRun.subgroupTotals})
    if (!level->empty()) (*level)[i] += value;
}

// ---- Memo reading -----------------------------------------------------------------

// The table's memo file, read a block at a time through the memo layer.
struct MemoReader {
  int64_t size = 0;
  // File position of the block held in `block`; -1 means that none is held.
  int64_t blockAt = -1;
  // Bytes the last read delivered. MemoByte treats positions beyond them as the end, as in a short
  // last block.
  uint32_t blockLength = 0;
  uint8_t block[kMemoBlock] = {};
};
MemoReader gMemo;

// The byte at `pos`, or -1 outside the file (and on a read error).
int MemoByte(int64_t pos) {
  if (pos < 0 || pos >= gMemo.size) return -1;
  // Start of the block that holds pos: 1300 gives 1024, with offset 276 inside it.
  const int64_t at = pos - pos % kMemoBlock;
  if (at != gMemo.blockAt) {
    // The buffer is about to be overwritten, so it is marked as empty first. If the read fails,
    // the old position must not vouch for its contents.
    gMemo.blockAt = -1;
    if (memo::ReadMemoBytes(static_cast<uint32_t>(at), gMemo.block, kMemoBlock, gMemo.blockLength) != 0)
      return -1;
    gMemo.blockAt = at;
  }
  const int64_t offset = pos - at;
  return offset < gMemo.blockLength ? gMemo.block[offset] : -1;
}

bool MemoAtEnd(uint8_t field) {
  // Position 0 stands for a memo that is empty or read to its end; ReadMemoLine sets it when it
  // meets the end. The test looks at the next byte without moving on.
  const int64_t pos = gRun.memoPos[field];
  if (pos <= 0) return true;
  const int b = MemoByte(pos);
  return b < 0 || b == kMemoEnd;
}

// The next line of the field's memo: carriage returns and soft returns
// (141) are left out, a line feed ends the line, the end mark or the end of
// the file ends the memo.
void ReadMemoLine(uint8_t field) {
  std::string& line = gRun.memoLine[field];
  int64_t& pos = gRun.memoPos[field];
  line.clear();
  for (;;) {
    const int b = MemoByte(pos);
    if (b < 0 || b == kMemoEnd) {
      pos = 0;
      return;
    }
    // The position moves past the line feed too, so the next call starts on the following line.
    // Characters beyond the length limit are still consumed, and do not turn up as a line of their
    // own.
    ++pos;
    if (b == 10) return;
    if (b != 13 && b != 141 && line.size() < kMaxText) line += static_cast<char>(b);
  }
}

std::string MemoLine(uint8_t field, int next) {
  // A `next` other than 0 says that part of the current line is still to be printed, so the stored
  // line is returned again. With 0 the memo moves on by one line.
  if (next != 0) return gRun.memoLine[field];
  if (MemoAtEnd(field)) return {};
  ReadMemoLine(field);
  return gRun.memoLine[field];
}

// ---- Totals -------------------------------------------------------------------------

std::string TotalText(const std::vector<double>& totals, std::size_t i) {
  const ReportColumn& rc = Columns[i];
  // A column without totals still takes up its width, which keeps the totals under their columns.
  if (!rc.Total) return Blanks(rc.Width);
  const std::string t = textui::RealStr(totals[i], rc.Width, rc.Decimals);
  // InsertThousands strips the leading blanks, so the text is aligned to the right again. A total
  // too wide for its column is not cut.
  return rc.Thousands ? PadLeft(InsertThousands(t), rc.Width) : t;
}

void LevelTotals(std::vector<double>& totals, std::string_view label) {
  if (totals.empty()) return;
  // The page is changed before the label is written, so label and totals start on the new page
  // when no line is left: with PageLength 60 and LineCounter 60 the difference is 0.
  if (!NoPaging && Definition.PageLength - LineCounter < 1) NewPage();
  ReportWriteLn(Blanks(Definition.LeftMargin - 1) + std::string(label));
  std::string line = gRun.marginText + "  ";
  for (std::size_t i = 0; i < Columns.size(); ++i) line += TotalText(totals, i) + Blanks(Columns[i].Spacing);
  ReportWriteLn(line);
  // Starts the next group at zero. The vector keeps its size, since an empty one would switch the
  // level off.
  std::fill(totals.begin(), totals.end(), 0.0);
}

}  // namespace

// ---- Preparation and groups --------------------------------------------------------

void PrepareColumns() {
  // Rebuilds the run state from the loaded columns, index for index; the later functions use the
  // same index for both vectors. Control codes are expanded once here, not for each line.
  gRun.columns.assign(Columns.size(), ColumnRun{});
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    ColumnRun& c = gRun.columns[i];
    c.field = Columns[i].FieldNumber;
    c.before = ExpandControlCodes(Columns[i].CodesBefore);
    c.after = ExpandControlCodes(Columns[i].CodesAfter);
    // Expression and unknown columns keep the default values of ColumnRun.
    if (!IsField(c.field)) continue;
    c.type = table::FieldType(c.field);
    c.length = table::FieldLen(c.field);
    c.decimals = table::FieldDec(c.field);
    // The address is kept, and the values of later records are read through it. The columns must
    // be prepared again if the fields move to another place in memory.
    c.element = static_cast<const uint8_t*>(table::FieldAddress(c.field));
    // A field without an address is treated as unknown, so its null pointer is not read and the
    // column prints question marks.
    if (c.element == nullptr) c.field = kUnknownField;
  }
}

Group GroupOf(const std::string& fieldText) {
  Group g;
  if (fieldText.empty()) return g;
  for (uint8_t n = 1; n <= table::FieldCount(); ++n) {
    // Table fields go first; the "@" notation is tried when no field has this exact name. If
    // neither fits, the returned group is inactive.
    if (table::Field(n) != fieldText) continue;
    g.active = true;
    g.field = n;
    g.type = table::FieldType(n);
    g.length = table::FieldLen(n);
    g.decimals = table::FieldDec(n);
    return g;
  }
  if (fieldText[0] == '@' && ReportExpression) {
    g.active = g.expression = true;
    g.name = fieldText.substr(1);
  }
  return g;
}

std::string GroupValue(const Group& g) {
  if (!g.active) return {};
  // Width 0, as a group value belongs to no column.
  if (g.expression) return CallExpression(g.name, 0);
  const auto* e = static_cast<const uint8_t*>(table::FieldAddress(g.field));
  if (e == nullptr) return {};
  switch (g.type) {
    case 'C': return ElementText(e, g.length);
    case 'D': return ElementText(e, 10);
    case 'N':
      return g.decimals == 0 ? textui::IntStr(static_cast<int32_t>(NumberOf(e, 0)), 0)
                             : textui::RealStr(NumberOf(e, g.decimals), g.length, g.decimals);
    case 'L': return Logical(e);
    // The same dashes for every record, so the contents of a memo do not make a group change.
    case 'M': return std::string(g.length, '-');
    default: return {};
  }
}

// ---- Record and continuation lines ----------------------------------------------

namespace {

std::string FieldValue(std::size_t i) {
  ColumnRun& c = gRun.columns[i];
  const ReportColumn& rc = Columns[i];
  const int w = rc.Width;
  switch (c.type) {
    case 'C': {
      const std::string t = FieldTextOf(c);
      // A blank text skips the wrapping and leaves c.next at the 0 that DetailLine has set, so the
      // column has no continuation.
      return textui::RTrim(t).empty() ? Blanks(w) : WrapSegment(t, 1, w, c.next);
    }
    case 'D': {
      // The whole date text (a ten-character date keeps its century when
      // the column is wide enough); no digit means a blank date.
      const std::string d = FieldTextOf(c);
      return rc.BlankEmpty && !HasDigit(d) ? Blanks(w) : FitText(d, w);
    }
    case 'N': {
      const double value = NumberOf(c.element, c.decimals);
      // The table field's decimals choose the format: whole numbers ignore the column's Decimals,
      // other numbers are printed with them.
      std::string t = c.decimals == 0 ? textui::IntStr(static_cast<int32_t>(value), 0)
                                      : textui::RealStr(value, 0, rc.Decimals);
      // The total takes the stored value before it is formatted, so rounding, stars or a blanked
      // zero do not change the sum.
      if (rc.Total) AddToTotals(i, value);
      // Separators go in before the width is checked and count towards it: 1234567 takes nine
      // places and shows stars in a column of eight.
      if (rc.Thousands) t = InsertThousands(t);
      // A number too wide for its column shows stars, also with BlankEmpty:
      // blanks would tell a zero.
      if (static_cast<int>(t.size()) > w) t = std::string(static_cast<std::size_t>(w), '*');
      else if (rc.BlankEmpty && textui::ValReal(t) == 0) t = Blanks(w);
      return PadLeft(t, w);
    }
    case 'L': {
      std::string t = Logical(c.element);
      if (rc.BlankEmpty && t == "F") t = " ";
      // Centres the letter: width 5 gives two blanks on either side, width 4 gives two in front
      // and one behind.
      return Blanks(w / 2) + t + Blanks(w - w / 2 - 1);
    }
    case 'M': {
      // Reads the first memo line of the record, so StartMemos must have set the position before.
      const std::string t = MemoLine(c.field, 0);
      const std::string shown = textui::RTrim(t).empty() ? Blanks(w) : WrapSegment(t, 1, w, c.next);
      // WrapSegment knows just the line it was given. Further lines in the memo are noted here,
      // and memoMore makes ContinuationValue go on even when c.next is 0.
      if (!MemoAtEnd(c.field)) gRun.moreLines = c.memoMore = true;
      return shown;
    }
    default: return {};
  }
}

std::string ExpressionValue(std::size_t i) {
  ColumnRun& c = gRun.columns[i];
  const ReportColumn& rc = Columns[i];
  if (!ReportExpression) return Blanks(rc.Width);
  const std::string t = ExpressionOf(rc);
  // An expression returns text, so its total is summed from the number that text holds.
  if (rc.Total) AddToTotals(i, textui::ValReal(t));
  return textui::RTrim(t).empty() ? Blanks(rc.Width) : WrapSegment(t, 1, rc.Width, c.next);
}

std::string ContinuationValue(std::size_t i) {
  ColumnRun& c = gRun.columns[i];
  const ReportColumn& rc = Columns[i];
  // Neither a wrapped rest nor a further memo line: the column stays blank while others continue.
  if (c.next == 0 && !c.memoMore) return Blanks(rc.Width);
  std::string t;
  int start = c.next;
  if (IsField(c.field)) {
    t = c.type == 'M' ? MemoLine(c.field, c.next) : FieldTextOf(c);
    // With no wrapped rest, MemoLine has just fetched a new line, which is printed from its first
    // character.
    if (start == 0) start = 1;
  } else if (c.field == 0 && ReportExpression) {
    // The hook runs again for each continuation line, while c.next is a position in the text of
    // the previous call. It must therefore return the same text as long as the record stays the
    // same.
    t = ExpressionOf(rc);
    if (c.memoMore) start = 1;
  } else {
    return c.field == 0 ? Blanks(rc.Width) : std::string(rc.Width, '?');
  }
  // Leading blanks of a continued piece are dropped, and FitText restores the width so that the
  // columns to the right stay in place.
  return FitText(textui::LTrim(WrapSegment(t, start, rc.Width, c.next)), rc.Width);
}

}  // namespace

std::string DetailLine() {
  // Wrap positions of the previous record would make this one continue in the middle of its text.
  for (ColumnRun& c : gRun.columns) c.next = 0;
  gRun.moreLines = false;
  // The deletion mark takes two places, and the continuation, totals and heading lines leave the
  // same two free.
  std::string line = gRun.marginText + (table::Deleted() ? "* " : "  ");
  const std::size_t n = Columns.size();
  for (std::size_t i = 0; i < n; ++i) {
    const ColumnRun& c = gRun.columns[i];
    line += c.before;
    if (IsField(c.field)) line += FieldValue(i);
    else if (c.field == 0) line += ExpressionValue(i);
    else line += std::string(Columns[i].Width, '?');
    // The last column gets no spacing. For the others the blanks stand before the closing control
    // codes, so the codes cover them as well.
    if (i + 1 < n) line += Blanks(Columns[i].Spacing);
    line += c.after;
  }
  return textui::RTrim(line);
}

// Prints the next piece of every column that has one. It relies on the state left by DetailLine or
// by the previous call, and gRun.moreLines says afterwards whether another line is needed.
std::string ContinuationLine() {
  gRun.moreLines = false;
  std::string line = gRun.marginText + "  ";
  const std::size_t n = Columns.size();
  for (std::size_t i = 0; i < n; ++i) {
    line += gRun.columns[i].before + ContinuationValue(i);
    if (i + 1 < n) line += Blanks(Columns[i].Spacing);
    line += gRun.columns[i].after;
  }
  // Runs after all values are built, since they move both the wrap position and the memo position.
  // A memo goes on when its line has a wrapped rest or the file holds another line.
  for (ColumnRun& c : gRun.columns) {
    if (c.type != 'M' || !IsField(c.field)) continue;
    c.memoMore = c.next > 0 || !MemoAtEnd(c.field);
    if (c.memoMore) gRun.moreLines = true;
  }
  return textui::RTrim(line);
}

// ---- Totals lines ---------------------------------------------------------------------

void GroupTotals() { LevelTotals(gRun.groupTotals, "** Zwischensumme **"); }
void SubgroupTotals() { LevelTotals(gRun.subgroupTotals, "* Unterzwischensumme *"); }

// Unlike LevelTotals, this writes an empty line first, sends the column control codes, starts no
// new page itself and leaves the sums as they are.
void GrandTotals() {
  if (gRun.grandTotals.empty()) return;
  ReportWriteLn();
  ReportWriteLn(Blanks(Definition.LeftMargin - 1) + "*** Insgesamt ***");
  std::string line = gRun.marginText + "  ";
  const std::size_t n = Columns.size();
  for (std::size_t i = 0; i < n; ++i) {
    line += gRun.columns[i].before + TotalText(gRun.grandTotals, i);
    if (i + 1 < n) line += Blanks(Columns[i].Spacing);
    line += gRun.columns[i].after;
  }
  ReportWriteLn(line);
}

// ---- Page heading -----------------------------------------------------------------------

namespace {

void ColumnHeadings() {
  // Margin plus the two places of the deletion mark, so that headings stand above the values.
  const std::string start = Blanks(Definition.LeftMargin + 2);
  std::string lines[3] = {start, start, start};
  std::string underline = start;
  for (std::size_t i = 0; i < Columns.size(); ++i) {
    const ReportColumn& rc = Columns[i];
    for (int k = 0; k < 3; ++k)
      lines[k] += gRun.columns[i].before + HeadingPart(rc.Heading, k + 1, rc.Width) +
                  Blanks(rc.Spacing) + gRun.columns[i].after;
    // The underline covers the width of each column, not its spacing, and carries no control
    // codes.
    underline += std::string(rc.Width, static_cast<char>(Definition.UnderlineChar)) + Blanks(rc.Spacing);
  }
  // A zero byte (a writer's "nothing") underlines as little as a blank.
  const bool underlined = Definition.UnderlineChar != 0 && !textui::RTrim(underline).empty();
  bool written = false, underlineDone = false;
  for (const std::string& line : lines) {
    if (!textui::RTrim(line).empty()) {
      ReportWriteLn(line);
      // The underline takes the place of the first blank heading line and follows the third line
      // when all are filled. "Name;Vorname" gives two lines and then the underline. Further blank
      // lines are left out.
      written = true;
    } else if (!underlineDone) {
      underlineDone = true;
      if (underlined) {
        ReportWriteLn(underline);
        written = true;
      }
    }
  }
  if (!underlineDone && underlined) ReportWriteLn(underline);
  // Sets the headings apart from the records; without headings and underline no line is spent.
  if (written) ReportWriteLn();
}

}  // namespace

void WritePageHeading() {
  const ReportDefinition& d = Definition;
  for (int i = 0; i < d.TopLines; ++i) ReportWriteLn();
  // Record, continuation and totals lines start with this text too, so a page heading has to come
  // before them.
  gRun.marginText = Blanks(d.LeftMargin);
  if (!d.PlainPage) {
    ReportWriteLn(gRun.marginText + "Seite Nr. " + std::to_string(PageNumber));
    ReportWriteLn(gRun.marginText + datetime::Today() + " " + datetime::TimeOfDay());
    ReportWriteLn();
  }
  WriteCodes(d.PreTitleCodes);
  if (!gRun.extraHeading.empty()) CenteredLines(gRun.extraHeading);
  CenteredLines(d.Title);
  if (ReportPageHeading && !table::dEOF()) {
    // The hook sees the first record of the new page.
    if (PageNumber > 1) table::SKIP(1);
    const std::string lines = ReportPageHeading();
    if (PageNumber > 1) table::SKIP(-1);
    CenteredLines(lines);
  }
  WriteCodes(d.PostTitleCodes);
  // Control codes count here as well as the title. The extra heading and the hook's lines do not.
  if (!(textui::RTrim(d.PreTitleCodes) + textui::RTrim(d.Title) + textui::RTrim(d.PostTitleCodes)).empty())
    ReportWriteLn();
  ColumnHeadings();
}

// ---- Memo files ------------------------------------------------------------------------

bool OpenMemoReader() {
  // Drops the cached block of an earlier run, which could belong to another file. If opening
  // fails, size stays 0, MemoByte returns -1 for every position, and memo columns come out blank.
  CloseMemoReader();
  uint32_t size = 0;
  if (!memo::HasMemoFile() || memo::MemoFileSize(size) != 0) return false;
  gMemo.size = size;
  return true;
}

// Forgets the size and the cached block; the reader holds no file handle of its own.
void CloseMemoReader() { gMemo = MemoReader{}; }

// Must run for each record before DetailLine, as reading a memo moves its position.
void StartMemos() {
  for (const ColumnRun& c : gRun.columns) {
    if (c.type != 'M' || !IsField(c.field)) continue;
    // The field holds a block number: 3 gives position 1536, and 0 gives 0, which counts as no
    // memo. It is widened to 64 bits before the multiplication, since block 5000000 would already
    // exceed 32 signed bits.
    gRun.memoPos[c.field] = int64_t{reinterpret_cast<const table::Int32LE*>(c.element)->Get()} * kMemoBlock;
  }
}

}  // namespace report::detail
