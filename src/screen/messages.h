// Message and progress boxes: framed boxes over the current screen. A message
// box shows centred lines and waits for one of a set of keys (or stays open
// while the caller works); the progress box grows a bar while the table
// engine reads the records of the current table. Owns the settings of both
// boxes and the progress state; the screen beneath is saved with the window layer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

struct ColorPair {
  uint8_t Fg;
  uint8_t Bg;
};

struct BoxRect {
  uint8_t Left, Top, Right, Bottom;
};

// ---- Message box settings (initial values in brackets) ----------------------

extern uint8_t& MsgTopRow;        // [12] top row; 255 centres the box vertically
extern uint8_t& MsgStyle;         // [1] frame style (see Box)
extern std::string& MsgTitle;     // [empty] title in the top frame line, at most 80
extern ColorPair& MsgTextColor;   // [7, 0] the message lines
extern ColorPair& MsgFrameColor;  // [7, 0] frame and inside of the box
// A key set made of this one character shows the box and returns at once,
// leaving it open; MsgNoWait [0] shows the cursor again, MsgNoWaitHidden [1]
// leaves it hidden.
extern char& MsgNoWait;
extern char& MsgNoWaitHidden;
extern bool& MsgOpen;  // [off] a box was left open (closed by the next box or CloseMessage)

// ---- Progress box settings --------------------------------------------------

extern BoxRect& ProgressBox;        // [10, 12, 70, 14]
extern uint8_t& ProgressStyle;      // [1] frame style; 0x40 grows out of the centre
extern std::string& ProgressTitle;  // [empty] at most 80 characters
extern bool& ProgressScale;         // [off] a percentage scale under the bar
// [0xDD] the bar character; 0xDD draws half-cell steps with full blocks and
// a left half block.
extern uint8_t& ProgressChar;
extern ColorPair& BarColor;       // [7, 0] the bar; in half-cell steps on the box's background
extern ColorPair& ProgressColor;  // [7, 0] frame and inside of the progress box

// ---- Message boxes ----------------------------------------------------------

// Shows `text` in a box: lines separated by ";" (each at most 76 characters),
// a single line or all lines with the word "CENTERTEXT" centred; the word
// "TIMEOUT=" with seconds and a blank closes the box after that time. Waits
// until a key of `keys` (upper-cased both) is pressed, or any key for an empty
// set, and returns it upper-cased; an extended key counts as code 0. Returns
// code 0 at once, leaving the box open, for the set MsgNoWait or
// MsgNoWaitHidden; code 0 for an empty text or after the timeout. An open box
// is closed first. Screen, colours and cursor are as before once it closes.
char MessageBox(std::string_view text, std::string_view keys);
// Closes a box left open by MsgNoWait/MsgNoWaitHidden and shows the cursor
// in its former shape. Does nothing when no box is open.
void CloseMessage();
// MsgTopRow, MsgStyle, MsgTitle; in row/column mode a row other than 255 is
// 0-based and becomes 1-based.
void SetMessageBox(uint8_t row, uint8_t style, std::string_view title);
void SetMessageColors(uint8_t textFg, uint8_t textBg, uint8_t frameFg, uint8_t frameBg);

// ---- Progress box -----------------------------------------------------------

// ProgressBox and ProgressStyle; the word "WITHSCALE" in `text` (any case) is
// removed and switches the scale on (off without it); the rest, trimmed, is
// the title. In row/column mode the corners are converted.
void SetProgressBox(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t style,
                    std::string_view text);
void SetProgressColors(uint8_t barFg, uint8_t barBg, uint8_t boxFg, uint8_t boxBg);

// Opens the progress box for the current table (nothing without a table or
// with fewer than 2 records) and installs ProgressStep as the table engine's
// ReadProgress hook.
void StartProgress();
// StartProgress without the table: draws the box for a table `alias` whose
// current record is `recNo` of `count` (nothing below 2 records) and installs
// the hook.
void StartProgressAt(std::string_view alias, int32_t recNo, int32_t count);
// Restores the screen under the box and removes the hook.
void StopProgress();
// The ReadProgress hook: grows the bar when the current table is the watched
// one and its record number moved on since the last call.
void ProgressStep();
// The bar's drawing step for record number `recNo` (what ProgressStep does
// after checking the current table). Ignored unless the box is open.
void ProgressStepAt(int32_t recNo);
// Filled bar steps (half cells in half-cell mode) since StartProgress; -1
// when no progress box is open.
int ProgressFilled();

// The scale text for the inner width `w` of a progress box (0 to "100%" with
// dots 0xF9), empty when no scale fits.
std::string ProgressScaleText(int w);

// Forgets an open progress box without touching the screen.
void ForgetProgress();

// Start-up of the message boxes: settings to their initial values, no box open.
void StartMessageBoxes();

}  // namespace screen
