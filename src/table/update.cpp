// Record updates of the current area: append, replace, delete, recall,
// pack, and the last-update date.
#include <string>

#include "core/errors.h"
#include "datetime/dates.h"
#include "textui/textui.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "table/internal.h"
#include "table/table.h"

namespace table {

using namespace detail;

void Append() {
  core::ErrorNr = 0;
  if (NoTableOpen("Append")) return;
  WorkArea& a = *CurrentWorkArea();
  FieldsToRecord();
  const bool indexed = Indexed();
  PutDbfRecord(a, a.RecordCount + 1);
  RecordToFields();
  if (indexed) {
    if (IndexAppend) IndexAppend();
    if (IndexRememberKeys) IndexRememberKeys();
  }
  a.RecordNo = a.RecordCount;
  a.AtEof = a.AtBof = false;
}

void Replace() {
  core::ErrorNr = 0;
  if (NoTableOpen("Replace")) return;
  WorkArea& a = *CurrentWorkArea();
  if (a.RecordNo < 1) {
    core::RaiseError(212, Datenbank(a) + " ist leer. [REPLACE]");
    return;
  }
  if (a.RecordNo > a.RecordCount) {
    core::RaiseError(212, Datenbank(a) + " beim EOF angelangt. [REPLACE]");
    return;
  }
  const bool indexed = Indexed();
  FieldsToRecord();
  PutDbfRecord(a, a.RecordNo);
  RecordToFields();
  if (indexed) {
    if (IndexReplace) IndexReplace();
    if (IndexRememberKeys) IndexRememberKeys();
  }
}

namespace {

void SetDeleted(const char* op, bool deleted) {
  core::ErrorNr = 0;
  if (NoTableOpen(op)) return;
  WorkArea& a = *CurrentWorkArea();
  if (a.RecordNo < 1 || a.RecordNo > a.RecordCount) return;
  if (a.FieldBuffer) a.FieldBuffer[0] = deleted ? 1 : 0;
  a.RecordBuffer[0] = deleted ? kDeletedFlag : kLiveFlag;
  PutDeletedFlag(a, a.RecordNo);
}

// Esc was pressed: true when the user answers "j".
bool UserAbandons() {
  plat::GotoXY(1, textui::RowColMode ? textui::MessageRow + 1 : textui::MessageRow);
  plat::WriteLn();
  plat::Write("Packen abbrechen? [j/n] ");
  for (;;) {
    const uint8_t key = core::WaitKeyDroppingScan();
    if (key == 'j' || key == 'J') return true;
    if (key == 'n' || key == 'N') return false;
  }
}

}  // namespace

void DeleteRec() { SetDeleted("DeleteRec", true); }
void RecallRec() { SetDeleted("RecallRec", false); }

void Pack() {
  core::ErrorNr = 0;
  if (NoTableOpen("Pack")) return;
  WorkArea& a = *CurrentWorkArea();
  if (a.RecordCount == 0) return;
  const bool savedFlush = FlushAfterWrite;
  FlushAfterWrite = false;
  // Records move down in place, each written only over a deleted record or
  // over one already copied further down, so every live record is on disk
  // at every moment. Abandoning is offered only until the first move: after
  // it the moved records also still stand at their old places.
  int32_t kept = 0, w = 0;
  bool moved = false;
  for (int32_t i = 1; i <= a.RecordCount; ++i) {
    if (textui::EscapeEnabled && core::KeyReady()) {
      const uint8_t key = core::WaitKeyDroppingScan();
      if (key == 27 && !moved && UserAbandons()) {
        GoBottom();
        FlushAfterWrite = savedFlush;
        return;
      }
    }
    core::ErrorNr = 0;
    GetDbfRecord(a, i);
    if (core::ErrorNr != 0) {
      FlushAfterWrite = savedFlush;
      return;
    }
    if (a.RecordBuffer[0] != kDeletedFlag) {
      ++kept;
      if (w != 0) {
        PutDbfRecord(a, w);
        if (core::ErrorNr != 0) {
          FlushAfterWrite = savedFlush;
          return;
        }
        ++w;
        moved = true;
      }
    } else if (w == 0) {
      w = i;
    }
  }
  a.UpdateState = UpdateStateCode::Appended;
  FlushAfterWrite = savedFlush;

  // Cut one byte behind the kept records and put the end mark into that
  // byte: the file never grows, so a full disk cannot stop the pack here, and
  // a failed mark leaves only a partial record that no count includes.
  const uint8_t mark = 26;
  const uint32_t end = static_cast<uint32_t>(a.HeaderLength) +
                       static_cast<uint32_t>(kept) * a.RecordLength;
  // The moved records reach the disk before the tail that still holds their
  // old copies is cut, or a crash in between could keep the cut and lose them.
  uint16_t rc = moved ? plat::Commit(a.DbfFile) : 0;
  if (rc == 0) rc = plat::Seek(a.DbfFile, end + 1);
  if (rc == 0) rc = plat::Truncate(a.DbfFile);
  if (rc == 0) {
    a.RecordCount = kept;
    rc = plat::Seek(a.DbfFile, end);
    if (rc == 0) rc = plat::WriteExact(a.DbfFile, &mark, 1);
  }
  if (rc != 0) {
    core::RaiseError(rc, "Fehler beim Packen von " + a.FileName);
    return;
  }
  a.RecordCount = kept;
  FlushDbf(a);
  const uint16_t flushError = core::ErrorNr;
  if (a.RecordCount > 0) {
    ReadAt(a, 1);
    a.RecordNo = 1;
    a.AtEof = a.AtBof = false;
  } else {
    ClearRecord();
    a.AtEof = a.AtBof = true;
    a.RecordNo = 0;
  }
  if (flushError != 0) {
    core::RaiseError(flushError, "Fehler beim Packen von " + a.FileName);
    return;
  }
  if (a.HasMemo && PackMemo) {
    core::ErrorNr = 0;
    PackMemo();
    if (core::ErrorNr != 0) return;
  }
  if (Indexed() && IndexReindex) IndexReindex();
}

std::string LUpdate() {
  if (NoTableOpen("LUpdate")) return {};
  const WorkArea& a = *CurrentWorkArea();
  if (a.LastUpdate.size() < 8) return {};
  std::string yy = a.LastUpdate.substr(6, 2);
  if (datetime::CenturyOn) yy = std::to_string(a.LastUpdateYear / 100) + yy;
  return datetime::ArrangeDate(a.LastUpdate.substr(0, 2), a.LastUpdate.substr(3, 2), yy);
}

}  // namespace table
