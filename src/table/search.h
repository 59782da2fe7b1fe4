// The table engine's services that work on the table file directly, past the
// record buffer: the text search over the raw records of the current area
// (with its confirmation hook), and Peek and Poke of one stored field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace table {

// ---- Text search ---------------------------------------------------------------

// Called by Search for each visible hit, with the found record current; it
// must set SearchStop. Empty at start-up.
extern void (*SearchHook)();
// Set by the hook: on ends the search at this hit, off searches on.
extern bool SearchStop;
// The forms layer's last-key variable, told the key that ended a search (0,
// or 27 after Esc). Installed by the forms layer; may be empty.
extern void (*SearchLastKey)(uint8_t key);

void SetSearchHook(void (*hook)());

// Looks for `text` (at most 255 characters, trailing blanks matched too) in
// the raw records of the current area, in physical order, ignoring case,
// from record 1 (`fromTop`) or from the record after the current one.
// Pre: fieldNo names the wanted field, 0 for any. On a hit the area stands
// on the record (made current as GO does, so filter, deleted records and the
// index are honoured) and fieldNo is the field that holds the text's longest word;
// otherwise fieldNo is 0 and the starting record is read again, except
// after Esc (EscapeEnabled), which leaves the area where the search moved
// it. Errors: 215 no table, 217 "[Search]" when the chunk would be below
// 4096 bytes (or hold no whole record); a file error ends the program with
// a run-time error.
void Search(std::string_view text, uint8_t& fieldNo, bool fromTop);

// Case folding of the search: a..z and the eight accented pairs of code page
// 437 (the same mapping as the forms layer's UpChar).
uint8_t SearchUpcase(uint8_t c);

// The longest blank-separated word of a search text (the first of equal
// length) and its 1-based position; the whole text when it has no blank.
struct KeyWord {
  std::string word;
  std::size_t position = 1;
};
KeyWord LongestWord(std::string_view text);

// 1-based position of the first occurrence of `pattern` in `block`, both
// compared through SearchUpcase; 0 when there is none or either is empty.
std::size_t FindInBlock(std::string_view pattern, const uint8_t* block, std::size_t blockLength);

// ---- Direct field access ---------------------------------------------------------
// Neither touches the record buffer, the field record, the update state or
// any index. Both leave the outcome in ErrorNr without raising it: 0, the
// DOS error, 100 for a short read, 101 for a short write. A record number
// outside 1..RecordCount or a field number above the count does nothing
// and leaves ErrorNr as it was; 215 without a table.

// The stored bytes of field `fieldNo` of record `recNo` (its full length),
// or for field 0 the deleted-flag byte; empty when refused.
std::string Peek(uint8_t fieldNo, int32_t recNo);
// Writes the first min(text length, field length) characters of `text` at
// the start of the field (field 0: the first character into the deleted
// flag). The rest of the field stays as it was.
void Poke(std::string_view text, uint8_t fieldNo, int32_t recNo);

}  // namespace table
