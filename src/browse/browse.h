// The browse: a table view of the current work area, one row per record and
// one column per field, with a key legend, headings and a status line, and
// the record commands its function keys call (edit a cell, append, pack,
// go to, find, change the command, search, delete and recall). Owns the
// browse settings (window, frame, title, colours) and the Enter rule, which
// outlive a view; everything else lives only while BROWSE runs.
#pragma once

#include <cstdint>
#include <string_view>

namespace browse {

// Runs the view over the current work area until Enter or Esc; the key that
// ended it is left in SGLastKey (0 when the view ended by itself, after a
// pack or a deletion that left no record to show) and the work area stays on
// the record of the cursor row. Returns at once without a table, on an empty table or at its
// end. The command holds the option words (FIELDS [list], PLAIN, NOMENU,
// NOSTATUS, NOPROMPT, NOMODIFY, NOAPPEND, NOPACK, NODELETE, NOFOLLOW,
// COMMAND, FREEZE name, LOCK n, FIRSTFIELD=name) in any case.
void BROWSE(std::string_view command);

// Window corners (1-based, column first; in RowColMode 0-based with the row
// first, the bottom row at most 66 and the right column at most 79), frame
// style (1 to 5 in the low 6 bits frame it; bit 6 grows, bit 7 adds a shadow)
// and title (at most 80 characters). A window under 5 rows high or only one
// column wide is refused and the settings stay.
void BrowseWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t style,
                  std::string_view title);

// Colours of deleted records, of the cursor cell, and of the legend and
// status line (foreground, background each).
void BrowseColors(uint8_t deletedForeground, uint8_t deletedBackground, uint8_t cursorForeground,
                  uint8_t cursorBackground, uint8_t statusForeground, uint8_t statusBackground);

// Start-up: the whole screen without frame or title, the colours of the
// display (monochrome in video mode 7), Enter stays on the edited cell.
void StartBrowse();

}  // namespace browse
