// Screen, cursor, colours, boxes, bell, keys, country and start-up of the
// forms utilities. The texts and numbers are in text.cpp.
#include "textui/textui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/restore.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"

namespace textui {

namespace {

// The forms settings; a fresh object holds their initial values.
struct Settings {
  uint8_t sayColor = 0x07, getColor = 0x70, activeColor = 0;
  uint16_t bellFrequency = 550, bellCount = 0, bellDuration = 100;
  bool insertMode = false;
  uint8_t explodeDelay = 20, explodeMode = 2;
  bool clearBoxes = true;
  bool rowColMode = false;
  int messageRow = 1;
  char noChar = 'N', yesChar = 'Y';
  std::string trueLetters = "TY", falseLetters = " FN", logicalLetters = "FNTYfnty";
  uint16_t screenSeg = 0xB800;
  bool snowCheck = false, shadowBuffer = false;
  uint16_t cursorNormal = 0x0607, cursorInsert = 0x0407, startCursor = 0x0607;
  bool cursorShown = true;
  bool noRedisplay = false, escapeEnabled = false;
};
// The public names below are references into this one object, so it must stay in place; a reset
// assigns new values to it and does not replace it.
Settings gSettings;

}  // namespace

uint8_t& SayColor = gSettings.sayColor;
uint8_t& GetColor = gSettings.getColor;
uint8_t& ActiveColor = gSettings.activeColor;
uint16_t& BellFrequency = gSettings.bellFrequency;
uint16_t& BellCount = gSettings.bellCount;
uint16_t& BellDuration = gSettings.bellDuration;
bool& InsertMode = gSettings.insertMode;
uint8_t& ExplodeDelay = gSettings.explodeDelay;
uint8_t& ExplodeMode = gSettings.explodeMode;
bool& ClearBoxes = gSettings.clearBoxes;
bool& RowColMode = gSettings.rowColMode;
int& MessageRow = gSettings.messageRow;
char& NoChar = gSettings.noChar;
char& YesChar = gSettings.yesChar;
std::string& TrueLetters = gSettings.trueLetters;
std::string& FalseLetters = gSettings.falseLetters;
std::string& LogicalLetters = gSettings.logicalLetters;
uint16_t& ScreenSeg = gSettings.screenSeg;
bool& SnowCheck = gSettings.snowCheck;
bool& ShadowBuffer = gSettings.shadowBuffer;
uint16_t& CursorNormal = gSettings.cursorNormal;
uint16_t& CursorInsert = gSettings.cursorInsert;
uint16_t& StartCursor = gSettings.startCursor;
bool& CursorShown = gSettings.cursorShown;
bool& NoRedisplay = gSettings.noRedisplay;
bool& EscapeEnabled = gSettings.escapeEnabled;

// Hook that forgets the GETs; it may stay null, so StartFormsUtils and StopFormsUtils test it
// before the call.
void (*ClearAllGetLevels)() = nullptr;

namespace {

struct ColorSet {
  uint8_t say, get, active, textAttr;
};
// Last in, first out: PushColors adds at the back, PopColors takes from there. The console's own
// text attribute is kept with the three forms colours, as it can differ from all of them.
std::vector<ColorSet> colorStack;

// Seven characters per style: top-left, bottom line, top line, top-right,
// sides, bottom-left, bottom-right.
constexpr uint8_t kFrames[5][7] = {
    {0xDA, 0xC4, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9},
    {0xC9, 0xCD, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC},
    {0xDB, 0xDC, 0xDF, 0xDB, 0xDB, 0xDB, 0xDB},
    {0xD6, 0xC4, 0xC4, 0xB7, 0xBA, 0xD3, 0xBD},
    {0xD5, 0xCD, 0xCD, 0xB8, 0xB3, 0xD4, 0xBE},
};

// Written through PutAttr, so a shadow recolours the cells and leaves their characters in place.
constexpr uint8_t kShadowAttr = 0x08;

constexpr long kCells = plat::kScreenCells;

// Takes absolute screen coordinates, not window ones, and drops a cell outside screen memory. A
// cell is two bytes, character then attribute: cell 81 lies at bytes 162 and 163. The cursor does
// not move.
void PutChar(int row, int column, uint8_t ch, uint8_t attr) {
  long cell = plat::CellIndex(column, row);
  if (cell < 0 || cell >= kCells) return;
  uint8_t* mem = plat::VideoMemory();
  mem[cell * 2] = ch;
  mem[cell * 2 + 1] = attr;
}

void RepeatChar(int row, int column, int count, uint8_t ch, uint8_t attr) {
  for (int i = 0; i < count; ++i) PutChar(row, column + i, ch, attr);
}

// Whether a rectangle can become the console's text window.
bool FitsScreen(int x1, int y1, int x2, int y2) {
  return x1 >= 1 && y1 >= 1 && x2 <= plat::kScreenCols && y2 <= ScreenRows() && x1 <= x2 &&
         y1 <= y2;
}

void FormsShutdownStep() { StopFormsUtils(); }

// Every setting back to its initial value, the colour stack empty.
void ResetSettings() {
  // Assigning a fresh object changes what the references show at once. The screen segment and
  // cursor shapes return to colour-screen values here, so StartFormsUtils has to choose them again
  // afterwards.
  gSettings = Settings{};
  colorStack.clear();
}

}  // namespace

// ---- Coordinates -----------------------------------------------------------

int ScreenRows() {
  // The BIOS value is one less than the row count: 49 means 50 rows. Anything that would give 25
  // or fewer, 0 included, counts as 25.
  int rows = plat::BiosRowsMinusOne() < 25 ? 25 : plat::BiosRowsMinusOne() + 1;
  // Screen memory holds no more rows than this.
  return std::min(rows, plat::kScreenRows);
}

int WindowWidth() {
  plat::TextWindow w = plat::CurrentWindow();
  return w.right - w.left + 1;
}

// Turns a window row into a screen row: in a window whose top is 5, row 1 is screen row 5. The
// functions that write to video memory need this, as they know nothing of the window.
int AbsRow(int row) { return row + plat::CurrentWindow().top - 1; }
int AbsCol(int column) { return column + plat::CurrentWindow().left - 1; }

void SetRowColMode(int mode) {
  bool on = mode == 1;
  // Only a real change of counting moves the message row.
  if (on == RowColMode) return;
  RowColMode = on;
  // The row keeps its place on the screen while the counting changes: the initial 1 becomes 0 when
  // 0-based counting goes on, and 1 again when it goes off.
  if (RowColMode && MessageRow > 0) {
    --MessageRow;
  } else {
    ++MessageRow;
  }
}

// On entry x is a 0-based row and y a 0-based column; on return x is the 1-based column and y the
// 1-based row, so (4, 9) becomes (10, 5). Both are worked out before either is stored, because the
// two swap places. Values off the screen move to the nearest edge.
void ToRowCol(int& x, int& y) {
  int column = y + 1;
  int row = x + 1;
  x = std::clamp(column, 1, plat::kScreenCols);
  y = std::clamp(row, 1, ScreenRows());
}

// ---- Writing to the screen -------------------------------------------------

void PutText(std::string_view text, int row, int column, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    PutChar(row, column + static_cast<int>(i), static_cast<uint8_t>(text[i]), attribute);
  }
}

