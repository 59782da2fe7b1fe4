// Text and screen utilities of the forms module, the layer every subsystem
// writes the screen through: direct screen memory output, the SAY/GET colours
// and the colour stack, cursor shape and insert mode, framed boxes, the error
// bell, number/text conversion in the country's format, CP437 upper-casing,
// key waits, and the forms settings (country letters, row/column mode).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/country.h"  // CountryCode, DateFormat, DecimalChar, ThousandsChar

namespace textui {

// ---- Forms settings (initial values in brackets) ---------------------------

extern uint8_t& SayColor;     // [0x07] prompts, SayAt, ClearEol, boxes, idle GETs
extern uint8_t& GetColor;     // [0x70] input fields
extern uint8_t& ActiveColor;  // [0] the GET being edited; 0: it keeps its own colour

extern uint16_t& BellFrequency;  // [550] Hz
extern uint16_t& BellCount;      // [0] tones per Bell; 0 keeps the bell silent
extern uint16_t& BellDuration;   // [100] ms of each tone and each pause

extern bool& InsertMode;  // [off] insert mode of the field editors; picks the cursor shape

extern uint8_t& ExplodeDelay;  // [20] ms between the growth steps of a box
// [2] 0: every box grows out of its centre; 2: only styles with bit 6 (0x40);
// anything else: none.
extern uint8_t& ExplodeMode;
extern bool& ClearBoxes;  // [on] DrawFrame clears the inside first

// [off] Positions are given row first and 0-based (see ToRowCol).
extern bool& RowColMode;
// [1] Row of one-line messages; 1-based, or 0-based while RowColMode is on.
extern int& MessageRow;

extern char& NoChar;   // ['N'] shows false in logical fields
extern char& YesChar;  // ['Y'] shows true
// Letters a logical field accepts, as plain strings of the letters (test
// with find): true ["TY"], false [" FN"], all ["FNTYfnty"].
extern std::string& TrueLetters;
extern std::string& FalseLetters;
extern std::string& LogicalLetters;

// Kept for the callers that ask: the text screen is plat::VideoMemory() here;
// 0xB000 on a monochrome screen, else 0xB800. No snow, no shadow buffer.
extern uint16_t& ScreenSeg;
extern bool& SnowCheck;     // always off
extern bool& ShadowBuffer;  // always off: no multitasker keeps a shadow copy

extern uint16_t& CursorNormal;  // 0x0C0D on monochrome, else 0x0607
extern uint16_t& CursorInsert;  // 0x070D on monochrome, else 0x0407
extern uint16_t& StartCursor;   // shape found at start-up, restored at the end
extern bool& CursorShown;       // off after CursorOff, on after CursorOn/SetCursorShape

extern bool& NoRedisplay;    // [on after start-up] ClearGets does not redraw first
extern bool& EscapeEnabled;  // [off] Esc leaves a form

// Installed by the GET table module: forgets the GETs of every nesting level.
// Called at this module's start-up and by its shutdown step when set.
extern void (*ClearAllGetLevels)();

// ---- Coordinates and screen geometry ---------------------------------------
// Positions are 1-based, column first. Window-relative positions add the
// console's current text window; absolute ones do not. Screen writes are
// clipped to screen memory.

// Text rows of the screen (25 at least; never more than screen memory holds).
int ScreenRows();
// Width of the console's current text window.
int WindowWidth();
// Window-relative row/column to absolute.
int AbsRow(int row);
int AbsCol(int column);

// RowColMode on for mode 1, off otherwise; MessageRow moves to the new
// counting (one down when switched on, one up when switched off).
void SetRowColMode(int mode);
// For RowColMode callers: takes (0-based row, 0-based column) in (x, y) and
// leaves (column, row) 1-based, clamped to 1..80 and 1..ScreenRows().
void ToRowCol(int& x, int& y);

// ---- Writing to the screen -------------------------------------------------

// Writes the characters in `attribute` from the absolute position onward,
// one cell each, without moving the cursor (continues on the next row past
// column 80; stops at the end of the screen).
void PutText(std::string_view text, int row, int column, uint8_t attribute);
// Sets the attribute of `count` cells from the absolute position onward.
void PutAttr(int count, int row, int column, uint8_t attribute);
// Copy `words` cells (character byte, attribute byte) between screen memory
// at byte offset `screenOffset` ((row-1)*160 + (column-1)*2) and a buffer of
// 2 * words bytes. The part outside screen memory is not copied.
void ScreenToMemory(int screenOffset, uint8_t* target, int words);
void MemoryToScreen(const uint8_t* source, int screenOffset, int words);

// Window-relative, in SayColor; a row below 1 becomes 1. The cursor goes one
// cell past the text.
void SayAt(int x, int y, std::string_view text);
// Window-relative: blanks in SayColor from (x, y) to the window's right edge;
// the cursor goes to (x, y).
void ClearEol(int x, int y);
// Window-relative: `count` cells get foreground + 16 * background; the
// characters stay.
void ColorArea(int x, int y, int count, int foreground, int background);

// ---- Cursor ----------------------------------------------------------------

void CursorOff();
// CursorInsert in insert mode, else CursorNormal.
void CursorOn();
void SetCursorShape(uint16_t shape);
// The BIOS cursor shape; on a monochrome screen 0x0607 reads as 0x0C0D.
void ReadCursorShape(uint16_t& shape);
// Flips InsertMode and shows the matching cursor.
void ToggleInsert();

// ---- Colours ---------------------------------------------------------------

// Sets GetColor and SayColor through the console's colour rule (a foreground
// above 15 blinks, the background keeps 3 bits); the console's text
// attribute is left at SayColor.
void SetColors(int sayForeground, int sayBackground, int getForeground, int getBackground);
// SayColor and GetColor split into low and high nibbles.
void GetColors(int& sayForeground, int& sayBackground, int& getForeground, int& getBackground);
// ActiveColor = foreground + 16 * background; (0, 0) switches it off.
void SetActiveColor(int foreground, int background);
// Saves SayColor, GetColor, ActiveColor and the console's text attribute.
// Error 217 "[PushColors]" when memory is short; nothing is pushed then.
void PushColors();
// Restores the last saved set. Error 217 "Leeres Farben Stack [PopColors]"
// on an empty stack; nothing changes then.
void PopColors();

// ---- Boxes -----------------------------------------------------------------
// Style 0 no frame, 1 single, 2 double, 3 solid block, 4 double sides,
// 5 double top and bottom; + 0x80 shadow, + 0x40 grow (when ExplodeMode 2).

// While it lives, boxes and texts are placed in absolute screen positions
// (RowColMode off) and drawn in `attribute` (SayColor); afterwards RowColMode,
// SayColor and the console's text attribute are as before. Kept without the
// colour stack, which could fail for want of memory: a box reports nothing.
class BoxDrawing {
 public:
  explicit BoxDrawing(uint8_t attribute);
  ~BoxDrawing();
  BoxDrawing(const BoxDrawing&) = delete;
  BoxDrawing& operator=(const BoxDrawing&) = delete;

