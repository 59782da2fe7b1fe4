// What the editor's files share: the state of the running edit and the
// steps one file offers the others. Not part of the editor's interface.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor.h"
#include "editor/textfile.h"

namespace editor::detail {

inline constexpr uint16_t kMaxColumn = 255;   // a line holds at most 255 characters
inline constexpr uint16_t kLongestJoin = 254; // joins, blocks and reformatting stay below
inline constexpr uint8_t kEndOfLine = 255;    // a block end column: through the line's end

// The option words of one run.
struct Options {
  bool fullScreen = false, noBackup = false, autoSave = false, noEdit = false, noStatus = false,
       noResize = false, noRestore = false, noCreate = false, ruler = false, show = false;
};

// A place in the text: line 1..LineCount, column 1..255; 0/0 is none.
struct Position {
  uint16_t line = 0;
  uint16_t col = 0;
  bool operator==(const Position&) const = default;
};
inline bool Before(Position a, Position b) { return a.line < b.line || (a.line == b.line && a.col < b.col); }

// The block. Invariant: marked only while begin lies before end (an end
// column of kEndOfLine counts as the end of its line).
struct Block {
  Position begin, end;
  bool marked = false;
  bool endInsideLine = true;  // off when the end was set at column 1 and moved up
};

// Everything of the running edit.
struct Run {
  Options opt;
  bool memo = false;       // a memo text (memo::MemoEditing at entry)
  uint16_t curLine = 1;    // 1..LineCount
  uint16_t curCol = 1;     // 1..255, may lie beyond the line's end
  uint16_t screenRow = 1;  // 1..winHeight; the first line shown is curLine - screenRow + 1
  uint16_t screenCol = 1;  // 1..winWidth; curCol == firstCol + screenCol - 1
  uint16_t firstCol = 1;
  uint8_t winWidth = 78, winHeight = 22;
  bool modified = false, keyChanged = false, leave = false, quiet = false;
  Block block;
  uint8_t windowMode = 0;  // 1 grow, 2 shrink, 3 move while the window mode runs
  uint8_t minWidth = 12;
  uint16_t autoSaveCount = 0;
  std::vector<uint8_t> screenCopy;  // the whole screen at entry; empty when none was taken
  TextFormat format;                // how the edited file is written back
};
Run& R();

// Settings that are not part of the interface but last beyond one run.
struct Kept {
  uint8_t lastSearch = 1;  // 1 find, 2 replace
  std::string goTo;        // the go-to text, at most 7 characters
  std::string loadPattern; // offered by the load command once the default extension changed
};
Kept& K();

// ---- Text (text.cpp) ---------------------------------------------------------------
std::string LineText(uint16_t n);
// Stores line n; false (and the text unchanged) when memory is low.
bool SetLine(uint16_t n, std::string_view text);
// Opens an empty line at n; shows the full-text message and returns false
// when the list is full.
bool InsertEmptyLine(uint16_t n);
// Removes line n (1..LineCount); the last remaining line is emptied instead.
void RemoveTextLine(uint16_t n);
bool TextIsOneEmptyLine();
void MarkChanged();  // Modified and KeyChanged on
std::string WithoutTrailingBlanks(std::string_view text);
// Frees every line and leaves one empty line.
void ClearAllLines();
void FullTextMessage();

// ---- Display (display.cpp) -----------------------------------------------------------
uint8_t Attr(int entry);  // the attribute of colour entry 1..10
void ComputeInner();
void DrawWindowFrame();
// The frame and status line drawn again over what a question wrote there.
void RepairFrame();
void UseTextArea();  // the console window on the text area, text colour entry 1
void ClearTextArea();
void Redraw();
void DrawRow(int row);  // one row of the text area (1..winHeight)
void DrawCursorRow();
void ScrollViewDown();  // the view one line up: a row in at the top
void ScrollViewUp();    // the view one line down: a row in at the bottom
void ShowStatus();
void ShowPosition();
void ShowCursor();
void HideCursor();
void PlaceCursor();
int StatusRow();
void WriteStatusRow(std::string_view text, uint8_t attribute);
bool BlockVisible();
void UnknownCommandTone();
void RefusedTone();
// A message box with the key hint line: text + ";Taste drücken... CENTERTEXT".
void Notify(std::string_view text);
// The column the cursor is put on, scrolling sideways when it is off the area.
void SetColumn(uint16_t col);
void ColumnOne();

// ---- Commands (commands.cpp, wrap.cpp, window.cpp) ------------------------------------
void TypeChar(uint8_t ch);
void NewLine();
void DeleteChar();
void DeleteLine();
void MoveDown();
void MoveUp();
void EndOfLine();
void TopOfText();
void Reformat();
void AskWrapWidth();
void RunWindowMode();
void ClearWholeText();  // without the question

// ---- Blocks (blocks.cpp) ---------------------------------------------------------------
void MarkBlockBegin();
void MarkBlockEnd();
void HideBlock();
void CheckBlock();
void CopyBlock(bool move);
void DeleteBlock();
// The block's text as lines: the first from the begin column, the last up to
// the end column; an end at kEndOfLine ends with an empty part (the line end).
std::vector<std::string> BlockParts();
// Positions after a line is inserted before `line` / removed at `line`.
void BlockLinesInserted(uint16_t line, uint16_t count);
void BlockLineRemoved(uint16_t line);
bool InBlock(uint16_t line, uint16_t col);

// ---- Files (files.cpp) -------------------------------------------------------------------
// kind 0 the block to a file, 1 the text under a name asked for, 2 under its own name.
bool SaveText(int kind);
void LoadText(int kind);  // kind 0 a file, kind 1 a block file
// Loads the file at the start of a file edit; false when it cannot be read.
bool LoadFile(const std::string& name);
void ReadBlockFile(const std::string& name);
void ChangeDirectory();
void SetDefaultExtension();
bool IsNoName();  // EditFileName is the "NONAME.TXT" placeholder
void SetFileName(const std::string& fullName);
std::string BackupName(const std::string& name);
bool HasDirectoryPart(std::string_view name);
// A file (no folder) of that name exists; the name is taken as it is, no wildcards.
bool PlainFileExists(std::string_view name);
// A file of that name could be made (tried, then deleted again).
bool CanCreate(const std::string& name);
void WriteErrorMessage();

// ---- Forms (askline.cpp) ------------------------------------------------------------------
// Runs a form of the editor's own over its message box: the whole screen as
// the console window, the input colours of entry 6, Esc cancelling, and only
// the GETs that `declare` makes, whatever form the editor was called from.
// True when the form ended with its values taken.
bool RunOwnForm(const std::function<void()>& declare);

// ---- Search, help, printing (search.cpp, help.cpp) ---------------------------------------
void FindReplace(int kind, bool repeat);
void ShowHelp();
void PrintText(bool block);
void PrinterSettings();

// ---- Start and the key loop (editor.cpp) ---------------------------------------------------
// The editing run proper: frame, file, key loop. `name` is the file to edit
// (a file edit), taken as it stands.
void EditingRun(const std::string& name);
void ResetKeyTables();

}  // namespace editor::detail
