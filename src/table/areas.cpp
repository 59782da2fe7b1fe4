// Work areas, USE, the engine switches, FlushFile, ValidFileName and the
// activity indicator.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "core/country.h"
#include "core/errors.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/system.h"
#include "table/internal.h"
#include "table/table.h"

namespace table {

uint8_t CurrentArea = 1;
bool FlushAfterWrite = false;
bool HideDeleted = false;

void (*MemoOpen)(const std::string& baseName) = nullptr;
void (*MemoClose)() = nullptr;
void (*PackMemo)() = nullptr;
void (*ReadProgress)() = nullptr;

bool IndexPresent = false;
bool (*HasIndex)() = nullptr;
int32_t (*IndexTop)() = nullptr;
int32_t (*IndexBottom)() = nullptr;
int32_t (*IndexNext)() = nullptr;
int32_t (*IndexPrev)() = nullptr;
bool (*IndexEof)() = nullptr;
bool (*IndexBof)() = nullptr;
void (*IndexSync)() = nullptr;
void (*IndexSetEof)() = nullptr;
void (*IndexSetBof)() = nullptr;
void (*IndexRememberKeys)() = nullptr;
void (*IndexAppend)() = nullptr;
void (*IndexReplace)() = nullptr;
void (*IndexReindex)() = nullptr;
void (*IndexClose)() = nullptr;
std::string (*IndexFileName)(uint8_t order) = nullptr;
KeyRoutine (*IndexKeyRoutine)(uint8_t order) = nullptr;
bool (*IndexAscending)(uint8_t order) = nullptr;
bool (*IndexSoundCode)(uint8_t order) = nullptr;
bool* IndexFoundFlag = nullptr;

namespace {

std::array<std::unique_ptr<WorkArea>, kWorkAreas + 1> areas;  // slot 0 unused

// The current slot; a CurrentArea set out of range from outside reads as the
// unused slot 0 instead of indexing past the table.
std::unique_ptr<WorkArea>& CurrentSlot() {
  return areas[CurrentArea >= 1 && CurrentArea <= kWorkAreas ? CurrentArea : 0];
}

bool activityOn = false;
int activityCol = 80, activityRow = 1;
int activityStep = 0;
constexpr uint8_t kActivityChars[4] = {16, 31, 17, 30};

std::string UpperAZ(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Trimmed, a..z raised, one blank appended, blank runs made single.
std::string NormaliseCommand(std::string_view command) {
  const std::string up = UpperAZ(textui::LTrim(textui::RTrim(command))) + " ";
  std::string out;
  for (char c : up)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  return out;
}

std::string AliasAfterKeyword(const std::string& cmd) {
  const auto p = cmd.find(" ALIAS ");
  if (p == std::string::npos) return {};
  std::string rest = cmd.substr(p + 7);
  rest = rest.substr(0, rest.find(' '));
  return rest.substr(0, 10);
}

std::string AliasQuoted(const std::string& alias) { return "Alias Name \"" + alias + "\""; }

bool AliasUsedElsewhere(const std::string& alias) {
  for (int i = 1; i <= kWorkAreas; ++i)
    if (i != CurrentArea && areas[i] && areas[i]->Alias == alias) return true;
  return false;
}

bool FileUsedElsewhere(const std::string& fileName) {
  for (int i = 1; i <= kWorkAreas; ++i)
    if (i != CurrentArea && areas[i] && areas[i]->FileName == fileName) return true;
  return false;
}

std::string CutName(std::string s) {
  if (s.size() > 255) s.resize(255);
  return s;
}

void UseVirtual(std::string cmd, void* buffer, uint16_t size) {
  const std::string shown = core::TrimRight(cmd);
  if (!VirtualHandler) {
    core::RaiseError(1101, "[USE(" + shown + ",<@Buffer>,<size>)]");
    return;
  }
  for (std::string_view word : {std::string_view(" LINKED LIST"), std::string_view(" VIRTUAL FILE")}) {
    const auto p = cmd.find(word);
    if (p != std::string::npos) cmd.erase(p, word.size());
  }
  const std::string name = core::TrimRight(cmd.substr(0, cmd.find(" ALIAS ")));
  if (FileUsedElsewhere(name)) {
    core::RaiseError(214, "Datei: " + name + " bereits benützt. [USE]"_cp);
    return;
  }
  std::string alias = AliasAfterKeyword(cmd);
  if (alias.empty()) {
    const std::string first = cmd.substr(0, cmd.find(' '));
    alias = first.substr(0, first.find('.')).substr(0, 10);
  }
  if (AliasUsedElsewhere(alias)) {
    core::RaiseError(220, AliasQuoted(alias) + " bereits benützt. [USE]"_cp);
    return;
  }
  if (plat::MaxAvail() < sizeof(WorkArea)) {
    core::RaiseError(217, "[USE(" + shown + ",<@Buffer>,<size>)]");
    return;
  }
  if (buffer) std::memset(buffer, 0, size);
  auto a = std::make_unique<WorkArea>();
  a->FileName = CutName(name);
  a->Alias = alias;
  a->IsVirtual = true;
  a->RecordLength = size;
  a->AtBof = a->AtEof = true;
  a->FieldBuffer = a->RecordBuffer = static_cast<uint8_t*>(buffer);
  a->FieldBufferSize = size;
  a->StorageKind = 1;
  if (cmd.find("TO EMS") != std::string::npos) a->StorageKind = 2;
  if (cmd.find("TO EXT") != std::string::npos) a->StorageKind = 3;
  if (cmd.find("TO HEAP") != std::string::npos) a->StorageKind = 1;
  WorkArea& area = *a;
  CurrentSlot() = std::move(a);
  area.VirtualOp = 4;
  VirtualHandler(area);
  const char* orders[] = {" FIFO", " LIFO", " INSERTION", " ASCENDING", " DESCENDING"};
  area.OrderMode = 0;
  for (uint8_t k = 0; k < 5; ++k)
    if (cmd.find(orders[k]) != std::string::npos) area.OrderMode = k;
}

}  // namespace

WorkArea* CurrentWorkArea() { return CurrentSlot().get(); }

WorkArea* WorkAreaAt(uint8_t n) {
  return n >= 1 && n <= kWorkAreas ? areas[n].get() : nullptr;
}

bool NoTableOpen(std::string_view operation) {
  if (CurrentSlot()) return false;
  core::RaiseError(215, "Keine Datenbank (bzw.kein Arbeitsbereich) geöffnet. ["_cp + std::string(operation) +
                      "]  WorkArea = " + std::to_string(CurrentArea));
  return true;
}

uint32_t FieldRecordSize(const WorkArea& a) {
  uint32_t size = 1;
  for (const FieldDesc& f : a.Fields) size += detail::ElementSize(f);
  return size;
}

void USE(std::string_view command, void* buffer, uint16_t size) {
  core::ErrorNr = 0;
  CloseArea();
  const std::string cmd = NormaliseCommand(command);
  if (textui::LTrim(textui::RTrim(cmd)).empty()) return;
  if (cmd.find("LINKED LIST") != std::string::npos || cmd.find("VIRTUAL FILE") != std::string::npos)
    return UseVirtual(cmd, buffer, size);
  const std::string shown = core::TrimRight(cmd);
  if ((buffer == nullptr) != (size == 0)) {
    core::RaiseError(220, "Puffer ist NIL oder Größe ist Null beim Öffnen von "_cp + shown + " [USE]");
    return;
  }
  std::string alias = AliasAfterKeyword(cmd);
  const std::string first = cmd.substr(0, cmd.find(' '));
  if (alias.empty()) {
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
  if (core::ErrorNr != 0) return;
  if (plat::MaxAvail() < sizeof(WorkArea)) {
    CloseDbf(*opened);  // the open table is not left behind without an area
    core::RaiseError(217, "[USE(" + first + ",<@Buffer>,<size>)]");
    return;
  }
  opened->Alias = alias;
  opened->IsVirtual = false;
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
    size = static_cast<uint16_t>(required);
  }
  if (size != required) {
    const std::string name = a.FileName;
    CloseArea();
    core::RaiseError(216, "Ungleiche Puffer- und Datensatzgröße der Datenbank: "_cp + name + " [USE]" +
                        "\n\rRecord Size=" + std::to_string(required) +
                        ", Buffer Size=" + std::to_string(size));
    return;
  }
  if (buffer != nullptr) a.FieldBuffer = static_cast<uint8_t*>(buffer);
  a.FieldBufferSize = size;
  if (AliasUsedElsewhere(alias)) {
    core::RaiseError(220, AliasQuoted(alias) + " bereits benützt. [USE]"_cp);
    return;
  }
  if (a.RecordCount > 0) {
    GoTop();
  } else {
    std::memset(a.FieldBuffer, 0, a.FieldBufferSize);
    ClearRecord();
    a.AtBof = a.AtEof = true;
  }
  if (a.HasMemo && MemoOpen) MemoOpen(MemoBaseName(a.FileName));
}

void CloseArea() {
  WorkArea* a = CurrentSlot().get();
  if (!a) return;
  if (IndexPresent && HasIndex && HasIndex() && IndexClose) IndexClose();
  if (a->HasMemo && MemoClose) MemoClose();
  CloseDbf(*a);
  // A failed close keeps the file open; the area goes all the same, so the
  // handle is given back here rather than lost.
  if (!a->IsVirtual && a->DbfFile != plat::kNoHandle) plat::Close(a->DbfFile);
  CurrentSlot().reset();
}

void CloseDatabases() {
  core::ErrorNr = 0;
  for (uint8_t i = 1; i <= kWorkAreas; ++i) {
    CurrentArea = i;
    CloseArea();
  }
  CurrentArea = 1;
}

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
  const std::string wanted = UpperAZ(core::TrimRight(alias)).substr(0, 10);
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

bool ValidFileName(std::string_view given) {
  std::string name = textui::LTrim(textui::RTrim(given));
  if (name.size() > 2 && name[1] == ':') name = name.substr(2);
  if (name.empty() || name.find(' ') != std::string::npos) return false;

  {
    plat::SearchRec rec;
    const uint16_t rc = plat::FindFirst(name, plat::kAttrReadOnly | plat::kAttrHidden |
                                                  plat::kAttrSystem | plat::kAttrArchive, rec);
    if (rc == 0) return true;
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
    const std::string dir = dirPart.substr(0, dirPart.size() - 1);
    const std::string here = plat::CurrentDir();
    if (plat::ChangeDir(dir) != 0) {
      if (plat::MakeDir(dir) != 0) {
        plat::ChangeDir(here);
        return false;
      }
      plat::RemoveDir(dir);
    }
    plat::ChangeDir(here);
  }

  if (bare.empty()) return false;
  uint8_t attributes = 0;
  if (plat::GetAttributes(bare, attributes) == 0) return true;  // left untouched
  plat::FileHandle h = plat::kNoHandle;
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
void ActivityOn() { activityOn = true; }
void SetHaltOnErrorOff() { core::HaltOnError = false; }

namespace {
uint8_t& ActivityCell() {
  return plat::VideoMemory()[(activityCol - 1) * 2 + (activityRow - 1) * 160];
}
}  // namespace

void ActivityAt(int a, int b) {
  ActivityCell() = ' ';
  int col = a, row = b;
  if (textui::RowColMode) {
    col = b + 1;
    row = a + 1;
  }
  // Kept inside screen memory: a row below the screen would write past it.
  activityCol = std::clamp(col, 1, plat::kScreenCols);
  activityRow = std::clamp(row, 1, plat::kScreenRows);
  ActivityCell() = 16;
}

void ActivityStep() {
  if (!activityOn) return;
  activityStep = (activityStep + 1) % 4;
  ActivityCell() = kActivityChars[activityStep];
}

void StartTableEngine() {
  for (auto& slot : areas) slot.reset();
  FlushAfterWrite = false;
  activityOn = false;
  activityCol = 80;
  activityRow = 1;
  activityStep = 0;
  MemoOpen = nullptr;
  MemoClose = nullptr;
  PackMemo = nullptr;
  VirtualHandler = nullptr;
  core::RegisterShutdown(CloseDatabases);
}

}  // namespace table
