// Work areas, USE, the engine switches, FlushFile, ValidFileName and the
// activity indicator.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "core/country.h"
#include "core/errors.h"
#include "core/restore.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "table/internal.h"
#include "table/search.h"
#include "table/table.h"

namespace table {

namespace {

// The engine's switches; a fresh object holds their initial values.
struct Switches {
  uint8_t currentArea = 1;
  bool flushAfterWrite = false;
  bool hideDeleted = false;
};
Switches gSwitches;

}  // namespace

// These references are bound to members of gSwitches. StartTableEngine assigns a fresh object to
// it instead of replacing it, so they stay valid and show the initial values again.
uint8_t& CurrentArea = gSwitches.currentArea;
bool& FlushAfterWrite = gSwitches.flushAfterWrite;
bool& HideDeleted = gSwitches.hideDeleted;

// Empty until an upper layer installs them at its start-up; StartTableEngine
// empties them again.
void (*MemoOpen)(const std::string& baseName);
void (*MemoClose)();
void (*PackMemo)();
void (*ReadProgress)();

// CloseArea needs both this flag and the IndexClose hook before it closes indexes.
bool IndexPresent;
bool (*HasIndex)();
int32_t (*IndexTop)();
int32_t (*IndexBottom)();
int32_t (*IndexNext)();
int32_t (*IndexPrev)();
bool (*IndexEof)();
bool (*IndexBof)();
void (*IndexSync)();
void (*IndexSetEof)();
void (*IndexSetBof)();
void (*IndexRememberKeys)();
void (*IndexAppend)();
void (*IndexReplace)();
void (*IndexPrepareReplace)();
void (*IndexReindex)();
void (*IndexClose)();
std::string (*IndexFileName)(uint8_t order);
KeyRoutine (*IndexKeyRoutine)(uint8_t order);
bool (*IndexAscending)(uint8_t order);
bool (*IndexSoundCode)(uint8_t order);
bool* IndexFoundFlag;

namespace {

// Owns the open tables. A pointer from CurrentWorkArea or WorkAreaAt is valid only until its slot
// is reset, as CloseArea does.
std::array<std::unique_ptr<WorkArea>, kWorkAreas + 1> areas;  // slot 0 unused

// The current slot; a CurrentArea set out of range from outside reads as the
// unused slot 0 instead of indexing past the table.
std::unique_ptr<WorkArea>& CurrentSlot() {
  return areas[CurrentArea >= 1 && CurrentArea <= kWorkAreas ? CurrentArea : 0];
}

// The activity indicator: switched on, its cell, the character it shows.
struct Activity {
  bool on = false;
  int col = 80, row = 1;
  int step = 0;
};
Activity activity;

// Also clears the search hooks declared elsewhere. Upper layers must install theirs after
// StartTableEngine, which would otherwise wipe them.
void ClearHooks() {
  MemoOpen = nullptr;
  MemoClose = nullptr;
  PackMemo = nullptr;
  ReadProgress = nullptr;
  IndexPresent = false;
  HasIndex = nullptr;
  IndexTop = IndexBottom = IndexNext = IndexPrev = nullptr;
  IndexEof = IndexBof = nullptr;
  IndexSync = IndexSetEof = IndexSetBof = IndexRememberKeys = nullptr;
  IndexAppend = IndexReplace = IndexPrepareReplace = IndexReindex = IndexClose = nullptr;
  IndexFileName = nullptr;
  IndexKeyRoutine = nullptr;
  IndexAscending = IndexSoundCode = nullptr;
  IndexFoundFlag = nullptr;
  SearchHook = nullptr;
  SearchStop = false;
  SearchLastKey = nullptr;
}
// Indexed by activity.step; ActivityAt writes the value of entry 0 when it places the indicator.
constexpr uint8_t kActivityChars[4] = {16, 31, 17, 30};

// Trimmed, a..z raised, one blank appended, blank runs made single.
std::string NormaliseCommand(std::string_view command) {
  // The appended blank guarantees that every word ends in one, so later searches for a blank
  // succeed. "kunden  alias k" becomes "KUNDEN ALIAS K ", and an empty command becomes a single
  // blank.
  const std::string up = plat::UpCaseAscii(textui::LTrim(textui::RTrim(command))) + " ";
  std::string out;
  for (char c : up)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

// Expects a normalised command. "KUNDEN ALIAS K " yields "K"; a keyword with no name after it
// yields an empty string, and USE then takes the alias from the file name.
std::string AliasAfterKeyword(const std::string& cmd) {
  const auto p = cmd.find(" ALIAS ");
  if (p == std::string::npos) return {};
  // The keyword with its two blanks is 7 characters long.
  std::string rest = cmd.substr(p + 7);
  rest = rest.substr(0, rest.find(' '));
  return rest.substr(0, 10);
}

std::string AliasQuoted(const std::string& alias) { return "Alias Name \"" + alias + "\""; }

// The current area is left out because USE has already placed the new table there when it asks.
bool AliasUsedElsewhere(const std::string& alias) {
  for (int i = 1; i <= kWorkAreas; ++i)
    if (i != CurrentArea && areas[i] && areas[i]->Alias == alias) return true;
  return false;
}

// Compares names only, before the file is opened; FileOpenElsewhere repeats the test on the open
// handle.
bool FileUsedElsewhere(const std::string& fileName) {
  for (int i = 1; i <= kWorkAreas; ++i)
    if (i != CurrentArea && areas[i] && areas[i]->FileName == fileName) return true;
  return false;
}

bool FileOpenElsewhere(plat::FileHandle file) {
  for (int i = 1; i <= kWorkAreas; ++i)
    if (i != CurrentArea && areas[i] && plat::SameFile(areas[i]->DbfFile, file)) return true;
  return false;
}

std::string CutName(std::string s) {
  if (s.size() > 255) s.resize(255);
  return s;
}

}  // namespace

WorkArea* CurrentWorkArea() { return CurrentSlot().get(); }

WorkArea* WorkAreaAt(uint8_t n) {
  return n >= 1 && n <= kWorkAreas ? areas[n].get() : nullptr;
}

// Returns true after raising error 215, so a caller can simply leave on true. The operation's name
// appears in brackets in the message.
bool NoTableOpen(std::string_view operation) {
  if (CurrentSlot()) return false;
  core::RaiseError(215, "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. ["_cp + std::string(operation) +
                      "]  WorkArea = " + std::to_string(CurrentArea));
  return true;
}

// Starts at one byte besides the fields, so a caller's buffer must be one byte larger than the sum
// of the field sizes.
uint32_t FieldRecordSize(const WorkArea& a) {
  uint32_t size = 1;
  for (const FieldDesc& f : a.Fields) size += detail::ElementSize(f);
  return size;
}

// Opens a table in the current area in stages: parse the command, open the file on a WorkArea not
// yet in a slot, move it into the slot, then attach the record buffer, position the table and open
// the memo. Failures before the move close the file with CloseDbf; later ones that give up the
// table use CloseArea.
void USE(std::string_view command, void* buffer, uint16_t size) {
  core::ErrorNr = 0;
  CloseArea();
  const std::string cmd = NormaliseCommand(command);
  // The area's table is closed by now, so an empty command serves to close it and nothing more.
  if (textui::LTrim(textui::RTrim(cmd)).empty()) return;
  const std::string shown = core::TrimRight(cmd);
  // Virtual tables (linked lists, virtual files) need a handler that this
  // system does not have.
  if (cmd.find("LINKED LIST") != std::string::npos || cmd.find("VIRTUAL FILE") != std::string::npos) {
    core::RaiseError(1101, "[USE(" + shown + ",<@Buffer>,<size>)]");
    return;
  }
  // Either both are given, and the caller supplies the record buffer, or neither, and the area
  // allocates its own.
  if ((buffer == nullptr) != (size == 0)) {
    core::RaiseError(220, "Puffer ist NIL oder Größe ist Null beim Öffnen von "_cp + shown + " [USE]");
    return;
  }
  std::string alias = AliasAfterKeyword(cmd);
  const std::string first = cmd.substr(0, cmd.find(' '));
  if (alias.empty()) {
    // The alias starts after the last separator of any kind and ends at the first dot: both
    // "C:\DATA\KUNDEN.DBF" and "A:KUNDEN" give "KUNDEN".
    const int slash = std::max({core::LastPos('\\', first), core::LastPos('/', first), core::LastPos(':', first)});
    std::string base = first.substr(static_cast<std::size_t>(slash));
    alias = base.substr(0, base.find('.')).substr(0, 10);
  }
  const std::string fileName = CutName(core::DefaultExtension(CutName(plat::FullPath(first)), "DBF"));
  if (FileUsedElsewhere(fileName)) {
    core::RaiseError(214, "Datei: " + fileName + " bereits benützt. [USE]"_cp);
    return;
  }
  auto opened = std::make_unique<WorkArea>();
  opened->FileName = fileName;
  OpenDbf(*opened);
  // OpenDbf reports through ErrorNr, which is why USE sets it to zero at the start.
  if (core::ErrorNr != 0) return;
  // The same file under another name (case, path, a link) is the same table.
  if (FileOpenElsewhere(opened->DbfFile)) {
    CloseDbf(*opened);
    core::RaiseError(214, "Datei: " + fileName + " bereits benützt. [USE]"_cp);
    return;
  }
  if (plat::MaxAvail() < sizeof(WorkArea)) {
    CloseDbf(*opened);  // the open table is not left behind without an area
    core::RaiseError(217, "[USE(" + first + ",<@Buffer>,<size>)]");
    return;
  }
  opened->Alias = alias;
  // Refers to the object on the heap, so it stays valid when the pointer moves into the slot. It
  // is dangling after CloseArea.
  WorkArea& a = *opened;
  CurrentSlot() = std::move(opened);

  const uint32_t required = FieldRecordSize(a);
  if (buffer == nullptr) {
    if (required > plat::MaxAvail()) {
      CloseArea();  // an area without its field record would not be usable
      core::RaiseError(217, "[USE(" + first + ",NIL,0)]");
      return;
    }
    a.fieldStore.assign(required, 0);
    a.FieldBuffer = a.fieldStore.data();
    a.OwnsFieldBuffer = true;
    // A record above 65535 bytes does not fit here; the shortened size then differs from required,
    // and USE ends with error 216.
    size = static_cast<uint16_t>(required);
  }
  if (size != required) {
    // Copied first because CloseArea destroys the area that holds the name.
    const std::string name = a.FileName;
    CloseArea();
    core::RaiseError(216, "Ungleiche Puffer- und Datensatzgröße der Datenbank: "_cp + name + " [USE]" +
                        "\n\rRecord Size=" + std::to_string(required) +
                        ", Buffer Size=" + std::to_string(size));
    return;
  }
  // The area stores only the pointer, so the caller must keep the buffer alive while the table is
  // open.
  if (buffer != nullptr) a.FieldBuffer = static_cast<uint8_t*>(buffer);
  a.FieldBufferSize = size;
  if (AliasUsedElsewhere(alias)) {
    core::RaiseError(220, AliasQuoted(alias) + " bereits benützt. [USE]"_cp);
    return;
  }
  if (a.RecordCount > 0) {
    GoTop();
  } else {
    // With no record to read, the buffer would otherwise keep whatever the caller left in it.
    std::memset(a.FieldBuffer, 0, a.FieldBufferSize);
    ClearRecord();
    // An empty table has no current record, so it stands at both ends at once and loops in either
    // direction stop immediately.
    a.AtBof = a.AtEof = true;
  }
  if (a.HasMemo && MemoOpen) {
    MemoOpen(MemoBaseName(a.FileName));
    // A table whose memo file cannot be opened is not opened either.
    if (core::ErrorNr != 0) {
      // The guards carry the memo error past CloseArea, whose own steps may set another one.
      const core::Restore<uint16_t> error(core::ErrorNr);
      const core::Restore<std::string> text(core::ErrorText);
      CloseArea();
    }
  }
}

// Indexes and memo are closed first, while the slot is still filled, so their hooks can reach the
// table. ErrorNr is not cleared here; the callers do that.
void CloseArea() {
  WorkArea* a = CurrentSlot().get();
  if (!a) return;
  // Every slot of the index set belongs to this table, also while slot 1 is
  // empty: none may stay open for the next table of the area.
  if (IndexPresent && IndexClose) IndexClose();
  if (a->HasMemo && MemoClose) MemoClose();
  CloseDbf(*a);
  // A failed close keeps the file open; the area goes all the same, so the
  // handle is given back here rather than lost.
  if (a->DbfFile != plat::kNoHandle) plat::Close(a->DbfFile);
  CurrentSlot().reset();
}

void CloseDatabases() {
  core::ErrorNr = 0;
  for (uint8_t i = 1; i <= kWorkAreas; ++i) {
    // CloseArea and its hooks work on the current area, so each area is made current in turn.
    CurrentArea = i;
    CloseArea();
  }
  CurrentArea = 1;
}

// A number from 1 up to kWorkAreas selects that area, open or not. Zero picks the lowest free one:
// with 1 and 3 in use it selects 2. On error the selection stays as it was.
void Select(uint8_t area) {
  core::ErrorNr = 0;
  if (area >= 1 && area <= kWorkAreas) {
    CurrentArea = area;
    return;
  }
  if (area == 0) {
    for (uint8_t i = 1; i <= kWorkAreas; ++i)
      if (!areas[i]) {
        CurrentArea = i;
        return;
      }
    core::RaiseError(220, "Kein Arbeitsbereich frei [Select(0)]");
    return;
  }
  core::RaiseError(220, "Ungültiger Arbeitsbereich = [Select("_cp + std::to_string(area) + ")]");
}

void SelectAlias(std::string_view alias) {
  core::ErrorNr = 0;
  // Brought to the stored form, upper case and at most 10 characters, so "kunden " finds KUNDEN.
  // Leading blanks are not removed.
  const std::string wanted = plat::UpCaseAscii(core::TrimRight(alias)).substr(0, 10);
  for (uint8_t i = 1; i <= kWorkAreas; ++i)
    if (areas[i] && areas[i]->Alias == wanted) {
      CurrentArea = i;
      return;
    }
  core::RaiseError(220, AliasQuoted(wanted) + " nicht gefunden. [SelectAlias]");
}

uint8_t SelectedArea() { return CurrentArea; }

std::string CurrentAlias() { return CurrentSlot() ? CurrentSlot()->Alias : std::string(); }

std::string CurrentDbf() { return CurrentSlot() ? CurrentSlot()->FileName : std::string(); }

void FlushFile(plat::FileHandle file) {
  if (!FlushAfterWrite) return;
  const uint16_t rc = plat::Commit(file);
  if (rc != 0) core::RaiseError(rc, "Ausschreibung(flush) unmöglich für die Datei [FlushFile]"_cp);
}

// Accepts the name of an existing file at once; otherwise it tests the name by really creating and
// deleting a file. The current directory may change during the test and is set back before each
// return that follows.
bool ValidFileName(std::string_view given) {
  std::string name = textui::LTrim(textui::RTrim(given));
  // The drive is cut off, so the rest is tested on the current drive.
  if (name.size() > 2 && name[1] == ':') name = name.substr(2);
  if (name.empty() || name.find(' ') != std::string::npos) return false;

  {
    plat::SearchRec rec;
    const uint16_t rc = plat::FindFirst(name, plat::kAttrReadOnly | plat::kAttrHidden |
                                                  plat::kAttrSystem | plat::kAttrArchive, rec);
    if (rc == 0) return true;
    // These three codes just mean that no such file exists, so the test goes on; another code is
    // raised as an error.
    if (rc != plat::doserr::FileNotFound && rc != plat::doserr::PathNotFound &&
        rc != plat::doserr::NoMoreFiles) {
      core::RaiseError(rc, "No more DOS file handles available [ValidFileName(" + name + ")]");
      return false;
    }
  }

  const int slash = std::max(core::LastPos('\\', name), core::LastPos('/', name));
  const std::string dirPart = name.substr(0, static_cast<std::size_t>(slash));
  const std::string bare = name.substr(static_cast<std::size_t>(slash));
  if (!dirPart.empty() && dirPart != "\\" && dirPart != "/") {
    // Drops the closing separator: "\DATA\" becomes "\DATA". The bare root was excluded above, as
    // nothing would be left of it.
    const std::string dir = dirPart.substr(0, dirPart.size() - 1);
    const std::string here = plat::CurrentDir();
    if (plat::ChangeDir(dir) != 0) {
      if (plat::MakeDir(dir) != 0) {
        plat::ChangeDir(here);
        return false;
      }
      // The directory was made only to prove that its name is possible, so it is removed again.
      plat::RemoveDir(dir);
    }
    plat::ChangeDir(here);
  }

  if (bare.empty()) return false;
  uint8_t attributes = 0;
  // An existing file is left untouched; a folder of that name is no file name.
  if (plat::GetAttributes(bare, attributes) == 0) return (attributes & plat::kAttrDirectory) == 0;
  plat::FileHandle h = plat::kNoHandle;
  // Reached only when no attributes could be read for the name. The probe file is closed before
  // DeleteFile removes it.
  if (plat::Create(bare, h) != 0) return false;
  if (plat::Close(h) != 0) return false;
  const uint16_t rc = plat::DeleteFile(bare);
  if (rc != 0) {
    core::RaiseError(rc, "Fehler beim Löschen von "_cp + name);
    return false;
  }
  return true;
}

void SetFlushOn() { FlushAfterWrite = true; }
void SetDeletedOn() { HideDeleted = true; }
void ActivityOn() { activity.on = true; }
void ActivityOff() { activity.on = false; }
void SetHaltOnErrorOff() { core::HaltOnError = false; }

namespace {
// Refers to the character byte alone, so the indicator keeps the colours of its cell.
uint8_t& ActivityCell() {
  return plat::VideoMemory()[plat::CellIndex(activity.col, activity.row) * 2];
}
}  // namespace

void ActivityAt(int a, int b) {
  // The old cell must be blanked before col and row change, since ActivityCell reads them. This
  // happens even while the indicator is off.
  ActivityCell() = ' ';
  int col = a, row = b;
  if (textui::RowColMode) {
    // In row/column mode a is the row and b the column, both 0-based: (0, 79) becomes column 80,
    // row 1, the initial cell.
    col = b + 1;
    row = a + 1;
  }
  // Kept inside screen memory: a row below the screen would write past it.
  activity.col = std::clamp(col, 1, plat::kScreenCols);
  activity.row = std::clamp(row, 1, plat::kScreenRows);
  ActivityCell() = 16;
}

void ActivityStep() {
  // Switching off stops the changes but leaves the last character on the screen.
  if (!activity.on) return;
  activity.step = (activity.step + 1) % 4;
  ActivityCell() = kActivityChars[activity.step];
}

void StartTableEngine() {
  // Slots are emptied directly instead of through CloseArea, so no index or memo hook runs here.
  for (auto& slot : areas) slot.reset();
  gSwitches = Switches{};
  activity = Activity{};
  ClearHooks();
  // Closes the tables still open when the program shuts down.
  core::RegisterShutdown(CloseDatabases);
}

}  // namespace table
