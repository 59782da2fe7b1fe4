// The catalogue's search and filter commands: the search menu ("S") with the
// five key searches and the search through every field of every model, and
// the filter on the field of the current order that the options and print
// menus set. Owns the search text, the filter value and the last hit.
#pragma once

#include <cstdint>

#include "table/fieldrecord.h"

namespace app {

// The last search text, shared by both searches and offered again; emptied
// at start-up.
extern table::PString<255> SearchTerm;
// The last filter value (upper case); emptied at start-up.
extern table::PString<33> FilterValue;
// Record number of the last hit the global search showed, 0 for none.
extern int32_t LastHit;

// Start-up: both texts empty, no hit.
void ResetSearchTexts();

// "Datenbank ist leer.  Bitte eine Taste..." in a message box.
void EmptyTableMessage();

// The "S" command: the search menu SCR2; entries 1 to 5 make that order the
// display order and search by its key, entry 6 searches every field.
void SearchCommand();
// Asks for a text on row 25 and makes the first model whose field of the
// current order begins with it current (folded and upper-cased like the
// keys); not found: a message and the model shown before.
void KeySearch();
// Asks for a text and searches every field of every model, showing each hit
// and asking whether to go on; the last hit shown stays current.
void GlobalSearch();
// The search hook of the global search: shows the hit, asks, remembers it.
void ConfirmHit();

// What the filter command left in force.
enum class FilterOutcome {
  EmptyTable,  // nothing asked: the table has no models
  Removed,     // empty or cancelled input: no filter, every model
  Set,         // a filter is in force and some model passes it
  NoMatch,     // no model passed: the user was told, the filter removed
};
// Asks for a filter value for the field of the current order and sets the
// filter (on the first model that passes), or removes it.
FilterOutcome FilterSearch();
// The filter routine: the current order's field of ModelRecord, upper-cased,
// begins with FilterValue.
bool ModelFilter();

}  // namespace app
