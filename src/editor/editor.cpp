// The editor's settings and start-up, RunEditor with its option words, the
// editing run and the key loop.
#include "editor/editor.h"

#include <algorithm>

#include "core/errors.h"
#include "core/restore.h"
#include "editor/internal.h"
#include "memo/lines.h"
#include "memo/memo.h"
#include "picker/picker.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/system.h"
#include "screen/messages.h"
#include "screen/windows.h"
#include "textui/textui.h"

namespace editor {

namespace {

// Pairs are foreground, then background. Counted from 1, entry 1 is plain text, 2 the marked
// block, 3 the frame, 4 the status line and ruler, 5 and 6 the message box, 7 and 8 the picker.
constexpr ColorTable kFileColors = {{{14, 1}, {1, 7}, {7, 1}, {7, 1}, {15, 7}, {0, 7}, {0, 7}, {15, 0}, {15, 7}, {0, 7}}};
constexpr ColorTable kMemoColors = {{{14, 0}, {7, 0}, {15, 2}, {15, 2}, {15, 2}, {15, 2}, {0, 3}, {14, 0}, {15, 2}, {0, 2}}};
constexpr ColorTable kOtherDisplay = {{{15, 0}, {0, 7}, {7, 0}, {7, 0}, {15, 7}, {0, 7}, {0, 7}, {15, 0}, {15, 7}, {0, 7}}};

// The two blanks fill the name to the 12 characters of the status line's first field. IsNoName
// therefore searches for the name inside the string instead of comparing the whole.
constexpr std::string_view kNoName = "NONAME.TXT  ";

// The settings that last from one run to the next; a fresh object holds the
// values of the start-up (the windows and colours are set there).
struct Settings {
  EditorWindow fileWindow, memoWindow, activeWindow;
  ColorTable fileColors = kFileColors, memoColors = kMemoColors, activeColors = kFileColors;
  bool insertOn = true;
  uint8_t wrapWidth = 80;
  std::string helpFileName = "EDITOR.HLP";
  std::string printPort = "1";
  int16_t printTopLines = 6, printMargin = 10, printPageLength = 54;
  std::string findText, replaceText, findOptions;
  std::string defaultExt = "TXT";
  std::string blockFileName, lastSavedName;
  std::string editFileName{kNoName}, statusName{kNoName};
  std::string curDir;
  bool utf8TextFiles = false;
};
Settings gSettings;

// The two differ in lifetime: Edit resets gRun at the start of each run, while gKept is reset only
// by StartEditor.
detail::Run gRun;
detail::Kept gKept;

}  // namespace

// These public names are bound to the members of gSettings for good. A reset must assign into that
// object, as StartEditor does, so that they go on pointing at live values.
EditorWindow& FileWindow = gSettings.fileWindow;
EditorWindow& MemoWindow = gSettings.memoWindow;
EditorWindow& ActiveWindow = gSettings.activeWindow;
ColorTable& FileColors = gSettings.fileColors;
ColorTable& MemoColors = gSettings.memoColors;
ColorTable& ActiveColors = gSettings.activeColors;
bool& InsertOn = gSettings.insertOn;
uint8_t& WrapWidth = gSettings.wrapWidth;
std::string& HelpFileName = gSettings.helpFileName;
std::string& PrintPort = gSettings.printPort;
int16_t& PrintTopLines = gSettings.printTopLines;
int16_t& PrintMargin = gSettings.printMargin;
int16_t& PrintPageLength = gSettings.printPageLength;
std::string& FindText = gSettings.findText;
std::string& ReplaceText = gSettings.replaceText;
std::string& FindOptions = gSettings.findOptions;
std::string& DefaultExt = gSettings.defaultExt;
std::string& BlockFileName = gSettings.blockFileName;
std::string& LastSavedName = gSettings.lastSavedName;
std::string& EditFileName = gSettings.editFileName;
std::string& StatusName = gSettings.statusName;
std::string& CurDir = gSettings.curDir;
bool& Utf8TextFiles = gSettings.utf8TextFiles;

namespace detail {

Run& R() { return gRun; }
Kept& K() { return gKept; }

bool IsNoName() { return EditFileName.find("NONAME.TXT") != std::string::npos; }

}  // namespace detail

using namespace detail;

namespace {

// ---- Option words ------------------------------------------------------------------

// The command with its words taken out: `raised` is upper-cased for the
// search, `given` keeps the case of what is left (the file name).
struct CommandText {
  // Both strings must stay equal in length, because a position found in `raised` is used to erase
  // from `given` as well.
  std::string raised, given;

