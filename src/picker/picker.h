// Pick list and file picker: a framed window on the text screen in which the
// user moves a highlight bar over a list with the cursor keys or jumps by
// first letter, and chooses one entry with Enter (Esc chooses none). Owns the
// shared pick window settings, which callers set before a list (and may save
// and restore as a whole around their own use), and PickFile's seed name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace picker {

// The window every list is drawn in. Rows and columns are 0-based and name
// the frame lines: on the screen (1-based) the frame covers columns Left + 1
// to Right + 1 and rows Top + 1 to Bottom + 1, the items stand in the rows
// between the frame lines from column Left + 2 on.
struct PickWindowSettings {
  uint8_t Top = 10;
  uint8_t Bottom = 20;
  uint8_t Left = 10;
  uint8_t Right = 30;
  uint8_t SayForeground = 7, SayBackground = 0;  // frame, title and items
  uint8_t GetForeground = 0, GetBackground = 7;  // the highlight bar
  uint8_t Style = 1;                             // frame style of textui::Box; bit 7 adds a shadow
  std::string Title;  // centred in the top frame line, at most 80 characters
};
extern PickWindowSettings PickWindow;

// Inner width of the window, Right - Left - 1: the cells of an item row.
int PickWidth();

// Start-up of the picker: PickWindow gets its defaults above.
void InitPick();

// Sets the window. With textui::RowColMode off the corners come column first
// and 1-based (x1, y1 top left, x2, y2 bottom right), with it on row first
// and 0-based. Rows are cut to the last screen row, columns to 80; the title
// is cut to 80 characters and widens the window (up to the screen's edge)
// when it is longer than the inner width.
void SetPickWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                   std::string_view title);
void SetPickColors(uint8_t sayForeground, uint8_t sayBackground, uint8_t getForeground,
                   uint8_t getBackground);

// The text of an item; it is cut to PickWidth() - 1 characters when shown.
using ItemTextProc = std::function<std::string(int32_t item)>;

// PickList's answer when the screen under the window cannot be saved (not
// enough memory) or the window has no row for an item; nothing is drawn then.
inline constexpr int32_t kPickNoScreen = -3;

// Shows the items first..last (only the low 16 bits of the three numbers
// count; first and last are exchanged when inverted, start is kept inside
// them) in PickWindow with item `start` highlighted, and lets the user choose.
// Keys: Up, Down, PgUp, PgDn, Home, End (and Ctrl-E, Ctrl-X, Ctrl-R, Ctrl-C,
// Ctrl-A); a visible character jumps to the next item whose text (leading
// blanks ignored) starts with it, ignoring case, wrapping to the top; End and
// a jump stop early when a key is typed meanwhile. Returns the chosen item
// (Enter), 0 (Esc) or kPickNoScreen. The screen under the window, the cursor
// (position and shape), the text window, the colours and RowColMode are as
// before afterwards. `itemText` is called while RowColMode is on.
int32_t PickList(const ItemTextProc& itemText, int32_t first, int32_t last, int32_t start);

// Lists the directory entries that match `mask` in PickWindow, sorted by
// name, and returns the one chosen: its directory part as given in the mask
// and its name as the directory holds it. Empty after Esc, when nothing
// matched (after the "Keine Dateien" box, closed with Esc) or when the screen
// cannot be saved.
//
// mask: a mask with DOS wildcards, optionally with a directory part ("\" or
// "/"), then after a blank any of the option words (any case):
//   (none)       only plain files: no read-only, hidden, system or directory
//   READONLY, HIDDEN, SYSTEM, DIRECTORY
//                only entries that have one of the named attributes
//   ANYFILE      only entries that have any attribute
//   NORMAL       plain files as well
//   NOEXTENSION  names are shown without their extension
//   SEED=name    that file is highlighted first (else the first one); a mask
//                without options keeps the seed of the call before
// The window is cut down to the number of files and sized to the names
// (inner width 14, or 10 with NOEXTENSION, wider for longer names), and put
// back as it was afterwards. Names that cannot be told apart from a printer
// port or a drive prefix ("LPT1", "PRN", "C:x") come back as "./" + name when
// the mask has no directory part, so that opening the result opens the file.
// No memory for the list: error 217 "[PickFile]" (a halt while HaltOnError is
// on); otherwise the entries found until then are listed.
std::string PickFile(std::string_view mask);

}  // namespace picker
