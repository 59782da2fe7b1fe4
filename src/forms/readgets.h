// The field editing loop of the forms: ReadGets lets the user edit every GET
// of the current level, checks and stores the values, calls the field
// procedures on a nested level and reports how the form ended. Owns the
// shared SG variables through which field procedures steer the form.
#pragma once

#include <cstdint>
#include <string>

#include "forms/gets.h"

namespace forms {

// How the last ReadGets ended: 0 past the last field or Ctrl-W/Ctrl-End,
// 1 Ctrl-Q, 2 Esc (while EscapeEnabled), -1 PgDn or SGExit, -2 PgUp or
// moved before the first field. Values of 1 and above mean cancelled.
extern int8_t SGResult;
// The last key: a plain key as read (Tab stays 9), an extended key mapped to
// its control code (Up 5, Down 24, PgDn 241 ...), 0 for an ignored one.
extern uint8_t SGLastKey;
// For field procedures: the edit text of the field being edited, its GET
// number, and the switches that steer the form afterwards.
extern std::string* SGEditText;
extern uint8_t SGGetNo;
extern bool SGAccept;     // on before ValidProc; off keeps the user in the field
extern bool SGRedrawAll;  // redraw every GET of the level afterwards
extern uint8_t SGNextField;  // GET to go to next; 0 = normal order
extern bool SGExit;       // end the form (SGResult -1)
extern bool SGSkip;       // leave the field at once

// Edits the GETs of the current level until the form ends; then every
// visited field has stored its text into its variable and the level holds
// no GETs. Error 212 when a field procedure names a field beyond the count.
void ReadGets();
// The SG variables above back to their initial values (StartGets does this).
void ResetFormResults();

}  // namespace forms
