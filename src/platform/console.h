// The text screen, the console layer over it and the few BIOS services the
// toolkit uses (video mode, cursor shape, keyboard flags, rows). Screen memory
// is an array of 80 x 25 cells, character byte then attribute byte, written
// directly by the toolkit; the back end (terminal or headless) shows it at the
// render points: every key wait and delay, and regularly during long work.
#pragma once

#include <cstdint>
#include <string_view>

namespace plat {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenBytes = kScreenCols * kScreenRows * 2;

// The cell number of (column, row), both 1-based: cells count row after row
// from 0. The one screen-cell address; may lie outside the screen, callers
// check (0 <= cell < kScreenCells).
inline constexpr int kScreenCells = kScreenCols * kScreenRows;
constexpr int CellIndex(int column, int row) { return (row - 1) * kScreenCols + (column - 1); }

// Screen memory: the cell at (column, row) starts at byte
// CellIndex(column, row) * 2. Always kScreenBytes long.
uint8_t* VideoMemory();

// The console as the machine starts: blank screen memory in attribute 7,
// the whole screen as the text window, the cursor at its top-left corner in
// the normal shape of the display, no keyboard flags, no tick hook. Starting
// a back end does this.
void ResetConsole();

// ---- BIOS ------------------------------------------------------------------

// 7 on a monochrome display, 3 (80 x 25 colour text) otherwise.
uint8_t VideoMode();
// Monochrome is chosen at start (option --mono, QXMODELL_MONO=1, or a
// terminal without colours); the terminal then shows MDA attributes.
void SetMonochrome(bool on);

// The cursor shape word of the BIOS (high byte start line, low byte end
// line); a start line with bit 5 set (0x2020) hides the cursor.
uint16_t CursorShape();
void SetCursorShape(uint16_t shape);

// The keyboard flag byte at 0040:0017 (bit 0 right Shift, bit 1 left Shift,
// bit 4 Scroll Lock, bit 5 Num Lock ...). A terminal reports no shift state,
// so only what the program or a test stores here is seen.
uint8_t KeyboardFlags();
void SetKeyboardFlags(uint8_t flags);
// Bit 4 of 0040:0096: a 101/102-key keyboard.
bool EnhancedKeyboard();

// The BIOS byte "rows minus one" (0040:0084).
uint8_t BiosRowsMinusOne();

// ---- Console layer ---------------------------------------------------------
// Positions of the text window are absolute, 1-based, inclusive; the cursor
// position of GotoXY/WhereX/WhereY is relative to the window.

struct TextWindow {
  uint8_t left, top, right, bottom;  // absolute, 1-based, inclusive
};

// Sets the text window; a rectangle outside the screen or inverted is ignored.
// The cursor moves to the window's top-left corner.
void Window(int left, int top, int right, int bottom);
TextWindow CurrentWindow();

uint8_t TextAttr();
void SetTextAttr(uint8_t attr);
// The attribute of a foreground and background by the colour rule of
// TextColor and TextBackground below.
constexpr uint8_t ColorAttribute(unsigned foreground, unsigned background) {
  return static_cast<uint8_t>((foreground & 0x0F) | (foreground > 15 ? 0x80 : 0) |
                              ((background & 0x07) << 4));
}
// Foreground: a value above 15 keeps its low 4 bits and sets the blink bit.
void TextColor(uint8_t color);
// Background: only the low 3 bits count; blink is kept.
void TextBackground(uint8_t color);

// Window-relative; positions outside the window are ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();
// Absolute cursor position, 1-based.
int CursorCol();
int CursorRow();

void ClrScr();   // fills the window with blanks in TextAttr, cursor to 1,1
void ClrEol();   // from the cursor to the window's right edge
void InsLine();  // inserts a blank line at the cursor row, lower lines move down
void DelLine();  // deletes the cursor row, lower lines move up

// Writes at the cursor in TextAttr, wrapping at the window's right edge and
// scrolling the window up past its bottom. 13 returns to column 1, 10 moves
// one line down, 8 moves one column back, 7 sounds the bell.
void Write(std::string_view text);
void WriteLn(std::string_view text = {});

// ---- Keyboard --------------------------------------------------------------

// Waits for a key and returns one byte; an extended key gives 0 and, on the
// next read, its scan code (see keys.h).
uint8_t ReadKey();
// True when a byte is waiting; consumes nothing.
bool KeyPressed();
// Puts key bytes back at the front of the keyboard buffer (as a DOS program
// stuffed the BIOS buffer), so that the next reads return them first.
void UnreadKeys(std::string_view keyBytes);

// ---- Sound and time --------------------------------------------------------

void Sound(unsigned hertz);
void Delay(unsigned milliseconds);

// A render point for long work: cheap to call often; at most every few
// hundredths of a second it runs the tick hook and shows the screen. It also
// tells KeyPressed that the program is working, not just polling (a loop that
// only polls KeyPressed gets short sleeps so that it does not spin).
void Pump();

// Called at every render point (key waits, delays and the pumps of long
// work; never from a signal or another thread) with the number of BIOS timer
// ticks (18.2065 a second) since the call before, 0 when none passed: the
// hook can bring its cells up to date before the screen is shown. A key wait
// wakes at the start of every second. The hook is never entered again while
// it runs (ticks that pass meanwhile go to the next call).
using TickHook = void (*)(uint32_t ticks);
void SetTickHook(TickHook hook);
TickHook CurrentTickHook();

}  // namespace plat
