// Memo files: the texts of a table's memo fields, kept in a memo file beside
// the table. Opens and closes the memo file of a work area (through the table
// engine's hooks), reads a memo into the line list (lines.h) and appends the
// line list as a new memo, shows or edits a memo through the text editor,
// tells how much of the file is still in use, and packs it. Owns each open
// area's memo state and the editing results.
//
// Memo file: the table file's name without its extension, plus ".DBT"; blocks
// of 512 bytes, block n at offset n * 512; numbers little-endian.
//   offset  size  content
//   0       4     next free block: the whole or partial blocks in the file
//   4       28    zero
//   32      4     released blocks: blocks of copies replaced by a newer copy
//                 since the file was made or last packed
//   36      476   zero
//   512 ...       memo texts, each starting at a block boundary
// A new file is the header block and one byte 26 (513 bytes).
//
// Memo text at block n: its lines, each followed by 13 10 (or 141 10 for a
// line the editor wrapped, with SoftReturns on), then the end mark 26 26;
// readers stop at the first 26, so files that end texts with one 26 read
// alike. The rest of the last block is zero-filled when the next memo is
// appended. Texts are never changed in place: every save appends a copy.
// A record's memo field holds the first block, right-aligned in 10
// characters; 0 means no memo.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "memo/lines.h"

namespace memo {

inline constexpr uint32_t kBlockSize = 512;

// ---- The memo file of the current area ----------------------------------------------

// Opens baseName + ".DBT" for the current area (USE passes the table file
// name without its extension). Errors, each with name + " [USE or PACK]":
// 2 file missing, 1007 already open for the area, 217 no memory, DOS errors.
void MemoOpen(const std::string& baseName);
// Closes the current area's memo file, if any; a failed close raises the
// error with name + " [USE, CloseDatabases]" (the memo state goes all the same).
void MemoClose();
// True, after raising 1019 "<table> No Memo Field [operation]", when the
// current area has no open memo file.
bool NoMemoField(std::string_view operation);
// The current area's memo file name, derived from its table file name.
std::string MemoFileName();
// The current area has an open memo file (nothing raised).
bool HasMemoFile();

// Loads the memo at `block` into the line list (0: one empty line, the file
// untouched) and counts the blocks read in ReleasedCount. A line longer than
// 255 characters is cut and lines beyond MaxLines are dropped; ReadWasCut()
// tells so. With ViewOnly, reading stops once the editor's window is full.
// False on failure: 1003 block outside the file, 217 "Attempting to read
// memo <name>", DOS errors with the memo file name.
bool ReadMemo(int32_t block);
// The last ReadMemo left out part of the text.
bool ReadWasCut();
// Appends the line list as a new memo and returns its first block; 0 for a
// text of one empty line (nothing written) or on failure: 1004 not enough
// disk space, DOS errors with the memo file name. Adds ReleasedCount to the
// header's released blocks.
int32_t WriteMemo();

// For readers of memo texts outside the line list (the reports): reads up to
// `count` bytes at `offset` of the current area's memo file; the DOS error
// or 0. `size` gets the file's size.
uint16_t ReadMemoBytes(uint32_t offset, void* buffer, uint32_t count, uint32_t& got);
uint16_t MemoFileSize(uint32_t& size);

// ---- Editing ---------------------------------------------------------------------------

// How the editor ended: the text is to be saved, nothing is to be saved, or
// the memo is to be removed.
enum class EditOutcome : uint16_t { Save = 0, Unchanged = 1, Remove = 2 };
extern EditOutcome EditResult;  // [Save] set by the editor when it ends
extern bool MemoEditing;        // [off] on while EditMemo runs the editor

// The editor's entry, called with the command text; it edits the line list
// and sets EditResult. `windowRows` tells how many rows its memo window
// shows (how much a shown memo needs); may be empty.
using EditorProc = void (*)(const std::string& command);
void RegisterEditor(EditorProc run, uint16_t (*windowRows)());
bool EditorPresent();

// Shows or edits the memo at blockNo of the current area in the editor. The
// command goes to the editor unchanged; "SHOW" (any case) in it only shows.
// After a save blockNo is the new copy's block (0 when the text was emptied
// or removed); when the save fails the user is told, blockNo and the old
// text stay, and EditResult becomes Unchanged. Before a text that was read
// cut can be edited, the user is told and chooses editing it or reading
// it only. Errors: 1019 no memo file, 217 no memory for the line list,
// 220 "Editor-Unit EDIT ist nicht eingebunden. [EditMemo]" without an editor.
void EditMemo(int32_t& blockNo, const std::string& command);

// The share of the file's used blocks still in use, 0 to 1 (1 without a
// memo file or with an empty one).
double ActiveMemos();

// ---- Packing ----------------------------------------------------------------------------

// Rewrites the current area's memo file so that it holds only the memos the
// records refer to (deleted records included), in record and field order
// from block 1, and rewrites the references to match. At every moment,
// whichever write fails or wherever the process is stopped, each reference
// names a block that holds its own text. Errors: 1019, 1012 not enough disk
// space (table name + " [PackMemoFile]"), 1003 for a reference outside the
// file (it becomes 0), DOS errors with the memo file name + " [PackMemoFile]".
void PackMemoFile();
// Called while PackMemoFile works with the steps done, 0 to
// kPackProgressSteps, each step at most once. Empty unless a caller shows the
// progress.
inline constexpr int32_t kPackProgressSteps = 500;
extern void (*PackProgress)(int32_t done);

// Start-up: the line list and the editing state to their initial values, no
// memo file open; installs MemoOpen, MemoClose and PackMemoFile as the
// table engine's memo hooks and EditMemo as the forms layer's memo editing
// procedure. The editor registers itself afterwards.
void StartMemo();

}  // namespace memo