  bool Take(std::string_view word) {
    const std::size_t at = raised.find(word);
    if (at == std::string::npos) return false;
    raised.erase(at, word.size());
    given.erase(at, word.size());
    return true;
  }
};

Options TakeOptions(CommandText& c) {
  Options o;
  o.fullScreen = c.Take(" FULLSCREEN");
  o.noBackup = c.Take(" NOBACKUP");
  o.autoSave = c.Take(" AUTOSAVE");
  o.noEdit = c.Take(" NOEDIT");
  o.noStatus = c.Take(" NOSTATUS");
  o.noResize = c.Take(" NORESIZE");
  o.noRestore = c.Take(" NORESTORE");
  o.noCreate = c.Take(" NOCREATE");
  // Take stands first in the condition so that the word is removed even with FULLSCREEN, where the
  // ruler stays off; left in place, it would end up in the file name.
  o.ruler = c.Take(" RULER") && !o.fullScreen;
  o.show = c.Take(" SHOW");
  if (c.Take(" PLAIN")) o.noEdit = o.noCreate = true;
  return o;
}

// " WRAP=" with digits gives the wrap column, " WRAP" (or no digits) the
// width of the text area; without either the switch stays as it was.
void TakeWrap(CommandText& c) {
  // This form is handled before the plain " WRAP", which would match its start and leave "=72" in
  // the file name. For " WRAP=72 A.TXT" the digits are "72" and " A.TXT" remains.
  if (const std::size_t at = c.raised.find(" WRAP="); at != std::string::npos) {
    std::size_t end = at + 6;
    while (end < c.raised.size() && c.raised[end] >= '0' && c.raised[end] <= '9') ++end;
    const std::string digits = c.raised.substr(at + 6, end - at - 6);
    memo::SoftReturns = true;
    WrapWidth = R().winWidth;
    // At most three digits reach stoi, so it cannot overflow. An empty number or one outside 2 to
    // kLongestJoin keeps the text width set just before.
    if (!digits.empty() && digits.size() <= 3 && std::stoi(digits) >= 2 && std::stoi(digits) <= kLongestJoin)
      WrapWidth = static_cast<uint8_t>(std::stoi(digits));
    c.raised.erase(at, end - at);
    c.given.erase(at, end - at);
  }
  if (c.Take(" WRAP")) {
    memo::SoftReturns = true;
    WrapWidth = R().winWidth;
  }
}

CommandText PrepareCommand(const std::string& command) {
  // The blank in front lets an option at the very start match, since the option words are searched
  // with a leading blank.
  std::string given = " " + textui::RTrim(textui::LTrim(command.substr(0, 79)));
  if (given.size() > 79) given.resize(79);
  return {textui::Upper(given), given};
}

// ---- The caller's settings, given back at the end -----------------------------------

struct DialogSettings {
  // The initialisers copy the current values when the object is created and the destructor writes
  // them back. It must therefore be created before PrepareDialogs changes them.
  uint8_t msgTopRow = screen::MsgTopRow, msgStyle = screen::MsgStyle;
  std::string msgTitle = screen::MsgTitle;
  screen::ColorPair msgText = screen::MsgTextColor, msgFrame = screen::MsgFrameColor;
  picker::PickWindowSettings pick = picker::PickWindow;

  ~DialogSettings() {
    screen::MsgTopRow = msgTopRow;
    screen::MsgStyle = msgStyle;
    screen::MsgTitle = msgTitle;
    screen::MsgTextColor = msgText;
    screen::MsgFrameColor = msgFrame;
    picker::PickWindow = pick;
  }
};

void PrepareDialogs() {
  screen::SetMessageBox(static_cast<uint8_t>(textui::ScreenRows() / 2), 130, "");
  picker::SetPickWindow(5, 5, 19, 20, 129, "");
  // Relies on R().memo being set already; the message and picker colours below are taken from the
  // table chosen here.
  ActiveColors = R().memo ? MemoColors : FileColors;
  const ColorTable& c = ActiveColors;
  screen::SetMessageColors(c[4].Fg, c[4].Bg, c[5].Fg, c[5].Bg);
  picker::SetPickColors(c[6].Fg, c[6].Bg, c[7].Fg, c[7].Bg);
}

// The console as the caller left it.
struct ConsoleState {
  plat::TextWindow window = plat::CurrentWindow();
  uint8_t attr = plat::TextAttr();
  int col = plat::CursorCol(), row = plat::CursorRow();
  uint16_t cursor = plat::CursorShape();
  bool cursorShown = textui::CursorShown;

