// Window stack and screen access of the window, menu and screen-library
// layer: saving rectangles of the text screen and writing them back (nested
// dialogs push and pop them in order), the cursor hiding used by dialogs, the
// display adapter answers, and the screen access settings found at start-up.
// Owns the window stack, RestoreAt and the screen access settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace screen {

// ---- Screen access settings (set by StartWindows) ---------------------------

// Start of text screen memory: plat::VideoMemory() (cells as plat::CellIndex
// numbers them, two bytes each).
extern uint8_t* WinScreen;
// No retrace waits and no multitasker shadow buffer exist here: both stay off.
extern bool WinSnowWait;
extern bool WinShadow;
// The cursor shape found at start-up.
extern uint16_t StartCursorShape;
// A 101/102-key keyboard is present (the menus leave Num Lock alone then).
extern bool EnhancedKeyboard;

// ---- Saved rectangles -------------------------------------------------------

// One saved rectangle of the screen. The rectangle is absolute, 1-based and
// inclusive; Copy holds its cells row after row, (Right - Left + 1) * 2 bytes
// per row, and is empty (CopySize 0) when nothing was saved.
struct WindowEntry {
  uint8_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::vector<uint8_t> Copy;
  uint16_t CopySize = 0;
};

// The position (column, row) at which the next RestoreRegion writes its
// rectangle's top-left corner instead of its own; 255/255 when not in use.
// Only the screen library sets it; every restore puts it back to 255/255.
struct RestorePosition {
  uint8_t Col = 255;
  uint8_t Row = 255;
};
extern RestorePosition RestoreAt;

// Saves the rectangle's cells into `entry` (any old copy is dropped). Any of
// the four values 255 means the console's current text window instead. The
// part outside the screen is cut off. When the largest free block is not
// larger than the copy, nothing is saved (Copy empty, CopySize 0) and nothing
// is reported.
void SaveRegion(WindowEntry& entry, uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
// Writes the entry's copy back (at RestoreAt when that is set; the entry
// then moves there) and releases it. RestoreAt is not in use afterwards.
void RestoreRegion(WindowEntry& entry);

// Saves the rectangle and puts it on the window stack. Without 15 free bytes:
// notice 217 "Arbeitsspeicher ungenügend [PushWindow]"; without room for the
// copy: nothing pushed, nothing said. Never sets ErrorNr.
void PushWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
// Writes the top rectangle back and removes it. On an empty stack: notice 218
// "Empty Window Stack [PopWindow]", which waits for a key.
void PopWindow();
// Empties the window stack without writing anything back.
void DiscardWindows();
// Number of rectangles on the window stack.
std::size_t WindowDepth();

// ---- Cursor -----------------------------------------------------------------

// Remembers the cursor shape (unless the cursor is already hidden) and hides it.
void HideCursor();
// Sets the remembered shape again; on a monochrome screen a remembered colour
// shape 0x0607 becomes 0x0C0D.
void RestoreCursor();
// The cursor's absolute column and row, 1-based.
int CursorColumn();
int CursorRow();

// ---- Display ----------------------------------------------------------------

// 7 on a monochrome display, 3 otherwise.
uint8_t VideoMode();
// Class in the high byte, 1 in the low byte for a monochrome display:
// here always VGA, 0x0500 colour or 0x0501 monochrome (video mode 7).
uint16_t AdapterClass();
// False in video mode 7; else true for CGA, EGA, VGA and MCGA colour.
bool IsColorDisplay();

// The cell at the absolute (column, row), both 1-based, in WinScreen (screen
// memory itself before StartWindows). Callers keep the position on the screen.
uint8_t* ScreenCell(int column, int row);
// Copies `count` cells (2 bytes each) from `source` to `destination`; the
// ranges may overlap. Callers keep both inside their buffers.
void CopyCells(const uint8_t* source, uint8_t* destination, std::size_t count);
// Sets the attribute byte of `count` cells from the absolute (column, row)
// on, stopping at the end of the screen.
void FillAttr(int count, int row, int column, uint8_t attribute);

// ---- Start-up ---------------------------------------------------------------

// Start-up of the window, menu and screen-library modules (right after the
// runtime services): empties the library slots, puts the menu and library
// settings back to their initial values, reads the screen settings
// and the start cursor shape, and empties the window stack.
void StartWindows();

}  // namespace screen
