// Screen library files: ready-made screens (record screen, menu bars,
// pull-down menus, dialogs) stored run-length coded in COLOR.LIB / MONO.LIB.
// Owns the ten library slots, the drawing settings (LibRowsAsStored,
// MonoDisplay) and what the last drawn full screen asked of the display
// (border colour, blink). A screen that carries a menu runs it (menus.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace screen {

// ---- File format (all 16-bit numbers little-endian) -------------------------
//
// Library file:
//   offset         size  meaning
//   0              46    header; only the screen count is read
//   22             2     number of screens n, at most 100
//   46 + 15*(k-1)  15    directory entry k (k = 1..n), sorted by name (bytes)
//   anywhere       size  screen data, where its entry points
//
// Directory entry:
//   0   8  screen name, upper case, blank padded
//   8   3  file offset of the screen data, six BCD digits, high byte first
//          (bytes 01 23 45 give 12345)
//   11  2  size of the screen data, at most 4000
//   13  2  unused
//
// Screen data:
//   0   1  'S'             1  1  version 3 (else the screen is skipped silently)
//   2   1  top row         3  1  left column
//   4   1  bottom row      5  1  right column      (1-based, inclusive)
//   6   1  border colour 0..15 (full screens)
//   7   1  menu highlight attribute (becomes MenuColor)
//   8   1  CGA mode control value: bit 5 set means attribute bit 7 blinks;
//          9 means it selects bright backgrounds instead
//   9   2  unused
//   11  1  menu flag: not 0 when a menu rectangle follows the cells
//   12  .. cell code, then with the menu flag 4 bytes: top, left, bottom, right
//
// Cell code, pairs (b0, b1):
//   b1 1..254  one cell: character b0, attribute b1
//   b1 255     run: the next pair (character, attribute) repeated b0 times
//   b1 0       literal block: the next b0 pairs are cells
// A full screen (1920 or 2000 cells) runs on from row to row; any other
// screen codes each row on its own.

inline constexpr int kLibHeaderSize = 46;
inline constexpr int kLibCountAt = 22;  // the header's screen count
inline constexpr int kLibEntrySize = 15;
inline constexpr int kLibMaxScreens = 100;
inline constexpr int kLibMaxScreenSize = 4000;
inline constexpr int kLibSlots = 10;

// Directory entry offsets.
inline constexpr int kEntryNameAt = 0, kEntryNameSize = 8, kEntryOffsetAt = 8, kEntrySizeAt = 11;

// Screen data offsets; the cell code starts at kScreenCellsAt.
inline constexpr int kScreenSignatureAt = 0, kScreenVersionAt = 1, kScreenTopAt = 2,
                     kScreenLeftAt = 3, kScreenBottomAt = 4, kScreenRightAt = 5,
                     kScreenBorderAt = 6, kScreenHighlightAt = 7, kScreenModeAt = 8,
                     kScreenMenuFlagAt = 11, kScreenCellsAt = 12;
inline constexpr uint8_t kScreenSignature = 'S', kScreenVersion = 3;
// Second byte of a cell-code pair: a run, or a literal block.
inline constexpr uint8_t kCodeRun = 255, kCodeBlock = 0;

struct LibrarySlot {
  std::string LibName;  // as passed to OpenLibrary, at most 64 characters
  plat::FileHandle LibFile = plat::kNoHandle;
  std::array<uint8_t, kLibHeaderSize> LibHeader{};
  std::vector<std::array<uint8_t, kLibEntrySize>> Directory;  // file order
  bool IsOpen = false;
  bool KeepOpen = false;  // the file stays open between PopLib calls
};

// ---- Settings (initial values in brackets) ----------------------------------

// [on] Screens are drawn on their stored rows (a 1920-cell screen leaves row
// 1 free); off: one row higher (a 1920-cell screen leaves row 25 free).
extern bool& LibRowsAsStored;
// [off] Attributes are converted for a monochrome display while drawing, and
// menus highlight by inverting.
extern bool& MonoDisplay;

// What the last full screen set on the display. Nothing here has a border or
// a blink switch; the values are kept so that a renderer can follow them.
extern uint8_t& LibBorderColor;  // [0]
// [on] Attribute bit 7 means blink; off: it means a bright background.
extern bool& LibBlinkEnabled;

// ---- Slots ------------------------------------------------------------------

// Empties all ten slots (closing files still open) and puts the settings
// above back to their initial values; the window layer's start-up calls it.
void ClearLibrarySlots();
// The slot 1..10, or nullptr when it was never used or the number is invalid.
const LibrarySlot* GetLibrarySlot(int slot);

// ---- Operations -------------------------------------------------------------
// Failures are shown as the one-line notice (ErrorBox) and never set ErrorNr.

// Loads the directory of the library `name` (looked for like every shipped
// data file: current directory, then the data folder) into `slot` (1..10).
// Notices: 217 memory, DOS number "Library: ... nicht gefunden.", read
// errors and more than 100 screens "FEHLER beim Lesen ..."; the slot stays
// closed after any of them.
void OpenLibrary(int slot, std::string_view name, bool keepOpen);
// Releases the slot's directory and closes its file when it was kept open.
void CloseLibrary(int slot);
// Draws the screen `name` (first 8 characters, upper case, cut at a blank)
// from the slot and runs its menu, if it carries one; the choice is then in
// the menu results. A closed slot does nothing; a missing name or a damaged
// entry shows a notice; a screen with a wrong signature is skipped silently.
void PopLib(int slot, std::string_view name);
// LibRowsAsStored := off.
void ShiftLibraryRows();
// MonoDisplay := on.
void SetMonoDisplay();

// ---- Pieces shared with the menus and the tests -----------------------------

// The directory form of a screen name: at most 8 characters, upper case, cut
// before its first blank, padded with blanks to 8.
std::string NormalizeScreenName(std::string_view name);
// The file offset that three packed BCD bytes give (01 23 45 gives 12345).
uint32_t BcdOffset(const uint8_t bcd[3]);
// Draws screen data of `size` bytes (at most 4000 are looked at) and runs its
// menu; never reads or writes outside the data or the screen.
void DrawLibraryScreen(const uint8_t* data, int size);

}  // namespace screen