  void GiveBack() const {
    plat::SetTextAttr(attr);
    // The window comes before the cursor because GotoXY counts from the window's corner. The saved
    // position counts from the screen's: column 15 in a window starting at column 10 becomes 6.
    plat::Window(window.left, window.top, window.right, window.bottom);
    plat::GotoXY(col - window.left + 1, row - window.top + 1);
    plat::SetCursorShape(cursor);
    textui::CursorShown = cursorShown;
  }
};

std::vector<uint8_t> CopyOfScreen() {
  // A row is 80 cells of two bytes, so 25 rows take 4000 bytes. With too little memory the copy
  // stays empty, and Edit then skips putting the screen back.
  const int bytes = textui::ScreenRows() * 160;
  if (plat::MaxAvail() <= static_cast<uint32_t>(bytes)) return {};
  const uint8_t* video = plat::VideoMemory();
  return std::vector<uint8_t>(video, video + bytes);
}

// A file edit needs its own line list; memory may allow fewer lines.
bool PrepareLines() {
  if (memo::LinesReady()) return true;
  const uint16_t wanted = memo::MaxLines;
  const uint32_t free = plat::MaxAvail();
  // Reckons 4 bytes for each line and keeps 10000 bytes in reserve. With 50000 bytes free and
  // 20000 lines wanted, (50000 - 10000) / 4 allows 10000 lines. Edit puts the old MaxLines back
  // after the run.
  if (free < static_cast<uint32_t>(memo::MaxLines) * 4 + 10000)
    memo::MaxLines = static_cast<uint16_t>(free > 10000 ? std::min<uint32_t>((free - 10000) / 4, wanted) : 0);
  // Fewer than 25 lines is refused only when the shortage caused it; a limit that was already set
  // lower is accepted.
  if (memo::MaxLines < 25 && wanted >= 25) {
    Notify("Speicher ungenügend für Editor-Bereitstellung."_cp);
    return false;
  }
  memo::AllocateLines();
  SetLine(1, "");
  return true;
}

// ---- Keys ------------------------------------------------------------------------------

// Entry n of a control key's row for the second key: letters in any case
// and their control codes give 1..26.
int SecondKeyEntry(uint8_t key) {
  auto k = static_cast<uint8_t>(textui::UpChar(static_cast<char>(key)));
  // K in either case gives 75 - 64 = 11, the same as its control code, so Ctrl-K can be followed
  // by K with or without Ctrl. Other keys pass through, and the caller checks the range.
  if (k >= 'A' && k <= 'a') k = static_cast<uint8_t>(k - 64);
  return k;
}

void ReadAndRunKey() {
  if (plat::KeyboardFlags() & 0x10) return DispatchCommand(cmd::WindowMode);  // Scroll Lock
  const uint8_t key = core::WaitKey();
  // A zero byte announces an extended key whose scan code follows as a second byte. Codes beyond
  // the table become command 0.
  if (key == 0) {
    const uint8_t scanCode = core::WaitKey();
    return DispatchCommand(scanCode < kExtKeys ? ExtKeyTable[scanCode] : 0);
  }
  if (key <= kCtrlKeys) {
    const uint8_t* row = CtrlKeyTable[key - 1];
    // A filled first entry makes the control key a complete command. Zero means that it is a
    // prefix, and the next key selects the entry in its row.
    if (row[0] != 0) return DispatchCommand(row[0]);
    uint8_t second = core::WaitKey();
    if (second == 0) {
      core::WaitKey();  // the scan code of an extended key: no entry
      return DispatchCommand(0);
    }
    const int k = SecondKeyEntry(second);
    return DispatchCommand(k < kCtrlEntries ? row[k] : 0);
  }
  if (!R().opt.noEdit) TypeChar(key);
}

void AutoSaveStep() {
  Run& r = R();
  if (!r.opt.autoSave || r.memo || !r.keyChanged) return;
  // Counts only passes of the key loop that changed the text, and saves at the 500th. The counter
  // is cleared before saving, so after a failure the next try comes 500 changes later.
  if (++r.autoSaveCount < 500) return;
  r.autoSaveCount = 0;
  if (!SaveText(2)) WriteErrorMessage();
}

// The file name of a file edit: a pattern goes through the file picker; a
// name of RunEditor without an extension gets the default one.
std::string ChooseFileName(std::string name, bool asGiven) {
  if (asGiven) return name;
  name = textui::LTrim(textui::RTrim(name));
  if (name.find_first_of("?*") != std::string::npos) name = picker::PickFile(name);
  // "LETTER" becomes "LETTER.TXT" with the default setting. An empty name gets no extension, so
  // OpenFileOfEdit can still recognise it and start on NONAME.TXT.
  if (!name.empty() && name.find('.') == std::string::npos) name += "." + DefaultExt;
  return name;
}

// Starts a file edit on `name`; false when the editor is to end at once.
bool OpenFileOfEdit(const std::string& name) {
  R().format = NewFileFormat();
  if (name.empty()) {
    EditFileName = std::string(kNoName);
    StatusName = std::string(kNoName);
    return true;
  }
  const std::string full = plat::FullPath(name);
  if (PlainFileExists(full)) return LoadFile(full);
  if (!CanCreate(full)) {
    Notify(full + " " + "ungültiger Dateiname. "_cp);
    return false;
  }
  SetFileName(full);
  return true;
}

void Edit(const std::string& command, const std::string* explicitName) {
  // Taken before anything else, while window, colours and cursor are still the caller's.
  const ConsoleState console;
  Run& r = R();
  // Clears what the last run left behind, and so must come before memo, options and sizes are
  // filled in.
  r = Run{};
  r.memo = memo::MemoEditing;
  const core::Restore<bool> rowCol(textui::RowColMode, false);
  memo::EditResult = memo::EditOutcome::Unchanged;
  const DialogSettings dialogs;
  PrepareDialogs();
  const std::string startDir = plat::CurrentDir();
  CurDir = startDir.empty() || startDir.back() == '/' ? startDir : startDir + "/";

  CommandText c = PrepareCommand(command);
  r.opt = TakeOptions(c);
  if (r.opt.fullScreen) {
    // A reference, so the full-screen size overwrites the stored window and also holds for later
    // runs until that window is set again.
    EditorWindow& stored = r.memo ? MemoWindow : FileWindow;
    stored = EditorWindow{};
    stored.Bottom = static_cast<uint8_t>(textui::ScreenRows());
  }
  ActiveWindow = r.memo ? MemoWindow : FileWindow;
  // The order matters: the options and the window decide the inner size, and TakeWrap reads the
  // width from it. The name is read after that, when only the name is left in the command.
  ComputeInner();
  TakeWrap(c);
  r.minWidth = r.opt.noEdit ? 4 : 12;
  if (r.opt.show) textui::CursorOff();
  memo::ViewOnly = r.opt.show;
  const std::string name = explicitName ? *explicitName : textui::LTrim(textui::RTrim(c.given));
  if (!r.memo && name.empty()) EditFileName = std::string(kNoName);
  // Must be taken before EditingRun draws the frame.
  r.screenCopy = CopyOfScreen();
  const uint16_t maxLines = memo::MaxLines;

  if (PrepareLines()) {
    r.modified = false;
    EditingRun(r.memo ? std::string() : ChooseFileName(name, explicitName != nullptr));
  }

  // The lines of a file edit are given up here, even when PrepareLines failed; those of a memo
  // stay, as its text outlives the run.
  if (!r.memo) memo::FreeLines(true);
  memo::MaxLines = maxLines;
  console.GiveBack();
  if (!r.screenCopy.empty() && !r.opt.noRestore)
    std::copy(r.screenCopy.begin(), r.screenCopy.end(), plat::VideoMemory());
  r.screenCopy.clear();
  // Returns to the starting directory in case the run moved to another.
  plat::ChangeDir(startDir);
}

}  // namespace

namespace detail {

void EditingRun(const std::string& name) {
  Run& r = R();
  r.firstCol = 1;
  r.leave = false;
  DrawWindowFrame();
  ClearTextArea();
  if (r.memo) {
    EditFileName = ".";
  } else if (!OpenFileOfEdit(name)) {
    // A file that can't be opened ends the run before any key is read; Edit still does its
    // cleaning up.
    r.leave = true;
    return;
  }
  r.block = Block{};
  r.curLine = r.screenRow = 1;
  r.curCol = r.screenCol = r.firstCol = 1;
  ShowStatus();
  Redraw();
  if (r.opt.show) {
    memo::EditResult = memo::EditOutcome::Unchanged;
    return;
  }
  // The cursor is placed before the wait for a key, since drawing the text or a dialog may have
  // moved it. keyChanged is cleared last because AutoSaveStep still needs it. A command that sets
  // `leave` lets its pass finish first.
  while (!r.leave) {
    PlaceCursor();
    ReadAndRunKey();
    ShowPosition();
    AutoSaveStep();
    r.keyChanged = false;
  }
}

}  // namespace detail

void RunEditor(const std::string& command) { Edit(command, nullptr); }

// The name travels apart from the options, so blanks or option words inside it are kept, and no
// default extension is added.
void EditFile(const std::string& name, const std::string& options) { Edit(options, &name); }

void SetEditorWindow(int kind, int left, int top, int right, int bottom, uint8_t style,
                     std::string_view title) {
  // In this mode the values arrive as row and column counted from 0: 0, 0, 24, 79 becomes left 1,
  // top 1, right 80, bottom 25.
  if (textui::RowColMode) {
    std::swap(left, top);
    std::swap(right, bottom);
    ++left, ++top, ++right, ++bottom;
  }
  const int rows = textui::ScreenRows();
  EditorWindow w;
  w.Bottom = static_cast<uint8_t>(rows);
  // An edge is taken only if it lies on the screen and the window spans at least 22 columns or 5
  // rows; otherwise it keeps its default. Left 10 with right 30 fails, as 10 + 20 is not below 30,
  // while right 31 passes.
  if (left >= 1 && left <= 80 && left + 20 < right) w.Left = static_cast<uint8_t>(left);
  if (right >= 1 && right <= 80 && left + 20 < right) w.Right = static_cast<uint8_t>(right);
  if (top >= 1 && top <= rows && top + 3 < bottom) w.Top = static_cast<uint8_t>(top);
  if (bottom >= 1 && bottom <= rows && top + 3 < bottom) w.Bottom = static_cast<uint8_t>(bottom);
  w.Style = style;
  w.Title = std::string(title.substr(0, 80));
  (kind == 1 ? FileWindow : MemoWindow) = w;
}

void SetMemoWindow(int left, int top, int right, int bottom, uint8_t style, std::string_view title) {
  SetEditorWindow(2, left, top, right, bottom, style, title);
}

void SetMemoColor(int entry, uint8_t foreground, uint8_t background) {
  if (entry >= 1 && entry <= kColorEntries) MemoColors[static_cast<std::size_t>(entry - 1)] = {foreground, background};
}

namespace {

// The rows of the memo window's text area, for the memo layer: a shown memo
// needs no more lines than that.
uint16_t MemoWindowRows() {
  const EditorWindow& w = MemoWindow;
  // A frame costs two rows: top 1 and bottom 25 give 23 rows with a frame and 25 without.
  return static_cast<uint16_t>((w.Style & 0x3F) != 0 ? w.Bottom - w.Top - 1 : w.Bottom - w.Top + 1);
}

}  // namespace

void StartEditor() {
  gSettings = Settings{};
  gRun = Run{};
  gKept = Kept{};
  const bool colour = screen::IsColorDisplay();
  FileColors = colour ? kFileColors : kOtherDisplay;
  MemoColors = colour ? kMemoColors : kOtherDisplay;
  // The bottom edge must be known before ComputeInner, and the copies come after it so that both
  // windows start with the inner edges worked out.
  ActiveWindow.Bottom = static_cast<uint8_t>(textui::ScreenRows());
  ActiveColors = FileColors;
  ComputeInner();
  FileWindow = MemoWindow = ActiveWindow;
  CurDir = plat::CurrentDir() + "/";
  ResetKeyTables();
  // Hands the memo layer its way into the editor, so that it can start an edit and ask for the
  // window's height.
  memo::RegisterEditor(RunEditor, MemoWindowRows);
}

}  // namespace editor