void PutAttr(int count, int row, int column, uint8_t attribute) {
  uint8_t* mem = plat::VideoMemory();
  for (int i = 0; i < count; ++i) {
    long cell = plat::CellIndex(column + i, row);
    if (cell >= 0 && cell < kCells) mem[cell * 2 + 1] = attribute;
  }
}

// The offset counts bytes, the length counts character and attribute pairs. Pairs outside screen
// memory are skipped but keep their place in the target, whose bytes there stay as they were; the
// target therefore needs room for 2 * words bytes. MemoryToScreen uses the same layout, so a saved
// area returns to where it came from.
void ScreenToMemory(int screenOffset, uint8_t* target, int words) {
  if (target == nullptr) return;
  const uint8_t* mem = plat::VideoMemory();
  for (long i = 0; i < words; ++i) {
    long at = screenOffset + i * 2;
    if (at < 0 || at + 1 >= plat::kScreenBytes) continue;
    target[i * 2] = mem[at];
    target[i * 2 + 1] = mem[at + 1];
  }
}

void MemoryToScreen(const uint8_t* source, int screenOffset, int words) {
  if (source == nullptr) return;
  uint8_t* mem = plat::VideoMemory();
  for (long i = 0; i < words; ++i) {
    long at = screenOffset + i * 2;
    if (at < 0 || at + 1 >= plat::kScreenBytes) continue;
    mem[at] = source[i * 2];
    mem[at + 1] = source[i * 2 + 1];
  }
}

