// Menus read back from the screen: a rectangle that a library screen (or the
// caller) has drawn is a one-row bar or a vertical menu, its items are the
// words or rows in it, hot keys the first or the differently coloured
// letter. Owns the menu results, the menu settings and the menu stack.
#pragma once

#include <cstdint>
#include <string>

namespace screen {

// ---- Results and settings (initial values in brackets) ----------------------

// [0] Chosen item: in a vertical menu the count of selectable rows from the
// top to the chosen one, in a bar the item's place from the left; 0 after Esc.
extern uint16_t& MenuChoice;
extern char& MenuKey;           // [' '] hot key of the chosen item, upper case
extern std::string& MenuText;   // [""] the chosen item's word, upper case
// [0] Code of the key that ended the menu: 13 Enter, 27 Esc, 5 up, 24 down,
// 19 left, 4 right, 18 PgUp, 3 PgDn, 1 Home, 26 End, else the hot key.
extern uint8_t& MenuLastKey;
extern uint16_t& MenuPreselect;  // [1] item highlighted when the next menu opens
extern bool& MenuEscape;         // [on] Esc leaves a menu without a choice
using MenuHookProc = void (*)();
// [none] Called whenever the results describe the highlighted item anew.
extern MenuHookProc& MenuHook;
// [0x70] Highlight attribute; 0 inverts the highlighted cells. Every library
// screen drawn replaces it with its own.
extern uint8_t& MenuColor;

// ---- Operations -------------------------------------------------------------
// Failures are one-line notices (ErrorBox); none sets ErrorNr.

// Runs the menu in the rectangle (columns and rows as stored in a library:
// the screen row is row - 1 while LibRowsAsStored is off). top == bottom
// makes a bar. Without any item: notice 254, results empty.
void RunMenu(int left, int top, int right, int bottom);
// MenuColor := foreground + 16 * background, then RunMenu on screen rows.
void MenuAt(int left, int top, int right, int bottom, int foreground, int background);
void SetMenuHook(MenuHookProc hook);
// Saves the menu state; then MenuPreselect := 1, MenuHook := none.
// Notice 217 when memory is short (nothing saved).
void PushMenu();
// Restores the last saved state; MenuPreselect := the restored MenuChoice.
// Notice 218 on an empty stack (nothing changes).
void PopMenu();

// RunMenu whose screen rows are the given rows minus `rowShift`; PopLib
// passes the shift it drew its screen with.
void RunMenuShifted(int left, int top, int right, int bottom, int rowShift);
// Number of saved menu states.
int MenuDepth();
// Results and settings back to their initial values, the menu stack empty;
// the window layer's start-up calls it.
void ResetMenus();

}  // namespace screen
