// The full-screen text editor: edits the shared line list (memo/lines.h) in a
// framed window, either a memo text that the memo layer has put there or a
// text file that the editor loads and saves itself, with WordStar keys,
// blocks, files, search and replace, help and printing. Owns the window and
// colour settings of both modes, the key tables, the search texts, the help
// and printer settings and the file names; everything of one run (cursor,
// block, option words) is private and set anew by every run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/messages.h"  // ColorPair

namespace editor {

// ---- Windows and colours ---------------------------------------------------------

// A window of the editor: absolute screen positions, 1-based, inclusive.
// The inner (text) area is computed from it and the run's option words.
struct EditorWindow {
  uint8_t Left = 1, Top = 1, Right = 80, Bottom = 25;
  uint8_t InnerLeft = 2, InnerTop = 3, InnerRight = 79, InnerBottom = 24;
  // Frame style of textui::Box: 0 none, 1 single ...; bit 7 a shadow, bit 6
  // growing out of the centre.
  uint8_t Style = 1;
  std::string Title;  // at most 80 characters
};

// Ten colour entries, numbered from 1 (index 0 is entry 1): text, marked
// block, frame, status line and ruler, message text, message frame and input
// lines, file picker (two pairs), help box, help text and topic menu.
inline constexpr int kColorEntries = 10;
using ColorTable = std::array<screen::ColorPair, kColorEntries>;

// ---- Settings kept from one run to the next (initial values in brackets) ---------

extern EditorWindow& FileWindow;    // [whole screen, style 1] where files are edited
extern EditorWindow& MemoWindow;    // [whole screen, style 1] where memo texts are edited
extern EditorWindow& ActiveWindow;  // the running edit's window
extern ColorTable& FileColors;      // [by display] colours of file edits
extern ColorTable& MemoColors;      // [by display] colours of memo edits
extern ColorTable& ActiveColors;    // the running edit's colours
extern bool& InsertOn;              // [on] off means overwrite
extern uint8_t& WrapWidth;          // [80] column where word wrap breaks a line
extern std::string& HelpFileName;   // ["EDITOR.HLP"]
extern std::string& PrintPort;      // ["1"] the printer port LPT n
extern int16_t& PrintTopLines;      // [6] empty lines at the top of every page
extern int16_t& PrintMargin;        // [10] blanks in front of every printed line
extern int16_t& PrintPageLength;    // [54] text lines per page
extern std::string& FindText;       // [empty] at most 79 characters
extern std::string& ReplaceText;    // [empty] at most 79 characters
extern std::string& FindOptions;    // [empty] option letters B C G N U W and digits
extern std::string& DefaultExt;     // ["TXT"] added to file names without one
extern std::string& BlockFileName;  // [empty] the last block file read or written
extern std::string& LastSavedName;  // [empty] the last file written
// ["NONAME.TXT  "] the edited file, a full path; "." while a memo is edited.
extern std::string& EditFileName;
extern std::string& StatusName;     // its name as the status line shows it, 12 characters
extern std::string& CurDir;         // the editor's current directory, ending in "/"
// [off] Text files without a form of their own (new files, memo blocks) are
// written in UTF-8 with LF line ends instead of code page 437 with CR LF.
// Files the editor reads keep the form they were found in (textfile.h).
extern bool& Utf8TextFiles;

// ---- Keys and commands ---------------------------------------------------------

// Command numbers of the key tables; 0 is no command.
namespace cmd {
inline constexpr uint8_t DeleteLeft = 1, HideBlock = 2, ReadBlock = 3, WriteBlock = 4, CopyBlock = 5,
                         MoveBlock = 6, DeleteBlock = 7, Print = 8, SaveFile = 9, SaveAndLeave = 10,
                         Quit = 11, RepeatSearch = 12, Find = 14, Replace = 15, ToBlockBegin = 16,
                         ToBlockEnd = 17, DeleteWord = 18, DeleteLine = 19, Tab = 20, NewLine = 21,
                         InsertLine = 22, Leave = 23, Nothing = 24, Help = 25, HelpFile = 26,
                         SaveAs = 27, ChangeDir = 28, LoadFile = 29, DefaultExtension = 30,
                         PrintText = 34, PrinterSettings = 35, GoToLine = 36, WindowMode = 37,
                         ClearText = 38, StartOfLine = 40, PageDown = 41, Left = 42, Right = 43,
                         Down = 44, Up = 45, PageUp = 46, InsertToggle = 48, DeleteChar = 49,
                         WordLeft = 50, WordRight = 51, EndOfText = 52, TopOfText = 53,
                         MarkBegin = 54, MarkEnd = 55, EndOfLine = 56, LeaveSaving = 58,
                         Literal = 59, WrapWidthAsk = 60, Reformat = 61, WrapToggle = 62;
}  // namespace cmd

// Row k - 1 is the control key k (1..27, Esc is 27). Entry 0 is the command
// of the key alone; when it is 0 the editor reads a second key and takes
// entry n of the row: n is the key upper-cased, minus 64 for "A" to "a"
// ("B", "b" and Ctrl-B all give 2). Programs may change entries.
inline constexpr int kCtrlKeys = 27, kCtrlEntries = 28;
extern uint8_t CtrlKeyTable[kCtrlKeys][kCtrlEntries];
// One entry per scan code 0..240 of the extended keys.
inline constexpr int kExtKeys = 241;
extern uint8_t ExtKeyTable[kExtKeys];

// Runs a command of the running edit (what a key of the tables asks for);
// an unknown number sounds the 2200 Hz tone. Only inside RunEditor.
void DispatchCommand(uint8_t command);

// The editor's one-line input: a box with the prompt, an input field of
// 59 - length(prompt) cells in colour entry 6, edited with the forms layer.
// Enter takes the edited text (at most `capacity` characters), Esc or
// Ctrl-Q leave `value` empty; returns whether it was taken. Only inside
// RunEditor.
bool AskLine(std::string_view prompt, std::string& value, std::size_t capacity);

// ---- Entry -----------------------------------------------------------------------

// Edits. The command holds option words (any case, anywhere): FULLSCREEN,
// NOBACKUP, AUTOSAVE, NOEDIT, NOSTATUS, NORESIZE, NORESTORE, NOCREATE, RULER,
// SHOW, PLAIN, WRAP[=n]; what is left is the file name (wildcards open the
// file picker), unless the memo layer has set memo::MemoEditing, when the
// line list is edited. memo::EditResult tells how it ended: Save (the text
// is to be saved), Unchanged, Remove (the text was removed entirely).
void RunEditor(const std::string& command);
// Edits the file `name` exactly as given (case, blanks and dots are its own;
// nothing is read from it as an option word) with the option words of
// `options`. For callers that have a file name from outside (--edit).
void EditFile(const std::string& name, const std::string& options);

// Sets FileWindow (kind 1) or MemoWindow (any other kind). With
// textui::RowColMode on the corners come row first and 0-based. A left or
// right outside 1..80, or with left + 20 >= right, keeps 1 and 80; a top or
// bottom outside 1..ScreenRows, or with top + 3 >= bottom, keeps 1 and
// ScreenRows. The title is cut to 80 characters.
void SetEditorWindow(int kind, int left, int top, int right, int bottom, uint8_t style,
                     std::string_view title);
void SetMemoWindow(int left, int top, int right, int bottom, uint8_t style, std::string_view title);
// Entry 1..10 of MemoColors; other entries are ignored.
void SetMemoColor(int entry, uint8_t foreground, uint8_t background);

// Start-up: every setting above to its initial value (colours by display),
// the key tables to their default bindings, and the editor registered with
// the memo layer as its editing procedure.
void StartEditor();

}  // namespace editor