void SayAt(int x, int y, std::string_view text) {
  if (RowColMode) ToRowCol(x, y);
  if (y < 1) y = 1;
  PutText(text, AbsRow(y), AbsCol(x), SayColor);
  // Leaves one free column after the text: three characters at column 10 fill 10 to 12 and the
  // cursor goes to 14. The position is relative to the window, unlike the one given to PutText.
  plat::GotoXY(x + static_cast<int>(text.size()) + 1, y);
}

void ClearEol(int x, int y) {
  if (RowColMode) ToRowCol(x, y);
  // Column x itself is cleared too, hence the + 1: in a window 80 wide, x = 70 clears 11 cells.
  RepeatChar(AbsRow(y), AbsCol(x), WindowWidth() - x + 1, ' ', SayColor);
  plat::GotoXY(x, y);
}

void ColorArea(int x, int y, int count, int foreground, int background) {
  if (RowColMode) ToRowCol(x, y);
  // The background goes into the upper four bits: foreground 7 on background 1 gives 7 + 16 =
  // 0x17.
  PutAttr(count, AbsRow(y), AbsCol(x), static_cast<uint8_t>(foreground + 16 * background));
}

// ---- Cursor ----------------------------------------------------------------

void CursorOff() {
  plat::SetCursorShape(0x2020);
  CursorShown = false;
}

// The shape follows InsertMode, which is why ToggleInsert calls this after switching. A cursor
// hidden by CursorOff becomes visible again.
void CursorOn() {
  plat::SetCursorShape(InsertMode ? CursorInsert : CursorNormal);
  CursorShown = true;
}

void SetCursorShape(uint16_t shape) {
  plat::SetCursorShape(shape);
  CursorShown = true;
}

void ReadCursorShape(uint16_t& shape) {
  shape = plat::CursorShape();
  // On the monochrome segment this shape is reported as 0x0C0D, the normal cursor StartFormsUtils
  // picks for video mode 7. ScreenSeg must be set before the call.
  if (ScreenSeg == 0xB000 && shape == 0x0607) shape = 0x0C0D;
}

void ToggleInsert() {
  InsertMode = !InsertMode;
  CursorOn();
}

// ---- Colours ---------------------------------------------------------------

void SetColors(int sayForeground, int sayBackground, int getForeground, int getBackground) {
  // The console builds each attribute from its two colours and TextAttr reads it back. The say
  // pair comes second so that the console is left writing in the say colours.
  plat::TextColor(static_cast<uint8_t>(getForeground));
  plat::TextBackground(static_cast<uint8_t>(getBackground));
  GetColor = plat::TextAttr();
  plat::TextColor(static_cast<uint8_t>(sayForeground));
  plat::TextBackground(static_cast<uint8_t>(sayBackground));
  SayColor = plat::TextAttr();
}

void GetColors(int& sayForeground, int& sayBackground, int& getForeground, int& getBackground) {
  sayForeground = SayColor & 0x0F;
  sayBackground = SayColor >> 4;
  getForeground = GetColor & 0x0F;
  getBackground = GetColor >> 4;
}

