// The line list: the text being edited, one list for the whole program. The
// memo layer fills it with a memo text and writes it back as a new memo; the
// text editor edits it in place. Line n (1-based, up to MaxLines) holds a
// text of at most 255 characters in code page 437, or has no storage, which
// reads and shows as an empty line. Owns the lines and the text switches
// that both sides share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace memo {

inline constexpr uint16_t kDefaultMaxLines = 1024;
inline constexpr std::size_t kMaxLineLength = 255;
// Free memory (of the platform's budget) that storing a line must leave.
inline constexpr uint32_t kLineMemoryReserve = 1000;

// Settings and counts (initial values in brackets).
extern uint16_t MaxLines;       // [1024] capacity; the editor may lower it for one run
extern uint16_t LineCount;      // [1] lines of the text; an empty text is one empty line
extern bool ViewOnly;           // [off] the text is shown, not edited
extern bool SoftReturns;        // [off] word wrap: wrapped lines carry SoftMark
extern char SoftMark;           // [174] mark at the end of a wrapped line
extern uint32_t ReleasedCount;  // [0] memo blocks passed by the last ReadMemo
// [off] A line could not be stored (no memory), or after freeing a line less
// than kLineMemoryReserve bytes are free.
extern bool MemoryLow;

// The array of MaxLines entries exists (AllocateLines .. FreeLines(true)).
bool LinesReady();
// Makes the array: MaxLines entries, none with storage; LineCount 1.
void AllocateLines();
// Frees every line; with `withArray` the array too (LinesReady off).
void FreeLines(bool withArray);
// Frees every line and leaves one empty line (LineCount 1).
void ClearLines();

// Line n's text; empty for a line without storage or outside 1..MaxLines.
std::string_view Line(uint16_t n);
bool HasStorage(uint16_t n);
// Stores a copy of `text` (cut to 255 characters) as line n, replacing what
// was there. Only while more than kLineMemoryReserve bytes are free;
// otherwise MemoryLow is set and the line keeps its old text. False then,
// and for n outside 1..MaxLines or without the array.
bool StoreLine(std::string_view text, uint16_t n);
// Frees line n's storage (it reads as empty).
void FreeLine(uint16_t n);
// Opens line n (1..LineCount + 1) without storage; the lines from n on
// move one down and LineCount grows by one. False when the list is full.
bool InsertLine(uint16_t n);
// Frees line n (1..LineCount) and moves the later lines up one; LineCount
// shrinks by one but stays at least 1.
void RemoveLine(uint16_t n);
// The same for `count` lines at once (the later lines move only once):
// false, and nothing changes, when the list cannot take them.
bool InsertLines(uint16_t n, uint16_t count);
void RemoveLines(uint16_t n, uint16_t count);

// Start-up: the settings above to their initial values, no array.
void StartLines();

}  // namespace memo
