// The five model indexes: their files and keys, building a missing or
// unreadable one at start-up, opening all five, and the current sort order
// with its highlighted label on the record screen.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// 1..5: by model number, identifier, archive date, name, catalogue number.
extern int32_t ModelOrder;

// Key of the current record for each order: the field folded (umlauts) and
// upper-cased at its full width, then the record number in 6 characters,
// so that equal fields run in record order.
std::string ModelKey1();
std::string ModelKey2();
std::string ModelKey3();
std::string ModelKey4();
std::string ModelKey5();

// Builds each index file that is missing, showing "Index k wird erstellt .. "
// (and a bar for a large table), opens the five into slots 1 to 5 and sets
// ModelOrder 1. A file that exists but does not open (another version, a
// record count that no longer matches the table, damage) is built again the
// same way. Failures leave ErrorNr set.
void OpenModelIndexes();
// Deletes the five index files, so that the next start-up builds them anew
// (after a reorganisation). A file that cannot be deleted leaves its DOS
// error in ErrorNr.
void DeleteModelIndexes();
// The file of index `slot` (1..5), "QXMODEL0.IND" to "QXMODEL4.IND".
const char* ModelIndexFile(int slot);
// SET_ORDER_TO(order), then the order labels: the current one blue on light
// grey, the others black. ModelOrder is left to the caller.
void SelectOrder(int order);
// After the order menu: a choice 1..5 becomes ModelOrder and the order, on
// the same model; Esc or another choice changes nothing.
void ChooseOrder();

}  // namespace app