void SetActiveColor(int foreground, int background) {
  ActiveColor = static_cast<uint8_t>(foreground + 16 * background);
}

void PushColors() {
  // After this error nothing has been pushed, so the matching PopColors would take an older set or
  // find the stack empty.
  if (plat::MaxAvail() <= 8) {
    core::RaiseError(217, "[PushColors]");
    return;
  }
  colorStack.push_back({SayColor, GetColor, ActiveColor, plat::TextAttr()});
}

void PopColors() {
  if (colorStack.empty()) {
    core::RaiseError(217, "Leeres Farben Stack [PopColors]");
    return;
  }
  ColorSet top = colorStack.back();
  colorStack.pop_back();
  SayColor = top.say;
  GetColor = top.get;
  ActiveColor = top.active;
  plat::SetTextAttr(top.textAttr);
}

// ---- Boxes -----------------------------------------------------------------

void DrawFrame(int x1, int y1, int x2, int y2, int style, std::string_view title) {
  const plat::TextWindow saved = plat::CurrentWindow();
  // Set before ClrScr, which fills the window with the current attribute. It is not put back here;
  // BoxDrawing restores it for callers that need the old one.
  plat::SetTextAttr(SayColor);
  // A box the console cannot take as a window is not cleared (the window
  // call would be ignored and the wrong area cleared).
  if (ClearBoxes && FitsScreen(x1, y1, x2, y2)) {
    plat::Window(x1, y1, x2, y2);
    plat::ClrScr();
  }
  plat::Window(1, 1, plat::kScreenCols, ScreenRows());

  // Bit 0x80 asks for a shadow, the rest picks the frame: 0x82 is frame 2 with a shadow. 0 draws
  // no frame, and a number above 5 falls back to frame 1. Box has already removed its 0x40 bit.
  const bool shadow = (style & 0x80) != 0;
  style &= 0x7F;
  if (style > 5) style = 1;
  if (style >= 1) {
    const uint8_t* f = kFrames[style - 1];
    RepeatChar(y1, x1, x2 - x1 + 1, f[2], SayColor);
    RepeatChar(y2, x1, x2 - x1 + 1, f[1], SayColor);
    for (int row = y1; row <= y2; ++row) {
      PutChar(row, x1, f[4], SayColor);
      PutChar(row, x2, f[4], SayColor);
    }
    // The corners come last because the lines and sides above have run through their cells.
    PutChar(y1, x1, f[0], SayColor);
    PutChar(y1, x2, f[3], SayColor);
    PutChar(y2, x1, f[5], SayColor);
    PutChar(y2, x2, f[6], SayColor);
  }
  if (shadow) {
    // The right shadow narrows towards the screen edge; the bottom one stays.
    const int rows = ScreenRows();
    // The right shadow has the columns left beside the box, two at most: x2 = 78 shades 79 and 80,
    // x2 = 79 only 80, x2 = 80 none.
    const int w = x2 <= 78 ? 2 : x2 == 79 ? 1 : 0;
    for (int row = y1 + 1; w > 0 && row <= y2 + 1 && row <= rows; ++row) {
      PutAttr(w, row, x2 + 1, kShadowAttr);
    }
    // The bottom shadow starts two columns in and ends level with the right one: for x1 = 10 and
    // x2 = 20, w is 2 and n is 11, so columns 12 to 22 are shaded.
    const int n = w + x2 - x1 - 1;
    if (n > 0 && y2 < rows) PutAttr(n, y2 + 1, x1 + 2, kShadowAttr);
  }
  if (!title.empty() && x2 > x1) {
    // One character less than the box is wide, centred in the top line: for x1 = 10, x2 = 20 and
    // four characters, the title starts at 10 + 3 + 1 = 14. A title of full length reaches over
    // the right corner.
    std::string_view cut = title.substr(0, static_cast<size_t>(x2 - x1));
    const int len = static_cast<int>(cut.size());
    PutText(cut, y1, x1 + (x2 - x1 - len) / 2 + 1, SayColor);
  }
  plat::Window(saved.left, saved.top, saved.right, saved.bottom);
}

