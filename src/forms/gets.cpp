/*
 * Keeps a list of input fields for each nesting level, bound by pointer to program variables, and
 * converts between the raw bytes of those variables and the text on screen. SayGetSized builds a
 * descriptor, lets ApplyTypeRule and StandardPicture settle its width and picture, appends it and
 * draws it through DisplayGet, GetDisplayText and PutFieldText. StoreGetValue goes the opposite
 * way, from edited text back into the variable. GetLevel selects the list that Current, Last and
 * GetAt work on, so a push or pop changes which field a number refers to.
 */
#include "forms/gets.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/errors.h"
#include "core/restore.h"
#include "datetime/dates.h"
#include "forms/pictures.h"
#include "forms/readgets.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "table/fieldrecord.h"
#include "table/search.h"

namespace forms {

int8_t GetLevel = 1;
MemoEditProcType MemoEditProc = nullptr;

namespace {

// Only a threshold that PushGetLevel tests against the free memory; nothing of this size is
// allocated here.
constexpr uint32_t kLevelTableBytes = 512;

struct Level {
  bool present = false;  // the table exists (level 1 always)
  GetList gets;
};

// Index 0 is unused so that level n is levels[n].
std::array<Level, kMaxGetLevels + 1>& Levels() {
  // Built on the first call, so even a caller running during static initialization finds the
  // tables constructed.
  static std::array<Level, kMaxGetLevels + 1> levels;
  return levels;
}

bool gStarted = false;

// The clamp keeps the index inside the array even when GetLevel, a public variable, is out of
// range. Callers that must refuse such a level test GetLevel themselves.
Level& Current() { return Levels()[static_cast<std::size_t>(std::clamp<int>(GetLevel, 1, kMaxGetLevels))]; }

GetDescriptor* Last() {
  Level& l = Current();
  return l.gets.empty() ? nullptr : l.gets.back().get();
}

// ---- The variable behind a GET, byte for byte ------------------------------

template <typename T>
T Load(const void* p) {
  T v;
  // Copied bytewise because the variable may lie at an odd address, where reading through a cast
  // pointer would be undefined.
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void Save(void* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// A capacity of 0 means unknown and gives 255, the most a single length byte can describe.
std::size_t CapacityOf(const GetDescriptor& g) { return g.Capacity != 0 ? g.Capacity : 255; }

std::string LoadText(const GetDescriptor& g) {
  const auto* b = static_cast<const uint8_t*>(g.Variable);
  // The stored length is capped too: a length byte of 200 in a variable of capacity 20 yields 20
  // characters instead of reading past its end.
  return std::string(reinterpret_cast<const char*>(b + 1), std::min<std::size_t>(b[0], CapacityOf(g)));
}

void SaveText(const GetDescriptor& g, const std::string& text) {
  auto* b = static_cast<uint8_t*>(g.Variable);
  // Since the capacity is at most 255, the cast of n to the length byte loses nothing. Bytes
  // behind the new text keep their old content.
  const std::size_t n = std::min(text.size(), CapacityOf(g));
  b[0] = static_cast<uint8_t>(n);
  std::memcpy(b + 1, text.data(), n);
}

double LoadReal(const void* p) {
  table::Real48 r;
  std::memcpy(&r, p, sizeof r);
  return r.Get();
}

void SaveReal(void* p, double v) {
  const table::Real48 r(v);
  std::memcpy(p, &r, sizeof r);
}

// Width of a new GET by type, and its automatic range.
void ApplyTypeRule(GetDescriptor& g, uint8_t width) {
  // Ranges are set where the field has room for numbers the type can't hold. Narrower fields get
  // none, because whatever fits in them also fits the type.
  auto range = [&g](std::string low, std::string high) {
    g.HasRange = true;
    g.RangeLow = std::move(low);
    g.RangeHigh = std::move(high);
  };
  switch (g.Type) {
    case GetType::Logical:
    case GetType::Char: g.Width = 1; break;
    case GetType::Memo: g.Width = 4; break;
    case GetType::Byte:
      g.Width = width ? width : 3;
      if (g.Width == 2) range("0", "99");
      if (g.Width > 2) range("0", "255");
      break;
    // Date and time fields have fixed widths, so the requested width is ignored except for a time
    // of 5, which selects the form without seconds.
    case GetType::Date:
      // The field is as wide as its standard picture, whatever was asked for.
      g.Width = static_cast<uint8_t>(DatePicture().size());
      break;
    case GetType::Time:
      g.Width = width == 5 ? 5 : 8;
      // For a time, Decimals is a flag instead of a count: PICTURE sets it to 1 when the template
      // starts with H, so it has to start at 0.
      g.Decimals = 0;
      break;
    case GetType::Real: g.Width = width ? width : 1; break;
    case GetType::Text:
      // Without a requested width the field is as wide as the text now in the variable, which must
      // therefore be filled before the field is declared. An empty text still gets one column.
      g.Width = width ? width : static_cast<uint8_t>(LoadText(g).size());
      if (g.Width == 0) g.Width = 1;
      break;
    case GetType::Word:
      g.Width = width ? width : 5;
      // Width 5 could take 99999, so the type limit applies. Width 3 gives 0 to 999.
      if (g.Width > 4) range("0", "65535");
      else if (g.Width >= 2) range("0", std::string(g.Width, '9'));
      break;
    case GetType::Integer:
      g.Width = width ? width : 6;
      // The sign takes a column: five characters reach down to -9999 but up to 32767, hence the
      // uneven limits. The shorter and longer signed types follow the same pattern.
      if (g.Width > 5) range("-32768", "32767");
      else if (g.Width == 5) range("-9999", "32767");
      break;
    case GetType::ShortInt:
      g.Width = width ? width : 3;
      if (g.Width > 3) range("-128", "127");
      else if (g.Width == 3) range("-99", "127");
      break;
    case GetType::LongInt:
      g.Width = width ? width : 11;
      if (g.Width > 10) range("-2147483648", "2147483647");
      else if (g.Width == 10) range("-" + std::string(9, '9'), "2147483647");
      break;
    default: break;
  }
}

std::string StandardPicture(const GetDescriptor& g) {
  switch (g.Type) {
    case GetType::Date: return DatePicture();
    case GetType::Time: return TimePicture(g.Width);
    case GetType::Real: return RealPicture(g.Width, g.Decimals);
    default: return {};
  }
}

void ClearLevel(int level) {
  Level& l = Levels()[static_cast<std::size_t>(level)];
  if (l.gets.empty()) return;
  if (!textui::NoRedisplay) {
    // DisplayGet finds its field through GetLevel, so the level being cleared is made current
    // while it is redrawn; the old value returns at the end of the block.
    const core::Restore<int8_t> current(GetLevel, static_cast<int8_t>(level));
    for (std::size_t i = 1; i <= l.gets.size(); ++i) DisplayGet(static_cast<int>(i), true, false);
  }
  while (!l.gets.empty()) l.gets.pop_back();
}

// The shutdown step of the forms: every level from the current one down.
void ClearAll() {
  for (int level = std::clamp<int>(GetLevel, 1, kMaxGetLevels); level >= 1; --level)
    ClearLevel(level);
}

// A window position to the (row, column) where screen memory holds it, with
// columns past 80 going on in the following rows.
void Linear(int row, int column, int& absRow, int& absCol) {
  // The window position becomes one running cell number, which is then split into rows of 80. Cell
  // 244, for example, gives row 4, column 5.
  const int cell = plat::CellIndex(textui::AbsCol(column), textui::AbsRow(row));
  absRow = cell / 80 + 1;
  absCol = cell % 80 + 1;
}


// SayGet and PushGetLevel work before the start-up too.
void EnsureStarted() {
  if (!gStarted) StartGets();
}

}  // namespace

// Running it again drops all declared fields without redrawing them, so it belongs before the
// first SayGet.
void StartGets() {
  // The table search tells the key that ended it (Esc) through SGLastKey.
  table::SearchLastKey = [](uint8_t key) { SGLastKey = key; };
  gStarted = true;
  textui::ClearAllGetLevels = ClearAll;
  for (Level& l : Levels()) {
    l.gets.clear();
    l.present = false;
  }
  Levels()[1].present = true;
  GetLevel = 1;
  // A memo procedure installed earlier is lost here. A program with memo fields has to start the
  // table first and install the procedure afterwards, or SayGetSized raises error 220.
  MemoEditProc = nullptr;
  ResetFormResults();
}

void SayGet(uint8_t x, uint8_t y, const std::string& prompt, void* variable, GetType type,
            uint8_t width, uint8_t decimals) {
  // Capacity 0 marks the size of the variable as unknown, so stored texts are limited to 255
  // characters only.
  SayGetSized(x, y, prompt, variable, type, width, decimals, 0);
}

// Only the address of the variable is kept, so the variable must outlive the field. The checks
// come before the append, so a refused call leaves the list as it was.
void SayGetSized(uint8_t x, uint8_t y, const std::string& prompt, void* variable, GetType type,
                 uint8_t width, uint8_t decimals, uint16_t capacity) {
  EnsureStarted();
  if (GetLevel > kMaxGetLevels) {
    textui::SayAt(x, y, "SAYGET-Aufrufe zu tief verschachtelt");
    return;
  }
  if (Current().gets.size() >= kMaxGets) {
    textui::SayAt(x, y, "Zu viele GETs");
    return;
  }
  if (type == GetType::Memo && MemoEditProc == nullptr) {
    core::RaiseError(220, "Memo Unit nicht ins Program eingebunden. [SayGet]");
    return;
  }
  // The comparison catches numbers cast to GetType beyond the last known type.
  if (type > GetType::Memo || variable == nullptr) {
    core::RaiseError(220, "[SayGet]");
    return;
  }
  int col = x, row = y;
  if (textui::RowColMode) textui::ToRowCol(col, row);

  auto g = std::make_unique<GetDescriptor>();
  g->Prompt = prompt.substr(0, 255);
  g->Type = type;
  g->Variable = variable;
  g->Capacity = std::min<uint16_t>(capacity, 255);
  g->Decimals = decimals;
  g->Row = static_cast<uint8_t>(row);
  g->Column = static_cast<uint8_t>(col);
  // The value starts right after the prompt: a prompt of 6 characters at column 10 puts it at
  // column 16, and a width of 20 ends it at column 35.
  g->FieldColumn = static_cast<uint16_t>(col + g->Prompt.size());
  g->SayAttr = textui::SayColor;
  g->GetAttr = textui::GetColor;
  // The width has to be settled first, because the time and real pictures are built from it.
  ApplyTypeRule(*g, width);
  const std::string picture = StandardPicture(*g);
  if (plat::MaxAvail() < sizeof(GetDescriptor) + g->Prompt.size() + picture.size() + 2) {
    plat::GotoXY(col, row);
    core::RaiseError(217, "[SayGet]");
    return;
  }
  g->Picture = picture;
  g->EndColumn = static_cast<uint16_t>(g->FieldColumn + g->Width - 1);
  Current().gets.push_back(std::move(g));
  // The unique_ptr was moved into the list and g is now null, so the descriptor is reached through
  // the list from here on.
  GetDescriptor& added = *Current().gets.back();
  added.Number = static_cast<uint8_t>(Current().gets.size());

  DisplayGet(added.Number, false, false);
  // Leaves one blank column behind the field: an end at column 35 puts the cursor at 37.
  if (added.EndColumn < 80) plat::GotoXY(added.EndColumn + 2, row);
}

// This and the following setters act on the last field of whichever level is current. After a
// PopGetLevel that is the last field of the outer level again.
void SetClearOnType() {
  if (GetDescriptor* g = Last()) g->ClearOnType = true;
}
void SetNoEdit() {
  if (GetDescriptor* g = Last()) g->NoEdit = true;
}
void SetRequired() {
  if (GetDescriptor* g = Last()) g->Required = true;
}
void SetWhen(GetProc proc) {
  if (GetDescriptor* g = Last()) g->WhenProc = proc;
}
void SetValid(GetProc proc) {
  if (GetDescriptor* g = Last()) g->ValidProc = proc;
}

bool IsNumericGet(GetType type) {
  return type == GetType::Byte || type == GetType::Real || type == GetType::Word || type == GetType::Integer ||
         type == GetType::ShortInt || type == GetType::LongInt;
}

int GetCount() { return static_cast<int>(Current().gets.size()); }

// The pointer stays valid while more fields are added, since the list holds pointers to separately
// allocated descriptors. It dies when the level is cleared or popped.
GetDescriptor* GetAt(int n) {
  Level& l = Current();
  if (n < 1 || static_cast<std::size_t>(n) > l.gets.size()) return nullptr;
  return l.gets[static_cast<std::size_t>(n - 1)].get();
}

std::string GetDisplayText(const GetDescriptor& g) {
  const void* v = g.Variable;
  std::string s;
  switch (g.Type) {
    case GetType::Logical: s = std::string(1, Load<uint8_t>(v) ? textui::YesChar : textui::NoChar); break;
    case GetType::Byte: s = textui::IntStr(Load<uint8_t>(v), g.Width); break;
    case GetType::ShortInt: s = textui::IntStr(Load<int8_t>(v), g.Width); break;
    case GetType::Char: s = std::string(1, Load<char>(v)); break;
    case GetType::Real: s = textui::RealStr(LoadReal(v), g.Width, g.Decimals); break;
    case GetType::Word: s = textui::IntStr(Load<uint16_t>(v), g.Width); break;
    case GetType::Integer: s = textui::IntStr(Load<int16_t>(v), g.Width); break;
    case GetType::LongInt: s = textui::IntStr(Load<int32_t>(v), g.Width); break;
    case GetType::Memo: s = Load<int32_t>(v) != 0 ? "MEMO" : "memo"; break;
    default:
      s = LoadText(g);
      // Short texts are filled up before the literals go in, because WithLiterals overwrites
      // characters and doesn't lengthen the text.
      if (s.size() < g.Width) s.resize(g.Width, ' ');
      if (!g.Picture.empty()) s = WithLiterals(g, s);
      break;
  }
  // A number too long for its field turns into asterisks, so that a cut number can't be taken for
  // the value: 12345 in four columns shows as ****.
  if (s.size() > g.Width) s = std::string(g.Width, '*');
  // Function Z shows zero as blanks. The test reads the formatted text, so 0.004 with two decimals
  // counts as zero too.
  if (IsNumericGet(g.Type) && textui::UpChar(g.PictureFunction) == 'Z' && textui::ValReal(s) == 0)
    s = std::string(g.Width, ' ');
  s.resize(g.Width, ' ');
  return s;
}

void StoreGetValue(const GetDescriptor& g, const std::string& editText) {
  void* v = g.Variable;
  const std::string& t = editText;
  switch (g.Type) {
    case GetType::Logical: {
      const char c = textui::UpChar(t.empty() ? ' ' : t[0]);
      // A letter found in neither set leaves the variable unchanged, and so does an empty text,
      // unless a blank belongs to one of the sets.
      if (textui::FalseLetters.find(c) != std::string::npos) Save<uint8_t>(v, 0);
      else if (textui::TrueLetters.find(c) != std::string::npos) Save<uint8_t>(v, 1);
      break;
    }
    // Values outside the type go to the nearest limit, so 300 is stored as 255.
    case GetType::Byte: Save<uint8_t>(v, static_cast<uint8_t>(std::clamp<int>(textui::ValInt(t), 0, 255))); break;
    case GetType::ShortInt:
      Save<int8_t>(v, static_cast<int8_t>(std::clamp<int32_t>(textui::ValLong(t), -128, 127)));
      break;
    case GetType::Char: Save<char>(v, t.empty() ? ' ' : t[0]); break;
    case GetType::Integer: Save<int16_t>(v, textui::ValInt(t)); break;
    // Keeps the low 16 bits instead of clamping: 65537 would be stored as 1. The automatic range
    // of a five-column field tops out at 65535.
    case GetType::Word: Save<uint16_t>(v, static_cast<uint16_t>(static_cast<uint32_t>(textui::ValLong(t)) & 0xFFFF)); break;
    case GetType::LongInt: Save<int32_t>(v, textui::ValLong(t)); break;
    case GetType::Real: SaveReal(v, textui::ValReal(t)); break;
    // For a text field, nonzero Decimals is a flag that strips the blanks at both ends before
    // storing.
    case GetType::Text: SaveText(g, g.Decimals != 0 ? textui::LTrim(textui::RTrim(t)) : t); break;
    case GetType::Date:
    case GetType::Time: SaveText(g, t); break;
    default: break;
  }
}

void PutFieldText(const std::string& text, int row, int column, uint8_t attr) {
  if (text.empty()) return;
  int r = 0, c = 0;
  Linear(row, column, r, c);
  textui::PutText(text, r, c, attr);
}

void PutFieldAttr(int count, int row, int column, uint8_t attr) {
  if (count <= 0) return;
  int r = 0, c = 0;
  Linear(row, column, r, c);
  textui::PutAttr(count, r, c, attr);
}

// The value is read from the variable at each call, so a redraw also shows changes the program
// made in between. An unknown number draws nothing.
void DisplayGet(int n, bool inGetColor, bool active) {
  const GetDescriptor* g = GetAt(n);
  if (g == nullptr) return;
  const std::string text = GetDisplayText(*g);
  if (inGetColor) {
    PutFieldText(text, g->Row, g->FieldColumn, active && textui::ActiveColor != 0 ? textui::ActiveColor : g->GetAttr);
  } else {
    PutFieldText(g->Prompt, g->Row, g->Column, g->SayAttr);
    PutFieldText(text, g->Row, g->FieldColumn, g->SayAttr);
  }
}

void DisplayAllGets() {
  for (int i = 1; i <= GetCount(); ++i) DisplayGet(i, true, false);
}

void ClearGets() {
  // Out-of-range levels are refused here because the clamp in Current would otherwise pick a
  // neighbouring level.
  if (GetLevel < 1 || GetLevel > kMaxGetLevels) return;
  ClearLevel(GetLevel);
}

// GetLevel changes only after both checks have passed, so PopGetLevel must be called only for a
// push that returned true.
bool PushGetLevel() {
  EnsureStarted();
  if (GetLevel >= kMaxGetLevels) {
    core::RaiseError(220, "GETS-Verschachtelversuch mehr als 6 Stufen [ReadGets]");
    return false;
  }
  if (plat::MaxAvail() < kLevelTableBytes) {
    core::RaiseError(217, "Vorbereitung auf Stufe " + std::to_string(GetLevel + 1) +
                        " verschachtelter GETS [ReadGets]");
    return false;
  }
  ++GetLevel;
  Level& l = Current();
  l.gets.clear();
  l.present = true;
  return true;
}

// Unlike ClearGets, this drops the fields without redrawing them.
void PopGetLevel() {
  if (GetLevel <= 1) return;
  Level& l = Current();
  if (!l.present) return;
  l.gets.clear();
  l.present = false;
  --GetLevel;
}

// The descriptors themselves don't move, so pointers from GetAt remain usable while the caller
// holds the list.
GetList TakeLevelGets() {
  GetList out;
  out.swap(Current().gets);
  return out;
}

void RestoreLevelGets(GetList gets) {
  // Fields declared since TakeLevelGets are discarded. GetLevel must be the same as at the take,
  // or the list lands on another level.
  Current().gets = std::move(gets);
}

}  // namespace forms
