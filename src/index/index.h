// The index engine: up to 16 index files per work area, each an on-disk
// binary search tree with one key per node, built balanced by an external
// sort and then kept by plain insertion and deletion. It drives the table
// engine's order through the hooks it installs at start-up. Owns the index
// sets of the 30 work areas, their node caches and the engine's flags.
//
// Every public operation here records its failure with RaiseError and ends
// at once; nothing is thrown out of the engine. File format and inner steps:
// index/engine.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "table/table.h"

namespace idx {

inline constexpr int kSlots = 16;
inline constexpr int kMaxKeyLength = 100;

// A key routine builds the key text of the current record of the current
// work area (at most 255 characters, one fixed length for every record).
using KeyRoutine = table::KeyRoutine;

// Set by every FIND: a key began with the search text and, for the
// controlling index, a visible record carries it.
extern bool FoundFlag;
// [off] A search without a match stays at the last node it passed.
extern bool SoftSearch;
// [off] A search neither moves the table nor tests visibility nor parks.
extern bool QuietSearch;
// [off] Every node write is committed and every header change written at once.
extern bool ImmediateFlush;

// Called while Index_On works: `done` of `total` steps (collecting the keys,
// then writing the nodes). Empty unless a caller shows the progress.
extern void (*BuildProgress)(int32_t done, int32_t total);

// Start-up: empties every index set, sets the order number of all areas to
// 1, clears the flags, installs the table engine's index hooks and registers
// the shutdown step (erases a left-over sort file, closes every index).
void StartIndexEngine();

// ---- Index sets -------------------------------------------------------------

// Opens an index file into slot `order` (1..16) of the current work area; an
// empty name closes the slot. Options after the name: " NOCACHE", " SOUNDEX",
// " DESCENDING". ".IND" is added to a name without extension. Errors: 220
// order out of range, missing routine or file open elsewhere; 215 no table;
// the open errors (DOS errors, 217, 222 record count differs from the table,
// 223 wrong version, 254 damaged file, 216 key length).
// A slot opened or closed while an order n other than 1 is set takes the
// opening place that it shows at that moment (slot 1 is place n, slot n is
// place 1), so SET_ORDER_TO 1 always restores the opening arrangement.
void Set_Index_To(int order, std::string_view name, KeyRoutine routine);
// Makes the index opened into slot n the controlling one; the table keeps
// its record (or stays past the end). Errors: 215, 221, 220.
void SET_ORDER_TO(int n);
// The order last set, 0 while no slot holds an index. Error 215 without a table.
uint8_t CurrentOrder();
// Closes every slot of work area `wa`, writing changed headers; an error in
// one slot does not stop the others (ErrorNr holds the last one).
void CloseAllIndexes(uint8_t wa);

// ---- Searching ----------------------------------------------------------------

// Positions the current order's index at the first key that begins with
// `text` (transformed like the keys: SOUNDEX, DESCENDING) and, for the
// controlling index, the table at the first visible record carrying it; no
// match leaves the table past its end. Errors: 215, 221, 222.
void FIND(std::string_view text);

// ---- Building -------------------------------------------------------------------

// Writes a new balanced index file for the current table ("name [SOUNDEX]
// [DESCENDING] [NOCACHE]"); the file is not opened. The sort spills into
// "843~~567.$$$" in the current directory when the keys exceed the memory
// budget; the file is erased afterwards. Errors: 220 no name, 215 no table,
// 214 file open in a work area, 217 memory, 216 key longer than 100, DOS errors.
void Index_On(std::string_view name, KeyRoutine routine);
// Rebuilds every open index of the current work area in place and restores
// the order and the caches. Errors: 215, 221, and those of Index_On.
void REINDEX();

// ---- Key texts ------------------------------------------------------------------

// Four code digits: B F P V 1, C G J K Q S X Z 2, D T 3, L 4, M N 5, R 6,
// everything else skipped; equal neighbours coded once. "SMITH" -> "2530".
std::string SoundexCode(std::string_view text);
// Every byte b becomes 255 - b: ascending trees of complements run descending.
std::string ComplementKey(std::string_view text);
// a..z raised; every other byte unchanged.
std::string UpperText(std::string_view text);
// A..Z lowered, and the capital umlauts (142, 153, 154) to 132, 148, 129.
std::string LowerText(std::string_view text);
// With CountryCode 5: lowered, then ä ö ü ß become ae oe ue ss, cut back to
// the input's length. Otherwise the text unchanged.
std::string FoldUmlauts(std::string_view text);

}  // namespace idx