// For the life of the object, coordinates are 1-based with the column first, and `attribute`
// serves as SayColor, the colour DrawFrame draws in. The destructor gives the old state back on
// any way out of the block, including the text attribute that DrawFrame changes.
BoxDrawing::BoxDrawing(uint8_t attribute)
    : rowColMode_(RowColMode), sayColor_(SayColor), textAttr_(plat::TextAttr()) {
  RowColMode = false;
  SayColor = attribute;
}

BoxDrawing::~BoxDrawing() {
  RowColMode = rowColMode_;
  SayColor = sayColor_;
  plat::SetTextAttr(textAttr_);
}

void Box(int x1, int y1, int x2, int y2, int style, std::string_view title) {
  // The cursor is noted in window coordinates. DrawFrame switches windows but ends with the
  // caller's, so the same numbers are right again for GotoXY at the end.
  const int cursorX = plat::WhereX();
  const int cursorY = plat::WhereY();
  core::Restore<bool> mode(RowColMode);
  if (RowColMode) {
    ToRowCol(x1, y1);
    ToRowCol(x2, y2);
    RowColMode = false;
  }
  // ExplodeMode 0 lets each box grow, 2 only those with style bit 0x40, and any other value none.
  bool grow = ExplodeMode == 0 || (ExplodeMode == 2 && (style & 0x40) != 0);
  style &= ~0x40;
  // An inverted box would grow away from its corners for ever.
  if (x1 > x2 || y1 > y2) grow = false;
  if (grow) {
    const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    // Each side moves a twentieth of the box size per step, starting one step from the centre. For
    // x1 = 1 and x2 = 41 the step is 2 and the first frame spans 19 to 23; at the tenth position
    // the edges are reached, the loop ends and the final DrawFrame draws the full box.
    const double sx = (x2 - x1) / 20.0, sy = (y2 - y1) / 20.0;
    double left = cx - sx, right = cx + sx, top = cy - sy, bottom = cy + sy;
    auto t = [](double v) { return static_cast<int>(std::trunc(v)); };
    while (!(t(left) <= x1 && t(right) >= x2 && t(top) <= y1 && t(bottom) >= y2)) {
      // Because positions are truncated to whole cells, one side can arrive a step before its
      // opposite; the limits hold it at its edge until the others are there.
      left = std::max(left, static_cast<double>(x1));
      right = std::min(right, static_cast<double>(x2));
      top = std::max(top, static_cast<double>(y1));
      bottom = std::min(bottom, static_cast<double>(y2));
      DrawFrame(t(left), t(top), t(right), t(bottom), style, title);
      plat::Delay(ExplodeDelay);
      left -= sx;
      right += sx;
      top -= sy;
      bottom += sy;
    }
  }
  DrawFrame(x1, y1, x2, y2, style, title);
  plat::GotoXY(cursorX, cursorY);
}

// ---- Bell and keys ---------------------------------------------------------

void SetBell(int frequency, int count, int milliseconds) {
  BellFrequency = static_cast<uint16_t>(frequency);
  BellCount = static_cast<uint16_t>(count);
  BellDuration = static_cast<uint16_t>(milliseconds);
}

// With BellCount 0, its initial value, the loop does not run and the bell is silent.
void Bell() {
  for (int i = BellCount; i >= 1; --i) {
    plat::Sound(BellFrequency);
    plat::Delay(BellDuration);
    if (i > 1) plat::Delay(BellDuration);
  }
}

void PromptKey(std::string_view message) {
  if (!message.empty()) plat::Write(message);
  // Waits for at least one key, then drops whatever else is in the buffer, so that keys typed
  // ahead do not answer the next question.
  do {
    core::WaitKeyDroppingScan();
  } while (core::KeyReady());
}

// Takes a single key and, unlike PromptKey, leaves further ones in the buffer for the next read.
void AskKey(std::string_view message, uint8_t& key) {
  if (!message.empty()) plat::Write(message);
  key = core::WaitKeyDroppingScan();
}