 private:
  bool rowColMode_;
  uint8_t sayColor_;
  uint8_t textAttr_;
};

// Absolute positions. Clears the inside in SayColor when ClearBoxes is on,
// draws the frame, the shadow and the centred title (cut to x2 - x1). An
// unknown style counts as 1. The console's text window is kept.
void DrawFrame(int x1, int y1, int x2, int y2, int style, std::string_view title);
// DrawFrame with RowColMode conversion and, when ExplodeMode asks for it,
// growing out of the centre; ends with the full box. Keeps the cursor.
void Box(int x1, int y1, int x2, int y2, int style, std::string_view title);

// ---- Bell and keys ---------------------------------------------------------

void SetBell(int frequency, int count, int milliseconds);
// BellCount tones of BellFrequency, BellDuration long, with pauses between.
void Bell();
// Writes a non-empty message at the cursor, waits for a key and then drains
// every key that is still waiting.
void PromptKey(std::string_view message);
// Writes a non-empty message at the cursor and reads one key; an extended key
// gives 0 (its scan code is read and dropped).
void AskKey(std::string_view message, uint8_t& key);

// ---- Country and form switches ---------------------------------------------

// Code outside 0..6 becomes 0. Sets CountryCode and DateFormat; codes 0 and
// 2..6 also set the logical letters, NoChar/YesChar and the separators
// (code 1 leaves those).
void SetCountry(int code);
// DateFormat = code, or 0 outside 0..6.
void SetDateFormat(int code);
void EnableEscape();
void SetNoRedisplay();
void ClearNoRedisplay();

// ---- Texts (code page 437, at most 255 characters) -------------------------

// n copies of ch; empty for n < 1, at most 255.
std::string Replicate(char ch, int n);
std::string Spaces(int n);
std::string LTrim(std::string_view s);  // without leading blanks
std::string RTrim(std::string_view s);  // without trailing blanks
// a..z and the CP437 letters ä ö ü ñ é å ç æ raised; ß and all else unchanged.
char UpChar(char ch);
// UpChar on every character; with CountryCode 5 every ß becomes "SS".
void UpperInPlace(std::string& s);
std::string Upper(std::string_view s);
// How often ch occurs in s.
int CountChar(char ch, std::string_view s);
// 1-based position of the n-th ch in s, 0 when s holds fewer.
int NthCharPos(int n, char ch, std::string_view s);

// ---- Numbers and text (following DecimalChar and ThousandsChar) -------------

// Thousands separators and "$" ignored, cut at the first character that is
// not a digit or "-"; outside the 32-bit range 0; then clamped to 16 bits.
int16_t ValInt(std::string_view s);
// Decimal separator per DecimalChar; anything unreadable gives 0.
double ValReal(std::string_view s);
// ValReal clamped to the 32-bit range, truncated.
int32_t ValLong(std::string_view s);
// Fixed point, right-aligned in `width`, `decimals` places, DecimalChar as
// the separator; no thousands separators.
std::string RealStr(double value, int width, int decimals);
// RealStr with "." whatever DecimalChar says (number fields store it so).
// Halves round away from zero: the one rounding of numbers as text.
std::string FixedPoint(double value, int width, int decimals);
// Right-aligned in `width` (wider values take the room they need).
std::string IntStr(int32_t value, int width);

// ---- Files, clock, printer -------------------------------------------------

// True when a file (read-only, hidden, system or archive; not a directory)
// matches `name`, wildcards allowed.
bool FileExists(std::string_view name);
// Whole seconds since midnight from the BIOS tick counter.
int32_t SecondsToday();
// Port 1..4 (others count as 1): selected and not out of paper.
bool PrinterReady(int port);

// ---- Start and end ---------------------------------------------------------

// The forms module's start-up: checks 512 bytes for the GET tables (error
// 217 "für GET Tabelle [SAYGET4]" ends the program), puts every setting above
// back to its initial value and empties the colour stack, registers the shutdown
// step (forgets all GETs, restores StartCursor), switches NoRedisplay on and
// ActiveColor off, applies SetCountry(CountryCode), takes the cursor shapes
// from the video mode and remembers the start cursor.
void StartFormsUtils();
// The shutdown step that StartFormsUtils registers.
void StopFormsUtils();

}  // namespace textui