// ---- Country and form switches ---------------------------------------------

void SetCountry(int code) {
  if (code < 0 || code > 6) code = 0;
  // The date format follows the country, so a differing SetDateFormat has to come after this call.
  core::CountryCode = core::DateFormat = static_cast<uint8_t>(code);
  struct Letters {
    const char* trueLetters;
    const char* falseLetters;
    const char* logical;
    char no, yes, decimal, thousands;
  };
  static constexpr Letters kTable[7] = {
      {"TY", " FN", "FNTYfnty", 'N', 'Y', '.', ','},  // 0
      {"TY", " FN", "FNTYfnty", 'N', 'Y', '.', ','},  // 1: not used
      {"TY", " FN", "FNTYfnty", 'N', 'Y', '.', ','},  // 2
      {"SV", " IN", "INSVinsv", 'N', 'S', ',', '.'},  // 3
      {"OV", " IN", "INOVinov", 'N', 'O', ',', '.'},  // 4
      {"JR", " FN", "FJNRfjnr", 'N', 'J', ',', '.'},  // 5
      {"SV", " FN", "FNSVfnsv", 'N', 'S', ',', '.'},  // 6
  };
  // Code 1 is stored as country and date format, but the letters and separators in force stay as
  // they are.
  if (code == 1) return;
  const Letters& l = kTable[code];
  TrueLetters = l.trueLetters;
  FalseLetters = l.falseLetters;
  LogicalLetters = l.logical;
  NoChar = l.no;
  YesChar = l.yes;
  core::DecimalChar = l.decimal;
  core::ThousandsChar = l.thousands;
}

void SetDateFormat(int code) { core::DateFormat = static_cast<uint8_t>(code < 0 || code > 6 ? 0 : code); }

void EnableEscape() { EscapeEnabled = true; }
void SetNoRedisplay() { NoRedisplay = true; }
void ClearNoRedisplay() { NoRedisplay = false; }

// ---- Files, clock, printer -------------------------------------------------

int32_t SecondsToday() {
  return static_cast<int32_t>(std::trunc(plat::BiosTicks() / plat::kTicksPerSecond));
}

// ---- Start and end ---------------------------------------------------------

void StartFormsUtils() {
  if (plat::MaxAvail() < 512) {
    core::RaiseError(217, "für GET Tabelle [SAYGET4]"_cp);
    // Without room for the GET tables the program cannot run: end it with
    // the error rather than as a normal end.
    core::FatalError();
  }
  ResetSettings();
  NoRedisplay = true;  // before the GETs are forgotten: their variables may be gone
  ActiveColor = 0;
  core::RegisterShutdown(FormsShutdownStep);
  if (ClearAllGetLevels != nullptr) ClearAllGetLevels();
  // CountryCode lies outside the settings and survives the reset, whereas the letters went back to
  // their defaults; this brings them into line again. It also sets DateFormat to the country's.
  SetCountry(core::CountryCode);
  // Video mode 7 is the monochrome text mode, whose screen memory lies at segment 0xB000 and whose
  // taller character cell needs other cursor lines.
  if (plat::VideoMode() == 7) {
    ScreenSeg = 0xB000;
    CursorNormal = 0x0C0D;
    CursorInsert = 0x070D;
  } else {
    ScreenSeg = 0xB800;
    CursorNormal = 0x0607;
    CursorInsert = 0x0407;
  }
  // Must follow the choice of ScreenSeg, which ReadCursorShape tests. StopFormsUtils gives this
  // shape back at the end.
  ReadCursorShape(StartCursor);
}

// Also runs as the shutdown step that StartFormsUtils registers. Restoring the shape marks the
// cursor as shown, even if CursorOff had hidden it.
void StopFormsUtils() {
  if (ClearAllGetLevels != nullptr) ClearAllGetLevels();
  SetCursorShape(StartCursor);
}

}  // namespace textui
